/*
 * Holds three independent text helpers: cutting UTF-8, rewriting a MAC address in one standard
 * form, and packing four characters into a code. The address is parsed into six bytes and printed
 * again, so the output does not depend on the separators or digit case typed.
 */
#include "app/display/text_forms.h"

#include <cctype>
#include <cstdio>

#include "core/text/text_utf8.h"

namespace {

constexpr size_t kMACBytes = 6;

bool IsSeparator(char c) {
  return c == ':' || c == '-' || c == ' ' || c == '\t';
}

// Reads one or two hex digits; false when there is none.
bool ReadByte(const char *&p, uint8_t *byte) {
  int value = 0, digits = 0;
  while (digits < 2 && isxdigit(static_cast<unsigned char>(*p))) {
    const char c = static_cast<char>(tolower(static_cast<unsigned char>(*p++)));
    // For "1f" the value is 1, then 1 * 16 + 15 = 31. The letter was lowered above, so one range
    // of letters is enough.
    value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
    ++digits;
  }
  *byte = static_cast<uint8_t>(value);
  return digits > 0;
}

bool ParseMAC(const char *text, uint8_t mac[kMACBytes]) {
  const char *p = text;
  while (*p == ' ' || *p == '\t') ++p;
  for (size_t i = 0; i < kMACBytes; ++i) {
    if (i > 0) {
      // At least one separator is required between bytes, so "001122334455" is refused. A longer
      // run such as ": " counts as one.
      if (!IsSeparator(*p)) return false;
      while (IsSeparator(*p)) ++p;
    }
    if (!ReadByte(p, &mac[i])) return false;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return *p == '\0';
}

}  // namespace

void TruncateUTF8(std::string *text, size_t limit) {
  if (text == nullptr || limit == 0 || text->size() <= limit) return;
  text->resize(UTF8TruncatedLength(text->data(), text->size(), limit));
}

void NormalizeMACAddressText(std::string *out, const char *text, bool upper) {
  if (out == nullptr) return;
  out->clear();
  uint8_t mac[kMACBytes];
  if (text == nullptr || !ParseMAC(text, mac)) return;
  // Twelve digits, five colons and the terminating zero make 18 characters.
  char formatted[3 * kMACBytes];
  snprintf(formatted, sizeof formatted,
           upper ? "%02X:%02X:%02X:%02X:%02X:%02X" : "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2],
           mac[3], mac[4], mac[5]);
  out->assign(formatted);
}

uint32_t FourCharCodeFromTextOrZero(const CString &text) {
  if (text.GetLength() != 4) return 0;
  uint32_t code = 0;
  for (int32_t i = 0; i < 4; ++i) {
    if (text[i] > 0xFF) return 0;
    // The first character ends up in the top byte: "syNm" gives 0x73794E6D.
    code = code << 8 | text[i];
  }
  return code;
}
