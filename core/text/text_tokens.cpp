/*
 * Splits escaped text in one forward pass. A single routine reads one token up to its delimiter,
 * and the pair routine runs it twice, with '=' and then with ',', passing the position where the
 * key stopped on to the value.
 */
#include "core/text/text_tokens.h"

#include "core/kv/kv_errors.h"

int32_t ParseEscapedToken(const char *begin, const char *end, char delimiter, char *buffer, size_t size,
                          size_t *length, size_t *count, const char **next) {
  if (!begin || end < begin || (!buffer && size)) return kParamErr;
  const char *p = begin;
  size_t stored = 0, total = 0;
  while (p < end) {
    char c = *p++;
    if (c == delimiter) break;
    if (c == '\\') {
      if (p == end) return kUnderrunErr;
      c = *p++;
    }
    // Keeps a byte free for the NUL. With size 4 the token "abcde" stores "abc" while the total
    // still reaches 5, so the caller can see the cut.
    if (stored + 1 < size) buffer[stored++] = c;
    total++;
  }
  if (size) buffer[stored] = '\0';
  if (length) *length = stored;
  if (count) *count = total;
  if (next) *next = p;
  return kNoErr;
}

int32_t ParseKeyValuePair(const char *begin, const char *end, char *key, size_t keySize, size_t *keyLength,
                          size_t *keyCount, char *value, size_t valueSize, size_t *valueLength,
                          size_t *valueCount, const char **next) {
  if (!begin || end < begin) return kParamErr;
  if (begin == end) return kNotFoundErr;
  const char *p;
  int32_t err = ParseEscapedToken(begin, end, '=', key, keySize, keyLength, keyCount, &p);
  if (err) return err;
  // Without a '=' the key has run to end, so p equals end here and the value comes out empty with
  // a count of 0, the same as for "key=".
  return ParseEscapedToken(p, end, ',', value, valueSize, valueLength, valueCount, next);
}
