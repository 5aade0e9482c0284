// Validators of the Ethernet WAN settings: configuration method, addresses,
// DNS servers, client identifier, domain name and port speed.
#include <sys/socket.h>

#include <string>

#include "station/model/base_station.h"
#include "station/common/station_errors.h"
#include "station/validation/validation.h"
#include "station/validation/validation_support.h"
#include "station/validation/validators.h"
#include "station/validation/validators_internet.h"

namespace {

using P = ProblemCode;

// The WAN network of a link-local address is accepted with any router.
constexpr uint32_t kLinkLocalNetwork = 0xA9FE0000;  // 169.254.0.0/16
constexpr uint32_t kLinkLocalMask = 0xFFFF0000;

// The largest length still accepted: 63 bytes pass and 64 are reported.
constexpr size_t kMaxClientIdLength = 63;
constexpr size_t kMaxDomainNameLength = 256;

// waSD: the low four bits all set turn the WAN port off.
constexpr int32_t kPortDisabled = 0xF;

// 0 and whether waCV (at the path's level) has the manual bit.
int32_t IsManualWAN(BaseStation &station, const char *keyPath, bool *manual) {
  int32_t method = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "waCV", &method);
  // Written only after a good read, so callers start with false and must look at the error first.
  // It is a bit test, so other bits set beside 0x400 do not matter.
  if (err == 0) *manual = (method & kWANConfigManual) != 0;
  return err;
}

}  // namespace

// Rules on the configuration method, applied to Ethernet only; with another interface the result
// is 0 and waCV is not read. At most one problem is added, because each rule returns as soon as it
// matches.
int32_t Validate_waCV(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  int32_t interface = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "waIn", &interface);
  if (err != 0 || interface != kWANInterfaceEthernet) return err;
  int32_t method = 0;
  bool nat = false, dhcp = false, automatic = false;
  int32_t ipv6Mode = 0;
  // The reads are chained so that the first error skips the rest and is returned before any rule
  // runs on a value that was never filled in.
  err = ReadSiblingInt(station, keyPath, "waCV", &method);
  if (err == 0) err = ReadSiblingBool(station, keyPath, "raNA", &nat);
  if (err == 0) err = ReadSiblingBool(station, keyPath, "raDS", &dhcp);
  if (err == 0) err = ReadSiblingInt(station, keyPath, "6cfg", &ipv6Mode);
  if (err == 0) err = ReadSiblingBool(station, keyPath, "6aut", &automatic);
  if (err != 0) return err;
  // Both bits must be set. PPPoE, 2304 or 0x900, masks to 0x100 and so does not count as DHCP
  // here, although it shares one of the two bits.
  bool wanByDHCP = (method & kWANConfigDHCPBits) == kWANConfigDHCPBits;
  // An address taken by DHCP on the WAN side conflicts with raDS on while raNA is off. This is
  // tested before the tunnel rule, so when both apply only DHSt is reported.
  if (wanByDHCP && !nat && dhcp) return AddProblem(count, array, "waCV", P::DHSt);
  // 6cfg 3 is a tunnel, 6aut off a manual one.
  if (wanByDHCP && ipv6Mode == 3 && !automatic) return AddProblem(count, array, "waCV", P::v6TM);
  return 0;
}

// The address is judged only when waCV has the manual bit; with any other method a stale or empty
// waIP passes.
int32_t Validate_waIP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool manual = false;
  int32_t err = IsManualWAN(station, keyPath, &manual);
  if (err != 0 || !manual) return err;
  std::string text;
  err = ReadSiblingString(station, keyPath, "waIP", &text);
  if (err != 0) return err;
  // A manual address that is missing or unreadable is a problem, not a pass.
  if (text.empty()) return AddProblem(count, array, "waIP", P::gErA);
  uint32_t address = 0;
  // The order matters: the address check runs only after the text has been converted, so it never
  // judges the initial 0 of a failed conversion. Both failures give the same problem.
  if (ConvertIPv4Text(text, false, &address) != 0 || Catalog_CheckIPv4Address(AF_INET, &address, nullptr) != 0) {
    return AddProblem(count, array, "waIP", P::gErE);
  }
  return 0;
}

// Only tests that the mask can be converted, again just for the manual method. How the mask fits
// the address and the router is judged in Validate_waRA.
int32_t Validate_waSM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool manual = false;
  int32_t err = IsManualWAN(station, keyPath, &manual);
  if (err != 0 || !manual) return err;
  std::string text;
  err = ReadSiblingString(station, keyPath, "waSM", &text);
  if (err != 0) return err;
  uint32_t mask = 0;
  return ConvertIPv4Text(text, false, &mask) != 0 ? AddProblem(count, array, "waSM", P::gErE) : 0;
}

// Checks the router by itself and then against the WAN address and mask, so it needs three texts
// from the same level. A text that cannot be read ends the check with the read error, not with a
// problem.
int32_t Validate_waRA(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool manual = false;
  int32_t err = IsManualWAN(station, keyPath, &manual);
  if (err != 0 || !manual) return err;
  std::string maskText, routerText, addressText;
  err = ReadSiblingString(station, keyPath, "waSM", &maskText);
  if (err == 0) err = ReadSiblingString(station, keyPath, "waRA", &routerText);
  if (err == 0) err = ReadSiblingString(station, keyPath, "waIP", &addressText);
  if (err != 0) return err;
  uint32_t mask = 0, router = 0, address = 0;
  // Mask and WAN address are reported by their own validators.
  err = ConvertIPv4Text(maskText, true, &mask);
  // A mask that does not convert ends the check here with that error, so no waRA problem is added
  // on account of another field.
  if (err != 0) return err;
  if (ConvertIPv4Text(routerText, true, &router) != 0 ||
      Catalog_CheckIPv4Address(AF_INET, &router, nullptr) != 0) {
    return AddProblem(count, array, "waRA", P::gErE);
  }
  err = ConvertIPv4Text(addressText, true, &address);
  if (err != 0) return err;
  // Must come before the subnet comparison, which would otherwise refuse a link-local address
  // whose router lies elsewhere. The constant has the first octet in the top byte, so the
  // converted address must have that layout too.
  if ((address & kLinkLocalMask) == kLinkLocalNetwork) return 0;
  if ((router & mask) != (address & mask)) return AddProblem(count, array, "waRA", P::rsMM);
  return 0;
}

// Handles two cases: a non-zero first server is only checked as an address, while a zero one leads
// to the question whether the station has any DNS server at all.
int32_t Validate_waD1(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, "waD1", &text);
  if (err != 0) return err;
  uint32_t server = 0;
  err = ConvertIPv4Text(text, true, &server);
  if (err != 0) return err;
  if (server != 0) {
    if (Catalog_CheckIPv4Address(AF_INET, &server, nullptr) != 0) return AddProblem(count, array, "waD1", P::gErE);
    return 0;
  }
  // From here on waD1 is zero. The missing server is reported only if the station has SySt, waD2
  // is zero too, the method is manual and nDNS is not ignored; each test below drops one of these
  // cases.
  if (!StationHas(station, "SySt")) return 0;
  err = ReadSiblingString(station, keyPath, "waD2", &text);
  if (err != 0) return err;
  uint32_t second = 0;
  err = ConvertIPv4Text(text, true, &second);
  // Covers two outcomes: a conversion error is returned as it is, and a second server that is
  // present returns 0, since one server is enough.
  if (err != 0 || second != 0) return err;
  bool manual = false;
  err = IsManualWAN(station, keyPath, &manual);
  if (err != 0 || !manual) return err;
  if (Catalog_IsProblemIgnored(station, static_cast<uint32_t>(P::nDNS))) return 0;
  return AddProblem(count, array, "waD1", P::nDNS);
}

int32_t Validate_waD2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, "waD2", &text);
  if (err != 0) return err;
  uint32_t server = 0;
  err = ConvertIPv4Text(text, true, &server);
  if (err != 0) return err;
  // Zero stands for no second server and passes; whether both are missing is decided in
  // Validate_waD1.
  if (server != 0 && Catalog_CheckIPv4Address(AF_INET, &server, nullptr) != 0) {
    return AddProblem(count, array, "waD2", P::gErE);
  }
  return 0;
}

int32_t Validate_waDC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, "waDC", &text);
  if (err != 0) return err;
  // The size is in bytes, not characters, so non-ASCII text in a multi-byte encoding reaches the
  // limit sooner.
  return text.size() > kMaxClientIdLength ? AddProblem(count, array, "waDC", P::gErC) : 0;
}

int32_t Validate_waDN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, "waDN", &text);
  if (err != 0) return err;
  // Here 256 bytes still pass and 257 give gErC.
  return text.size() > kMaxDomainNameLength ? AddProblem(count, array, "waDN", P::gErC) : 0;
}

int32_t Validate_waSD(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  int32_t speed = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "waSD", &speed);
  if (err != 0) return err;
  // Value 0 passes on every station; any other value needs SDuW. This comes first, so a station
  // without SDuW gets gErD even when the value would turn the port off.
  if (speed != 0 && !StationHas(station, "SDuW")) return AddProblem(count, array, "waSD", P::gErD);
  // Only the low four bits are compared: 0x1F masks to 0xF and counts as off, 0x1E masks to 0xE
  // and does not.
  if ((speed & kPortDisabled) == kPortDisabled && !StationHas(station, "DisE")) {
    return AddProblem(count, array, "waSD", P::pcDE);
  }
  return 0;
}
