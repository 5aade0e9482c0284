// Reading a whole file into memory. Any thread.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The answer for a path that names neither a regular file nor a folder (a
// FIFO, a socket, a device): such a file is refused before it is read, so
// that a pipe nobody writes to never blocks the reader.
constexpr int kNotRegularFileErr = ENODEV;

// Opens the regular file at path for reading, without blocking on a FIFO
// put in its place. Returns 0 with the descriptor (close-on-exec, the
// caller closes it) or an errno value: the cause when it cannot be opened,
// EISDIR for a folder, kNotRegularFileErr for anything else.
int OpenRegularFileForReading(const char *path, int *fd);

// The bytes of the regular file at path, of at most maxSize bytes; nothing
// is allocated for a larger file. Returns 0 or an errno value: those of
// OpenRegularFileForReading, EFBIG when it is larger than maxSize, EIO when
// it could not be read whole.
int ReadWholeFile(const char *path, size_t maxSize, std::vector<uint8_t> *bytes);

// "<path>: not a regular file" for kNotRegularFileErr, else the path and
// the error's system text, for the user or a log.
std::string WholeFileErrorText(const char *path, int error);

// Replaces the file at path with the bytes, through a temporary file in the
// same folder that is synced and renamed over it, so that a reader sees the
// old file or the new one, never a part. Returns 0 or the errno of the step
// that failed (EIO for a write that stopped short); on failure nothing is
// left behind and the old file stays.
int ReplaceWholeFile(const char *path, const void *bytes, size_t length);
