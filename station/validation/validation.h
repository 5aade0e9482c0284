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
  gErA = four_char_codes::C("gErA"),  // a value is required
  gErB = four_char_codes::C("gErB"),  // too short
  gErC = four_char_codes::C("gErC"),  // too long
  gErD = four_char_codes::C("gErD"),  // not supported by this station
  gErE = four_char_codes::C("gErE"),  // invalid
  gErF = four_char_codes::C("gErF"),  // too high
  gErG = four_char_codes::C("gErG"),  // too low
  gErH = four_char_codes::C("gErH"),  // too many table entries
  acEm = four_char_codes::C("acEm"),
  acNS = four_char_codes::C("acNS"),
  dcWW = four_char_codes::C("dcWW"),
  dhRa = four_char_codes::C("dhRa"),
  iTSN = four_char_codes::C("iTSN"),
  iWPA = four_char_codes::C("iWPA"),
  iw1K = four_char_codes::C("iw1K"),
  iw4K = four_char_codes::C("iw4K"),
  ktTL = four_char_codes::C("ktTL"),
  ktTS = four_char_codes::C("ktTS"),
  pcDE = four_char_codes::C("pcDE"),
  rWAT = four_char_codes::C("rWAT"),
  rmBP = four_char_codes::C("rmBP"),
  rmST = four_char_codes::C("rmST"),
  rsMM = four_char_codes::C("rsMM"),
  slCI = four_char_codes::C("slCI"),
  slLI = four_char_codes::C("slLI"),
  smNS = four_char_codes::C("smNS"),
  v6TM = four_char_codes::C("v6TM"),
  DHSt = four_char_codes::C("DHSt"),
  w1Nd = four_char_codes::C("w1Nd"),
  wdEn = four_char_codes::C("wdEn"),
  wdFi = four_char_codes::C("wdFi"),
  wdNS = four_char_codes::C("wdNS"),
  wsMU = four_char_codes::C("wsMU"),
  wwNS = four_char_codes::C("wwNS"),
  gnDh = four_char_codes::C("gnDh"),
  gnRn = four_char_codes::C("gnRn"),
  // Also status problems: reported only while syIg does not list them.
  pubP = four_char_codes::C("pubP"),
  opNW = four_char_codes::C("opNW"),
  nDNS = four_char_codes::C("nDNS"),
  waSN = four_char_codes::C("waSN"),
  waCF = four_char_codes::C("waCF"),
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

// Appends the pair unless the list already holds it (0 either way). The list is
// a count and a malloc'ed array (null while empty); the caller frees the array
// with free(). kBadArgumentErr for null arguments; kObjectErr when memory runs
// out, the list then unchanged.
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
// (problems already appended stay), or kObjectErr when a problem could not be
// recorded. Never changes a value.
typedef int32_t (*CatalogValidator)(BaseStation &station, const char *keyPath, size_t *count,
                                    ProblemRecord **array);

// The function of a ValidatorId (validator_table.cpp, one line per id); null
// for None, for an id without a function and for a value outside the enum.
inline constexpr size_t kValidatorCount = static_cast<size_t>(ValidatorId::bsGD) + 1;
CatalogValidator Catalog_GetValidator(ValidatorId id);

// Runs the validator of the code of the key path's last component:
// kBadArgumentErr for an unknown code (or a null argument), 0 when the
// descriptor names none, otherwise the validator's result.
int32_t Catalog_RunValidator(BaseStation &station, const char *keyPath, size_t *count, ProblemRecord **array);

// Validates a code: first the check of its texts wherever they stand
// (Catalog_CheckTextCharacters), then its validator: per-radio codes (and
// acTa, bsWM) once per radio with the radio's key path, wdLs and bsWM only
// for the 2.4 GHz radio, the first non-zero result ending the loop; raLC,
// raLF, raPx and raTr not at all; any other code (bsRM included) once with
// its four characters as key path.
int32_t Catalog_ValidateCode(BaseStation &station, uint32_t code, size_t *count, ProblemRecord **array);

// For family 2 (AF_INET) only; other families pass. Addresses in host byte
// order. 0.0.0.0 and 255.255.255.255 give kInvalidValueErr; with a mask, a host part of
// all zeros or all ones gives kInvalidValueErr. kBadArgumentErr for a null address.
int32_t Catalog_CheckIPv4Address(int family, const uint32_t *address, const uint32_t *mask);
