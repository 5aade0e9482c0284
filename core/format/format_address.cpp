// %a: IPv4, Ethernet, Fibre Channel and IPv6 addresses, and socket
// addresses.
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

#include "core/format/format_internal.h"
#include "core/text/ip_text.h"
#include "core/text/text_hex.h"

namespace {

constexpr size_t kIPv4TextSize = 22;
// The longest of IPv4, IPv6 and eight-byte MAC address texts.
constexpr size_t kAddressTextSize = kIPv6TextSize;

// Assembles the value byte by byte, so neither host byte order nor alignment matters: C0 A8 01 02
// gives 0xC0A80102, printed as 192.168.1.2.
uint32_t ReadBigEndian32(const uint8_t *bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The family decides how many bytes are read, so the argument must point to a whole sockaddr_in or
// sockaddr_in6. Copying into a local structure allows any alignment.
void SocketAddress(FormatOut &out, const FormatSpec &spec, const sockaddr *address) {
  char text[kAddressTextSize];
  switch (address->sa_family) {
    case AF_INET: {
      sockaddr_in ipv4;
      memcpy(&ipv4, address, sizeof ipv4);
      IPv4AddressToText(ntohl(ipv4.sin_addr.s_addr), ntohs(ipv4.sin_port), text);
      out.Padded(spec, text);
      break;
    }
    case AF_INET6: {
      sockaddr_in6 ipv6;
      memcpy(&ipv6, address, sizeof ipv6);
      // Port 0 is passed on as kIPv6TextNoPort, matching the IPv4 branch, where a port of 0 adds
      // no suffix.
      int32_t port = ntohs(ipv6.sin6_port);
      IPv6AddressToText(ipv6.sin6_addr.s6_addr, ipv6.sin6_scope_id, port > 0 ? port : kIPv6TextNoPort, -1, text);
      out.Padded(spec, text);
      break;
    }
    case AF_UNSPEC: out.Padded(spec, "<< AF_UNSPEC >>"); break;
    default: out.Printf("<< ERROR: %%##a used with unknown family: %d >>", address->sa_family); break;
  }
}

}  // namespace

char *IPv4AddressToText(uint32_t address, int32_t port, char *text) {
  // Room for any port number, cut to the caller's 22 bytes.
  char full[32];
  int length = snprintf(full, sizeof full, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF,
                        (address >> 8) & 0xFF, address & 0xFF);
  if (port > 0) length += snprintf(full + length, sizeof full - static_cast<size_t>(length), ":%d", port);
  size_t kept = static_cast<size_t>(length) < kIPv4TextSize - 1 ? static_cast<size_t>(length) : kIPv4TextSize - 1;
  memcpy(text, full, kept);
  text[kept] = '\0';
  return text;
}

// The pointer is taken before any check, so later conversions stay in step even when an error text
// is printed. Two '#' flags select a socket address, whose size comes from its family; otherwise
// the precision gives the size in bytes, and a missing one counts as 0 and ends in an error text.
void FormatAddress(FormatOut &out, const FormatSpec &spec, va_list *args) {
  const void *address = va_arg(*args, const void *);
  if (address == nullptr) {
    out.Padded(spec, "<<NULL>>");
    return;
  }
  if (spec.altCount >= 2) {
    SocketAddress(out, spec, static_cast<const sockaddr *>(address));
    return;
  }
  const auto *bytes = static_cast<const uint8_t *>(address);
  int32_t size = spec.havePrecision ? spec.precision : 0;
  char text[kAddressTextSize];
  if (spec.altCount == 1) {
    if (size != 4) {
      out.Write("<< ERROR: %#a used without mDNS support >>");
      return;
    }
    uint32_t value = 0;
    memcpy(&value, bytes, sizeof value);
    out.Padded(spec, IPv4AddressToText(value, 0, text));
    return;
  }
  switch (size) {
    case 4: out.Padded(spec, IPv4AddressToText(ReadBigEndian32(bytes), 0, text)); break;
    case 6:
    case 8: out.Padded(spec, MACAddressToText(bytes, static_cast<size_t>(size), text)); break;
    case 16: out.Padded(spec, IPv6AddressToText(bytes, 0, kIPv6TextNoPort, -1, text)); break;
    default:
      out.Write("<< ERROR: Must specify address size (i.e. %.4a=IPv4, %.6a=Enet, %.8a=Fibre, %.16a=IPv6) >>");
      break;
  }
}
