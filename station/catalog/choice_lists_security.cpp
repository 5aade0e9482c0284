// The choice list of wireless security modes (bsSM).
#include <algorithm>
#include <array>

#include "station/model/base_station.h"
#include "station/catalog/choice_lists.h"
#include "station/catalog/choice_lists_internal.h"

using namespace choice_lists;

namespace {

constexpr int32_t Dual(int32_t mode5, int32_t mode24) {
  // The packing must match Dual in the radio list, since the bs8M values compared below come as
  // such pairs: Dual(8, 7) is 0x80007.
  return (mode5 << 16) | mode24;
}

constexpr std::array<int32_t, 3> kNOnlyModes = {7, 8, Dual(8, 7)};
constexpr std::array<int32_t, 14> kMixedModes = {5,          6,          9,          Dual(4, 6), Dual(4, 7),
                                                 Dual(5, 1), Dual(5, 2), Dual(5, 3), Dual(5, 6), Dual(5, 7),
                                                 Dual(8, 1), Dual(8, 2), Dual(8, 3), Dual(8, 6)};

// Product ids below this one offer the WEP modes without showAll.
constexpr int32_t kFirstNewerProductId = 108;

bool Contains(std::span<const int32_t> values, int32_t value) {
  // Modes match by their whole value, so a pair missing from both tables is handled like a plain
  // older mode.
  return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

int32_t Catalog_SecurityModeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                    bool showAll) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  if (keyPath == nullptr) return list.Finish(kBadArgumentErr);
  int32_t productId = 0, radioMode = 0, role = 0, wdsFlags = 0;
  bool dynamicWDS = false;
  if ((err = station.GetIntProperty(C("syWD"), &productId, kModeCurrent)) != 0 ||
      (err = ReadIntAtLevel(station, keyPath, C("bs8M"), &radioMode)) != 0 ||
      (station.HasCapability(C("DWDS")) &&
       (err = ReadBoolAtLevel(station, keyPath, C("dWDS"), &dynamicWDS)) != 0) ||
      (err = ReadIntAtLevel(station, keyPath, C("raSt"), &role)) != 0 ||
      (err = ReadIntAtLevel(station, keyPath, C("wdFl"), &wdsFlags)) != 0) {
    return list.Finish(err);
  }
  bool joining = role == 1;
  bool old = productId < kFirstNewerProductId;
  bool enterpriseStation = station.HasCapability(C("EnSt"));
  // Either form of WDS rules these values out, and a joining station needs EnSt as well.
  bool enterprise = wdsFlags == 0 && !dynamicWDS && (enterpriseStation || !joining);
  bool transitional = station.HasCapability(C("TSN-"));

  list.Add(1);
  if (Contains(kNOnlyModes, radioMode)) {
    list.Add(7);
    if (enterprise) list.Add(12);
    // Neither showAll nor the product id matters for these modes: the list is {1, 7}, plus 12 when
    // enterprise holds.
    return list.Finish();
  }
  if (Contains(kMixedModes, radioMode)) {
    if (showAll || old) {
      bool wepAdded = false;
      if (joining) {
        list.Separator();
        list.Add({2, 3});
        wepAdded = true;
      }
      if (transitional && (!joining || !station.HasCapability(C("grWD")))) {
        // 8 belongs to the same group as 2 and 3, so no second separator goes between them.
        if (!wepAdded) list.Separator();
        list.Add(8);
      }
    }
    // With showAll, TSN-, enterprise and no joining, the finished list is 1, separator, 8,
    // separator, 5, 7, separator, 10, 12.
    list.Separator();
    list.Add({5, 7});
    if (enterprise) {
      list.Separator();
      list.Add({10, 12});
    }
    return list.Finish();
  }
  if (showAll || old) {
    list.Separator();
    list.Add({2, 3});
    if (transitional && !joining) list.Add(8);
  }
  if (station.HasCapability(C("AES-"))) {
    list.Separator();
    // 6 comes before 5 and 7, so showAll changes the start of the group and not its end.
    if (showAll) list.Add(6);
    list.Add({5, 7});
    if (enterprise) {
      list.Separator();
      if (showAll) list.Add(11);
      list.Add({10, 12});
    }
  } else if (station.HasCapability(C("WPA-"))) {
    // No separator is requested here, so 4 follows 1 directly unless the group above was added.
    list.Add(4);
    if (enterpriseStation || !joining) list.Add(9);
  }
  return list.Finish();
}
