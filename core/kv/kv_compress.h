// The kvlz container: "kvlz", the uncompressed length (32 bits, big-endian),
// then a zlib stream (compress2 at level 9). Reentrant; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Longest uncompressed block either direction accepts (kOverflowErr beyond), so that
// a stored length never makes the reader allocate more.
constexpr size_t kKVCompressMaxLength = size_t{64} << 20;

// A new malloc'ed container of the bytes and its length; either out-pointer
// may be null (a result nobody takes is freed). zlib failures are kNoMemoryErr (out
// of memory) or kMalformedErr.
int32_t CompressBytes(const void *bytes, size_t length, uint8_t **outBytes, size_t *outLength);

// A new malloc'ed block of the uncompressed bytes (at least 1 byte even when
// empty) and their length. kMalformedErr for fewer than 8 bytes or a broken
// stream, kMismatchErr for a wrong magic, kOverflowErr for a stored length past
// the limit; a stream that inflates to more than the stored length is broken.
// The block is made and kept in step with the stream, whatever the stored
// length says.
int32_t DecompressBytes(const void *bytes, size_t length, uint8_t **outBytes, size_t *outLength);
