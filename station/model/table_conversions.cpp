/*
 * Converts older settings tables to newer forms, picks the tables worth copying from one station
 * to another, and finds a DHCP address that no reservation holds. The two converters work on plain
 * values and need no station, while the copy list and the address search read current values
 * through BaseStation. Results are built in a KVOwned and released to the caller only when
 * complete, so a failure frees the partial object and leaves the output unset.
 */
#include "station/model/table_conversions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/base/four_char_code.h"
#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/text/ip_text.h"
#include "station/common/station_errors.h"
#include "station/model/key_paths.h"

using four_char_codes::C;

namespace {

// One default service. Each port text serves as both the public and the private port of the
// mapping built from the row.
struct ServiceRow {
  const char *type;
  const char *tcpPorts;
  const char *udpPorts;
  const char *serviceType;
};

constexpr ServiceRow kServices[kDefaultServiceCount] = {
    {"Personal File Sharing", "548", "", "_cfpovertcp._tcp"},
    {"Windows Sharing", "139", "137-138", ""},
    {"Personal Web Sharing", "80", "", "_http._tcp"},
    {"Remote Login - SSH", "22", "", "_ssh._tcp"},
    {"FTP Access", "21", "", "_ftp._tcp"},
    {"Corva Remote Desktop", "3283, 5900", "3283, 5900", ""},
    {"Remote Corva Events", "3031", "", ""},
    {"Printer Sharing", "631, 515", "", ""},
    {"POP Mail", "110", "", "_pop3._tcp"},
    {"POP Mail with SSL", "995", "", ""},
    {"IMAP Mail", "143", "", "_imap._tcp"},
    {"IMAP Mail with SSL", "993", "", ""},
    {"SMTP Mail", "25", "", ""},
    {"Flickreel Streaming Server", "554, 7070", "", ""},
    {"Jabber", "5222", "", ""},
};

// Access kinds of bsAT.
constexpr int32_t kAccessKindMACList = 1;
constexpr int32_t kAccessKindTimed = 3;

// Every element of an array; an object that is not one has none.
int32_t CountOf(KVTypeRef array) {
  return KVIsArray(array) ? KVArrayGetCount(array) : 0;
}

// The station's current value of the code, or null when it cannot be read.
KVTypeRef ReadOrNull(BaseStation &station, uint32_t code) {
  KVTypeRef value = nullptr;
  // The callers here do not release the value; they treat it as borrowed from the station.
  return station.GetProperty(code, &value, kModeCurrent) == 0 ? value : nullptr;
}

// True when the array at the key of the station's value of the code has
// elements.
bool HasEntries(BaseStation &station, uint32_t code, const char *key) {
  KVTypeRef value = ReadOrNull(station, code);
  KVTypeRef entries = nullptr;
  // The key comes in as an argument and the value must be an array. A value that is unreadable,
  // missing or of another type counts as having no entries, so its table is left out and no error
  // is raised.
  if (value == nullptr || KVExtractFormatted(value, &entries, "%ks:KVArray", key) != 0) return false;
  return KVArrayGetCount(entries) > 0;
}

int32_t AppendCode(KVTypeRef codes, uint32_t code) {
  return KVAppendFormatted(nullptr, codes, "%C", code);
}

// Appends the codes of the source's tables that have content and, where a capability is tested,
// that the destination can hold. Only the bsAT read and the appends can fail the call.
int32_t AppendTableCodes(BaseStation &destination, BaseStation &source, KVTypeRef codes) {
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, C("bsAT"));
  KVTypeRef accessKind = nullptr;
  int32_t err = source.GetPropertyAtPath(path.c_str(), &accessKind, kModeCurrent);
  if (err != 0) return err;
  int64_t kind = 0;
  // Without a numeric access kind the list stays empty and the call still succeeds.
  if (!KVIsNumber(accessKind) || KVObjectGetInt64(accessKind, &kind) != 0) return 0;

  if (kind == kAccessKindTimed && destination.HasCapability(C("tACL")) &&
      HasEntries(source, C("tACL"), "entries")) {
    err = AppendCode(codes, C("tACL"));
    if (err != 0) return err;
  }
  // No capability of the destination is asked for here, since Settings_MACListToTimedAccess can
  // turn a MAC list into the timed form.
  if (kind == kAccessKindMACList && CountOf(ReadOrNull(source, C("acTa"))) > 0) {
    err = AppendCode(codes, C("acTa"));
    if (err != 0) return err;
  }
  if (destination.HasCapability(C("DRes")) && HasEntries(source, C("DRes"), "dhcpReservations")) {
    err = AppendCode(codes, C("DRes"));
    if (err != 0) return err;
  }
  if (destination.HasCapability(C("UsDb")) && HasEntries(source, C("usrd"), "users")) {
    err = AppendCode(codes, C("usrd"));
    if (err != 0) return err;
  }
  // fire and pmTa are alternatives. When the destination has FrWl and the source has firewall
  // entries, fire ends the list; otherwise the source's port map rows are offered, which
  // Settings_PortMapToFirewall can convert.
  if (destination.HasCapability(C("FrWl")) && HasEntries(source, C("fire"), "entries")) {
    return AppendCode(codes, C("fire"));
  }
  if (CountOf(ReadOrNull(source, C("pmTa"))) > 0) return AppendCode(codes, C("pmTa"));
  return 0;
}

// The model keeps "0.0.0.0" as empty text: both read as 0, no address.
int32_t ReadAddress(BaseStation &station, uint32_t code, uint32_t *address) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetProperty(code, &value, kModeCurrent);
  if (err != 0) return err;
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  if (text == nullptr) return kNoTextErr;
  *address = 0;
  if (text[0] == '\0') return 0;
  // Settings_FindFreeDHCPAddress counts upwards through this number, so the first octet has to be
  // the highest byte.
  return TextToIPv4Address(text, 0, address, nullptr, nullptr, nullptr, nullptr);
}

// The "ipv4Address" texts of the reservations' "dhcpReservations" entries.
std::unordered_set<std::string> ReservedAddresses(KVTypeRef reservations) {
  std::unordered_set<std::string> reserved;
  KVTypeRef entries = nullptr;
  if (KVExtractFormatted(reservations, &entries, "dhcpReservations:KVArray") != 0) return reserved;
  int32_t count = KVArrayGetCount(entries);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef address = nullptr;
    // An entry without address text is skipped and the rest still count.
    if (KVExtractFormatted(KVArrayGetValueAtIndex(entries, i), &address, "ipv4Address:KVString") != 0)
      continue;
    const char *text = KVStringGetCStringPtr(address, kKVStringEncodingUTF8);
    if (text != nullptr) reserved.insert(text);
  }
  return reserved;
}

}  // namespace

// Builds a first row for 00:00:00:00:00:00 with no days, then one row with all days for each
// listed MAC, so two MAC entries give three rows.
int32_t Settings_MACListToTimedAccess(KVTypeRef macEntries, KVTypeRef *outTimedAccess) {
  if (macEntries == nullptr || outTimedAccess == nullptr) return kBadArgumentErr;
  KVOwned result;
  KVTypeRef entries = nullptr;
  // The %@ hands back the inner array through entries. It belongs to result, so it is appended to
  // but not released separately.
  int32_t err =
      KVCreateFormatted(nullptr, result.out(),
                        "{entries=[%@{wirelessAccessTimes=[%s]macAddress=%sexpiryTime=%idescription=%s}]}",
                        &entries, "days=-------;t=0-0", "00:00:00:00:00:00", -1, "NoAccess");
  if (err != 0) return err;
  int32_t count = KVArrayGetCount(macEntries);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(macEntries, i);
    KVTypeRef mac = nullptr;
    KVTypeRef description = nullptr;
    // Both fields are required: one entry without PeerMAC or Description fails the whole
    // conversion.
    err = KVExtractFormatted(entry, &mac, "PeerMAC");
    if (err == 0) err = KVExtractFormatted(entry, &description, "Description");
    if (err == 0) {
      err = KVAppendFormatted(nullptr, entries,
                              "{wirelessAccessTimes=[%s]macAddress=%Odescription=%OexpiryTime=%i}",
                              "days=mtwtfss;t=0-0", mac, description, -1);
    }
    if (err != 0) return err;
  }
  *outTimedAccess = result.release();
  return 0;
}

int32_t Settings_PortMapToFirewall(KVTypeRef portMapRows, KVTypeRef *outFirewall) {
  if (portMapRows == nullptr || outFirewall == nullptr) return kBadArgumentErr;
  KVOwned result;
  KVTypeRef entries = nullptr;
  int32_t err = KVCreateFormatted(nullptr, result.out(), "{entries=[%@]firewallEnabled=%b}", &entries, 1);
  if (err != 0) return err;
  int32_t count = KVArrayGetCount(portMapRows);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef row = KVArrayGetValueAtIndex(portMapRows, i);
    KVTypeRef publicPort = nullptr;
    KVTypeRef privateAddress = nullptr;
    KVTypeRef privatePort = nullptr;
    err = KVExtractFormatted(row, &publicPort, "PORT_MAP_PUB_PORT");
    if (err == 0) err = KVExtractFormatted(row, &privateAddress, "PORT_MAP_PRIV_IP");
    if (err == 0) err = KVExtractFormatted(row, &privatePort, "PORT_MAP_PRIV_PORT");
    if (err == 0) {
      err =
          KVAppendFormatted(nullptr, entries,
                            "{entryEnabled=%btcpPublicPorts=%OudpPublicPorts=%Ohosts=[%O]"
                            "tcpPrivatePorts=%OudpPrivatePorts=%Odescription=%O}",
                            1, publicPort, publicPort, privateAddress, privatePort, privatePort, privatePort);
    }
    if (err != 0) return err;
  }
  *outFirewall = result.release();
  return 0;
}

int32_t Settings_ListTablesToCopy(BaseStation *destination, BaseStation *source, KVTypeRef *outCodes) {
  if (destination == nullptr || source == nullptr || outCodes == nullptr) return kBadArgumentErr;
  KVOwned codes(KVArrayCreateStandard());
  if (codes.get() == nullptr) return kObjectErr;
  int32_t err = AppendTableCodes(*destination, *source, codes.get());
  if (err != 0) return err;
  *outCodes = codes.release();
  return 0;
}

bool Settings_IsAddressReserved(const char *address, KVTypeRef reservations) {
  if (address == nullptr) return false;
  // Compared as text, so the address must be written exactly as in the reservation.
  return ReservedAddresses(reservations).count(address) != 0;
}

int32_t Settings_FindFreeDHCPAddress(BaseStation *station, uint32_t *outAddress) {
  if (station == nullptr || outAddress == nullptr) return kBadArgumentErr;
  if (!station->HasCapability(C("DRes"))) return kNoCapabilityErr;
  uint32_t first = 0;
  int32_t err = ReadAddress(*station, C("dhBg"), &first);
  if (err != 0) return err;
  // A station without a DHCP range has no address to offer.
  if (first == 0) return kNoFreeAddressErr;
  std::unordered_set<std::string> reserved = ReservedAddresses(ReadOrNull(*station, C("DRes")));
  // Unreadable reservations also end here, as an empty set. The end of the range is not read in
  // this case.
  if (reserved.empty()) {
    *outAddress = first;
    return 0;
  }
  uint32_t last = 0;
  err = ReadAddress(*station, C("dhEn"), &last);
  if (err != 0) return err;
  // 64-bit so that a range ending at 255.255.255.255 ends; one pass over the
  // range with a set lookup per address, and never more than one address
  // past the number of reservations.
  for (uint64_t address = first; address <= last; ++address) {
    char text[32];
    // The set holds texts, so this must produce the same spelling as the reservations for a match
    // to be found.
    IPv4AddressToText(static_cast<uint32_t>(address), 0, text);
    if (reserved.count(text) == 0) {
      *outAddress = static_cast<uint32_t>(address);
      return 0;
    }
  }
  return kNoFreeAddressErr;
}

// The caller owns the array. Every service starts disabled and unadvertised, in the order of
// kServices; if one append fails, the result is null and not a shorter list.
KVTypeRef Settings_CreateDefaultServiceMappings() {
  KVOwned services(KVArrayCreateStandard());
  if (services.get() == nullptr) return nullptr;
  for (const ServiceRow &row : kServices) {
    int32_t err = KVAppendFormatted(nullptr, services.get(),
                                    "{type=%sentryEnabled=%btcpPrivatePorts=%stcpPublicPorts=%s"
                                    "udpPrivatePorts=%sudpPublicPorts=%sadvertiseService=%bserviceType=%s}",
                                    row.type, 0, row.tcpPorts, row.tcpPorts, row.udpPorts, row.udpPorts, 0,
                                    row.serviceType);
    if (err != 0) return nullptr;
  }
  return services.release();
}
