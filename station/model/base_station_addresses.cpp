// The station's address list and the three texts made from it.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "core/format/format.h"
#include "core/text/ip_text.h"
#include "core/kv/kv_utilities.h"
#include "station/model/base_station.h"
#include "station/common/station_errors.h"

namespace {

// Keeps the station's address list and the texts derived from it. AddAddress parses a text into a
// numeric or host-name record and passes it to AddAddressRecord, which replaces a record of the
// same kind and family field or inserts a new one. RebuildAddressTexts then makes all three texts
// afresh from addressRecords, so code that changes the list must call it afterwards.
constexpr size_t kHostNameLimit = 255;

// The record's 16-bit family field: the address family of a numeric record,
// the first two bytes of the name of a host-name record.
uint16_t FamilyField(const BaseStationAddress &record) {
  if (record.kind == BaseStationAddress::kNumeric) return record.address.ss_family;
  uint8_t bytes[2] = {0, 0};
  memcpy(bytes, record.hostName.data(), std::min<size_t>(2, record.hostName.size()));
  // The first character is the low byte: a name starting with "ab" gives 0x6261.
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

bool IsIPv4LinkLocal(const BaseStationAddress &record) {
  if (record.kind != BaseStationAddress::kNumeric || record.address.ss_family != AF_INET) return false;
  const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(&record.address);
  return (ntohl(ipv4->sin_addr.s_addr) >> 16) == 0xA9FE;
}

// A numeric address as text, with or without its port; false when it cannot
// be printed.
bool NumericText(const BaseStationAddress &record, bool withPort, std::string *text) {
  // A copy, because the port is cleared below for the text without a port while the record must
  // keep its own.
  sockaddr_storage address = record.address;
  if (address.ss_family == AF_INET) {
    if (!withPort) reinterpret_cast<sockaddr_in *>(&address)->sin_port = 0;
  } else if (address.ss_family == AF_INET6) {
    if (!withPort) reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port = 0;
  } else {
    return false;
  }
  char buffer[kIPv6TextSize];
  if (FormatToBuffer(buffer, sizeof buffer, "%##a", &address) < 0) return false;
  text->assign(buffer);
  return true;
}

void Join(std::string *text, const std::string &part, const char *separator) {
  // The separator goes in only between parts, so "a" and then "b" with "," give "a,b" with no
  // leading comma.
  if (!text->empty()) text->append(separator);
  text->append(part);
}

}  // namespace

int32_t BaseStation::AddAddress(const char *text, int32_t port) {
  if (text == nullptr) return kBadArgumentErr;
  BaseStationAddress record{};
  // For numeric addresses a port outside 1 to 65535 counts as none, so 70000 leaves the port at 0.
  bool hasPort = port > 0 && port <= 65535;
  uint32_t ipv4 = 0;
  uint16_t parsedPort = 0;
  uint8_t ipv6[16];
  uint32_t scope = 0;
  int prefix = -1;
  const char *end = nullptr;
  // The whole text must be consumed: an address followed by other characters fails the end check
  // here and in the IPv6 branch, and is then kept as a host name.
  if (TextToIPv4Address(text, kIPTextNoPrefix, &ipv4, &parsedPort, nullptr, nullptr, &end) == 0 && *end == '\0') {
    auto *address = reinterpret_cast<sockaddr_in *>(&record.address);
    address->sin_family = AF_INET;
    address->sin_addr.s_addr = htonl(ipv4);
    // A port in the text wins over the argument. With 5009 in the text and 80 passed in, 5009 is
    // stored; without one in the text, 80 is.
    address->sin_port = htons(parsedPort != 0 ? parsedPort : hasPort ? static_cast<uint16_t>(port) : 0);
    record.kind = BaseStationAddress::kNumeric;
  } else if (TextToIPv6Address(text, kIPTextNoPrefix, ipv6, &scope, &parsedPort, &prefix, &end) == 0 &&
             *end == '\0') {
    auto *address = reinterpret_cast<sockaddr_in6 *>(&record.address);
    address->sin6_family = AF_INET6;
    memcpy(address->sin6_addr.s6_addr, ipv6, sizeof ipv6);
    address->sin6_scope_id = scope;
    address->sin6_port = htons(parsedPort != 0 ? parsedPort : hasPort ? static_cast<uint16_t>(port) : 0);
    record.kind = BaseStationAddress::kNumeric;
  } else {
    record.kind = BaseStationAddress::kHostName;
    // A colon is taken to mean that the text already carries a port, so the argument is added only
    // without one: "host" and 5009 give "host:5009".
    if (port > 0 && strchr(text, ':') == nullptr) {
      record.hostName.assign(text, strnlen(text, kHostNameLimit));
      record.hostName += ":" + std::to_string(static_cast<uint32_t>(port));
    } else {
      record.hostName = text;
    }
  }
  return AddAddressRecord(record);
}

int32_t BaseStation::AddAddressFromObject(KVTypeRef string) {
  const char *text = nullptr;
  char *toFree = nullptr;
  int32_t err = KVStringGetUTF8Text(string, &text, &toFree);
  if (err != 0) return err;
  err = AddAddress(text, 0);
  // Freed only after AddAddress has read the text, which may lie in this buffer. When nothing was
  // allocated the pointer is still null, and free ignores null.
  free(toFree);
  return err;
}

int32_t BaseStation::AddAddressRecord(const BaseStationAddress &record) {
  uint16_t family = FamilyField(record);
  bool replaced = false;
  for (BaseStationAddress &existing : addressRecords) {
    if (existing.kind != record.kind || FamilyField(existing) != family) continue;
    // A link-local IPv4 address never displaces a routable one.
    if (IsIPv4LinkLocal(record) && !IsIPv4LinkLocal(existing)) return 0;
    // Overwriting in place keeps the record's position, and with it the order of addressText.
    existing = record;
    replaced = true;
    break;
  }
  if (!replaced) {
    // A new IPv6 record goes to the front and the others to the back, so addressText lists IPv6
    // addresses before those already present.
    if (record.kind == BaseStationAddress::kNumeric && record.address.ss_family == AF_INET6) {
      addressRecords.insert(addressRecords.begin(), record);
    } else {
      addressRecords.push_back(record);
    }
  }
  RebuildAddressTexts();
  return 0;
}

void BaseStation::RebuildAddressTexts() {
  addressText.clear();
  primaryAddressText.clear();
  displayAddressText.clear();
  std::string firstIPv4, firstIPv6, firstHost, ipv4List, ipv6List, hostList;
  for (const BaseStationAddress &record : addressRecords) {
    if (record.kind == BaseStationAddress::kHostName) {
      Join(&addressText, record.hostName, ",");
      Join(&hostList, record.hostName, ",");
      if (firstHost.empty()) firstHost = record.hostName;
      continue;
    }
    std::string withPort, withoutPort;
    // A record that cannot be printed is left out of all three texts but stays in the list.
    if (!NumericText(record, true, &withPort) || !NumericText(record, false, &withoutPort)) continue;
    Join(&addressText, withPort, ",");
    bool isIPv4 = record.address.ss_family == AF_INET;
    Join(isIPv4 ? &ipv4List : &ipv6List, withoutPort, ", ");
    std::string &first = isIPv4 ? firstIPv4 : firstIPv6;
    if (first.empty()) first = withoutPort;
  }
  // IPv4 is preferred, then IPv6, then a host name. Numeric addresses appear here without a port,
  // while a host name keeps the port stored in it.
  primaryAddressText = !firstIPv4.empty() ? firstIPv4 : !firstIPv6.empty() ? firstIPv6 : firstHost;
  // Grouped by family whatever the list order: IPv4, then IPv6, then host names.
  displayAddressText = ipv4List;
  if (!ipv6List.empty()) Join(&displayAddressText, ipv6List, ", ");
  if (!hostList.empty()) Join(&displayAddressText, hostList, ", ");
}
