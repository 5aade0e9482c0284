// Validation of a station's settings: problems are {property, problem} pairs
// collected into a caller-owned list; each catalogue descriptor names its
// validator (ValidatorId) and validator_table.cpp maps each id to a function.
//
// Validators only read the station and run on whichever thread validates;
// the station must not change while a validation runs over it (same rules as
// BaseStation).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/base/four_char_code.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/validation/problem_lists.h"

class BaseStation;

// Problem codes. The generic ones (gErA to gErH) are shown with the label of
// the property; the others have texts of their own.
enum class ProblemCode : uint32_t {
  gErA = FourCharCode("gErA"),  // a value is required
  gErB = FourCharCode("gErB"),  // too short
  gErC = FourCharCode("gErC"),  // too long
  gErD = FourCharCode("gErD"),  // not supported by this station
  gErE = FourCharCode("gErE"),  // invalid
  gErF = FourCharCode("gErF"),  // too high
  gErG = FourCharCode("gErG"),  // too low
  gErH = FourCharCode("gErH"),  // too many table entries
  acEm = FourCharCode("acEm"),
  acNS = FourCharCode("acNS"),
  dcWW = FourCharCode("dcWW"),
  dhRa = FourCharCode("dhRa"),
  iTSN = FourCharCode("iTSN"),
  iWPA = FourCharCode("iWPA"),
  iw1K = FourCharCode("iw1K"),
  iw4K = FourCharCode("iw4K"),
  ktTL = FourCharCode("ktTL"),
  ktTS = FourCharCode("ktTS"),
  pcDE = FourCharCode("pcDE"),
  rWAT = FourCharCode("rWAT"),
  rmBP = FourCharCode("rmBP"),
  rmST = FourCharCode("rmST"),
  rsMM = FourCharCode("rsMM"),
  slCI = FourCharCode("slCI"),
  slLI = FourCharCode("slLI"),
  smNS = FourCharCode("smNS"),
  v6TM = FourCharCode("v6TM"),
  DHSt = FourCharCode("DHSt"),
  w1Nd = FourCharCode("w1Nd"),
  wdEn = FourCharCode("wdEn"),
  wdFi = FourCharCode("wdFi"),
  wdNS = FourCharCode("wdNS"),
  wsMU = FourCharCode("wsMU"),
  wwNS = FourCharCode("wwNS"),
  gnDh = FourCharCode("gnDh"),
  gnRn = FourCharCode("gnRn"),
  // Also status problems: reported only while syIg does not list them.
  pubP = FourCharCode("pubP"),
  opNW = FourCharCode("opNW"),
  nDNS = FourCharCode("nDNS"),
  waSN = FourCharCode("waSN"),
  waCF = FourCharCode("waCF"),
};

struct ProblemCodeInfo {
  ProblemCode code;
  // The key of the code's display text in the string tables: "gErA" for a
  // generic code, "vErr.<code>" for a specific one, "<code>.description" for
  // a status problem.
  const char *textKey;
  uint32_t stringTable;  // 242 or 549
  bool generic;
  bool ignorable;  // may be listed in syIg and is then not reported
};

inline constexpr size_t kProblemCodeCount = 41;
extern const ProblemCodeInfo kProblemCodes[kProblemCodeCount];

// The row of a problem code, or null.
const ProblemCodeInfo *ProblemCode_Find(uint32_t code);

// Appends the pair unless the list already holds it (0 either way). The list
// is a count and a malloc'ed array (null while empty); the caller frees the
// array with free(). -4 for null arguments; -3 when memory runs out, the list
// then unchanged.
int32_t Catalog_AddProblemRecord(size_t *count, ProblemRecord **array, uint32_t propertyCode,
                                 uint32_t problemCode);
inline int32_t Catalog_AddProblemRecord(size_t *count, ProblemRecord **array, uint32_t propertyCode,
                                        ProblemCode problemCode) {
  return Catalog_AddProblemRecord(count, array, propertyCode, static_cast<uint32_t>(problemCode));
}

// True when an entry of syIg "problems" (read in mode 0) has the code under
// "code". A missing or unreadable list gives false.
bool Catalog_IsProblemIgnored(BaseStation &station, uint32_t problemCode);

// A validator: reads the values it needs relative to keyPath (the property's
// siblings by replacing the path's last component), appends zero or more
// problems and returns 0; or returns the error of a value it could not read
// (problems already appended stay), or -3 when a problem could not be
// recorded. Never changes a value.
typedef int32_t (*CatalogValidator)(BaseStation &station, const char *keyPath, size_t *count,
                                    ProblemRecord **array);

// The function of a ValidatorId (validator_table.cpp, one line per id); null
// for None, for an id without a function and for a value outside the enum.
inline constexpr size_t kValidatorCount = static_cast<size_t>(ValidatorId::bsGD) + 1;
CatalogValidator Catalog_GetValidator(ValidatorId id);

// Runs the validator of the code of the key path's last component: -4 for an
// unknown code (or a null argument), 0 when the descriptor names none,
// otherwise the validator's result.
int32_t Catalog_RunValidator(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);

// Validates a code: per-radio codes (and acTa, bsWM) once per radio with the
// radio's key path, wdLs and bsWM only for the 2.4 GHz radio, the first
// non-zero result ending the loop; raLC, raLF, raPx and raTr not at all; any
// other code (bsRM included) once with its four characters as key path.
int32_t Catalog_ValidateCode(BaseStation &station, uint32_t code, size_t *count, ProblemRecord **array);

// For family 2 (AF_INET) only; other families pass. Addresses in host byte
// order. 0.0.0.0 and 255.255.255.255 give -26; with a mask, a host part of
// all zeros or all ones gives -26. -4 for a null address.
int32_t Catalog_CheckIPv4Address(int family, const uint32_t *address, const uint32_t *mask);
