/*
 * Keeps a last error per thread, turns errno values into Windows error numbers and hands out
 * memory that is wiped on release. LocalAlloc writes the byte count in front of the address it
 * returns, and LocalFree steps back to it to learn how much to clear. Only addresses from
 * LocalAlloc may therefore go to LocalFree.
 */
#include "platform/sync/win_base.h"

#include <errno.h>
#include <string.h>

#include <cstdlib>

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD GetLastError() {
  return tLastError;
}

void SetLastError(DWORD error) {
  tLastError = error;
}

DWORD WinErrorFromErrno(int error, DWORD fallback) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    default: return fallback;
  }
}

namespace {
// The block's size, kept in front of it so that LocalFree can clear it.
constexpr size_t kLocalHeader = alignof(std::max_align_t);
}  // namespace

HLOCAL LocalAlloc(unsigned flags, size_t bytes) {
  // The size test keeps the sum with the header from wrapping to a tiny allocation.
  if (flags != LMEM_FIXED || bytes > SIZE_MAX - kLocalHeader) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto *block = static_cast<unsigned char *>(malloc(kLocalHeader + bytes));
  if (!block) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  memcpy(block, &bytes, sizeof bytes);
  return block + kLocalHeader;
}

HLOCAL LocalFree(HLOCAL memory) {
  if (!memory) return nullptr;
  auto *block = static_cast<unsigned char *>(memory) - kLocalHeader;
  size_t bytes;
  memcpy(&bytes, block, sizeof bytes);
  explicit_bzero(memory, bytes);
  free(block);
  return nullptr;
}
