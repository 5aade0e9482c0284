// Validators of the radios and of wireless security, run once per radio with
// the radio's key path ("WiFi.radios.[n].<code>").
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "station/model/base_station.h"
#include "station/catalog/choice_lists.h"
#include "station/common/station_errors.h"
#include "station/validation/validation_support.h"
#include "station/validation/validators.h"
#include "station/validation/validators_wireless_internal.h"
#include "station/settings/wireless_keys.h"

namespace {

// Counted in bytes, as an SSID is, so a name with multi-byte characters reaches the limit with
// fewer than 32 characters.
constexpr size_t kNetworkNameLimit = 32;
constexpr uint32_t kFullPower = 100;
constexpr uint32_t kLowestPower = 4;
// Both ends are allowed: 600 and 599999940 pass, while 599 gives ktTS and 599999941 gives ktTL.
constexpr uint32_t kShortestGroupKeyTimeout = 600;
constexpr uint32_t kLongestGroupKeyTimeout = 599999940;
constexpr uint32_t kLowest5GHzChannel = 34;
constexpr uint32_t kHighest5GHzChannel = 165;
constexpr uint32_t kLegalChannelBits = 16;

}  // namespace

// Reaches further than CheckWirelessPassword, which stops at raWM 5: for raWM 6 to 8 Validate_raKT
// still checks the timeout, but no password rule applies.
bool IsWPASecurityMode(uint32_t mode) {
  return mode >= kSecurityWPA && mode <= 8;
}

// The mode picks one branch and each branch adds at most one record. A non-zero result from a read
// means the check could not be finished, not that the password is wrong.
int32_t CheckWirelessPassword(BaseStation &station, const MemberPath &pathOf, bool absentIsEmpty,
                              uint32_t propertyCode, size_t *count, ProblemRecord **array) {
  uint32_t mode = 0;
  int32_t err = ReadPathUInt(station, pathOf("raWM").c_str(), &mode);
  if (err != 0) return err;
  if (mode == kSecurityNone || mode > kSecurityWPA2) return 0;

  KVTypeRef key = nullptr;
  err = station.GetPropertyAtPath(pathOf("raWE").c_str(), &key, kModeCurrent);
  // An absent key is not a read error: it goes on as null with length 0, and the branch of the
  // mode decides whether that matters. A value of another type than data ends the check with
  // kSizeErr and no record.
  if (err == kAbsentErr) {
    key = nullptr;
  } else if (err != 0) {
    return err;
  } else if (!KVIsData(key)) {
    return kSizeErr;
  }
  size_t keyLength = key != nullptr ? static_cast<size_t>(KVDataGetLength(key)) : 0;

  if (mode == kSecurityWEP40) {
    if (key == nullptr || keyLength != kWEP40KeyLength) {
      return Catalog_AddProblemRecord(count, array, propertyCode, ProblemCode::iw4K);
    }
    return 0;
  }
  if (mode == kSecurityWEP128) {
    if (key == nullptr || keyLength != kWEP128KeyLength) {
      return Catalog_AddProblemRecord(count, array, propertyCode, ProblemCode::iw1K);
    }
    return 0;
  }

  // Only raWM 3 to 5 get this far, so a WEP network is never affected by a missing raCr, rTSN or
  // raEA. Forgiving kAbsentErr lets the caller's initial value stand, which is why the variables
  // below must start empty or false.
  auto readString = [&](const char *name, std::string *out) {
    int32_t readErr = ReadPathString(station, pathOf(name).c_str(), out);
    if (readErr == kAbsentErr && absentIsEmpty) readErr = 0;
    return readErr;
  };
  auto readBool = [&](const char *name, bool *out) {
    int32_t readErr = ReadPathBool(station, pathOf(name).c_str(), out);
    if (readErr == kAbsentErr && absentIsEmpty) readErr = 0;
    return readErr;
  };

  std::string passphrase;
  err = readString("raCr", &passphrase);
  if (err != 0) return err;
  bool transitional = false;
  // Without the capability rTSN is not even read, and the network is held to the ordinary WPA
  // rules below.
  if (StationHas(station, "TSN-")) {
    err = readBool("rTSN", &transitional);
    if (err != 0) return err;
  }
  if (transitional) {
    // The pass phrase must have exactly the length of a WEP-128 key. This branch ends the check,
    // so neither the length of raWE nor raEA plays a part.
    if (passphrase.size() != kWEP128KeyLength) {
      return Catalog_AddProblemRecord(count, array, propertyCode, ProblemCode::iTSN);
    }
    return 0;
  }
  bool enterprise = false;
  err = readBool("raEA", &enterprise);
  if (err != 0) return err;
  // With raEA on, neither key nor pass phrase is needed. Otherwise both are: a 32-byte key with an
  // empty pass phrase still gives iWPA.
  if (!enterprise && (key == nullptr || keyLength != kWPAKeyLength || passphrase.empty())) {
    return Catalog_AddProblemRecord(count, array, propertyCode, ProblemCode::iWPA);
  }
  return 0;
}

// Reads raNm as a sibling instead of the value at keyPath, so the result is the same whichever
// member of the radio the path names, and the record stands under raNm.
int32_t Validate_raNm_bsRN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string name;
  int32_t err = ReadSiblingString(station, keyPath, "raNm", &name);
  if (err != 0) return err;
  if (name.empty()) return AddProblem(count, array, "raNm", ProblemCode::gErA);
  if (name.size() > kNetworkNameLimit) return AddProblem(count, array, "raNm", ProblemCode::gErC);
  return 0;
}

int32_t Validate_raRo(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool roaming = false;
  int32_t err = ReadPathBool(station, keyPath, &roaming);
  if (err != 0) return err;
  if (roaming && !StationHas(station, "RaRo")) return AddProblem(count, array, "raRo", ProblemCode::gErD);
  return 0;
}

// Creating a network needs no capability; only joining one and switching the radio off do. Other
// role values pass.
int32_t Validate_raSt(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t role = 0;
  int32_t err = ReadPathUInt(station, keyPath, &role);
  if (err != 0) return err;
  if (role == kRadioJoins && !StationHas(station, "BSTA")) return AddProblem(count, array, "raSt", ProblemCode::smNS);
  if (role == kRadioOff && !StationHas(station, "DisW")) return AddProblem(count, array, "raSt", ProblemCode::wdNS);
  return 0;
}

int32_t Validate_raPo(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t power = 0;
  int32_t err = ReadPathUInt(station, keyPath, &power);
  if (err != 0) return err;
  // Only the low 16 bits are the power: 0x10064 becomes 0x64, which is 100 and passes as full
  // power.
  power &= 0xFFFF;
  // Must come before the capability test, since a station without TxPw may still hold full power.
  // With TxPw, 4 to 99 pass too, 3 gives gErG and 101 gives gErF.
  if (power == kFullPower) return 0;
  if (!StationHas(station, "TxPw")) return AddProblem(count, array, "raPo", ProblemCode::gErD);
  if (power > kFullPower) return AddProblem(count, array, "raPo", ProblemCode::gErF);
  if (power < kLowestPower) return AddProblem(count, array, "raPo", ProblemCode::gErG);
  return 0;
}

int32_t Validate_raKT(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t security = 0;
  int32_t err = ReadSiblingUInt(station, keyPath, "raWM", &security);
  // For an open or WEP network err is 0 here, so raKT is neither read nor judged.
  if (err != 0 || !IsWPASecurityMode(security)) return err;
  uint32_t timeout = 0;
  err = ReadPathUInt(station, keyPath, &timeout);
  if (err != 0) return err;
  if (timeout < kShortestGroupKeyTimeout) return AddProblem(count, array, "raKT", ProblemCode::ktTS);
  if (timeout > kLongestGroupKeyTimeout) return AddProblem(count, array, "raKT", ProblemCode::ktTL);
  return 0;
}

int32_t Validate_bs8M(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t radioMode = 0;
  int32_t err = ReadPathUInt(station, keyPath, &radioMode);
  if (err != 0) return err;
  // Only modes 2 and 3 depend on the capability; other values pass on every station.
  if ((radioMode == 2 || radioMode == 3) && !StationHas(station, "RaMS")) {
    return AddProblem(count, array, "bs8M", ProblemCode::gErD);
  }
  return 0;
}

// Judges the channel choice as a whole from the siblings raCA, raMd, raCh and raLC; the value at
// keyPath itself is not read.
int32_t Validate_bsRC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool automatic = false;
  int32_t err = ReadSiblingBool(station, keyPath, "raCA", &automatic);
  if (err != 0) return err;
  // With automatic choice the stored channel is ignored, so an unsuitable raCh left in the
  // settings is no problem.
  if (automatic) {
    if (!StationHas(station, "AChS")) return AddProblem(count, array, "bsRC", ProblemCode::acNS);
    return 0;
  }
  uint32_t radioMode = 0;
  err = ReadSiblingUInt(station, keyPath, "raMd", &radioMode);
  if (err != 0) return err;
  uint32_t channel = 0;
  err = ReadSiblingUInt(station, keyPath, "raCh", &channel);
  if (err != 0) return err;
  bool legal = false;
  // A dual-band mode counts as a 5 GHz mode, as its choice lists read it.
  if (Is5GHzMode(static_cast<int32_t>(radioMode))) {
    // Both ends of the range pass, and raLC is not consulted for these modes.
    legal = channel >= kLowest5GHzChannel && channel <= kHighest5GHzChannel;
  } else {
    // Bit n-1 of the low 16 bits stands for channel n: a mask of 0x07FF allows 1 to 11, and
    // channel 12 shifts it by 11 to 0. The range test must stay ahead of the shift, because
    // channel 0 would wrap channel - 1 to a huge shift count.
    uint32_t mask = 0;
    err = ReadSiblingUInt(station, keyPath, "raLC", &mask);
    if (err != 0) return err;
    // Channel 0 has no bit: it is never legal.
    legal = channel >= 1 && channel <= kLegalChannelBits && ((mask & 0xFFFF) >> (channel - 1) & 1) != 0;
  }
  if (!legal) return AddProblem(count, array, "bsRC", ProblemCode::gErE);
  return 0;
}

int32_t Validate_bsSK(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t role = 0;
  int32_t err = ReadSiblingUInt(station, keyPath, "raSt", &role);
  // Networks that the radio creates and those it joins are both checked; only a radio that is off
  // is skipped.
  if (err != 0 || role == kRadioOff) return err;
  // The lambda keeps the bare keyPath pointer, which is enough because it is used only during the
  // call below.
  MemberPath sibling = [keyPath](const char *name) { return SiblingPath(keyPath, name); };
  return CheckWirelessPassword(station, sibling, false, CodeOfText("bsSK"), count, array);
}

int32_t Validate_bsSM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t role = 0;
  int32_t err = ReadSiblingUInt(station, keyPath, "raSt", &role);
  // The security mode is judged only for a network this radio creates, not for one it joins.
  if (err != 0 || role != kRadioCreates) return err;
  uint32_t security = 0;
  err = ReadSiblingUInt(station, keyPath, "raWM", &security);
  if (err != 0) return err;
  bool enterprise = false;
  err = ReadSiblingBool(station, keyPath, "raEA", &enterprise);
  if (err != 0) return err;
  // On a station with SySt an open network ends here, reported or ignored. Without SySt it goes
  // on, and raWM 0 with raEA on then gives gErE below.
  if (security == kSecurityNone && StationHas(station, "SySt")) {
    if (Catalog_IsProblemIgnored(station, static_cast<uint32_t>(ProblemCode::opNW))) return 0;
    return AddProblem(count, array, "bsSM", ProblemCode::opNW);
  }
  // The mixed mode and WPA2 both need AES-, plain WPA needs WPA-. Modes 6 to 8 are not tested for
  // a capability.
  if ((security == kSecurityWPAWPA2 && !StationHas(station, "AES-")) ||
      (security == kSecurityWPA && !StationHas(station, "WPA-")) ||
      (security == kSecurityWPA2 && !StationHas(station, "AES-"))) {
    return AddProblem(count, array, "bsSM", ProblemCode::wsMU);
  }
  // raEA needs a WPA mode, so raWM 0 to 2 contradict it.
  if (enterprise && security <= kSecurityWEP128) return AddProblem(count, array, "bsSM", ProblemCode::gErE);
  return 0;
}
