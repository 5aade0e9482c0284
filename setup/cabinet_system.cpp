/*
 * Gives libmspack its file, memory and message functions, so that the embedded cabinet and real
 * files are read through the same calls. CabinetSystemInit fills the function table; Open then
 * picks the kind of a handle by its path, and Read, Write, Seek and Tell branch on that kind. A
 * handle is a heap block entered in the system's slots from Open to Close, and it points back to
 * its system so that Close can clear the entry.
 */
#include "setup/cabinet_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr mode_t kTargetFileMode = 0666;

CabinetHandle *Handle(mspack_file *file) {
  return reinterpret_cast<CabinetHandle *>(file);
}

int OpenFlags(int mode) {
  switch (mode) {
    case MSPACK_SYS_OPEN_READ: return O_RDONLY;
    // A file of that name, or a link, planted in the folder is never written through.
    case MSPACK_SYS_OPEN_WRITE: return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    case MSPACK_SYS_OPEN_UPDATE: return O_RDWR | O_NOFOLLOW;
    case MSPACK_SYS_OPEN_APPEND: return O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
    default: return -1;
  }
}

int FreeSlot(CabinetSystem *system) {
  for (int i = 0; i < kCabinetHandleSlots; i++) {
    // Wraps round the table: with nextSlot 255 and that slot taken, the next one tried is 256
    // modulo 256, slot 0.
    int slot = (system->nextSlot + i) % kCabinetHandleSlots;
    if (!system->slots[slot]) return slot;
  }
  return -1;
}

bool OpenResource(CabinetSystem *system, CabinetHandle *handle) {
  if (!system->cabinet) return false;
  handle->kind = kCabinetHandleResource;
  handle->bytes = system->cabinet;
  handle->size = system->cabinetSize;
  return true;
}

bool OpenFile(CabinetHandle *handle, const char *path, int mode) {
  int flags = OpenFlags(mode);
  if (flags < 0) return false;
  int fd;
  while ((fd = open(path, flags | O_CLOEXEC, kTargetFileMode)) < 0 && errno == EINTR) {
  }
  if (fd < 0) {
    // The library reports a failed open without its errno, so it is kept here for the caller's
    // message.
    handle->owner->openError = errno;
    return false;
  }
  handle->kind = kCabinetHandleFile;
  handle->fd = fd;
  return true;
}

mspack_file *Open(mspack_system *self, const char *path, int mode) {
  auto *system = reinterpret_cast<CabinetSystem *>(self);
  int slot = FreeSlot(system);
  if (slot < 0 || !path) return nullptr;
  auto *handle = static_cast<CabinetHandle *>(calloc(1, sizeof(CabinetHandle)));
  if (!handle) return nullptr;
  handle->owner = system;
  handle->slot = slot;
  handle->fd = -1;
  // The paths are compared as text, so another spelling of the program's path opens the real file.
  // The mode plays no part for the embedded bytes.
  bool opened = strcmp(path, system->ownPath) == 0 ? OpenResource(system, handle) : OpenFile(handle, path, mode);
  if (!opened) {
    free(handle);
    return nullptr;
  }
  system->slots[slot] = handle;
  system->nextSlot = (slot + 1) % kCabinetHandleSlots;
  return reinterpret_cast<mspack_file *>(handle);
}

void Close(mspack_file *file) {
  CabinetHandle *handle = Handle(file);
  if (!handle) return;
  if (handle->kind == kCabinetHandleFile) close(handle->fd);
  handle->owner->slots[handle->slot] = nullptr;
  handle->owner->nextSlot = handle->slot;
  free(handle);
}

int Read(mspack_file *file, void *buffer, int bytes) {
  CabinetHandle *handle = Handle(file);
  if (!handle || bytes < 0) return -1;
  if (handle->kind == kCabinetHandleResource) {
    uint32_t count = static_cast<uint32_t>(bytes);
    // The position never passes the size, so this cannot wrap. With 100 bytes and position 90, a
    // request for 32 copies 10 and returns 10; the next returns 0, the end of the file.
    uint32_t left = handle->size - handle->position;
    if (count > left) count = left;
    memcpy(buffer, handle->bytes + handle->position, count);
    handle->position += count;
    return static_cast<int>(count);
  }
  ssize_t got;
  while ((got = read(handle->fd, buffer, static_cast<size_t>(bytes))) < 0 && errno == EINTR) {
  }
  return static_cast<int>(got);
}

int Write(mspack_file *file, void *buffer, int bytes) {
  CabinetHandle *handle = Handle(file);
  if (!handle || bytes < 0) return -1;
  if (handle->kind == kCabinetHandleResource) return bytes;
  auto *cursor = static_cast<const uint8_t *>(buffer);
  int left = bytes;
  while (left > 0) {
    // A write may take only a part: of 10 bytes with 4 written, the cursor moves on by 4 and 6 are
    // left. Zero counts as a failure, as the loop might otherwise never end.
    ssize_t written = write(handle->fd, cursor, static_cast<size_t>(left));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return -1;
    cursor += written;
    left -= static_cast<int>(written);
  }
  return bytes;
}

// The library's seek answers 0 or -1 and keeps the position for tell.
int SeekResource(CabinetHandle *handle, off_t offset, int origin) {
  // Worked in signed 64 bits, so that a step back before the start shows as a negative number
  // instead of wrapping.
  int64_t size = handle->size;
  int64_t position = handle->position;
  switch (origin) {
    case MSPACK_SYS_SEEK_START:
      if (offset < 0) return -1;
      position = offset < size ? offset : size;
      break;
    case MSPACK_SYS_SEEK_CUR:
      // With size 100 and position 90, an offset of 20 is cut to 10 and lands at 100; -95 gives -5
      // and fails, leaving the handle's position as it was.
      position += offset < size - position ? offset : size - position;
      if (position < 0) return -1;
      break;
    case MSPACK_SYS_SEEK_END:
      if (offset > 0) offset = 0;
      // With size 100, an offset of -30 gives 70, and -150 gives 0: unlike the other two origins,
      // going before the start is no failure here.
      position = size + offset > 0 ? size + offset : 0;
      break;
    default: return -1;
  }
  handle->position = static_cast<uint32_t>(position);
  return 0;
}

int Seek(mspack_file *file, off_t offset, int origin) {
  CabinetHandle *handle = Handle(file);
  if (!handle) return -1;
  if (handle->kind == kCabinetHandleResource) return SeekResource(handle, offset, origin);
  int whence = origin == MSPACK_SYS_SEEK_START ? SEEK_SET : origin == MSPACK_SYS_SEEK_CUR ? SEEK_CUR
               : origin == MSPACK_SYS_SEEK_END ? SEEK_END : -1;
  if (whence < 0) return -1;
  // lseek answers with the new offset, which must become 0 for the library to take it as success.
  return lseek(handle->fd, offset, whence) < 0 ? -1 : 0;
}

off_t Tell(mspack_file *file) {
  CabinetHandle *handle = Handle(file);
  if (!handle) return -1;
  if (handle->kind == kCabinetHandleResource) return handle->position;
  return lseek(handle->fd, 0, SEEK_CUR);
}

// The library's warnings go to standard error, which is the log.
void Message(mspack_file *, const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
  fputc('\n', stderr);
}

void *Alloc(mspack_system *, size_t bytes) {
  return calloc(1, bytes);
}

void Free(void *memory) {
  free(memory);
}

// The library passes the source first, the reverse of memmove.
void Copy(void *source, void *destination, size_t bytes) {
  memmove(destination, source, bytes);
}

}  // namespace

bool CabinetSystemInit(CabinetSystem *system, const char *ownPath, const uint8_t *cabinet, size_t size) {
  // Comes before the size check, so a system refused for its size is all zero and has no functions
  // the library could call.
  memset(system, 0, sizeof *system);
  if (size > UINT32_MAX) return false;
  // The entries go by position, so their order must stay that of mspack_system's members.
  system->base = mspack_system{Open, Close, Read, Write, Seek, Tell, Message, Alloc, Free, Copy, nullptr};
  system->ownPath = ownPath;
  system->cabinet = cabinet;
  system->cabinetSize = static_cast<uint32_t>(size);
  return true;
}

int CabinetSystemOpenHandles(const CabinetSystem *system) {
  int count = 0;
  for (CabinetHandle *handle : system->slots) count += handle != nullptr;
  return count;
}
