// Escaped tokens and key=value lists ("key=value,key=value", a backslash
// taking the next character literally), as in TXT records. Pure functions;
// any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to an unescaped `delimiter` or `end`; `*next` is after the
// delimiter. Up to size - 1 bytes and a NUL go to `buffer` (may be null with
// size 0); `*length` gets the bytes stored and `*count` all bytes of the
// token. A backslash at the end is kUnderrunErr. Outputs may be null.
int32_t ParseEscapedToken(const char *begin, const char *end, char delimiter, char *buffer, size_t size,
                          size_t *length, size_t *count, const char **next);

// A key up to '=' and a value up to ',' as ParseEscapedToken reads them;
// kNotFoundErr when begin is at end.
int32_t ParseKeyValuePair(const char *begin, const char *end, char *key, size_t keySize, size_t *keyLength,
                          size_t *keyCount, char *value, size_t valueSize, size_t *valueLength,
                          size_t *valueCount, const char **next);
