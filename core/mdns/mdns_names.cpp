#include "core/mdns/mdns_names.h"

#include <cstring>

namespace {

uint8_t LowerASCII(uint8_t c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c;
}

// Position of the final zero of a valid name, or null.
uint8_t *NameEnd(domainname *name) {
  uint16_t length = DomainNameLength(name);
  return length == kInvalidDomainNameLength ? nullptr : name->c + length - 1;
}

// Appends length bytes as one label when the name stays within its limit.
uint8_t *AppendLabelBytes(domainname *name, const uint8_t *bytes, size_t length) {
  uint8_t *end = NameEnd(name);
  if (end == nullptr || length == 0 || length > kMaxDomainLabel) return nullptr;
  if (static_cast<size_t>(end - name->c) + 1 + length + 1 > kMaxDomainName) return nullptr;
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
  while (*text != 0 && *text != '.') {
    uint8_t c = static_cast<uint8_t>(*text++);
    if (c == kDNSNameEscape) {
      if (*text == 0) return nullptr;
      c = static_cast<uint8_t>(*text++);
      if (IsDigit(static_cast<char>(c)) && IsDigit(text[0]) && IsDigit(text[1])) {
        int value = (c - '0') * 100 + (text[0] - '0') * 10 + (text[1] - '0');
        if (value <= 255) {
          c = static_cast<uint8_t>(value);
          text += 2;
        }
      }
    }
    if (used == kMaxDomainLabel) return nullptr;
    label[used++] = c;
  }
  *length = used;
  return text;
}

char *EscapeLabelBytes(const uint8_t *bytes, size_t length, char *text, char escape) {
  for (size_t i = 0; i < length; ++i) {
    uint8_t c = bytes[i];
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

bool SameDomainLabel(const uint8_t *a, const uint8_t *b) {
  if (a[0] != b[0]) return false;
  for (int i = 1; i <= a[0]; ++i) {
    if (LowerASCII(a[i]) != LowerASCII(b[i])) return false;
  }
  return true;
}

bool SameDomainName(const domainname *a, const domainname *b) {
  uint16_t length = DomainNameLength(a);
  if (length == kInvalidDomainNameLength || length != DomainNameLength(b)) return false;
  const uint8_t *x = a->c;
  const uint8_t *y = b->c;
  while (*x != 0) {
    if (!SameDomainLabel(x, y)) return false;
    x += 1 + *x;
    y += 1 + *y;
  }
  return *y == 0;
}

uint16_t DomainNameLength(const domainname *name) {
  size_t at = 0;
  while (name->c[at] != 0) {
    if (name->c[at] > kMaxDomainLabel) return kInvalidDomainNameLength;
    at += 1 + name->c[at];
    if (at >= kMaxDomainName) return kInvalidDomainNameLength;
  }
  return static_cast<uint16_t>(at + 1);
}

uint16_t CompressedDomainNameLength(const domainname *name, const domainname *parent) {
  uint16_t full = DomainNameLength(name);
  if (full == kInvalidDomainNameLength || parent == nullptr || parent->c[0] == 0) return full;
  const uint8_t *label = name->c;
  while (*label != 0) {
    if (SameDomainName(reinterpret_cast<const domainname *>(label), parent)) {
      return static_cast<uint16_t>(label - name->c + 2);
    }
    label += 1 + *label;
  }
  return full;
}

uint8_t *AppendDomainLabel(domainname *name, const domainlabel *label) {
  return AppendLabelBytes(name, label->c + 1, label->c[0]);
}

uint8_t *AppendDomainName(domainname *name, const domainname *append) {
  uint8_t *end = NameEnd(name);
  uint16_t length = DomainNameLength(append);
  if (end == nullptr || length == kInvalidDomainNameLength) return nullptr;
  if (static_cast<size_t>(end - name->c) + length > kMaxDomainName) return nullptr;
  memcpy(end, append->c, length);
  return end + length - 1;
}

uint8_t *AppendLiteralLabelString(domainname *name, const char *text) {
  size_t length = strnlen(text, kMaxDomainLabel);
  return AppendLabelBytes(name, reinterpret_cast<const uint8_t *>(text), length);
}

uint8_t *AppendDNSNameString(domainname *name, const char *text) {
  uint8_t *start = NameEnd(name);
  if (start == nullptr) return nullptr;
  if (text[0] == '.' && text[1] == 0) return start;
  uint8_t *end = start;
  while (*text != 0) {
    uint8_t label[kMaxDomainLabel];
    size_t length = 0;
    text = ParseTextLabel(text, label, &length);
    end = (text == nullptr) ? nullptr : AppendLabelBytes(name, label, length);
    if (end == nullptr) {
      *start = 0;
      return nullptr;
    }
    if (*text == '.') ++text;
  }
  return end;
}

void MakeDomainLabelFromLiteralString(domainlabel *label, const char *text) {
  size_t length = strnlen(text, kMaxDomainLabel);
  label->c[0] = static_cast<uint8_t>(length);
  memcpy(label->c + 1, text, length);
}

uint8_t *MakeDomainNameFromDNSNameString(domainname *name, const char *text) {
  name->c[0] = 0;
  return AppendDNSNameString(name, text);
}

char *ConvertDomainLabelToCString_withescape(const domainlabel *label, char *text, char escape) {
  *text = 0;
  if (label->c[0] > kMaxDomainLabel) return nullptr;
  return EscapeLabelBytes(label->c + 1, label->c[0], text, escape);
}

char *ConvertDomainNameToCString_withescape(const domainname *name, char *text, char escape) {
  *text = 0;
  if (DomainNameLength(name) == kInvalidDomainNameLength) return nullptr;
  char *out = text;
  const uint8_t *label = name->c;
  if (*label == 0) *out++ = '.';
  while (*label != 0) {
    out = EscapeLabelBytes(label + 1, *label, out, escape);
    *out++ = '.';
    label += 1 + *label;
  }
  *out = 0;
  return out;
}

int CountLabels(const domainname *name) {
  int count = 0;
  size_t at = 0;
  while (name->c[at] != 0 && name->c[at] <= kMaxDomainLabel && at + 1 + name->c[at] < kMaxDomainName) {
    at += 1 + name->c[at];
    ++count;
  }
  return count;
}

const domainname *SkipLeadingLabels(const domainname *name, int skip) {
  const uint8_t *label = name->c;
  for (int i = 0; i < skip && *label != 0; ++i) label += 1 + *label;
  return reinterpret_cast<const domainname *>(label);
}
