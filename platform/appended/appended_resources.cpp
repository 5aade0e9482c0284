/*
 * Builds a program file that carries named byte blocks after its own bytes, and reads such blocks
 * back from a file. The writer puts out program, blocks, directory and trailer in that order, so
 * each offset is known by the time it is recorded. The reader goes the other way, from the trailer
 * at the file's end to the directory and from there to the blocks. Both sides rely on the same
 * magic, field order and little-endian integers, so a change of layout has to be made in both.
 */
#include "platform/appended/appended_resources.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr char kAppendedMagic[8] = {'W', 'D', 'R', 'S', 'R', 'C', '0', '1'};
constexpr size_t kTrailerSize = 24;
// Length byte, offset and size: an entry with a 5-byte name takes 17 + 5 = 22 bytes.
constexpr size_t kEntryFixedSize = 1 + 8 + 8;

uint64_t ReadLE64(const uint8_t *bytes) {
  uint64_t value = 0;
  // The last byte is the most significant and goes in first, so 01 02 followed by six zero bytes
  // gives 0x0201.
  for (int i = 7; i >= 0; i--) value = (value << 8) | bytes[i];
  return value;
}

void PutLE64(std::vector<uint8_t> *out, uint64_t value) {
  for (int i = 0; i < 8; i++) out->push_back(static_cast<uint8_t>(value >> (8 * i)));
}

bool WriteAll(int fd, const uint8_t *bytes, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    // An interrupted call wrote nothing, so the same range is tried again; a short write moves on
    // to the rest.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

bool UsableName(const std::string &name) {
  // The directory stores the length in one byte, and the reader takes a length of 0 as damage.
  return !name.empty() && name.size() <= kAppendedMaxName;
}

}  // namespace

int AppendResourcesToProgram(const std::string &programPath, const std::string &outputPath,
                             const std::vector<AppendedResource> &resources) {
  if (resources.size() > kAppendedMaxResources) return EINVAL;
  for (const AppendedResource &resource : resources) {
    if (!UsableName(resource.name)) return EINVAL;
  }
  AppendedResources existing;
  if (int error = existing.Open(programPath)) return error;
  // Only the trailer at the very end is looked for, so a second set would hide the first.
  if (existing.Count() != 0) return EINVAL;

  int in = open(programPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat info;
  if (fstat(in, &info) != 0) {
    int error = errno;
    close(in);
    return error;
  }
  int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, info.st_mode & 0777);
  if (out < 0) {
    int error = errno;
    close(in);
    return error;
  }
  bool ok = true;
  uint8_t buffer[65536];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) ok = false;
    if (got <= 0) break;
    if (!WriteAll(out, buffer, static_cast<size_t>(got))) {
      ok = false;
      break;
    }
  }
  close(in);
  // The first resource starts where the program ends. With a 1000-byte program and resources of 10
  // and 20 bytes, the offsets are 1000 and 1010 and the directory starts at 1030.
  uint64_t offset = static_cast<uint64_t>(info.st_size);
  std::vector<uint8_t> directory;
  for (const AppendedResource &resource : resources) {
    if (!ok) break;
    ok = WriteAll(out, resource.bytes.data(), resource.bytes.size());
    directory.push_back(static_cast<uint8_t>(resource.name.size()));
    directory.insert(directory.end(), resource.name.begin(), resource.name.end());
    PutLE64(&directory, offset);
    PutLE64(&directory, resource.bytes.size());
    offset += resource.bytes.size();
  }
  std::vector<uint8_t> trailer(kAppendedMagic, kAppendedMagic + sizeof kAppendedMagic);
  PutLE64(&trailer, offset);
  PutLE64(&trailer, directory.size());
  ok = ok && WriteAll(out, directory.data(), directory.size()) && WriteAll(out, trailer.data(), trailer.size());
  // Closing can report a write error that came late, so it counts before success is declared.
  if (close(out) != 0) ok = false;
  if (!ok) {
    unlink(outputPath.c_str());
    return EIO;
  }
  return 0;
}

AppendedResources::~AppendedResources() {
  if (map_) munmap(map_, mapSize_);
}

int AppendedResources::Open(const std::string &path) {
  // A second mapping would replace the one that pointers from Find still refer to.
  if (map_) return EBUSY;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int error = errno;
    close(fd);
    return error;
  }
  // mmap refuses a length of 0; an empty file stays unmapped and ReadDirectory stops at its size
  // test.
  if (info.st_size > 0) {
    void *map = mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
      int error = errno;
      close(fd);
      return error;
    }
    map_ = static_cast<uint8_t *>(map);
    mapSize_ = static_cast<size_t>(info.st_size);
  }
  // The mapping stays valid without the descriptor.
  close(fd);
  try {
    ReadDirectory();
  } catch (const std::bad_alloc &) {
    entries_.clear();
    return ENOMEM;
  }
  return 0;
}

void AppendedResources::ReadDirectory() {
  if (mapSize_ < kTrailerSize) return;
  const uint8_t *trailer = map_ + mapSize_ - kTrailerSize;
  if (memcmp(trailer, kAppendedMagic, sizeof kAppendedMagic) != 0) return;
  uint64_t directoryOffset = ReadLE64(trailer + 8);
  uint64_t directoryLength = ReadLE64(trailer + 16);
  uint64_t end = mapSize_ - kTrailerSize;
  // Testing the offset first keeps the subtraction from wrapping. The directory must fill the
  // space up to the trailer exactly.
  if (directoryOffset > end || directoryLength != end - directoryOffset) return;
  const uint8_t *cursor = map_ + directoryOffset;
  const uint8_t *limit = cursor + directoryLength;
  std::vector<Entry> entries;
  while (cursor < limit) {
    size_t nameLength = cursor[0];
    if (nameLength == 0 || static_cast<size_t>(limit - cursor) < kEntryFixedSize + nameLength ||
        entries.size() == kAppendedMaxResources) {
      return;
    }
    Entry entry{std::string(reinterpret_cast<const char *>(cursor + 1), nameLength),
                ReadLE64(cursor + 1 + nameLength), ReadLE64(cursor + 1 + nameLength + 8)};
    // A resource must end at or before the directory; subtracting rather than adding avoids
    // overflow with huge values.
    if (entry.offset > directoryOffset || entry.size > directoryOffset - entry.offset) return;
    entries.push_back(std::move(entry));
    cursor += kEntryFixedSize + nameLength;
  }
  // Stored only after the whole directory has passed, so one bad entry leaves no resources at all.
  entries_ = std::move(entries);
}

bool AppendedResources::Find(const std::string &name, const uint8_t **bytes, size_t *size) const {
  // With duplicate names the first entry wins; on a miss the outputs stay untouched.
  for (const Entry &entry : entries_) {
    if (strcasecmp(entry.name.c_str(), name.c_str()) != 0) continue;
    *bytes = map_ + entry.offset;
    *size = static_cast<size_t>(entry.size);
    return true;
  }
  return false;
}
