// MAC addresses, hex digits and UUIDs as text. Lengths may be kSizeCString.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/text_length.h"

constexpr size_t kUUIDTextSize = 37;

// Upper-case hex pairs joined by ':'; `text` holds 3 * length bytes (1 for
// an empty address).
char *MACAddressToText(const uint8_t *bytes, size_t length, char *text);

// `byteCount` bytes of one or two hex digits each; ':', '-' and spaces
// between bytes are skipped. kMalformedErr for any other character or too little text.
int32_t TextToMACAddress(const char *text, size_t length, size_t byteCount, uint8_t *bytes);

// After leading white space, exactly 12 hex digits with spaces, '-' or ':'
// between them. On success `*rest` (may be null) is the text after the last
// digit.
bool ScanMACAddress(const char *text, size_t length, uint8_t mac[6], const char **rest, size_t *restLength);

// After leading white space, pairs of hex digits up to a character that is
// not a hex digit; kMalformedErr for a pair whose second character is not one.
// `*count` gets every byte read; only the first `capacity` are stored.
int32_t HexTextToBytes(const char *text, size_t length, size_t capacity, uint8_t *bytes, size_t *count);

// Two digits per byte from `digits` (16 characters) and a NUL; `text` holds
// 2 * length + 1 bytes.
char *BytesToHexText(const uint8_t *bytes, size_t length, char *text, const char *digits);

// Upper-case digits of whole bytes, at most `maxDigits` of them, and a NUL
// (`text` holds maxDigits + 1 bytes); `*count` (may be null) gets the digits.
void BytesToHexDigits(size_t length, const uint8_t *bytes, size_t maxDigits, char *text, size_t *count);

// Lower-case 8-4-4-4-12 form; with `guidOrder` the first three fields are
// little-endian in `uuid`. `text` holds kUUIDTextSize bytes.
char *UUIDToText(const uint8_t uuid[16], bool guidOrder, char *text);
// kSizeErr unless the text is 36 characters, kMalformedErr unless it has that form.
int32_t TextToUUID(const char *text, size_t length, bool guidOrder, uint8_t uuid[16]);
