/*
 * Checks UTF-8 against the ranges of its lead bytes and finds where text can be cut to fit a byte
 * limit. The validator walks forward and stops at the first fault, while the truncation works
 * backward from the limit and judges just the sequences at the end. Both take the size of a
 * sequence from its lead byte.
 */
#include "core/text/text_utf8.h"

#include "core/kv/kv_errors.h"

namespace {

bool IsContinuation(uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// Bytes of the sequence a lead byte starts (1 for bytes that start none).
size_t SequenceLength(uint8_t lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  if (lead < 0xFC) return 5;
  if (lead < 0xFE) return 6;
  return 1;
}

}  // namespace

int32_t ValidateUTF8(const char *text, size_t length) {
  if (!text && length) return kParamErr;
  length = ResolveTextLength(text, length);
  const uint8_t *p = reinterpret_cast<const uint8_t *>(text), *end = p + length;
  while (p < end) {
    uint8_t lead = *p;
    if (lead < 0x80) {
      p++;
      continue;
    }
    if (lead < 0xC0) return kValueErr;
    if (lead == 0xC0 || lead == 0xC1) return kRangeErr;
    if (lead >= 0xFE) return kUnderrunErr;
    size_t n = SequenceLength(lead);
    for (size_t k = 1; k < n; k++) {
      if (p + k == end) return kMalformedErr;
      if (!IsContinuation(p[k])) return kValueErr;
    }
    // The shortest form of each length has a minimum second byte.
    if ((lead == 0xE0 && p[1] < 0xA0) || (lead == 0xF0 && p[1] < 0x90) || (lead == 0xF8 && p[1] < 0x88) ||
        (lead == 0xFC && p[1] < 0x84)) {
      // E0 9F BF would decode to 0x7FF, which two bytes can hold, so after 0xE0 a second byte
      // below 0xA0 marks an overlong form.
      return kFlagErr;
    }
    p += n;
  }
  return kNoErr;
}

size_t UTF8TruncatedLength(const char *text, size_t length, size_t maximum) {
  length = ResolveTextLength(text, length);
  const uint8_t *t = reinterpret_cast<const uint8_t *>(text);
  size_t n = length < maximum ? length : maximum;
  while (n > 0) {
    size_t start = n - 1;
    while (start > 0 && n - start < 6 && IsContinuation(t[start])) start--;
    // Stray continuation bytes are no sequence that could be cut.
    if (IsContinuation(t[start])) return n;
    size_t needed = SequenceLength(t[start]);
    // For E2 82 AC with a maximum of 2, start goes back to 0 and 0 + 3 > 2, so the sequence is
    // dropped whole and the result is 0.
    bool cut = start + needed > n;
    bool surrogate = needed == 3 && t[start] == 0xED && t[start + 1] >= 0xA0;
    if (!cut && !surrogate) return n;
    // The shorter text is judged again, as it may now end on another encoded surrogate: ED A0 80
    // ED B0 80 loses both halves.
    n = start;
  }
  return 0;
}
