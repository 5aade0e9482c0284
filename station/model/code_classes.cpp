/*
 * Answers which class a property code belongs to, so that other code can branch on the class
 * instead of listing codes. Some classes are fixed arrays searched from front to back, others are
 * flags read from the catalogue, and two are a single code. The classes overlap, so one code may
 * pass several tests. FindCodeInList is the counterpart for lists held in data objects, such as
 * feat.
 */
#include "station/model/code_classes.h"

#include <algorithm>
#include <span>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "station/catalog/catalog_lookup.h"

namespace {

using four_char_codes::C;

bool Contains(std::span<const uint32_t> codes, uint32_t code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

constexpr uint32_t kRadioCodes[] = {
    C("raU2"), C("raWC"), C("raWE"), C("raWM"), C("wdFl"), C("wdLs"), C("raRo"), C("raS2"), C("raSe"),
    C("raSk"), C("raSt"), C("raTm"), C("raT2"), C("raRe"), C("raDt"), C("raEA"), C("raEV"), C("raF2"),
    C("raFl"), C("raI1"), C("raI2"), C("raKT"), C("raMO"), C("raMd"), C("raMu"), C("raNm"), C("raPo"),
    C("raR2"), C("raDe"), C("raAu"), C("raC2"), C("raCA"), C("raCh"), C("raCi"), C("raCl"), C("raCr"),
    C("bsSM"), C("bsrT"), C("dWDS"), C("dwFl"), C("eaRA"), C("raAc"), C("rTSN"), C("bsSK"), C("bsGS"),
    C("bsMu"), C("bsNM"), C("bsPE"), C("bsRC"), C("bsRN"), C("bsGP"), C("bsGC"), C("bsGE"), C("bsGM"),
    C("bsGN"), C("acEn"), C("bs8M"), C("bsAT"), C("bsAC"),
};

// Neither this list nor kRadioCodes contains the other: raTr and raPx are only here, raTm and raRe
// only there. A new radio code has to be considered for both.
constexpr uint32_t kRadioSetupCodes[] = {
    C("raWE"), C("raWM"), C("wdFl"), C("wdLs"), C("raSk"), C("raSt"), C("raTr"), C("raWC"), C("raU2"),
    C("raSe"), C("raPo"), C("raPx"), C("raRo"), C("raS2"), C("raLC"), C("raLF"), C("raMO"), C("raMd"),
    C("raNm"), C("raMu"), C("raKT"), C("raAu"), C("raCA"), C("raCh"), C("raCi"), C("raCl"), C("raDe"),
    C("raEA"), C("raF2"), C("raFl"), C("raI1"), C("raI2"), C("raCr"), C("rTSN"), C("bsWM"), C("bsrT"),
    C("dWDS"), C("dwFl"), C("6Lfx"), C("acEn"), C("bsRC"), C("bsRM"), C("bsSM"), C("bsSK"),
};

// Radio codes the radio-mode and channel computation handles per band.
constexpr uint32_t kPerBandRadioCodes[] = {
    C("bs8M"), C("bsAC"), C("bsMu"), C("bsRC"), C("raCh"), C("raMd"),
    C("raMu"), C("raNm"), C("raWC"), C("raWE"), C("wdFl"), C("wdLs"),
};

constexpr uint32_t kBandCodes[] = {C("raMd"), C("raNm"), C("raWE")};
constexpr uint32_t kWDSCodes[] = {C("bsAC"), C("wdFl"), C("wdLs")};

// raCr and wdLs are radio codes too, so a caller may meet a code that passes both tests.
constexpr uint32_t kTableCodes[] = {
    C("6aut"), C("Prof"), C("WiFi"), C("pmTa"), C("acTa"), C("prnR"), C("raCr"), C("waCV"), C("wdLs"),
};

}  // namespace

bool IsRadioProperty(uint32_t code) {
  return Contains(kRadioCodes, code);
}

bool IsRadioSetupProperty(uint32_t code) {
  return Contains(kRadioSetupCodes, code);
}

// raPo passes, while raNm, a radio code handled per band, doesn't. A code added to
// kPerBandRadioCodes drops out here without leaving IsRadioProperty.
bool IsRadioOnlyProperty(uint32_t code) {
  return IsRadioProperty(code) && !Contains(kPerBandRadioCodes, code);
}

bool IsBandProperty(uint32_t code) {
  return Contains(kBandCodes, code);
}

bool IsMulticastRateProperty(uint32_t code) {
  return code == C("raMu");
}

bool IsWDSChannelProperty(uint32_t code) {
  return code == C("raWC");
}

bool IsWDSProperty(uint32_t code) {
  return Contains(kWDSCodes, code);
}

bool IsTableProperty(uint32_t code) {
  return Contains(kTableCodes, code);
}

bool IsSecretProperty(uint32_t code) {
  return Catalog_HasAttributes(code, kPropertyProtectedInFiles);
}

bool IsRadioSecretProperty(uint32_t code) {
  return Catalog_HasAttributes(code, kPropertyRadioKey);
}

// The flag is an opt-out: a code counts as exported until the catalogue marks it
// kPropertyNotExported.
bool IsExportedProperty(uint32_t code) {
  return !Catalog_HasAttributes(code, kPropertyNotExported);
}

bool FindCodeInList(KVTypeRef list, uint32_t code) {
  // Zero is refused before the search, because it serves as "no code" elsewhere and would
  // otherwise match four zero bytes.
  if (list == nullptr || code == 0 || !KVIsData(list)) return false;
  int32_t length = KVDataGetLength(list);
  const uint8_t *bytes = KVDataGetBytePtr(list);
  // Steps by whole codes, so a match across two neighbouring codes is impossible. With 10 bytes,
  // offsets 0 and 4 are read.
  for (int32_t i = 0; i + 4 <= length; i += 4) {
    // Each byte is widened to uint32_t first; as a promoted int, a byte of 0x80 or more shifted by
    // 24 would not fit. The bytes 66 65 61 74 give 0x66656174, "feat".
    uint32_t entry = uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 | uint32_t{bytes[i + 2]} << 8 |
                     uint32_t{bytes[i + 3]};
    if (entry == code) return true;
  }
  return false;
}
