// Validators of the modem, the connection type, PPPoE, the dial-in server and
// connection sharing, with the predicates they share.
#include <algorithm>
#include <cstring>
#include <string>

#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/common/station_errors.h"
#include "station/settings/wan_configuration.h"
#include "station/validation/validation.h"
#include "station/validation/validation_support.h"
#include "station/validation/validators.h"
#include "station/validation/validators_internet.h"
#include "station/validation/validators_radio_paths.h"

namespace {

using P = ProblemCode;

// The longest dial string accepted; the check uses a greater-than test, so 256 is the first length
// refused.
constexpr size_t kMaxDialStringLength = 255;
// Shared by the modem, PPPoE and dial-in texts, so a change here moves the limit for all of them.
constexpr size_t kMaxAccountTextLength = 255;
// Both modem limits are inclusive: code 98 and index 37 pass, 99 or 38 is refused.
constexpr int32_t kMaxModemCountryCode = 98;
constexpr int32_t kMaxModemCountryIndex = 37;
constexpr int32_t kMaxDialInAnswerRings = 7;
constexpr int32_t kDialInEnabled = 0x1;
// The value of raSt that Validate_bsRM refuses on a station that has raDS or raNA on.
constexpr int32_t kRadioJoinsNetwork = 1;

// Exact membership, not a range: 45 is refused although 30 and 60 are in the idle times.
template <size_t N>
bool Contains(const std::array<int32_t, N> &set, int32_t value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// 0 and whether waIn (at the path's level) is the modem.
int32_t UsesModem(BaseStation &station, const char *keyPath, bool *modem) {
  int32_t interface = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "waIn", &interface);
  // Left untouched on a read error. Callers start with false and return the error together with
  // the no-modem case, so a false result with error 0 is a pass.
  if (err == 0) *modem = interface == kWANInterfaceModem;
  return err;
}

// The dial-in server exists only with a modem and the capability ReDI.
bool HasDialIn(BaseStation &station, const char *keyPath) {
  // Catalog_HasModem turns a read error into false, so an unreadable hw01 looks the same as
  // hardware without a modem and no error reaches the caller.
  return Catalog_HasModem(station, keyPath) && StationHas(station, "ReDI");
}

// The code of the path's last component, as text.
std::string LastCode(const char *keyPath) {
  // Lets one validator serve two settings: the code at the end of the path tells which value to
  // read and under which name to report it.
  std::string component;
  SplitKeyPath(keyPath, nullptr, &component);
  return component;
}

// Common check of the two phone numbers. Only the empty case differs between them: with required
// set it gives gErA, otherwise it goes on to the dial-string check, which accepts an empty text.
int32_t ValidateDialString(BaseStation &station, const char *keyPath, const char *code, bool required,
                           size_t *count, ProblemRecord **array) {
  bool modem = false;
  int32_t err = UsesModem(station, keyPath, &modem);
  if (err != 0 || !modem) return err;
  std::string number;
  err = ReadSiblingString(station, keyPath, code, &number);
  if (err != 0) return err;
  if (required && number.empty()) return AddProblem(count, array, code, P::gErA);
  // Translates the result of the pure check into problems. The null error cannot occur here,
  // because c_str() never returns null, so the default branch stands for a valid number.
  switch (Catalog_CheckDialString(number.c_str())) {
    case kInvalidValueErr: return AddProblem(count, array, code, P::gErE);
    case kTooLongErr: return AddProblem(count, array, code, P::gErC);
    default: return 0;
  }
}

// A modem account text: longer than 255 bytes gives the problem.
int32_t ValidateModemText(BaseStation &station, const char *keyPath, const char *code, ProblemCode problem,
                          size_t *count, ProblemRecord **array) {
  bool modem = false;
  int32_t err = UsesModem(station, keyPath, &modem);
  // One return for two cases: a read error is passed on, and a connection that does not use the
  // modem gives 0, so leftover modem texts are not judged.
  if (err != 0 || !modem) return err;
  std::string text;
  err = ReadSiblingString(station, keyPath, code, &text);
  if (err != 0) return err;
  return text.size() > kMaxAccountTextLength ? AddProblem(count, array, code, problem) : 0;
}

// Common check of the dial-in numbers that must come from a fixed list. The size is a template
// parameter because the two lists differ in length.
template <size_t N>
int32_t ValidateDialInNumber(BaseStation &station, const char *keyPath, const char *code,
                             const std::array<int32_t, N> &accepted, size_t *count, ProblemRecord **array) {
  // Without a dial-in server the number has no effect and passes; switching the server on without
  // the means for it is reported by Validate_bsDI.
  if (!HasDialIn(station, keyPath)) return 0;
  int32_t value = 0;
  int32_t err = ReadSiblingInt(station, keyPath, code, &value);
  if (err != 0) return err;
  return Contains(accepted, value) ? 0 : AddProblem(count, array, code, P::gErE);
}

}  // namespace

// Short-circuits from left to right, so waCV is read only once the interface is known to be
// Ethernet. The comparison uses the result of ConfigureMethodOf, not the raw waCV value.
bool Catalog_IsPPPoE(BaseStation &station, const char *keyPath) {
  int32_t interface = 0, method = 0;
  return ReadSiblingInt(station, keyPath, "waIn", &interface) == 0 && interface == kWANInterfaceEthernet &&
         ReadSiblingInt(station, keyPath, "waCV", &method) == 0 && ConfigureMethodOf(method) == kWANConfigPPPoE;
}

bool Catalog_HasModem(BaseStation &station, const char *keyPath) {
  int32_t hardware = 0;
  // The bit has inverted sense: hw01 of 2 means a modem is there, 3 means there is none. The
  // success test must stay, because the initial 0 would otherwise read as a modem.
  return ReadSiblingInt(station, keyPath, "hw01", &hardware) == 0 && (hardware & 1) == 0;
}

// Characters are checked before length, so a text of 300 bytes with a letter in it gives
// kInvalidValueErr, and kTooLongErr means that every character was valid.
int32_t Catalog_CheckDialString(const char *text) {
  if (text == nullptr) return kBadArgumentErr;
  size_t length = strlen(text);
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    // strchr would also match the terminating zero, but the loop stops before it, so only the six
    // listed signs get through. A space or a plus sign is refused.
    if ((c < '0' || c > '9') && strchr("()*,-.", c) == nullptr) return kInvalidValueErr;
  }
  return length > kMaxDialStringLength ? kTooLongErr : 0;
}

// The main number is required, so an empty one is a problem as soon as the modem is in use.
int32_t Validate_moPN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateDialString(station, keyPath, "moPN", true, count, array);
}

// The second number may stay empty, but when present it obeys the same character and length rules
// as moPN.
int32_t Validate_moAP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateDialString(station, keyPath, "moAP", false, count, array);
}

int32_t Validate_moUN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateModemText(station, keyPath, "moUN", P::gErC, count, array);
}

// A modem password over the limit is reported as invalid, not as too long.
int32_t Validate_moPW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateModemText(station, keyPath, "moPW", P::gErE, count, array);
}

// Applies only while the modem is the WAN interface; the value must be one of the listed idle
// times, where 0 is also valid.
int32_t Validate_moID(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool modem = false;
  int32_t err = UsesModem(station, keyPath, &modem);
  if (err != 0 || !modem) return err;
  int32_t idle = 0;
  err = ReadSiblingInt(station, keyPath, "moID", &idle);
  if (err != 0) return err;
  return Contains(kValidIdleTimes, idle) ? 0 : AddProblem(count, array, "moID", P::gErE);
}

int32_t Validate_moMP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool modem = false;
  int32_t err = UsesModem(station, keyPath, &modem);
  if (err != 0 || !modem) return err;
  int32_t dialing = 0;
  err = ReadSiblingInt(station, keyPath, "moMP", &dialing);
  if (err != 0) return err;
  // Only 1 and 2 are accepted, so a value left at 0 is reported as soon as the modem is in use.
  return dialing == 1 || dialing == 2 ? 0 : AddProblem(count, array, "moMP", P::gErE);
}

// Checks two stored values, moCC and moCI, but reports them under the one setting bsCC, so a
// caller cannot tell from the problem which of them was out of range.
int32_t Validate_bsCC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool modem = false;
  int32_t err = UsesModem(station, keyPath, &modem);
  if (err != 0 || !modem) return err;
  int32_t countryCode = 0, countryIndex = 0;
  err = ReadSiblingInt(station, keyPath, "moCC", &countryCode);
  if (err == 0) err = ReadSiblingInt(station, keyPath, "moCI", &countryIndex);
  if (err != 0) return err;
  if (countryCode > kMaxModemCountryCode || countryIndex > kMaxModemCountryIndex) {
    return AddProblem(count, array, "bsCC", P::gErE);
  }
  return 0;
}

// Unlike the other modem checks this one runs for every interface, since the interface itself is
// judged: 16 passes, 4 passes only with a modem, and any other value, say 5, is refused.
int32_t Validate_bsIC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  int32_t interface = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "waIn", &interface);
  if (err != 0) return err;
  bool modemMissing = interface == kWANInterfaceModem && !Catalog_HasModem(station, keyPath);
  bool unknown = interface != kWANInterfaceModem && interface != kWANInterfaceEthernet;
  return modemMissing || unknown ? AddProblem(count, array, "bsIC", P::gErE) : 0;
}

// Not tied to the connection type: an overlong service name is reported even when PPPoE is not in
// use, in contrast to the name and password below.
int32_t Validate_peSN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string name;
  int32_t err = ReadSiblingString(station, keyPath, "peSN", &name);
  if (err != 0) return err;
  return name.size() > kMaxAccountTextLength ? AddProblem(count, array, "peSN", P::gErC) : 0;
}

// Serves both codes in its name, so keyPath must end in the one to be checked. Because
// Catalog_IsPPPoE gives false on read errors, an unreadable interface or method passes here with
// 0.
int32_t Validate_peUN_pePW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (!Catalog_IsPPPoE(station, keyPath)) return 0;
  std::string code = LastCode(keyPath);
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, code.c_str(), &text);
  if (err != 0) return err;
  return text.size() > kMaxAccountTextLength ? AddProblem(count, array, code.c_str(), P::gErC) : 0;
}

// Uses the same list of idle times as moID and pdID, so a new entry in the list takes effect in
// all three.
int32_t Validate_peID(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (!Catalog_IsPPPoE(station, keyPath)) return 0;
  int32_t idle = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "peID", &idle);
  if (err != 0) return err;
  return Contains(kValidIdleTimes, idle) ? 0 : AddProblem(count, array, "peID", P::gErE);
}

// The switch is bit 0 of pdFl while the problem goes under bsDI. Other bits of pdFl are ignored,
// and a cleared switch passes on any hardware.
int32_t Validate_bsDI(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  int32_t flags = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "pdFl", &flags);
  if (err != 0) return err;
  if ((flags & kDialInEnabled) != 0 && !HasDialIn(station, keyPath)) {
    return AddProblem(count, array, "bsDI", P::gErD);
  }
  return 0;
}

int32_t Validate_pdUN_pdPW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string code = LastCode(keyPath);
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, code.c_str(), &text);
  // An empty text returns here with err still 0, so stations without a dial-in server pass as long
  // as nothing was entered.
  if (err != 0 || text.empty()) return err;
  // Stricter than the dial-in numbers, which pass without a server: a text that was entered is
  // reported. It precedes the length test, so an overlong text on such a station gives only gErD.
  if (!HasDialIn(station, keyPath)) return AddProblem(count, array, code.c_str(), P::gErD);
  return text.size() > kMaxAccountTextLength ? AddProblem(count, array, code.c_str(), P::gErC) : 0;
}

int32_t Validate_pdAR(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (!HasDialIn(station, keyPath)) return 0;
  int32_t rings = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "pdAR", &rings);
  if (err != 0) return err;
  // Accepts 1 to 7 rings; 0 and 8 are both refused.
  return rings == 0 || rings > kMaxDialInAnswerRings ? AddProblem(count, array, "pdAR", P::gErE) : 0;
}

// Takes the idle times, so 300 is valid here but not for pdMC.
int32_t Validate_pdID(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateDialInNumber(station, keyPath, "pdID", kValidIdleTimes, count, array);
}

// Takes the connect times, which reach up to 28800; 7200 is valid here but not for pdID.
int32_t Validate_pdMC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateDialInNumber(station, keyPath, "pdMC", kValidDialInTimes, count, array);
}

// Run once for the whole station (key path bsRM); raSt is read on every radio
// that keeps it.
int32_t Validate_bsRM(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  bool dhcp = false, nat = false;
  int32_t interface = 0;
  // Read by fixed paths rather than beside keyPath, because these three belong to the station as a
  // whole and not to one radio.
  int32_t err = ReadPathBool(station, "raDS", &dhcp);
  if (err == 0) err = ReadPathBool(station, "raNA", &nat);
  if (err == 0) err = ReadPathInt(station, "waIn", &interface);
  if (err != 0) return err;
  // Passing waIn as the path makes the predicate read waIn and waCV at that same level, whatever
  // keyPath is.
  bool pointToPoint = Catalog_IsPPPoE(station, "waIn") || interface == kWANInterfaceModem;
  // PPPoE and modem connections need both raDS and raNA on, so one of them missing gives rmBP.
  // This branch always returns, so the radio roles are not looked at for such connections.
  if (pointToPoint) return dhcp && nat ? 0 : AddProblem(count, array, "bsRM", P::rmBP);
  // With both off there is nothing that could conflict with a radio's role. One of them on is
  // enough to go on to the radios.
  if (!dhcp && !nat) return 0;
  for (const std::string &path : RadioRulePaths(station, keyPath, "raSt")) {
    int32_t role = 0;
    err = ReadSiblingInt(station, path.c_str(), "raSt", &role);
    if (err != 0) return err;
    // Stops at the first match, so roles 0, 1, 1 on three radios add a single problem, at the
    // second radio.
    if (role == kRadioJoinsNetwork) return AddProblem(count, array, "bsRM", P::rmST);
  }
  return 0;
}
