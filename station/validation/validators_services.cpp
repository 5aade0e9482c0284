// Validators of NAT, the DMZ host, the port-mapping and access-control
// tables, the RADIUS servers and the shared services.
#include <sys/socket.h>

#include <string>

#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/common/station_errors.h"
#include "station/validation/validation.h"
#include "station/validation/validation_support.h"
#include "station/validation/validators.h"
#include "station/validation/validators_radio_paths.h"
#include "station/validation/validators_services.h"

namespace {

using P = ProblemCode;

// Limits for the RADIUS secrets in bytes; ValidateSecret picks between this and the longer one by
// capability.
constexpr size_t kMaxSecretLength = 32;
constexpr size_t kMaxLongSecretLength = 64;  // stations with 64RS
constexpr int32_t kMaxPort = 65535;
constexpr size_t kMaxTimeServerLength = 255;
constexpr size_t kMaxSpeakerNameLength = 50;
constexpr size_t kMaxSpeakerPasswordLength = 32;
// The two wide-area bits of usbF are independent, so 0x300 shares both kinds of device and is
// judged once by each validator.
constexpr int32_t kSharePrintersWideArea = 0x100;
constexpr int32_t kShareDisksWideArea = 0x200;

// A flag bit of a number at the path's level that needs a capability.
int32_t ValidateFlagCapability(BaseStation &station, const char *keyPath, const char *code, const char *capability,
                               size_t *count, ProblemRecord **array) {
  int32_t flags = 0;
  int32_t err = ReadSiblingInt(station, keyPath, code, &flags);
  if (err != 0) return err;
  // Only bit 0 counts, and only when it is set: a station without the capability passes as long as
  // the feature is off, and other bits are ignored.
  return (flags & 1) != 0 && !StationHas(station, capability) ? AddProblem(count, array, code, P::gErD) : 0;
}

// The rows of a table property in its model form: an array, or the empty
// data of a table never read.
int32_t TableRowCount(BaseStation &station, const std::string &path, int32_t *rows) {
  KVTypeRef table = nullptr;
  int32_t err = station.GetPropertyAtPath(path.c_str(), &table, kModeCurrent);
  if (err != 0) return err;
  if (KVIsArray(table)) {
    *rows = KVArrayGetCount(table);
    return 0;
  }
  // Empty data counts as a table without rows, not as an error. Data with any bytes in it is not
  // in model form and falls through to kTypeErr.
  if (KVIsData(table) && KVDataGetLength(table) == 0) {
    *rows = 0;
    return 0;
  }
  return kTypeErr;
}

// Common check of both RADIUS secrets; requiredWithRADIUS is the only difference between them and
// decides whether an empty secret can be a problem.
int32_t ValidateSecret(BaseStation &station, const char *keyPath, const char *code, bool requiredWithRADIUS,
                       size_t *count, ProblemRecord **array) {
  std::string secret;
  int32_t err = ReadSiblingString(station, keyPath, code, &secret);
  if (err != 0) return err;
  // The station is asked about RADIUS only for an empty secret. An empty one without RADIUS goes
  // on and passes the length test.
  if (requiredWithRADIUS && secret.empty() && Catalog_UsesRADIUS(station, keyPath)) {
    return AddProblem(count, array, code, P::gErA);
  }
  // A secret of 40 bytes passes on a station with 64RS, where the limit is 64, and gives gErC on
  // one without it, where the limit is 32.
  size_t limit = StationHas(station, "64RS") ? kMaxLongSecretLength : kMaxSecretLength;
  return secret.size() > limit ? AddProblem(count, array, code, P::gErC) : 0;
}

// bsP1 (primary, port 0 refused while RADIUS is in use) and bsP2, on every
// radio that keeps the port.
int32_t ValidatePort(BaseStation &station, const char *keyPath, const char *setting, const char *portCode,
                     bool primary, size_t *count, ProblemRecord **array) {
  // Adding a problem does not end the loop unless AddProblem itself fails, so two radios with bad
  // ports give two problems under the same setting.
  for (const std::string &path : RadioRulePaths(station, keyPath, portCode)) {
    int32_t port = 0;
    int32_t err = ReadSiblingInt(station, path.c_str(), portCode, &port);
    if (err != 0) return err;
    // RADIUS use is asked at the path of the radio in hand, not at keyPath, so port 0 is refused
    // only for the radios that use RADIUS.
    if (primary && port == 0 && Catalog_UsesRADIUS(station, path.c_str())) {
      err = AddProblem(count, array, setting, P::gErA);
    } else if (port > kMaxPort) {
      // Port 65535 passes and 65536 is refused.
      err = AddProblem(count, array, setting, P::gErF);
    }
    if (err != 0) return err;
  }
  return 0;
}

// A text of the shared speakers, only with auPr on.
int32_t ValidateSpeakerText(BaseStation &station, const char *keyPath, const char *code, size_t limit,
                            bool bothProblems, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, code, &text);
  // An empty text passes before auPr is read, so switched-off speakers cause no problem as long as
  // no text is stored.
  if (err != 0 || text.empty()) return err;
  bool enabled = false;
  err = ReadSiblingBool(station, keyPath, "auPr", &enabled);
  if (err != 0) return err;
  if (!enabled) {
    err = AddProblem(count, array, code, P::gErD);
    // With bothProblems off the check ends after the first problem. With it on the length is
    // tested as well, so a password of 40 bytes with auPr off gives both gErD and gErC.
    if (err != 0 || !bothProblems) return err;
  }
  return text.size() > limit ? AddProblem(count, array, code, P::gErC) : 0;
}

// bsWP and bsWF: sharing a kind of USB device over the wide area needs the
// wide-area host of wbEn.
int32_t ValidateWideAreaSharing(BaseStation &station, const char *keyPath, const char *setting, int32_t bit,
                                size_t *count, ProblemRecord **array) {
  // Stations without wTHO skip the rule altogether, so usbF and wbEn are not read there.
  if (!StationHas(station, "wTHO")) return 0;
  int32_t flags = 0;
  bool wideArea = false;
  int32_t err = ReadSiblingInt(station, keyPath, "usbF", &flags);
  if (err == 0) err = ReadSiblingBool(station, keyPath, "wbEn", &wideArea);
  if (err != 0) return err;
  // The bit chosen by the caller is tested alone: flags 0x200 matter to bsWF and leave bsWP
  // without a problem.
  return (flags & bit) != 0 && !wideArea ? AddProblem(count, array, setting, P::rWAT) : 0;
}

// bsSW and bsWC: management over the WAN port while the station shares its
// connection, unless the warning is ignored.
int32_t ValidateWANManagement(BaseStation &station, const char *keyPath, const char *setting, ProblemCode problem,
                              bool managedOverWAN, size_t *count, ProblemRecord **array) {
  // Callers work out managedOverWAN themselves. Testing it and the ignored warning first means
  // that raNA and raDS are read only when a warning is still possible.
  if (!managedOverWAN || Catalog_IsProblemIgnored(station, static_cast<uint32_t>(problem))) return 0;
  bool nat = false, dhcp = false;
  int32_t err = ReadSiblingBool(station, keyPath, "raNA", &nat);
  if (err == 0) err = ReadSiblingBool(station, keyPath, "raDS", &dhcp);
  if (err != 0) return err;
  // The warning needs both raNA and raDS on; with only one of them the station does not count as
  // sharing its connection.
  return nat && dhcp ? AddProblem(count, array, setting, problem) : 0;
}

}  // namespace

// There are two separate ways to be true: raEA on with raWM from 3 to 8, or bit 0 of raFl. Read
// errors count as not using RADIUS, and a failure in the first way still leaves the second to be
// tried. With raEA on, raWM 2 and raFl 1 the result is true.
bool Catalog_UsesRADIUS(BaseStation &station, const char *keyPath) {
  bool enterprise = false;
  int32_t kind = 0, flags = 0;
  if (ReadSiblingBool(station, keyPath, "raEA", &enterprise) == 0 && enterprise &&
      ReadSiblingInt(station, keyPath, "raWM", &kind) == 0 && kind >= 3 && kind <= 8) {
    return true;
  }
  return ReadSiblingInt(station, keyPath, "raFl", &flags) == 0 && (flags & 1) != 0;
}

// Bit 0 of naFl needs the capability NPMP.
int32_t Validate_naFl(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateFlagCapability(station, keyPath, "naFl", "NPMP", count, array);
}

// Bit 0 of naAF needs the capability NAOL.
int32_t Validate_naAF(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateFlagCapability(station, keyPath, "naAF", "NAOL", count, array);
}

// An empty host means that none is set and passes. Otherwise the host must be a valid address in
// the network given by dhBg and dhSN.
int32_t Validate_nDMZ(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string host, maskText, beginText;
  int32_t err = ReadSiblingString(station, keyPath, "nDMZ", &host);
  if (err != 0 || host.empty()) return err;
  err = ReadSiblingString(station, keyPath, "dhSN", &maskText);
  if (err == 0) err = ReadSiblingString(station, keyPath, "dhBg", &beginText);
  if (err != 0) return err;
  uint32_t address = 0, mask = 0, begin = 0;
  err = ConvertIPv4Text(host, false, &address);
  if (err == 0) err = ConvertIPv4Text(maskText, false, &mask);
  if (err == 0) err = ConvertIPv4Text(beginText, false, &begin);
  // Texts that do not convert are returned as an error, not as a problem. This comes before the
  // capability test, so a malformed host gives the error even on a station without NDeH.
  if (err != 0) return err;
  if (!StationHas(station, "NDeH")) return AddProblem(count, array, "nDMZ", P::gErD);
  if (Catalog_CheckIPv4Address(AF_INET, &address, nullptr) != 0 || (address & mask) != (begin & mask)) {
    return AddProblem(count, array, "nDMZ", P::gErE);
  }
  return 0;
}

int32_t Validate_pmTa(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  int32_t rows = 0;
  int32_t err = TableRowCount(station, SiblingPath(keyPath, "pmTa"), &rows);
  if (err != 0) return err;
  // Only the number of rows is judged, not their content; a table with exactly kMaxPortMappings
  // rows passes.
  return rows > kMaxPortMappings ? AddProblem(count, array, "pmTa", P::gErH) : 0;
}

// Dispatched per radio: the list is read where the station keeps it, acEn at
// the radio.
int32_t Validate_acTa(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  int32_t rows = 0, maximum = 0;
  int32_t err = TableRowCount(station, StoredValuePath(station, keyPath, "acTa"), &rows);
  // The limit is read from the station's top level whichever radio is being checked, so the same
  // maximum holds for every radio.
  if (err == 0) err = ReadPathInt(station, "maAl", &maximum);
  if (err != 0) return err;
  if (rows > maximum) return AddProblem(count, array, "acTa", P::gErH);
  // What is left after this line is an empty list on a station without tACL. That is a problem
  // only if access control is switched on, since there would be nothing for it to apply.
  if (rows > 0 || StationHas(station, "tACL")) return 0;
  bool enabled = false;
  err = ReadSiblingBool(station, keyPath, "acEn", &enabled);
  if (err != 0) return err;
  return enabled ? AddProblem(count, array, "acTa", P::acEm) : 0;
}

int32_t Validate_raI1(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, "raI1", &text);
  // A missing property is treated as an empty text, so it reaches the same decision below; any
  // other read error ends the check.
  if (err == kAbsentErr) {
    text.clear();
  } else if (err != 0) {
    return err;
  }
  uint32_t address = 0;
  // While RADIUS is in use a server address is required, so a missing, malformed or refused
  // address is reported with the one code gErA.
  if (Catalog_UsesRADIUS(station, keyPath)) {
    if (ConvertIPv4Text(text, false, &address) != 0 || Catalog_CheckIPv4Address(AF_INET, &address, nullptr) != 0) {
      return AddProblem(count, array, "raI1", P::gErA);
    }
    return 0;
  }
  // Without RADIUS the address is optional: zero passes, a non-zero one must still be a valid
  // address, and a text that does not convert returns its error without a problem.
  err = ConvertIPv4Text(text, true, &address);
  if (err != 0) return err;
  if (address != 0 && Catalog_CheckIPv4Address(AF_INET, &address, nullptr) != 0) {
    return AddProblem(count, array, "raI1", P::gErE);
  }
  return 0;
}

// The first secret is required once RADIUS is in use; the second, in Validate_raS2, may stay
// empty.
int32_t Validate_raSe(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateSecret(station, keyPath, "raSe", true, count, array);
}

// The second server is optional even with RADIUS in use, so an empty text passes and
// Catalog_UsesRADIUS is not asked.
int32_t Validate_raI2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string text;
  int32_t err = ReadSiblingString(station, keyPath, "raI2", &text);
  if (err != 0 || text.empty()) return err;
  uint32_t address = 0;
  err = ConvertIPv4Text(text, false, &address);
  if (err != 0) {
    int32_t added = AddProblem(count, array, "raI2", P::gErE);
    // The conversion error is returned although the problem has been added, so a non-zero result
    // here can come with gErE already recorded. An error from AddProblem takes precedence.
    return added != 0 ? added : err;
  }
  if (Catalog_CheckIPv4Address(AF_INET, &address, nullptr) != 0) return AddProblem(count, array, "raI2", P::gErE);
  return 0;
}

int32_t Validate_raS2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateSecret(station, keyPath, "raS2", false, count, array);
}

// The port is stored as raAu but reported as bsP1, and port 0 is refused where RADIUS is in use.
int32_t Validate_bsP1(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidatePort(station, keyPath, "bsP1", "raAu", true, count, array);
}

// The port is stored as raU2 and reported as bsP2. As it is not the primary port, 0 passes and
// only the upper limit applies.
int32_t Validate_bsP2(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidatePort(station, keyPath, "bsP2", "raU2", false, count, array);
}

// Reads ntSV and reports under bsNP; an empty server passes, because only the length is tested.
int32_t Validate_bsNP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  std::string server;
  int32_t err = ReadSiblingString(station, keyPath, "ntSV", &server);
  if (err != 0) return err;
  return server.size() > kMaxTimeServerLength ? AddProblem(count, array, "bsNP", P::gErC) : 0;
}

int32_t Validate_usbF(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  int32_t flags = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "usbF", &flags);
  if (err != 0) return err;
  // Any bit set needs the capability, not just bit 0, so the wide-area bits alone are enough to be
  // refused on a station without USB-.
  return flags != 0 && !StationHas(station, "USB-") ? AddProblem(count, array, "usbF", P::gErD) : 0;
}

// Stops after the first problem: a name stored while auPr is off gives gErD, and its length is not
// judged.
int32_t Validate_auNN(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateSpeakerText(station, keyPath, "auNN", kMaxSpeakerNameLength, false, count, array);
}

// Asks for both problems, so a password can be reported as not allowed and as too long in one run.
int32_t Validate_auNP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateSpeakerText(station, keyPath, "auNP", kMaxSpeakerPasswordLength, true, count, array);
}

int32_t Validate_bsWP(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateWideAreaSharing(station, keyPath, "bsWP", kSharePrintersWideArea, count, array);
}

int32_t Validate_bsWF(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  return ValidateWideAreaSharing(station, keyPath, "bsWF", kShareDisksWideArea, count, array);
}

// Bit 0 of snAF has inverted sense for this rule: clear means managed over the WAN port, so a
// value of 0 can raise the warning and 1 cannot. Stations without both SySt and SCoW pass unread.
int32_t Validate_bsSW(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (!StationHas(station, "SySt") || !StationHas(station, "SCoW")) return 0;
  int32_t flags = 0;
  int32_t err = ReadSiblingInt(station, keyPath, "snAF", &flags);
  if (err != 0) return err;
  return ValidateWANManagement(station, keyPath, "bsSW", P::waSN, (flags & 1) == 0, count, array);
}

int32_t Validate_bsWC(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array) {
  if (!StationHas(station, "SySt") || !StationHas(station, "SCoW")) return 0;
  bool wanManagement = false;
  int32_t err = ReadSiblingBool(station, keyPath, "waNM", &wanManagement);
  if (err != 0) return err;
  // The value is negated: waNM off is what counts as managed over the WAN port, and waNM on ends
  // the check without a warning.
  return ValidateWANManagement(station, keyPath, "bsWC", P::waCF, !wanManagement, count, array);
}
