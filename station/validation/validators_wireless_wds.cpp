// Validators of WDS (run for the 2.4 GHz radio only) and of the guest
// wireless network of each radio.
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "station/model/base_station.h"
#include "station/catalog/catalog_lookup.h"
#include "station/validation/validation_support.h"
#include "station/validation/validators.h"
#include "station/validation/validators_wireless_internal.h"

namespace {

// Values 0 to 7 pass the range check; 8 is reported as out of range even though its two low bits
// are clear.
constexpr uint32_t kHighestWDSFlags = 7;
constexpr uint32_t kWDSOnFlags = 0x3;  // either bit makes the radio a WDS member
// A list of five peers passes and a list of six is reported.
constexpr int32_t kMostWDSPeers = 5;

// The guest network is checked only while the radio does NAT, the station
// has guest networks and the radio's guest network is on.
int32_t GuestNetworkApplies(BaseStation &station, const char *keyPath, bool *applies) {
  *applies = false;
  // Returning 0 with applies still false makes the calling validator finish quietly: no error and
  // no problem added.
  if (!StationHas(station, "GstN")) return 0;
  bool nat = false;
  int32_t err = ReadSiblingBool(station, keyPath, "raNA", &nat);
  // A failed read returns its error and a radio without NAT returns 0; applies is false in both
  // cases, so callers test err and applies together.
  if (err != 0 || !nat) return err;
  return ReadSiblingBool(station, keyPath, "bsGE", applies);
}

// Gives the text itself instead of a status, so it can be used inside an expression. A path that
// cannot be built becomes an empty string and its error number is not passed on.
std::string GuestPath(BaseStation &station, const char *keyPath, const char *name) {
  std::string path;
  return station.MakeVapPath(keyPath, name, &path) == 0 ? path : std::string();
}

}  // namespace

// All four sibling values are read before one is judged, so a failed read ends the check with its
// error even when WDS is off. The checks then run in order and the first that fails returns, so
// one run adds at most one problem.
int32_t Validate_bsWM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t flags = 0;
  int32_t err = ReadSiblingUInt(station, keyPath, "wdFl", &flags);
  if (err != 0) return err;
  uint32_t security = 0;
  err = ReadSiblingUInt(station, keyPath, "raWM", &security);
  if (err != 0) return err;
  uint32_t radioMode = 0;
  err = ReadSiblingUInt(station, keyPath, "bs8M", &radioMode);
  if (err != 0) return err;
  bool enterprise = false;
  err = ReadSiblingBool(station, keyPath, "raEA", &enterprise);
  if (err != 0) return err;

  if (flags > kHighestWDSFlags) return AddProblem(count, array, "bsWM", ProblemCode::gErE);
  // Flags 0 and 4 both stop here, since 4 & 3 is 0; flags 1, 2, 3, 5, 6 and 7 go on to the member
  // checks.
  if ((flags & kWDSOnFlags) == 0) return 0;
  if (!StationHas(station, "WDS-")) return AddProblem(count, array, "bsWM", ProblemCode::gErD);
  // The conflict is filed under bsSM, the security setting, although it is found while checking
  // bsWM.
  if (IsWPASecurityMode(security) && !StationHas(station, "WPAW")) {
    return AddProblem(count, array, "bsSM", ProblemCode::wwNS);
  }
  if (IsWPASecurityMode(security) && enterprise) return AddProblem(count, array, "bsSM", ProblemCode::wdEn);
  if (radioMode == 4 || radioMode == 5 || radioMode == 8) return AddProblem(count, array, "bs8M", ProblemCode::wdFi);
  return 0;
}

int32_t Validate_wdLs(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  KVTypeRef peers = nullptr;
  int32_t err = station.GetPropertyAtPath(keyPath, &peers, kModeCurrent);
  if (err != 0) return err;
  if (!KVIsArray(peers)) return kTypeErr;
  int32_t peerCount = KVArrayGetCount(peers);
  if (peerCount > kMostWDSPeers) return AddProblem(count, array, "wdLs", ProblemCode::gErH);
  // An empty list is a problem only for a WDS member: flags 3 with no peers gives w1Nd, while
  // flags 4 with no peers passes.
  if (peerCount == 0) {
    uint32_t flags = 0;
    err = ReadSiblingUInt(station, keyPath, "wdFl", &flags);
    if (err != 0) return err;
    if ((flags & kWDSOnFlags) != 0) return AddProblem(count, array, "wdLs", ProblemCode::w1Nd);
  }
  return 0;
}

int32_t Validate_bsGN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool applies = false;
  int32_t err = GuestNetworkApplies(station, keyPath, &applies);
  if (err != 0 || !applies) return err;
  std::string guestName;
  // The temporary string from GuestPath lives until the end of this statement, so the c_str()
  // pointer stays valid for the whole read.
  err = ReadPathString(station, GuestPath(station, keyPath, "raNm").c_str(), &guestName);
  if (err != 0) return err;
  if (guestName.empty()) return AddProblem(count, array, "bsGN", ProblemCode::gErA);
  const PropertyDescriptor *descriptor = nullptr;
  err = Catalog_GetDescriptor(CodeOfText("bsGN"), &descriptor);
  if (err != 0) return err;
  // A negative maximum means no length limit here, and testing it first also keeps the cast from
  // turning it into a huge number. size() counts bytes, so a non-ASCII character in UTF-8 uses up
  // more than one.
  if (descriptor->maximum >= 0 && guestName.size() > static_cast<size_t>(descriptor->maximum)) {
    return AddProblem(count, array, "bsGN", ProblemCode::gErC);
  }
  std::string name;
  err = ReadSiblingString(station, keyPath, "raNm", &name);
  if (err != 0) return err;
  // The comparison is exact, byte for byte: "Home" and "home" count as different names.
  if (guestName == name) return AddProblem(count, array, "bsGN", ProblemCode::gnRn);
  return 0;
}

int32_t Validate_bsGP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool applies = false;
  int32_t err = GuestNetworkApplies(station, keyPath, &applies);
  if (err != 0 || !applies) return err;
  // The lambda holds a reference to station and the bare keyPath pointer, so it must not be kept
  // beyond this call. It points the shared password check at the guest network's values instead of
  // the radio's own.
  MemberPath guest = [&station, keyPath](const char *name) { return GuestPath(station, keyPath, name); };
  return CheckWirelessPassword(station, guest, true, CodeOfText("bsGP"), count, array);
}
