// Text parsers of outside input: IPv4 and IPv6 texts and socket addresses,
// URLs with their query and percent escapes, key=value lists, UTF-8 checks
// and conversions, the scanner, and the walk of 802.11 information elements.
// Each input is fed to all of them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/text/ip_text.h"
#include "core/format/scan_format.h"
#include "core/net/sock_addr.h"
#include "core/text/text_tokens.h"
#include "core/text/text_utf8.h"
#include "core/text/unicode_convert.h"
#include "core/text/url_text.h"
#include "core/wireless/vendor_elements.h"

namespace {

// Calling abort directly, not assert, keeps the checks working in builds that define NDEBUG.
void Check(bool condition) {
  if (!condition) abort();
}

// A null pointer passes whatever its length, so an absent part counts as inside. A present part
// may be empty and may end exactly at the end.
bool Within(const char *p, size_t length, const char *begin, const char *end) {
  return !p || (p >= begin && p + length <= end);
}

// The readers are given no length, so the text must end in a NUL. textEnd serves only to check
// where they stopped.
void IPTexts(const char *text, const char *textEnd) {
  uint32_t address, netmask, firstHost, scope;
  uint16_t port;
  const char *end;
  if (TextToIPv4Address(text, 0, &address, &port, &netmask, &firstHost, &end) == 0) Check(end <= textEnd);

  uint8_t v6[16];
  int prefix;
  if (TextToIPv6Address(text, 0, v6, &scope, &port, &prefix, &end) == 0) {
    Check(end <= textEnd);
    // Printed and read again, the address is the same.
    char printed[kIPv6TextSize];
    // Port 0 is printed as no port at all, and the comparison below then expects 0 again from a
    // text without one.
    IPv6AddressToText(v6, scope, port ? port : kIPv6TextNoPort, prefix, printed);
    uint8_t again[16];
    uint32_t scopeAgain;
    uint16_t portAgain;
    int prefixAgain;
    // This call moves end into the printed text, so the next check can demand that all of it was
    // read, up to its NUL.
    Check(TextToIPv6Address(printed, 0, again, &scopeAgain, &portAgain, &prefixAgain, &end) == 0);
    Check(*end == '\0' && memcmp(again, v6, 16) == 0 && scopeAgain == scope && portAgain == port &&
          prefixAgain == prefix);
  }

  // A socket address read from text, printed and read again, is the same.
  struct sockaddr_storage socketAddress;
  size_t length;
  auto *parsed = reinterpret_cast<struct sockaddr *>(&socketAddress);
  if (TextToSockAddr(text, parsed, sizeof socketAddress, &length) == 0) {
    Check(length == SockAddrGetLength(parsed));
    char printed[kSockAddrTextSize];
    Check(SockAddrToText(parsed, 0, printed) == 0);
    // Neither storage is cleared first, so the byte comparison relies on the reader filling all of
    // the length bytes, padding included.
    struct sockaddr_storage again;
    size_t againLength;
    Check(TextToSockAddr(printed, reinterpret_cast<struct sockaddr *>(&again), sizeof again, &againLength) ==
          0);
    Check(againLength == length && memcmp(&again, &socketAddress, length) == 0);
  }
}

void URLs(const char *begin, const char *end) {
  URLParts parts;
  const char *parsedEnd;
  // Parsing has to succeed for any bytes, even none. What the text lacks shows in the parts, not
  // in the result.
  Check(ParseURL(begin, end, &parts, &parsedEnd) == 0);
  Check(parsedEnd >= begin && parsedEnd <= end);
  Check(Within(parts.scheme, parts.schemeLength, begin, end) &&
        Within(parts.user, parts.userLength, begin, end) &&
        Within(parts.password, parts.passwordLength, begin, end) &&
        Within(parts.host, parts.hostLength, begin, end) &&
        Within(parts.path, parts.pathLength, begin, end) &&
        Within(parts.query, parts.queryLength, begin, end) &&
        Within(parts.fragment, parts.fragmentLength, begin, end));
  if (!parts.query) return;
  const char *p = parts.query, *queryEnd = parts.query + parts.queryLength;
  const char *key, *value;
  size_t keyLength, valueLength;
  // The same p is the start of one step and the result of the last, so each success must move it
  // on or the loop would not end.
  while (NextQueryParameter(p, queryEnd, &key, &keyLength, &value, &valueLength, &p) == 0) {
    Check(Within(value, valueLength, begin, end) && p <= queryEnd);
    // The result of decoding is ignored on purpose: a value of 200 plain characters cannot fit,
    // yet the reported length must still be at most 64.
    char decoded[64];
    size_t length, count;
    PercentDecode(value, valueLength, decoded, sizeof decoded, &length, &count);
    Check(length <= sizeof decoded);
  }
}

void KeyValues(const char *begin, const char *end) {
  char key[16], value[16];
  size_t keyLength, keyCount, valueLength, valueCount;
  const char *p = begin;
  while (ParseKeyValuePair(p, end, key, sizeof key, &keyLength, &keyCount, value, sizeof value, &valueLength,
                           &valueCount, &p) == 0) {
    // The strict comparison keeps both lengths at 15 or less, one byte short of the 16-byte
    // buffers.
    Check(keyLength < sizeof key && valueLength < sizeof value && p <= end);
  }
}

void UTF8(const uint8_t *data, size_t size) {
  const char *text = reinterpret_cast<const char *>(data);
  ValidateUTF8(text, size);
  // Half the size often falls inside a multi-byte character. The cut may then come out shorter
  // than the limit, but not longer.
  Check(UTF8TruncatedLength(text, size, size / 2) <= size / 2);
  // The low six bits of the first byte choose the conversion flags, so the input itself varies
  // them: 0xC3 gives 0x03. That byte is still part of the text.
  uint32_t flags = size ? data[0] & 0x3F : 0;
  char16_t *utf16 = nullptr;
  size_t bytes = 0;
  if (UTF8ToUTF16Alloc(text, size, &utf16, &bytes, ':', flags) == 0) {
    char *back = nullptr;
    size_t length = 0;
    if (UTF16ToUTF8Alloc(utf16, bytes, &back, &length, ':', flags & ~kUnicodeDecompose) == 0) free(back);
    free(utf16);
  }
  // Seven bytes hold three whole UTF-16 units and one spare byte, which tries a capacity that is
  // not a multiple of the unit size.
  uint8_t small[7];
  UTF8ToUTF16(text, size, small, &bytes, sizeof small, 0, flags);
  Check(bytes <= sizeof small);
}

void Scanner(const char *text, size_t size) {
  uint32_t a = 0, b = 0;
  uint64_t c = 0;
  char word[8];
  const char *p;
  size_t length;
  // Seven characters and the NUL fill word exactly. The %&s takes two arguments, the pointer p and
  // its length. The last argument reuses a, as the results are not read.
  ScanFormat(text, size, " %i.%hu:%7[^,],%&s %llb%n", &a, &b, word, &p, &length, &c, &a);
}

void Elements(const uint8_t *data, size_t size) {
  const uint8_t *end = data + size;
  const uint8_t *p = data, *body;
  size_t length;
  // Taking the wanted value from the input's first four bytes, high byte first, lets the input
  // decide what is searched for. The first byte is widened before its shift because 0x80 or more
  // shifted by 24 would not fit an int.
  uint32_t ouiAndType =
      size >= 4 ? static_cast<uint32_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3] : 0x0050F204;
  while (FindVendorIE(p, end, ouiAndType, &body, &length, &p) == 0) Check(body + length <= end && p <= end);
  uint8_t product, role;
  uint16_t flags;
  uint32_t capabilities;
  ParseGeneralIE(data, end, &product, &flags);
  ParseDWDSIE(data, end, &role, &capabilities);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The copy puts a NUL after the last byte, which IPTexts needs. UTF8 and Elements get the
  // original bytes, without it.
  const std::string text(reinterpret_cast<const char *>(data), size);
  IPTexts(text.c_str(), text.c_str() + size);
  URLs(text.data(), text.data() + size);
  KeyValues(text.data(), text.data() + size);
  UTF8(data, size);
  Scanner(text.data(), size);
  Elements(data, size);
  return 0;
}
