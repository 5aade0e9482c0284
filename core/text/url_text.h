// URLs: splitting into parts, query parameters and percent decoding. Parts
// point into the caller's text. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/text_length.h"

// Absent parts are null with length 0; a part that is present but empty (a
// '?' with nothing after it) points into the text with length 0.
struct URLParts {
  const char *scheme;
  size_t schemeLength;
  const char *user;
  size_t userLength;
  const char *password;
  size_t passwordLength;
  const char *host;  // with the port, if any
  size_t hostLength;
  const char *path;
  size_t pathLength;
  const char *query;
  size_t queryLength;
  const char *fragment;
  size_t fragmentLength;
};

// Splits [text, end) (end null: up to the NUL): scheme before a ':' that
// comes before any '#', '/' or '?'; after "//" user, ':' password and '@'
// before the host, the host up to '/', '?' or '#'; the path up to '?' or
// '#'; the query after '?' up to '#'; the fragment after '#'. Returns 0.
int32_t ParseURL(const char *text, const char *end, URLParts *parts, const char **parsedEnd);

// The next key=value pair of a query (pairs separated by '&'): kNotFoundErr at the
// end, kMalformedErr for a pair without '='. `*next` is after the pair's '&'.
int32_t NextQueryParameter(const char *text, const char *end, const char **key, size_t *keyLength,
                           const char **value, size_t *valueLength, const char **next);

// "%XX" to its byte and '+' to a space; `*count` gets the replacements.
// buffer may be null to measure. kUnderrunErr for a '%' with fewer than two
// characters after it, kMalformedErr for a bad hex digit, kOverflowErr when the buffer is
// full. No NUL is added.
int32_t PercentDecode(const char *text, size_t length, char *buffer, size_t size, size_t *decodedLength,
                      size_t *count);

// A new NUL-terminated copy of [text, text + length) (length kSizeCString:
// up to the NUL) in which every byte other than A-Z, a-z, 0-9, '-', '.', '_'
// and '~' is "%XX" (upper-case hex), fit for any part of a URL. The caller
// frees *encoded. kParamErr for null arguments, kNoMemoryErr.
int32_t PercentEncode(const char *text, size_t length, char **encoded);
