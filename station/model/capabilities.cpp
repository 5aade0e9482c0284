/*
 * Keeps the station's capability list, feat, and fills it in for products that don't report one.
 * The queries read feat and search it; adding or removing a code writes a fresh copy back and then
 * rebuilds the supported properties, which depend on it. DeriveCapabilities needs the product id
 * first, adds capabilities from the feature word and product rules, then uses the finished list
 * for the power and profile decisions, so its steps must stay in this order.
 */
#include "station/model/capabilities.h"

#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_numbers.h"
#include "station/catalog/catalog_lookup.h"
#include "station/common/station_errors.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_products.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kCodefeat = C("feat");
constexpr char kModemVersionMarker[] = "CORVA VERSION ";
constexpr uint32_t kUnknownModemVersion = 7;

// feat with every occurrence of code removed, or with code appended.
KVDataRef CopyCodeList(KVTypeRef list, uint32_t code, bool append) {
  KVDataRef copy = KVDataCreateMutable(nullptr, 0);
  if (copy == nullptr) return nullptr;
  int32_t length = KVDataGetLength(list);
  const uint8_t *bytes = KVDataGetBytePtr(list);
  // Big-endian, the byte order in which FindCodeInList reads the codes back.
  uint8_t entry[4] = {static_cast<uint8_t>(code >> 24), static_cast<uint8_t>(code >> 16),
                      static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)};
  // Copies whole codes only: from a 10-byte list, 8 bytes are taken and the trailing 2 dropped.
  for (int32_t i = 0; i + 4 <= length; i += 4) {
    if (!append && memcmp(bytes + i, entry, 4) == 0) continue;
    if (KVDataAppendBytes(copy, bytes + i, 4) != 0) {
      KVRelease(copy);
      return nullptr;
    }
  }
  if (append && KVDataAppendBytes(copy, entry, 4) != 0) {
    KVRelease(copy);
    return nullptr;
  }
  return copy;
}

}  // namespace

// DeriveCapabilities tests each row as 1u << bit, so a bit number must stay below 32. Bits without
// a row add nothing even when set.
const FeatureBitCapability kFeatureBits[kFeatureBitCount] = {
    {0, C("SAcC")},  {1, C("ReDI")},  {2, C("DMes")},  {3, C("NAOL")},  {4, C("NoMW")},
    {5, C("AChS")},  {6, C("RaRo")},  {7, C("SDuW")},  {8, C("MCRt")},  {9, C("AltD")},
    {10, C("AltI")}, {11, C("WPA-")}, {12, C("AES-")}, {13, C("SysL")}, {14, C("NTP-")},
    {15, C("Prof")}, {16, C("BSTA")}, {24, C("RaMS")}, {25, C("RadD")}, {26, C("USB-")},
    {27, C("TxPw")}, {28, C("WDS-")}, {29, C("NPrA")}, {30, C("NDeH")}, {31, C("POE-")},
};

// A feat that can't be read counts as not having the capability, so false doesn't tell the two
// cases apart.
bool BaseStation::HasCapability(uint32_t code) {
  KVTypeRef list = nullptr;
  return GetProperty(kCodefeat, &list, kModeCurrent) == 0 && FindCodeInList(list, code);
}

// Also false when the catalogue names no capability for the code, so false doesn't prove that
// something is missing.
bool BaseStation::HasRequiredCapability(uint32_t code) {
  uint32_t capability = Catalog_GetRequiredCapability(code);
  return capability != 0 && HasCapability(capability);
}

int32_t BaseStation::AddCapability(uint32_t code) {
  KVTypeRef list = nullptr;
  int32_t err = GetProperty(kCodefeat, &list, kModeCurrent);
  if (err != 0) return err;
  if (!KVIsData(list)) return kTypeErr;
  // A code already listed ends the call without a write or a rebuild, so repeated adds are cheap
  // and make no duplicates.
  if (FindCodeInList(list, code)) return 0;
  KVOwned copy(CopyCodeList(list, code, true));
  if (copy.get() == nullptr) return kNoMemoryErr;
  err = SetProperty(kCodefeat, copy.get(), kModeDevice);
  if (err != 0) return err;
  err = RebuildSupportedProperties(true);
  // Only a negative result of the rebuild is an error; others are turned into 0. By then the new
  // feat is already stored.
  return err < 0 ? err : 0;
}

int32_t BaseStation::RemoveCapability(uint32_t code) {
  KVTypeRef list = nullptr;
  int32_t err = GetProperty(kCodefeat, &list, kModeCurrent);
  if (err != 0) return err;
  if (!KVIsData(list)) return kTypeErr;
  if (!FindCodeInList(list, code)) return 0;
  // Drops each occurrence of the code, so a list with duplicates is cleared of it in one call.
  KVOwned copy(CopyCodeList(list, code, false));
  if (copy.get() == nullptr) return kNoMemoryErr;
  err = SetProperty(kCodefeat, copy.get(), kModeDevice);
  if (err != 0) return err;
  err = RebuildSupportedProperties(true);
  return err < 0 ? err : 0;
}

int32_t BaseStation::DeriveCapabilities(bool derive) {
  int32_t productId = 0;
  int32_t err = GetIntProperty(C("syWD"), &productId, kModeCurrent);
  if (err != 0) return err;
  // As unsigned, a negative id becomes a very large one and so falls outside the derived range.
  auto product = static_cast<uint32_t>(productId);
  // An id missing from the product table leaves productGeneration at its earlier value.
  if (const WCPProductInfo *info = WCP_FindProductInfo(product)) productGeneration = info->generation;
  bool derivedProduct = product <= kLastDerivedProductId;

  if (derivedProduct) {
    int32_t features = 0;
    err = GetIntProperty(C("fe01"), &features, kModeCurrent);
    if (err != 0) return err;
    auto word = static_cast<uint32_t>(features);
    // Sets bit 24 (RaMS) for each derived product. Below, ids 0 and 1 also get bit 25 (RadD), and
    // 0x7c000000 sets bits 26 to 30, USB- to NDeH. Bit 31 (POE-) is left as fe01 reports it.
    word |= 0x1000000;
    if (product <= 1) word |= 0x2000000;
    word |= 0x7c000000;
    // 0x1f880 is bit 7 and bits 11 to 16: SDuW, WPA-, AES-, SysL, NTP-, Prof and BSTA.
    if (product == 0) word |= 0x1f880;
    if (derive) {
      for (const FeatureBitCapability &bit : kFeatureBits) {
        if ((word & (1u << bit.bit)) == 0) continue;
        err = AddCapability(bit.capability);
        if (err != 0) return err;
      }
    }
  }

  std::vector<uint32_t> added;
  // These product rules apply whether or not derive is set.
  if (product == 102) added = {C("mDft"), C("LEDI"), C("LEDC")};
  if (product == 104 || product == 105 || product == 106 || product == 108 || product == 109) {
    added = {C("RTCp")};
  }
  for (uint32_t capability : added) {
    err = AddCapability(capability);
    if (err != 0) return err;
  }

  int32_t systemFlags = 0;
  err = GetIntProperty(C("syFl"), &systemFlags, kModeCurrent);
  if (err != 0) return err;
  if ((stationFlags & 8) != 0 || (systemFlags & 8) != 0 || product == 104) {
    err = AddCapability(C("LEDI"));
    if (err != 0) return err;
  }

  // Copies the 2.4 GHz radio's raMA to the top-level raMA. The flag is cleared only after the
  // write succeeds, so a failure is tried again on the next call.
  if (refreshRadioAddress) {
    std::string path;
    MakeRadioKeyPath(&path, Get2GHzRadioIndex(kModeDevice), C("raMA"));
    KVTypeRef address = nullptr;
    err = GetPropertyAtPath(path.c_str(), &address, kModeDevice);
    if (err == 0) err = SetProperty(C("raMA"), address, kModeDevice);
    if (err != 0) return err;
    refreshRadioAddress = false;
  }

  err = RebuildSupportedProperties(false);
  if (err < 0) return err;

  if (derive) {
    // Stays in place when moVs is absent, lacks the marker or has no usable number after it. The
    // marker ends in a space, so "CORVA VERSION 12" is parsed from the "1".
    modemVersion = kUnknownModemVersion;
    std::string version;
    if (GetStringProperty(C("moVs"), &version, kModeCurrent) == 0) {
      size_t marker = version.find(kModemVersionMarker);
      if (marker != std::string::npos) {
        const char *digits = version.c_str() + marker + strlen(kModemVersionMarker);
        int32_t number = 0;
        if (TextToIntegerChecked(digits, kSizeCString, 10, &number) == 0 && number >= 0) {
          modemVersion = static_cast<uint32_t>(number);
        }
      }
    }
    // Asked only now because POE- may have been added from bit 31 above.
    if (!HasCapability(C("POE-"))) {
      err = SetBoolProperty(C("isAC"), true, kModeDevice);
      if (err != 0) return err;
    }
  }
  // Runs last, since Prof itself may have been derived above and a default profile is built from
  // the station's settings.
  if (HasCapability(C("Prof"))) return NormaliseProfiles(false);
  return 0;
}
