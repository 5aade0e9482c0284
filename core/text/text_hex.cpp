/*
 * Converts bytes to hex digits and back for MAC addresses, plain hex and UUIDs. The readers
 * resolve their length first and stay within it, so text with an explicit length needs no NUL.
 * They recognise digits by HexDigitValue, whose -1 means none. The writers look up the high four
 * bits of a byte, then the low four, and trust the caller for the size of the buffer.
 */
#include "core/text/text_hex.h"

#include <cstring>

#include "core/base/byte_utils.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_chars.h"

namespace {

constexpr char kUpperDigits[] = "0123456789ABCDEF";
constexpr char kLowerDigits[] = "0123456789abcdef";

bool IsMACSeparator(char c) {
  return c == ':' || c == '-' || c == ' ';
}

}  // namespace

char *MACAddressToText(const uint8_t *bytes, size_t length, char *text) {
  char *p = text;
  for (size_t i = 0; i < length; i++) {
    // A ':' before each byte but the first makes 3 * length - 1 characters, leaving room for the
    // NUL.
    if (i) *p++ = ':';
    *p++ = kUpperDigits[bytes[i] >> 4];
    *p++ = kUpperDigits[bytes[i] & 0xF];
  }
  *p = '\0';
  return text;
}

int32_t TextToMACAddress(const char *text, size_t length, size_t byteCount, uint8_t *bytes) {
  if (!text || (!bytes && byteCount)) return kParamErr;
  length = ResolveTextLength(text, length);
  const char *p = text, *end = text + length;
  for (size_t i = 0; i < byteCount; i++) {
    // Separators are skipped only between bytes, so one at the start is malformed. None or several
    // in a row are accepted.
    if (i) {
      while (p < end && IsMACSeparator(*p)) p++;
    }
    if (p == end || HexDigitValue(*p) < 0) return kMalformedErr;
    int value = HexDigitValue(*p++);
    // The second digit is optional but taken when present: "1:2" gives 01 02, and "123" read as
    // two bytes gives 12 03. Bytes are stored as they are read, so a later failure leaves the
    // earlier ones written.
    if (p < end && HexDigitValue(*p) >= 0) value = value << 4 | HexDigitValue(*p++);
    bytes[i] = static_cast<uint8_t>(value);
  }
  return kNoErr;
}

bool ScanMACAddress(const char *text, size_t length, uint8_t mac[6], const char **rest, size_t *restLength) {
  if (!text) return false;
  length = ResolveTextLength(text, length);
  const char *p = text, *end = text + length;
  while (p < end && IsAsciiSpace(*p)) p++;
  // Collected apart so that mac is untouched when the scan fails.
  uint8_t collected[6] = {};
  for (int digits = 0; digits < 12; digits++) {
    // Separators may stand between any two digits, not just between bytes. One-digit bytes are not
    // padded as in TextToMACAddress; the digits simply run on.
    if (digits) {
      while (p < end && IsMACSeparator(*p)) p++;
    }
    if (p == end || HexDigitValue(*p) < 0) return false;
    // Two digits shift into each byte: 'A' gives 0x0A, then 'B' makes it 0xAB.
    collected[digits / 2] = static_cast<uint8_t>(collected[digits / 2] << 4 | HexDigitValue(*p++));
  }
  for (int i = 0; i < 6; i++) mac[i] = collected[i];
  if (rest) *rest = p;
  if (restLength) *restLength = static_cast<size_t>(end - p);
  return true;
}

int32_t HexTextToBytes(const char *text, size_t length, size_t capacity, uint8_t *bytes, size_t *count) {
  if (count) *count = 0;
  if (!text || (!bytes && capacity)) return kParamErr;
  length = ResolveTextLength(text, length);
  const char *p = text, *end = text + length;
  while (p < end && IsAsciiSpace(*p)) p++;
  size_t n = 0;
  while (p < end && HexDigitValue(*p) >= 0) {
    // A lone last digit is an error, but the full pairs before it stay stored and counted: "ABC"
    // gives count 1.
    if (end - p < 2 || HexDigitValue(p[1]) < 0) {
      if (count) *count = n;
      return kMalformedErr;
    }
    // n goes on past capacity, so a call with null bytes and capacity 0 measures the text.
    if (n < capacity) bytes[n] = static_cast<uint8_t>(HexDigitValue(p[0]) << 4 | HexDigitValue(p[1]));
    n++;
    p += 2;
  }
  if (count) *count = n;
  return kNoErr;
}

char *BytesToHexText(const uint8_t *bytes, size_t length, char *text, const char *digits) {
  char *p = text;
  for (size_t i = 0; i < length; i++) {
    *p++ = digits[bytes[i] >> 4];
    *p++ = digits[bytes[i] & 0xF];
  }
  *p = '\0';
  return text;
}

void BytesToHexDigits(size_t length, const uint8_t *bytes, size_t maxDigits, char *text, size_t *count) {
  // Rounds down to whole bytes: maxDigits 5 allows 2 bytes, so 4 digits.
  size_t whole = length < maxDigits / 2 ? length : maxDigits / 2;
  BytesToHexText(bytes, whole, text, kUpperDigits);
  if (count) *count = 2 * whole;
}

char *UUIDToText(const uint8_t uuid[16], bool guidOrder, char *text) {
  uint8_t ordered[16];
  if (guidOrder) {
    GUIDByteSwap(uuid, ordered);
  } else {
    memcpy(ordered, uuid, 16);
  }
  char *p = text;
  for (size_t i = 0; i < 16; i++) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
    uint8_t byte = ordered[i];
    *p++ = kLowerDigits[byte >> 4];
    *p++ = kLowerDigits[byte & 0xF];
  }
  *p = '\0';
  return text;
}

int32_t TextToUUID(const char *text, size_t length, bool guidOrder, uint8_t uuid[16]) {
  if (!text) return kParamErr;
  length = ResolveTextLength(text, length);
  // The exact length, 32 digits and 4 dashes, keeps the reads below in bounds without testing for
  // the end.
  if (length != 36) return kSizeErr;
  uint8_t parsed[16];
  const char *p = text;
  for (size_t i = 0; i < 16; i++) {
    if (i == 4 || i == 6 || i == 8 || i == 10) {
      if (*p++ != '-') return kMalformedErr;
    }
    int high = HexDigitValue(p[0]), low = HexDigitValue(p[1]);
    if (high < 0 || low < 0) return kMalformedErr;
    parsed[i] = static_cast<uint8_t>(high << 4 | low);
    p += 2;
  }
  // Swaps in place, so GUIDByteSwap must accept one array as both source and destination.
  if (guidOrder) GUIDByteSwap(parsed, parsed);
  if (uuid) memcpy(uuid, parsed, 16);
  return kNoErr;
}
