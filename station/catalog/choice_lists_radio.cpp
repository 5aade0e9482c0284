// Choice lists of the radios: multicast rates, radio modes and channels.
#include <array>
#include <string>

#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/catalog/choice_lists.h"
#include "station/catalog/choice_lists_internal.h"
#include "station/model/key_paths.h"

using namespace choice_lists;

namespace {

constexpr std::array<int32_t, 4> kRates11b = {1, 2, 85, 17};
constexpr std::array<int32_t, 9> kRates11bg = {1, 2, 85, 17, 6, 9, 18, 24, 36};
constexpr std::array<int32_t, 5> kRatesOFDM = {6, 9, 18, 24, 36};
constexpr std::array<int32_t, 2> kRatesOther = {1, 2};

// 0xe covers bits 1 to 3 and 0x30 bits 4 and 5, so the two masks share no bit.
constexpr uint32_t kPhyModes24 = 0xe;
constexpr uint32_t kPhyModes5 = 0x30;

// A dual-band radio mode: the 5 GHz mode in the upper half, the 2.4 GHz mode
// in the lower.
constexpr int32_t Dual(int32_t mode5, int32_t mode24) {
  // Dual(5, 6) is 0x50006, or 327686. Single-band modes fit in the lower half and leave the upper
  // half zero, which is what IsDualBandMode relies on.
  return (mode5 << 16) | mode24;
}

constexpr std::array<int32_t, 4> kDualModes = {Dual(5, 6), 8888, Dual(5, 2), Dual(4, 2)};
// The leading 8888 separates these pairs from kDualModes, so this table can only be added after
// it. On its own it would start a list with a separator.
constexpr std::array<int32_t, 14> kDualModesMore = {8888,       Dual(5, 1), Dual(5, 3), Dual(5, 7), 8888,
                                                    Dual(4, 6), Dual(4, 1), Dual(4, 3), Dual(4, 7), 8888,
                                                    Dual(8, 6), Dual(8, 2), Dual(8, 1), Dual(8, 7)};
// The same pairs without those that have 7 in the lower half: mode 7 is withheld under WDS here
// just as in the single-band lists.
constexpr std::array<int32_t, 11> kDualModesMoreWithWDS = {8888,       Dual(5, 1), Dual(5, 3), 8888,
                                                           Dual(4, 6), Dual(4, 1), Dual(4, 3), 8888,
                                                           Dual(8, 6), Dual(8, 2), Dual(8, 1)};

bool IsDualBandMode(int32_t mode) {
  // The cast makes the shift unsigned, so 0x50006 gives 5 and no sign bits are spread.
  return (static_cast<uint32_t>(mode) >> 16) != 0;
}

// What the regulatory entry of the station's region allows.
struct RegionAllows {
  bool n24 = false;        // 802.11n at 2.4 GHz
  bool n5 = false;         // 802.11n at 5 GHz
  bool channels5 = false;  // a non-empty list of 5 GHz channels
};

RegionAllows ReadRegionAllows(BaseStation &station) {
  RegionAllows allows;
  KVTypeRef regulatory = RegulatoryData(station);
  int32_t region = 0;
  // Missing regulatory data or an unreadable region leaves all three flags false. The caller sees
  // nothing allowed, not an error.
  if (regulatory == nullptr || station.GetIntProperty(C("syRe"), &region, kModeCurrent) != 0) return allows;
  KVTypeRef entry = RegulatoryEntry(regulatory, region);
  // The comparison is with the boolean object itself, so a missing member or a number such as 1
  // does not count as allowed.
  allows.n24 = DictionaryMember(entry, "80211n_2_4GHz") == kKVBooleanTrue;
  allows.n5 = DictionaryMember(entry, "80211n_5GHz") == kKVBooleanTrue;
  KVTypeRef channels = ArrayMember(entry, "5GHz_channels");
  allows.channels5 = channels != nullptr && KVArrayGetCount(channels) != 0;
  return allows;
}

struct Bands {
  bool has24 = false;
  bool has5 = false;
  bool wds = false;
};

// The bands of the radio at the path: a radio with any 2.4 GHz phy mode
// counts as the 2.4 GHz radio, and only there does WDS matter.
int32_t AddRadioBands(BaseStation &station, const std::string &path, Bands *bands) {
  std::string phyModesPath;
  KeyPathReplaceLast(path.c_str(), "phymodes", &phyModesPath);
  int32_t phyModes = 0;
  int32_t err = station.GetIntAtPath(phyModesPath.c_str(), &phyModes, kModeCurrent);
  if (err != 0) return err;
  // A mask of 0x12 has bits in both groups and is taken as 2.4 GHz; 0x20 is 5 GHz; a mask with
  // neither sets no flag and still returns 0.
  if ((phyModes & kPhyModes24) != 0) {
    bands->has24 = true;
    bool enabled = false, relay = false;
    err = station.IsWDSEnabled(&enabled, &relay, kModeCurrent);
    if (err != 0) return err;
    // Flags are only ever turned on here, so ReadBands can call this for two radios with one Bands
    // and get the union.
    bands->wds = bands->wds || enabled;
  } else if ((phyModes & kPhyModes5) != 0) {
    bands->has5 = true;
  }
  return 0;
}

int32_t ReadBands(BaseStation &station, const char *keyPath, bool dualBand, bool n, Bands *bands) {
  // Without dual-band support no phy modes are read: 2.4 GHz is assumed, and 5 GHz follows from
  // the 802n capability.
  if (!dualBand) {
    bands->has24 = true;
    bands->has5 = n;
    bool relay = false;
    return station.IsWDSEnabled(&bands->wds, &relay, kModeCurrent);
  }
  if (!IsAllRadiosKeyPath(keyPath)) return AddRadioBands(station, keyPath, bands);
  // The loop below pins the path to radios 0 and 1, so any other radio count is refused.
  if (station.GetRadioCount() != 2) return kBadArgumentErr;
  for (int32_t radio = 0; radio < 2; ++radio) {
    int32_t err = AddRadioBands(station, PinRadioKeyPath(keyPath, radio), bands);
    if (err != 0) return err;
  }
  return 0;
}

// The pairs of both bands for bs8M on a dual-band station.
int32_t AddDualBandModes(ListWriter &list, const RegionAllows &allows, bool wds, bool showAll) {
  // All three flags are needed for pairs. A region with n24 and n5 but no 5 GHz channels falls to
  // the next branch and gets single 2.4 GHz modes.
  if (allows.n24 && allows.n5 && allows.channels5) {
    list.Add(kDualModes);
    if (showAll) {
      if (wds) {
        list.Add(kDualModesMoreWithWDS);
      } else {
        list.Add(kDualModesMore);
      }
    }
  } else if (allows.n24) {
    list.Add(6);
    if (!wds) list.Add(7);
    if (showAll) list.Add({1, 2, 3});
  } else if (allows.n5 && allows.channels5) {
    list.Add({8, 5, 4});
  } else {
    // Nothing was added on this branch. The caller hands the error to Finish, so no empty list
    // comes out.
    return kNoCapabilityErr;
  }
  return 0;
}

}  // namespace

bool Is5GHzMode(int32_t mode) {
  // A pair counts as 5 GHz whatever its lower half holds.
  return IsDualBandMode(mode) || mode == 4 || mode == 5 || mode == 8;
}

bool Is24GHzMode(int32_t mode) {
  // Pairs can be in both bands: 0x50006 passes this test and Is5GHzMode, while plain 5 passes only
  // the latter.
  if (IsDualBandMode(mode)) return (mode & 0xffff) != 0;
  return mode == 1 || mode == 2 || mode == 3 || mode == 6 || mode == 7;
}

int32_t Catalog_MulticastRateChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  int32_t productId = 0;
  err = station.GetIntProperty(C("syWD"), &productId, kModeCurrent);
  if (err != 0) return list.Finish(err);
  std::string path;
  KeyPathReplaceLastWithCode(keyPath, C("raMd"), &path);
  int16_t mode = 0;
  err = station.GetInt16AtPath(path.c_str(), &mode, kModeCurrent);
  if (err != 0) return list.Finish(err);
  // Without MCRt only product ids below 3 go on to the rates; from 3 up the result is an error and
  // a null output.
  if (!station.HasCapability(C("MCRt")) && productId >= 3) return list.Finish(kNoCapabilityErr);
  switch (mode) {
    case 1:
    case 2:
    case 6: list.Add(kRates11b); break;
    case 3: list.Add(kRates11bg); break;
    case 4:
    case 5:
    case 7:
    case 8: list.Add(kRatesOFDM); break;
    default: list.Add(kRatesOther); break;
  }
  return list.Finish();
}

int32_t Catalog_RadioModeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                 bool showAll) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  if (keyPath == nullptr) return list.Finish(kBadArgumentErr);
  bool platform = station.HasCapability(C("wiPL"));
  bool n = station.HasCapability(C("802n"));
  bool dualBand = station.HasCapability(C("sbDB"));
  RegionAllows allows;
  if (platform) {
    allows = ReadRegionAllows(station);
  } else {
    // Without wiPL no regional data is consulted. Only n24 is set, because the 5 GHz tests below
    // accept !platform in place of the other two flags.
    allows.n24 = true;
  }
  Bands bands;
  if (dualBand && KeyPathGetCode(keyPath) == C("bs8M")) {
    // Both bands at once: the radios' own bands do not matter, WDS does.
    bool relay = false;
    err = station.IsWDSEnabled(&bands.wds, &relay, kModeCurrent);
    if (err == 0) err = AddDualBandModes(list, allows, bands.wds, showAll);
    return list.Finish(err);
  }
  err = ReadBands(station, keyPath, dualBand, n, &bands);
  if (err != 0) return list.Finish(err);
  if (n) {
    if (allows.n24 && bands.has24) {
      list.Add(6);
      if (!bands.wds) list.Add(7);
    }
    // WDS removes all 5 GHz modes, while at 2.4 GHz it removes only 7. With 802n, both bands
    // allowed and no WDS, the list so far is 6, 7, separator, 5, 8.
    if (((allows.channels5 && allows.n5) || !platform) && bands.has5 && !bands.wds) {
      list.Separator();
      list.Add({5, 8});
    }
    // The older modes are extra once an 802n mode was found, so they need showAll. If none was
    // found they are offered regardless, or the list could stay empty.
    if (!list.Empty()) {
      if (!showAll) return list.Finish();
      list.Separator();
    }
  }
  if (bands.has24) {
    list.Add(1);
    if (station.HasCapability(C("RaMS"))) list.Add({2, 3});
  }
  if (bands.has5 && (allows.channels5 || !platform) && station.HasCapability(C("802a")) && !bands.wds)
    list.Add(4);
  return list.Finish();
}

int32_t Catalog_ChannelChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  if (keyPath == nullptr) return list.Finish(kBadArgumentErr);
  if (station.HasCapability(C("sbDB")) && IsAllRadiosKeyPath(keyPath)) {
    bool wds = false, relay = false;
    err = station.IsWDSEnabled(&wds, &relay, kModeCurrent);
    if (err != 0) return list.Finish(err);
    // Under WDS 1000 is withheld, as in the single-radio case below, leaving {2000}.
    if (!wds) list.Add(1000);
    list.Add(2000);
    return list.Finish();
  }
  int32_t mode = 0, wdsFlags = 0;
  int16_t mask = 0;
  std::string path;
  KeyPathReplaceLastWithCode(keyPath, C("raLC"), &path);
  if ((err = ReadIntAtLevel(station, keyPath, C("raMd"), &mode)) != 0 ||
      (err = ReadIntAtLevel(station, keyPath, C("wdFl"), &wdsFlags)) != 0 ||
      (err = station.GetInt16AtPath(path.c_str(), &mask, kModeCurrent)) != 0) {
    return list.Finish(err);
  }
  if (station.HasCapability(C("AChS")) && wdsFlags == 0) list.Add(1000);
  KVTypeRef regulatory = RegulatoryData(station);
  if (regulatory == nullptr) {
    // Without regulatory data there is no source for 5 GHz channels, so the list holds 1000 or
    // nothing.
    if (Is5GHzMode(mode)) return list.Finish();
    list.Separator();
    for (int32_t channel = 1; channel <= 14; ++channel) {
      // Channel 14 is offered for mode 1 only, and only if its mask bit is set.
      if (channel == 14 && mode != 1) break;
      // Bit 0 stands for channel 1, so a mask of 0x07ff gives channels 1 to 11. The cast to 16
      // bits stops a negative mask from spreading its sign.
      if ((static_cast<uint16_t>(mask) & (1u << (channel - 1))) != 0) list.Add(channel);
    }
    return list.Finish();
  }
  int32_t region = 0;
  err = station.GetIntProperty(C("syRe"), &region, kModeCurrent);
  if (err != 0) return list.Finish(err);
  static constexpr const char *kModeKeys[] = {
      nullptr,           "b_only_channels",        "bg_channels",
      "g_only_channels", "a_only_channels",        "an_channels",
      "bgn_channels",    "2_4GHz_n_only_channels", "5GHz_n_only_channels"};
  // The mode is the index into the table, so the key order must follow the mode numbers. Mode 0
  // and dual-band pairs lie outside 1 to 8 and use the fallback key.
  const char *key = mode >= 1 && mode <= 8 ? kModeKeys[mode] : nullptr;
  const char *fallbackKey = "2_4GHz_channels";
  if (Is5GHzMode(mode)) {
    bool wide = false;
    err = ReadBoolAtLevel(station, keyPath, C("raWC"), &wide);
    if (err != 0) return list.Finish(err);
    fallbackKey = wide ? "5GHz_wide_channels" : "5GHz_channels";
  }
  // A mode that is not 2.4 GHz gets its channels only with showAll; otherwise the list ends with
  // at most 1000 in it.
  if (!Is24GHzMode(mode) && !showAll) return list.Finish();
  KVTypeRef entry = RegulatoryEntry(regulatory, region);
  KVTypeRef channels = key != nullptr ? ArrayMember(entry, key) : nullptr;
  // A missing or empty list for the mode falls back to the list of the whole band.
  if (channels == nullptr || KVArrayGetCount(channels) == 0) channels = ArrayMember(entry, fallbackKey);
  int32_t count = channels == nullptr ? 0 : KVArrayGetCount(channels);
  // The separator is only requested here. It is dropped if 1000 was not added or if no channel
  // below can be used.
  if (count != 0) list.Separator();
  for (int32_t i = 0; i < count; ++i) {
    int32_t channel = 0;
    // The station's data could hold the separator's value; it is no channel.
    if (NumberValue(KVArrayGetValueAtIndex(channels, i), &channel) && channel != ChoiceListSeparator) {
      list.Add(channel);
    }
  }
  return list.Finish();
}
