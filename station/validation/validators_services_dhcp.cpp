// Validators of the DHCP ranges of the main and the guest network and their
// clashes with the WAN address. A range works on the octets a.b.c.d of its
// ends: a.b.c is the network part, d the host number.
#include <sys/socket.h>

#include <string>

#include "station/model/base_station.h"
#include "station/common/station_errors.h"
#include "station/validation/validation.h"
#include "station/validation/validation_support.h"
#include "station/validation/validators.h"
#include "station/validation/validators_internet.h"
#include "station/validation/validators_services.h"

namespace {

using P = ProblemCode;

constexpr uint32_t kRangeMask = 0xFFFFFF00;  // 255.255.255.0
constexpr int32_t kMinLeaseSeconds = 600;
constexpr size_t kMaxOptionTextLength = 255;
// The guest network setting of the station (its 2.4 GHz radio's).
constexpr char kGuestEnabledPath[] = "WiFi.radios.[*].bsGE";

uint32_t NetworkPart(uint32_t address) {
  return address >> 8;
}

uint32_t HostNumber(uint32_t address) {
  return address & 0xFF;
}

// Ends in different networks, an end at host 1 (the router's), or the end
// below the beginning.
bool IsBadRange(uint32_t begin, uint32_t end, uint32_t testedEnd) {
  return NetworkPart(begin) != NetworkPart(end) || HostNumber(testedEnd) == 1 || HostNumber(end) < HostNumber(begin);
}

// With NAT the WAN must be on another network than the range; without it,
// the WAN address must not be one the range hands out.
bool ClashesWithWAN(bool nat, uint32_t wan, uint32_t begin, uint32_t end) {
  if (NetworkPart(wan) != NetworkPart(end)) return false;
  return nat || (HostNumber(wan) >= HostNumber(begin) && HostNumber(wan) <= HostNumber(end));
}

bool FailsRangeCheck(uint32_t address) {
  return Catalog_CheckIPv4Address(AF_INET, &address, &kRangeMask) != 0;
}

int32_t ReadAddress(BaseStation &station, const char *keyPath, const char *code, bool emptyIsZero,
                    uint32_t *address) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, code, &text);
  if (err != 0) return err;
  return ConvertIPv4Text(text, emptyIsZero, address);
}

// An address text that is empty (or, with unreadableToo, cannot be read)
// stands for the fallback.
int32_t ReadAddressOr(BaseStation &station, const char *keyPath, const char *code, const char *fallback,
                      bool unreadableToo, uint32_t *address) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, code, &text);
  if (err != 0 && !unreadableToo) return err;
  if (err != 0 || text.empty()) text = fallback;
  return ConvertIPv4Text(text, false, address);
}

// dhBg (validatingEnd false) and dhEn (true).
int32_t ValidateRangeEnd(BaseStation &station, const char *keyPath, bool validatingEnd, size_t *count,
                         ProblemRecord **array) {
  bool dhcp = false;
  int32_t err = ReadSiblingBool(station, keyPath, "raDS", &dhcp);
  if (err != 0 || !dhcp) return err;
  uint32_t begin = 0, end = 0, wan = 0;
  err = ReadAddress(station, keyPath, "dhBg", false, &begin);
  if (err == 0) err = ReadAddress(station, keyPath, "dhEn", false, &end);
  if (err == 0) err = ReadAddress(station, keyPath, "waIP", true, &wan);
  if (err != 0) return err;
  const char *code = validatingEnd ? "dhEn" : "dhBg";
  if (FailsRangeCheck(validatingEnd ? end : begin)) return AddProblem(count, array, code, P::gErE);
  if (FailsRangeCheck(validatingEnd ? begin : end)) return 0;
  if (IsBadRange(begin, end, validatingEnd ? end : begin)) {
    return validatingEnd ? AddProblem(count, array, "dhEn", P::dhRa) : 0;
  }
  // A WAN set manually on the device and now by DHCP or PPPoE is about to
  // get another address.
  int32_t deviceMethod = 0, method = 0;
  err = station.GetIntAtPath(SiblingPath(keyPath, "waCV").c_str(), &deviceMethod, kModeDevice);
  if (err == 0) err = ReadSiblingInt(station, keyPath, "waCV", &method);
  if (err != 0) return err;
  if ((deviceMethod & kWANConfigManual) != 0 && (method & kWANConfigAddressByServer) != 0) return 0;
  bool nat = false;
  err = ReadSiblingBool(station, keyPath, "raNA", &nat);
  if (err != 0) return err;
  return ClashesWithWAN(nat, wan, begin, end) ? AddProblem(count, array, code, P::dcWW) : 0;
}

// 0 and whether the guest DHCP rules apply: NAT on, the capability GstN and
// the guest network on.
int32_t GuestDHCPApplies(BaseStation &station, const char *keyPath, bool *applies) {
  *applies = false;
  bool nat = false;
  int32_t err = ReadSiblingBool(station, keyPath, "raNA", &nat);
  if (err != 0 || !nat || !StationHas(station, "GstN")) return err;
  return ReadPathBool(station, kGuestEnabledPath, applies);
}

// A guest DHCP text: 256 bytes or more is too long.
int32_t ValidateGuestText(BaseStation &station, const char *keyPath, const char *code, size_t *count,
                          ProblemRecord **array) {
  bool applies = false;
  int32_t err = GuestDHCPApplies(station, keyPath, &applies);
  if (err != 0 || !applies) return err;
  std::string text;
  err = ReadSiblingString(station, keyPath, code, &text);
  if (err != 0) return err;
  return text.size() > kMaxOptionTextLength ? AddProblem(count, array, code, P::gErC) : 0;
}

// dhMg and dh95: any text needs the capability; 256 bytes or more is too long.
int32_t ValidateOptionText(BaseStation &station, const char *keyPath, const char *code, const char *capability,
                           size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, code, &text);
  if (err != 0 || text.empty()) return err;
  if (!StationHas(station, capability)) return AddProblem(count, array, code, P::gErD);
  return text.size() > kMaxOptionTextLength ? AddProblem(count, array, code, P::gErC) : 0;
}

}  // namespace

int32_t Validate_dhBg(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateRangeEnd(station, keyPath, false, count, array);
}

int32_t Validate_dhEn(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateRangeEnd(station, keyPath, true, count, array);
}

int32_t Validate_dhLe(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool dhcp = false;
  int32_t err = ReadSiblingBool(station, keyPath, "raDS", &dhcp);
  if (err != 0 || !dhcp) return err;
  int32_t lease = 0;
  err = ReadSiblingInt(station, keyPath, "dhLe", &lease);
  if (err != 0) return err;
  return lease < kMinLeaseSeconds ? AddProblem(count, array, "dhLe", P::gErB) : 0;
}

int32_t Validate_dhMg(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateOptionText(station, keyPath, "dhMg", "DMes", count, array);
}

int32_t Validate_dh95(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateOptionText(station, keyPath, "dh95", "dh95", count, array);
}

int32_t Validate_bsGD(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool applies = false;
  int32_t err = GuestDHCPApplies(station, keyPath, &applies);
  if (err != 0 || !applies) return err;
  uint32_t begin = 0, end = 0, mainBegin = 0, wan = 0;
  err = ReadAddressOr(station, keyPath, "gnBg", kFallbackGuestRangeBegin, true, &begin);
  if (err == 0) err = ReadAddressOr(station, keyPath, "gnEn", kFallbackGuestRangeEnd, true, &end);
  if (err == 0) err = ReadAddressOr(station, keyPath, "dhBg", kFallbackRangeBegin, false, &mainBegin);
  if (err == 0) err = ReadAddress(station, keyPath, "waIP", true, &wan);
  if (err != 0) return err;
  // As for the main range, an invalid end or a bad range is the only problem.
  if (FailsRangeCheck(end)) return AddProblem(count, array, "bsGD", P::gErE);
  if (FailsRangeCheck(begin)) return 0;
  if (IsBadRange(begin, end, end)) return AddProblem(count, array, "bsGD", P::dhRa);
  if (NetworkPart(begin) == NetworkPart(mainBegin)) {
    err = AddProblem(count, array, "bsGD", P::gnDh);
    if (err != 0) return err;
  }
  bool nat = false;
  err = ReadSiblingBool(station, keyPath, "raNA", &nat);
  if (err != 0) return err;
  return ClashesWithWAN(nat, wan, begin, end) ? AddProblem(count, array, "bsGD", P::dcWW) : 0;
}

int32_t Validate_gnLe(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool applies = false;
  int32_t err = GuestDHCPApplies(station, keyPath, &applies);
  if (err != 0 || !applies) return err;
  int32_t lease = 0;
  err = ReadSiblingInt(station, keyPath, "gnLe", &lease);
  if (err != 0) return err;
  return lease != 0 && lease < kMinLeaseSeconds ? AddProblem(count, array, "gnLe", P::gErB) : 0;
}

int32_t Validate_gnMg(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateGuestText(station, keyPath, "gnMg", count, array);
}

int32_t Validate_gn95(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateGuestText(station, keyPath, "gn95", count, array);
}
