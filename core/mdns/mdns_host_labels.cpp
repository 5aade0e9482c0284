/*
 * Turns UTF-8 text into host labels and renames labels after a conflict. A rename strips the
 * number at the end of the label, picks the next one and appends it, cutting the text where needed
 * so that the result still fits. Labels hold their length in bytes[0] and the text behind it,
 * without a terminator, so each step has to leave bytes[0] right for the next.
 */
#include "core/mdns/mdns_host_labels.h"

#include <cstdio>
#include <cstring>

#include "core/mdns/mdns_random.h"

namespace {

constexpr uint8_t kRightSingleQuote[3] = {0xE2, 0x80, 0x99};
// A suffix number has at most this many digits, so the next one fits.
constexpr size_t kMaxSuffixDigits = 9;
constexpr uint32_t kFirstSuffix = 2;
constexpr uint32_t kLastStepSuffix = 9;
constexpr uint32_t kMaxRandomStep = 100;

bool IsAlphaNumeric(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsDigit(uint8_t c) {
  return c >= '0' && c <= '9';
}

bool IsContinuation(uint8_t c) {
  return (c & 0xC0) == 0x80;
}

// The second half of an encoded surrogate pair starts at text[at].
bool StartsLowSurrogate(const uint8_t *text, size_t length, size_t at) {
  return at + 1 < length && text[at] == 0xED && text[at + 1] >= 0xB0 && text[at + 1] <= 0xBF;
}

// Digits of a suffix at the end of the label, and where the suffix starts;
// 0 digits when the label has none.
size_t FindSuffix(const MDNSLabel *label, bool richText, size_t *suffixStart) {
  const uint8_t *c = label->bytes + 1;
  size_t length = label->bytes[0];
  size_t end = length;
  if (richText) {
    if (end == 0 || c[end - 1] != ')') return 0;
    --end;
  }
  size_t digits = 0;
  while (digits < end && IsDigit(c[end - 1 - digits])) ++digits;
  // Ten or more digits count as text: "-1234567890" stays and gets "-2" behind it. This also keeps
  // the parsed value within 32 bits.
  if (digits == 0 || digits > kMaxSuffixDigits) return 0;
  size_t before = end - digits;
  if (richText) {
    if (before < 2 || c[before - 1] != '(' || c[before - 2] != ' ') return 0;
    *suffixStart = before - 2;
  } else {
    if (before < 1 || c[before - 1] != '-') return 0;
    *suffixStart = before - 1;
  }
  return digits;
}

uint32_t RemoveLabelSuffix(MDNSLabel *label, bool richText) {
  size_t start = 0;
  size_t digits = FindSuffix(label, richText, &start);
  if (digits == 0) return 0;
  // For "Foo (12)" the length is 8; less two digits and the bracket, the number starts at
  // bytes[6], and the label shrinks to the 3 bytes of "Foo".
  const uint8_t *number = label->bytes + 1 + label->bytes[0] - digits - (richText ? 1 : 0);
  uint32_t value = 0;
  for (size_t i = 0; i < digits; ++i) value = value * 10 + (number[i] - '0');
  label->bytes[0] = static_cast<uint8_t>(start);
  return value;
}

void AppendLabelSuffix(MDNSLabel *label, uint32_t value, bool richText) {
  char suffix[24];
  int suffixLength = snprintf(suffix, sizeof suffix, richText ? " (%u)" : "-%u", value);
  size_t length = label->bytes[0];
  if (richText) {
    while (length > 0 && label->bytes[length] == ' ') --length;
  }
  // The suffix wins over the text: of the 63 bytes of a label, " (10)" takes 5 and leaves 58 for
  // the name.
  length = MDNSCutUTF8(label->bytes + 1, length, kMaxLabelLength - static_cast<size_t>(suffixLength));
  memcpy(label->bytes + 1 + length, suffix, static_cast<size_t>(suffixLength));
  label->bytes[0] = static_cast<uint8_t>(length + static_cast<size_t>(suffixLength));
}

}  // namespace

void MDNSHostLabelFromUTF8(const MDNSLabel *source, MDNSLabel *hostLabel) {
  const uint8_t *in = source->bytes + 1;
  size_t length = source->bytes[0];
  uint8_t *out = hostLabel->bytes + 1;
  size_t used = 0;
  for (size_t i = 0; i < length && used < kMaxLabelLength; ++i) {
    uint8_t c = in[i];
    // The three bytes go as one unit, the loop's own step passing the last; taken singly they
    // would leave a hyphen. "Bob's Mac" gives "Bobs-Mac" with either apostrophe.
    if (i + 2 < length && memcmp(in + i, kRightSingleQuote, sizeof kRightSingleQuote) == 0) {
      i += sizeof kRightSingleQuote - 1;
    } else if (c == '\'') {
      continue;
    } else if (IsAlphaNumeric(c) || (c == '-' && i + 1 < length)) {
      out[used++] = c;
    } else if (used > 0 && out[used - 1] != '-') {
      out[used++] = '-';
    }
  }
  while (used > 0 && out[used - 1] == '-') --used;
  hostLabel->bytes[0] = static_cast<uint8_t>(used);
}

size_t MDNSCutUTF8(const uint8_t *text, size_t length, size_t maximum) {
  if (length > maximum) {
    size_t full = length;
    // text[length] is the first byte dropped; while it is a continuation byte, the cut would split
    // a character. "abc" and C3 A9 cut to 4 bytes moves back to 3.
    length = maximum;
    while (length > 0 && IsContinuation(text[length])) --length;
    if (length >= 3 && StartsLowSurrogate(text, full, length) && text[length - 3] == 0xED) length -= 3;
  }
  while (length > 0 && text[length - 1] <= ' ') --length;
  return length;
}

void MDNSIncrementSuffix(MDNSLabel *label, bool richText) {
  uint32_t value = RemoveLabelSuffix(label, richText);
  if (value == 0) {
    value = kFirstSuffix;
  } else if (value <= kLastStepSuffix) {
    value += 1;
  } else {
    // A random step makes it less likely that hosts clashing on one number meet again on the next.
    value += 1 + mDNSCore_Random(kMaxRandomStep - 1);
  }
  AppendLabelSuffix(label, value, richText);
}
