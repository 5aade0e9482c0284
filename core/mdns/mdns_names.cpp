/*
 * Builds, compares, measures and converts DNS names held as length-prefixed labels ending in a
 * zero byte. MDNSNameLength is the validity check that most of the other functions rest on:
 * NameEnd uses it to find where an append starts, and comparison and text output use it before
 * they walk the labels. Text is parsed one label at a time and added through AppendLabelBytes,
 * which checks the limits before it writes.
 */
#include "core/mdns/mdns_names.h"

#include <cstring>

namespace {

// Only A to Z are changed; bytes above 127, such as those of UTF-8 text, have to match exactly.
uint8_t LowerASCII(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

// Position of the final zero of a valid name, or null.
uint8_t *NameEnd(MDNSName *name) {
  uint16_t length = MDNSNameLength(name);
  return length == kInvalidNameLength ? nullptr : name->bytes + length - 1;
}

// Appends length bytes as one label when the name stays within its limit.
uint8_t *AppendLabelBytes(MDNSName *name, const uint8_t *bytes, size_t length) {
  uint8_t *end = NameEnd(name);
  if (end == nullptr || length == 0 || length > kMaxLabelLength) return nullptr;
  // Counts the bytes before the old zero, the length byte, the label and the new zero: "local"
  // added to the root needs 0 + 1 + 5 + 1 = 7. Nothing has been written yet, so a failure leaves
  // the name intact.
  if (static_cast<size_t>(end - name->bytes) + 1 + length + 1 > kMaxNameLength) return nullptr;
  *end = static_cast<uint8_t>(length);
  memcpy(end + 1, bytes, length);
  end[1 + length] = 0;
  return end + 1 + length;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// One label of text form up to an unescaped '.' or the end; gives the
// position after it, or null for an escape cut by the end or a label longer
// than a label may be.
const char *ParseTextLabel(const char *text, uint8_t *label, size_t *length) {
  size_t used = 0;
  // An escaped '.' is consumed inside the loop and so becomes part of the label instead of ending
  // it.
  while (*text != 0 && *text != '.') {
    uint8_t c = static_cast<uint8_t>(*text++);
    if (c == kNameEscape) {
      if (*text == 0) return nullptr;
      c = static_cast<uint8_t>(*text++);
      // The digits are tested from left to right, so a NUL stops the test before anything past it
      // is read. "\065" gives byte 65; "\300" is over 255, so it gives the character '3' and the
      // two zeros follow as ordinary text.
      if (IsDigit(static_cast<char>(c)) && IsDigit(text[0]) && IsDigit(text[1])) {
        int value = (c - '0') * 100 + (text[0] - '0') * 10 + (text[1] - '0');
        if (value <= 255) {
          c = static_cast<uint8_t>(value);
          text += 2;
        }
      }
    }
    if (used == kMaxLabelLength) return nullptr;
    label[used++] = c;
  }
  *length = used;
  return text;
}

char *EscapeLabelBytes(const uint8_t *bytes, size_t length, char *text, char escape) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = bytes[i];
    // With an escape of '\', a '.' becomes "\." and a space (32) becomes "\032", so one byte can
    // take four characters. With escape 0 bytes are copied as they are, and a '.' inside a label
    // can no longer be told from a separator.
    if (escape != 0 && (c == '.' || c == static_cast<uint8_t>(escape))) {
      *text++ = escape;
      *text++ = static_cast<char>(c);
    } else if (escape != 0 && c <= ' ') {
      *text++ = escape;
      *text++ = static_cast<char>('0' + c / 100);
      *text++ = static_cast<char>('0' + c / 10 % 10);
      *text++ = static_cast<char>('0' + c % 10);
    } else {
      *text++ = static_cast<char>(c);
    }
  }
  *text = 0;
  return text;
}

}  // namespace

bool MDNSSameLabel(const uint8_t *a, const uint8_t *b) {
  // Equal length bytes are settled first, so the loop stays within both labels.
  if (a[0] != b[0]) return false;
  for (int i = 1; i <= a[0]; ++i) {
    if (LowerASCII(a[i]) != LowerASCII(b[i])) return false;
  }
  return true;
}

bool MDNSSameName(const MDNSName *a, const MDNSName *b) {
  uint16_t length = MDNSNameLength(a);
  if (length == kInvalidNameLength || length != MDNSNameLength(b)) return false;
  const uint8_t *x = a->bytes;
  const uint8_t *y = b->bytes;
  while (*x != 0) {
    if (!MDNSSameLabel(x, y)) return false;
    x += 1 + *x;
    y += 1 + *y;
  }
  return *y == 0;
}

uint16_t MDNSNameLength(const MDNSName *name) {
  size_t at = 0;
  while (name->bytes[at] != 0) {
    if (name->bytes[at] > kMaxLabelLength) return kInvalidNameLength;
    at += 1 + name->bytes[at];
    // Tested before the next length byte is read, so the walk never leaves the name's buffer even
    // when the final zero is missing. The root gives 1.
    if (at >= kMaxNameLength) return kInvalidNameLength;
  }
  return static_cast<uint16_t>(at + 1);
}

uint16_t MDNSCompressedNameLength(const MDNSName *name, const MDNSName *parent) {
  uint16_t full = MDNSNameLength(name);
  if (full == kInvalidNameLength || parent == nullptr || parent->bytes[0] == 0) return full;
  const uint8_t *label = name->bytes;
  while (*label != 0) {
    // For "a.local" with parent "local" the match is at offset 2, giving 2 + 2 = 4 bytes. A name
    // equal to its parent takes just 2, and an invalid parent matches nothing, so the full length
    // is returned.
    if (MDNSSameName(reinterpret_cast<const MDNSName *>(label), parent)) {
      return static_cast<uint16_t>(label - name->bytes + 2);
    }
    label += 1 + *label;
  }
  return full;
}

uint8_t *MDNSAppendLabel(MDNSName *name, const MDNSLabel *label) {
  return AppendLabelBytes(name, label->bytes + 1, label->bytes[0]);
}

uint8_t *MDNSAppendName(MDNSName *name, const MDNSName *append) {
  uint8_t *end = NameEnd(name);
  uint16_t length = MDNSNameLength(append);
  if (end == nullptr || length == kInvalidNameLength) return nullptr;
  // length already includes the final zero of append, which replaces the old one, so no extra byte
  // is added.
  if (static_cast<size_t>(end - name->bytes) + length > kMaxNameLength) return nullptr;
  memcpy(end, append->bytes, length);
  return end + length - 1;
}

// Dots and escapes have no meaning here: "a.b" becomes a single label of three bytes.
uint8_t *MDNSAppendTextAsLabel(MDNSName *name, const char *text) {
  size_t length = strnlen(text, kMaxLabelLength);
  return AppendLabelBytes(name, reinterpret_cast<const uint8_t *>(text), length);
}

uint8_t *AppendDNSNameString(MDNSName *name, const char *text) {
  uint8_t *start = NameEnd(name);
  if (start == nullptr) return nullptr;
  // The root needs its own case, since the loop would see "." as an empty label and fail.
  if (text[0] == '.' && text[1] == 0) return start;
  uint8_t *end = start;
  while (*text != 0) {
    uint8_t label[kMaxLabelLength];
    size_t length = 0;
    text = ParseTextLabel(text, label, &length);
    end = (text == nullptr) ? nullptr : AppendLabelBytes(name, label, length);
    // Labels before the bad one are already in place, so putting the zero back at start cuts the
    // name to what it was. "a..b" ends here, because its second label is empty.
    if (end == nullptr) {
      *start = 0;
      return nullptr;
    }
    if (*text == '.') ++text;
  }
  return end;
}

// An empty text gives a label of length 0, which MDNSAppendLabel later refuses.
void MDNSLabelFromText(MDNSLabel *label, const char *text) {
  size_t length = strnlen(text, kMaxLabelLength);
  label->bytes[0] = static_cast<uint8_t>(length);
  memcpy(label->bytes + 1, text, length);
}

uint8_t *MDNSNameFromText(MDNSName *name, const char *text) {
  // The name must be valid before AppendDNSNameString can find its end. After a failure it is left
  // as the root.
  name->bytes[0] = 0;
  return AppendDNSNameString(name, text);
}

char *MDNSLabelToText(const MDNSLabel *label, char *text, char escape) {
  *text = 0;
  if (label->bytes[0] > kMaxLabelLength) return nullptr;
  return EscapeLabelBytes(label->bytes + 1, label->bytes[0], text, escape);
}

char *MDNSNameToText(const MDNSName *name, char *text, char escape) {
  *text = 0;
  if (MDNSNameLength(name) == kInvalidNameLength) return nullptr;
  char *out = text;
  const uint8_t *label = name->bytes;
  // Each label is followed by a '.', so "a.local" is written "a.local."; the root has no labels
  // and gets its dot here.
  if (*label == 0) *out++ = '.';
  while (*label != 0) {
    out = EscapeLabelBytes(label + 1, *label, out, escape);
    *out++ = '.';
    label += 1 + *label;
  }
  *out = 0;
  return out;
}

int MDNSCountLabels(const MDNSName *name) {
  int count = 0;
  size_t at = 0;
  // The bounds are tested along with the length byte, so the count simply stops at a fault.
  while (name->bytes[at] != 0 && name->bytes[at] <= kMaxLabelLength && at + 1 + name->bytes[at] < kMaxNameLength) {
    at += 1 + name->bytes[at];
    ++count;
  }
  return count;
}

// The walk trusts the length bytes, so name must be valid. The result shares the caller's bytes
// and lasts only as long as they do.
const MDNSName *MDNSSkipLabels(const MDNSName *name, int skip) {
  const uint8_t *label = name->bytes;
  for (int i = 0; i < skip && *label != 0; ++i) label += 1 + *label;
  return reinterpret_cast<const MDNSName *>(label);
}
