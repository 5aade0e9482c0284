// Validators of the station's identity, logging and wide-area service
// discovery.
#include <sys/socket.h>

#include <string>

#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/common/station_constants.h"
#include "station/validation/validation_support.h"
#include "station/validation/validators.h"

namespace {

// These limits count bytes, not characters, because they are compared with std::string::size(); a
// text exactly at its limit passes.
constexpr size_t kNameLimit = 64;
constexpr size_t kPasswordLimit = 32;
constexpr size_t kContactLimit = 64;
constexpr size_t kLocationLimit = 128;
constexpr int32_t kHighestSyslogLevel = 7;

// The own text of the property: too long gives gErC.
int32_t CheckLength(BaseStation &station, const char *keyPath, size_t limit, size_t *count,
                    ProblemRecord **array) {
  std::string text;
  int32_t err = ReadPathString(station, keyPath, &text);
  if (err != 0) return err;
  // The code for the record comes from the path itself, which lets one body serve both syCt and
  // syLo. An empty text passes.
  if (text.size() > limit) return Catalog_AddProblemRecord(count, array, KeyPathGetCode(keyPath), ProblemCode::gErC);
  return 0;
}

}  // namespace

// At most one record is added: an empty name gives gErA, 65 bytes give gErC, 64 pass. A failed
// read returns its error without a record.
int32_t Validate_syNm(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string name;
  int32_t err = ReadPathString(station, keyPath, &name);
  if (err != 0) return err;
  if (name.empty()) return AddProblem(count, array, "syNm", ProblemCode::gErA);
  if (name.size() > kNameLimit) return AddProblem(count, array, "syNm", ProblemCode::gErC);
  return 0;
}

// Tests length, then emptiness, then the factory password, and stops at the first hit, so one
// password never gets two records.
int32_t Validate_syPW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string password;
  int32_t err = ReadPathString(station, keyPath, &password);
  if (err != 0) return err;
  if (password.size() > kPasswordLimit) return AddProblem(count, array, "syPW", ProblemCode::gErC);
  // With loadedFromFile set, an empty password is no problem here and goes on to the comparison
  // below.
  if (password.empty() && !station.loadedFromFile) return AddProblem(count, array, "syPW", ProblemCode::gErA);
  // The factory password counts only on a station with SySt, and only while pubP is not among the
  // station's ignored problems.
  if (password == StationConstants_Get()->factoryPassword && StationHas(station, "SySt") &&
      !Catalog_IsProblemIgnored(station, static_cast<uint32_t>(ProblemCode::pubP))) {
    return AddProblem(count, array, "syPW", ProblemCode::pubP);
  }
  return 0;
}

int32_t Validate_syCt(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return CheckLength(station, keyPath, kContactLimit, count, array);
}

int32_t Validate_syLo(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return CheckLength(station, keyPath, kLocationLimit, count, array);
}

int32_t Validate_slCl(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadPathString(station, keyPath, &text);
  // An empty text ends here with err still 0, so it passes even on a station without SysL.
  if (err != 0 || text.empty()) return err;
  uint32_t address = 0;
  err = ConvertIPv4Text(text, false, &address);
  if (err != 0) return err;
  // The text is converted before the capability is tested, so a text that fails to convert returns
  // that error instead of gErD.
  if (!StationHas(station, "SysL")) return AddProblem(count, array, "slCl", ProblemCode::gErD);
  // A zero address skips the address check. No mask is passed, unlike in the DHCP range checks.
  if (address != 0 && Catalog_CheckIPv4Address(AF_INET, &address, nullptr) != 0) {
    return AddProblem(count, array, "slCl", ProblemCode::slCI);
  }
  return 0;
}

int32_t Validate_slvl(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  uint32_t level = 0;
  int32_t err = ReadPathUInt(station, keyPath, &level);
  if (err != 0) return err;
  // Level 0 needs no capability. Without SysL a level of 9 gives gErD alone; with it, the same
  // level reaches the next test and gives slLI.
  if (level != 0 && !StationHas(station, "SysL")) return AddProblem(count, array, "slvl", ProblemCode::gErD);
  if (level > kHighestSyslogLevel) return AddProblem(count, array, "slvl", ProblemCode::slLI);
  return 0;
}

int32_t Validate_wbHN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (!StationHas(station, "wTHO")) return 0;
  bool enabled = false;
  int32_t err = ReadSiblingBool(station, keyPath, "wbEn", &enabled);
  // When wbEn is off, err is 0 here, so the host name is neither read nor required.
  if (err != 0 || !enabled) return err;
  std::string hostName;
  err = ReadPathString(station, keyPath, &hostName);
  if (err != 0) return err;
  if (hostName.empty()) return AddProblem(count, array, "wbHN", ProblemCode::gErB);
  return 0;
}

int32_t Validate_wbAC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (!StationHas(station, "wTHO")) return 0;
  bool advertise = false;
  int32_t err = ReadPathBool(station, keyPath, &advertise);
  // wbEn matters only once wbAC is on; while it is off, a failing read of wbEn cannot end the
  // validation with an error.
  if (err != 0 || !advertise) return err;
  bool enabled = false;
  err = ReadSiblingBool(station, keyPath, "wbEn", &enabled);
  if (err != 0) return err;
  if (!enabled) return AddProblem(count, array, "wbAC", ProblemCode::rWAT);
  return 0;
}
