// Reading a whole file into memory. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of the file at path, of at most maxSize bytes; nothing is
// allocated for a larger file. Returns 0 or an errno value: the cause when
// the file cannot be opened (ENOENT, EACCES, ...), EFBIG when it is larger
// than maxSize, EISDIR for a folder, EIO when it could not be read whole.
int ReadWholeFile(const char *path, size_t maxSize, std::vector<uint8_t> *bytes);

// Replaces the file at path with the bytes, through a temporary file in the
// same folder that is synced and renamed over it, so that a reader sees the
// old file or the new one, never a part. Returns 0 or the errno of the step
// that failed (EIO for a write that stopped short); on failure nothing is
// left behind and the old file stays.
int ReplaceWholeFile(const char *path, const void *bytes, size_t length);
