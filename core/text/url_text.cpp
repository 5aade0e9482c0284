/*
 * Splits URLs and query strings by scanning forward and handing out pointers into the caller's
 * text, and converts percent escapes in both directions. ParseURL cuts the parts without decoding
 * them, so escapes stay as written until a caller passes a part to PercentDecode.
 * NextQueryParameter is stepped by feeding its *next back in as text.
 */
#include "core/text/url_text.h"

#include <cstdlib>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/text/text_chars.h"
#include "core/text/text_length.h"

namespace {

// Stops at the first character of set, at a NUL, or at end, which is returned when nothing
// matches. An empty set therefore stops only at a NUL or the end.
const char *FindAny(const char *p, const char *end, const char *set) {
  while (p < end && !strchr(set, *p)) p++;
  return p;
}

}  // namespace

int32_t ParseURL(const char *text, const char *end, URLParts *parts, const char **parsedEnd) {
  if (!text || !parts) return kParamErr;
  if (!end) end = text + strlen(text);
  *parts = {};
  const char *p = text;

  // strchr also matches the NUL, so a NUL inside the range ends each part.
  const char *q = FindAny(p, end, ":#/?");
  if (q < end && *q == ':') {
    parts->scheme = p;
    parts->schemeLength = static_cast<size_t>(q - p);
    p = q + 1;
  }
  if (end - p >= 2 && p[0] == '/' && p[1] == '/') {
    p += 2;
    const char *authorityEnd = FindAny(p, end, "/?#");
    const char *at = nullptr;
    // The last '@' wins, so "a@b@h" has user "a@b" and host "h".
    for (const char *r = p; r < authorityEnd; r++) {
      if (*r == '@') at = r;
    }
    if (at) {
      // The first ':' splits the pair, so a password may itself contain colons.
      const char *colon = static_cast<const char *>(memchr(p, ':', static_cast<size_t>(at - p)));
      parts->user = p;
      parts->userLength = static_cast<size_t>((colon ? colon : at) - p);
      if (colon) {
        parts->password = colon + 1;
        parts->passwordLength = static_cast<size_t>(at - colon - 1);
      }
      p = at + 1;
    }
    parts->host = p;
    parts->hostLength = static_cast<size_t>(authorityEnd - p);
    p = authorityEnd;
  }
  q = FindAny(p, end, "?#");
  if (q > p) {
    parts->path = p;
    parts->pathLength = static_cast<size_t>(q - p);
    p = q;
  }
  if (p < end && *p == '?') {
    p++;
    q = FindAny(p, end, "#");
    parts->query = p;
    parts->queryLength = static_cast<size_t>(q - p);
    p = q;
  }
  if (p < end && *p == '#') {
    p++;
    q = FindAny(p, end, "");
    parts->fragment = p;
    parts->fragmentLength = static_cast<size_t>(q - p);
    p = q;
  }
  // Here p is at end, or at the first NUL when the range holds one.
  if (parsedEnd) *parsedEnd = p;
  return kNoErr;
}

int32_t NextQueryParameter(const char *text, const char *end, const char **key, size_t *keyLength,
                           const char **value, size_t *valueLength, const char **next) {
  if (!text || end < text) return kParamErr;
  if (text == end) return kNotFoundErr;
  // A '&' that closes the range makes *next equal end, so "a=1&" gives one pair and then
  // kNotFoundErr.
  const char *pairEnd = static_cast<const char *>(memchr(text, '&', static_cast<size_t>(end - text)));
  if (!pairEnd) pairEnd = end;
  const char *equals = static_cast<const char *>(memchr(text, '=', static_cast<size_t>(pairEnd - text)));
  // An empty pair, as in "a=1&&b=2", fails here too. No output is written, *next included, so the
  // caller cannot step on with it.
  if (!equals) return kMalformedErr;
  if (key) *key = text;
  if (keyLength) *keyLength = static_cast<size_t>(equals - text);
  if (value) *value = equals + 1;
  if (valueLength) *valueLength = static_cast<size_t>(pairEnd - equals - 1);
  if (next) *next = pairEnd < end ? pairEnd + 1 : end;
  return kNoErr;
}

int32_t PercentDecode(const char *text, size_t length, char *buffer, size_t size, size_t *decodedLength,
                      size_t *count) {
  if (!text && length) return kParamErr;
  length = ResolveTextLength(text, length);
  const char *p = text, *end = text + length;
  size_t n = 0, replaced = 0;
  int32_t err = kNoErr;
  while (p < end) {
    char c = *p;
    size_t consumed = 1;
    bool replacement = c == '+' || c == '%';
    if (c == '%') {
      // An escape needs three characters counting the '%': "a%4" stops here with one byte decoded.
      if (end - p < 3) {
        err = kUnderrunErr;
        break;
      }
      int high = HexDigitValue(p[1]), low = HexDigitValue(p[2]);
      if (high < 0 || low < 0) {
        err = kMalformedErr;
        break;
      }
      // "%2F" gives 2 << 4 | 15 = 47, which is '/'.
      c = static_cast<char>(high << 4 | low);
      consumed = 3;
    } else if (c == '+') {
      c = ' ';
    }
    if (buffer) {
      // Checked before the write, so a text that exactly fills the buffer succeeds.
      if (n == size) {
        err = kOverflowErr;
        break;
      }
      buffer[n] = c;
    }
    n++;
    p += consumed;
    if (replacement) replaced++;
  }
  // Set on errors as well: both totals then cover what was decoded before the failing character.
  if (decodedLength) *decodedLength = n;
  if (count) *count = replaced;
  return err;
}

int32_t PercentEncode(const char *text, size_t length, char **encoded) {
  if (!encoded || (!text && length)) return kParamErr;
  length = ResolveTextLength(text, length);
  auto unreserved = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  };
  // Starts at 1 for the NUL. This pass and the writing pass must share the same test, or the
  // buffer size would be wrong: "a b" needs 1 + 1 + 3 + 1 = 6 bytes for "a%20b".
  size_t size = 1;
  for (size_t i = 0; i < length; i++) size += unreserved(static_cast<unsigned char>(text[i])) ? 1 : 3;
  char *out = static_cast<char *>(malloc(size));
  if (!out) return kNoMemoryErr;
  static const char kHex[] = "0123456789ABCDEF";
  char *p = out;
  for (size_t i = 0; i < length; i++) {
    // Unsigned, so that bytes from 0x80 up give a kHex index of 8 to 15 and not a negative one.
    auto c = static_cast<unsigned char>(text[i]);
    if (unreserved(c)) {
      *p++ = static_cast<char>(c);
    } else {
      *p++ = '%';
      *p++ = kHex[c >> 4];
      *p++ = kHex[c & 0xF];
    }
  }
  *p = '\0';
  *encoded = out;
  return kNoErr;
}
