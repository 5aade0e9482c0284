/*
 * Parses IPv4 and IPv6 texts with optional port, prefix and scope, and formats IPv6 addresses back
 * to text. The parsers move a cursor over the text, collect results in locals and store them
 * through the out-pointers only after every check has passed, so a failure leaves the caller's
 * values untouched. They stop at the first character they cannot use and report it through `end`;
 * a caller that needs the whole text consumed must check that, as IsIPv6AddressText does. IPv4
 * tails inside IPv6 texts go through the same octet parser as plain IPv4.
 */
#include "core/text/ip_text.h"

#include <algorithm>
#include <cstdio>

#include "core/kv/kv_errors.h"
#include "core/text/text_chars.h"

namespace {

// Reads the digits of one number in `base` (10 or 16), saturating. False
// when there is none.
bool ReadNumber(const char *&p, int base, uint64_t *value) {
  const char *start = p;
  uint64_t v = 0;
  for (;; p++) {
    int digit = base == 16 ? HexDigitValue(*p) : (IsAsciiDigit(*p) ? *p - '0' : -1);
    if (digit < 0) break;
    // Accumulation stops once the value exceeds 32 bits, so it cannot wrap and still fails every
    // caller's range check. The remaining digits are consumed all the same.
    if (v <= UINT32_MAX) v = v * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
  }
  *value = v;
  return p != start;
}

// A decimal suffix after its marker: kMalformedErr without digits, kRangeErr above max.
int32_t ReadSuffix(const char *&p, uint64_t max, uint64_t *value) {
  if (!ReadNumber(p, 10, value)) return kMalformedErr;
  return *value > max ? kRangeErr : kNoErr;
}

// Appends to a text of kIPv6TextSize bytes, cutting what does not fit.
struct TextWriter {
  char *text;
  size_t n = 0;

  void Text(const char *part) { Advance(snprintf(text + n, kIPv6TextSize - n, "%s", part)); }
  void Decimal(unsigned value) { Advance(snprintf(text + n, kIPv6TextSize - n, "%u", value)); }
  void Hex(unsigned value) { Advance(snprintf(text + n, kIPv6TextSize - n, "%x", value)); }
  void Advance(int written) {
    // snprintf returns the length it wanted, not what it wrote. The clamp keeps n below the buffer
    // size, as the unsigned subtraction in the next call would otherwise wrap.
    if (written > 0) n = std::min(n + static_cast<size_t>(written), kIPv6TextSize - 1);
  }
};

}  // namespace

int32_t ParseIPv4Octets(const char *text, uint8_t octets[4], const char **end) {
  if (!text) return kParamErr;
  const char *p = text;
  uint8_t parsed[4];
  for (int i = 0; i < 4; i++) {
    if (i) {
      if (*p != '.') return kUnderrunErr;
      p++;
    }
    uint64_t value;
    if (!ReadNumber(p, 10, &value)) return kUnderrunErr;
    if (value > 255) return kRangeErr;
    parsed[i] = static_cast<uint8_t>(value);
  }
  // A fifth number is an error, but a lone dot is not: "1.2.3.4." succeeds with `end` at the last
  // dot.
  if (p[0] == '.' && IsAsciiDigit(p[1])) return kOverflowErr;
  if (octets) {
    for (int i = 0; i < 4; i++) octets[i] = parsed[i];
  }
  if (end) *end = p;
  return kNoErr;
}

int32_t TextToIPv4Address(const char *text, uint32_t flags, uint32_t *address, uint16_t *port,
                          uint32_t *netmask, uint32_t *firstHost, const char **end) {
  uint8_t octets[4];
  const char *p;
  int32_t err = ParseIPv4Octets(text, octets, &p);
  if (err) return err;
  uint32_t value = static_cast<uint32_t>(octets[0]) << 24 | octets[1] << 16 | octets[2] << 8 | octets[3];
  uint64_t portValue = 0, prefix = 0;
  uint32_t mask = 0, first = 0;
  if (*p == ':') {
    if (flags & kIPTextNoPort) return kUnexpectedErr;
    if ((err = ReadSuffix(++p, 65535, &portValue))) return err;
  }
  if (*p == '/') {
    if (flags & kIPTextNoPrefix) return kUnexpectedErr;
    if ((err = ReadSuffix(++p, 32, &prefix))) return err;
    mask = prefix ? ~uint32_t{0} << (32 - prefix) : 0;
    first = (value & mask) | 1;
  }
  if (address) *address = value;
  if (port) *port = static_cast<uint16_t>(portValue);
  if (netmask) *netmask = mask;
  if (firstHost) *firstHost = first;
  if (end) *end = p;
  return kNoErr;
}

int32_t TextToIPv6Address(const char *text, uint32_t flags, uint8_t address[16], uint32_t *scope,
                          uint16_t *port, int *prefixLength, const char **end) {
  if (!text) return kParamErr;
  const char *p = text;
  bool bracket = *p == '[';
  if (bracket) p++;

  uint16_t groups[8];
  int count = 0;
  int gap = -1;  // index of the groups that "::" stands before
  // A leading colon is valid only as part of "::"; the gap then stands before group 0.
  if (p[0] == ':') {
    if (p[1] != ':') return kMalformedErr;
    gap = 0;
    p += 2;
  }
  while (HexDigitValue(*p) >= 0) {
    const char *digits = p;
    uint64_t value;
    ReadNumber(p, 16, &value);
    if (*p == '.') {
      if (flags & kIPTextNoIPv4) return kUnexpectedErr;
      if (count > 6) return kOverflowErr;
      uint8_t octets[4];
      int32_t err = ParseIPv4Octets(digits, octets, &p);
      if (err) return err;
      groups[count++] = static_cast<uint16_t>(octets[0] << 8 | octets[1]);
      groups[count++] = static_cast<uint16_t>(octets[2] << 8 | octets[3]);
      break;
    }
    if (value > 0xFFFF) return kRangeErr;
    if (count == 8) return kOverflowErr;
    groups[count++] = static_cast<uint16_t>(value);
    if (p[0] == ':' && p[1] == ':') {
      if (gap >= 0) return kMalformedErr;
      gap = count;
      // A single colon before a hex digit continues the address, so in "::1:80" the 80 is a group.
      // A port is recognised only once something has ended the groups, as in "[::1]:80".
      p += 2;
    } else if (p[0] == ':' && HexDigitValue(p[1]) >= 0) {
      p++;
    } else {
      break;
    }
  }
  if (gap < 0 && count < 8) return kUnderrunErr;
  // With a gap at most 7 groups may be written, so "::" stands for at least one zero group.
  if (gap >= 0 && count > 7) return kOverflowErr;

  uint64_t scopeValue = 0, portValue = 0, prefix = 0;
  bool haveScope = false, havePort = false, havePrefix = false, closed = false;
  // Suffixes may come in any order but each only once, and the scope may stand inside or after the
  // brackets. A bracket that was not opened ends the parse instead of failing.
  for (;;) {
    int32_t err;
    if (*p == '%') {
      if (flags & kIPTextNoScope) return kUnexpectedErr;
      if (haveScope) return kMalformedErr;
      if ((err = ReadSuffix(++p, UINT32_MAX, &scopeValue))) return err;
      haveScope = true;
    } else if (*p == ':') {
      if (flags & kIPTextNoPort) return kUnexpectedErr;
      if (havePort) return kMalformedErr;
      if ((err = ReadSuffix(++p, 65535, &portValue))) return err;
      havePort = true;
    } else if (*p == '/') {
      if (flags & kIPTextNoPrefix) return kUnexpectedErr;
      if (havePrefix) return kMalformedErr;
      if ((err = ReadSuffix(++p, 128, &prefix))) return err;
      havePrefix = true;
    } else if (*p == ']' && bracket && !closed) {
      closed = true;
      p++;
    } else {
      break;
    }
  }
  if (bracket && !closed) return kMalformedErr;

  if (address) {
    // Groups before the gap keep their index and the rest move to the end. For "fe80::1", gap is 1
    // and count 2, so indexes 1 to 6 are zero and the 1 lands in index 7.
    int filled = gap < 0 ? count : gap;
    int zeros = 8 - count;
    for (int i = 0, g = 0; i < 8; i++) {
      uint16_t group = (i >= filled && i < filled + zeros) ? 0 : groups[g++];
      address[2 * i] = static_cast<uint8_t>(group >> 8);
      address[2 * i + 1] = static_cast<uint8_t>(group);
    }
  }
  if (scope) *scope = static_cast<uint32_t>(scopeValue);
  if (port) *port = static_cast<uint16_t>(portValue);
  // -1 tells a missing prefix from an explicit /0.
  if (prefixLength) *prefixLength = havePrefix ? static_cast<int>(prefix) : -1;
  if (end) *end = p;
  return kNoErr;
}

char *IPv6AddressToText(const uint8_t address[16], uint32_t scope, int port, int prefixLength, char *text) {
  TextWriter out{text};
  bool brackets = port > 0 || port == kIPv6TextBracketsOnly;
  if (brackets) out.Text("[");

  bool zero10 = true;
  for (int i = 0; i < 10; i++) zero10 = zero10 && address[i] == 0;
  bool mapped = zero10 && address[10] == 0xFF && address[11] == 0xFF;
  // The last test keeps :: and ::1 out of the dotted form; an address ending in 2 after fifteen
  // zero bytes prints as ::0.0.0.2.
  bool compatible = zero10 && address[10] == 0 && address[11] == 0 &&
                    !(address[12] == 0 && address[13] == 0 && address[14] == 0 && address[15] <= 1);
  if (mapped || compatible) {
    out.Text(mapped ? "::ffff:" : "::");
    for (int i = 12; i < 16; i++) {
      if (i > 12) out.Text(".");
      out.Decimal(address[i]);
    }
  } else {
    unsigned groups[8];
    for (int i = 0; i < 8; i++) groups[i] = static_cast<unsigned>(address[2 * i] << 8 | address[2 * i + 1]);
    int runStart = -1, runLength = 0;
    for (int i = 0; i < 8;) {
      int j = i;
      while (j < 8 && groups[j] == 0) j++;
      // Strictly greater, so the first of equally long zero runs wins; a single zero group counts
      // as a run too. 2001:db8:0:1:0:0:0:1 has runs of 1 and 3 and becomes 2001:db8:0:1::1.
      if (j - i > runLength) {
        runStart = i;
        runLength = j - i;
      }
      i = j > i ? j : i + 1;
    }
    for (int i = 0; i < 8; i++) {
      if (i == runStart) {
        out.Text("::");
        i += runLength - 1;
        continue;
      }
      // No colon follows the run, since "::" already ends with one. Without a run the sum is -1
      // and matches no index.
      if (i > 0 && i != runStart + runLength) out.Text(":");
      out.Hex(groups[i]);
    }
  }
  // The scope goes inside the brackets and the port outside, as in [fe80::1%3]:80; scope 0 is left
  // out.
  if (scope) {
    out.Text("%");
    out.Decimal(scope);
  }
  if (brackets) out.Text("]");
  if (port > 0) {
    out.Text(":");
    out.Decimal(static_cast<unsigned>(port));
  }
  if (prefixLength >= 0) {
    out.Text("/");
    out.Decimal(static_cast<unsigned>(prefixLength));
  }
  return text;
}

bool IsIPv6AddressText(const char *text) {
  uint8_t address[16];
  const char *end = nullptr;
  // The flags turn a port, prefix or scope into an error, and the final NUL test refuses trailing
  // text such as "::1x". A dotted IPv4 tail is still accepted.
  return text && *text != '[' &&
         TextToIPv6Address(text, kIPTextNoPort | kIPTextNoPrefix | kIPTextNoScope, address, nullptr, nullptr,
                           nullptr, &end) == 0 &&
         *end == '\0';
}
