/*
 * Finds and runs the builder of a property's choice list, and holds the builders for network modes
 * and time zones. Catalog_GetChoiceList takes the code from the key path, looks up its descriptor
 * and uses the choice list id there as an index into kChoiceListBuilders. Both builders here open
 * the caller's output with ListWriter::Start, add values in the order they are to appear and
 * return through Finish. ChoiceList_FirstAllowedValue reads a finished list to find a substitute
 * value.
 */
#include "station/catalog/choice_lists.h"

#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/catalog/catalog_lookup.h"
#include "station/catalog/choice_lists_internal.h"
#include "station/model/key_paths.h"
#include "station/common/station_errors.h"
#include "station/files/time_zones.h"
#include "station/wcp/wcp_products.h"

using namespace choice_lists;

namespace {

// Product generation whose stations join other networks without showAll.
constexpr uint32_t kJoiningGeneration = 4;

}  // namespace

int32_t Catalog_NetworkModeChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool showAll) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  int32_t productId = 0;
  err = station.GetIntProperty(C("syWD"), &productId, kModeCurrent);
  // Once Start has succeeded, an error also leaves through Finish, which is given the code to
  // return.
  if (err != 0) return list.Finish(err);
  list.Add(0);
  // sbDB hides mode 10: a station with both capabilities offers it only when showAll is set.
  if (station.HasCapability(C("WDS-")) && (!station.HasCapability(C("sbDB")) || showAll)) list.Add(10);
  const WCPProductInfo *product = WCP_FindProductInfo(static_cast<uint32_t>(productId));
  // An unknown product counts as not of this generation, so it offers mode 1 only with showAll.
  bool joiningGeneration = product != nullptr && product->generation == kJoiningGeneration;
  if (station.HasCapability(C("BSTA")) && (joiningGeneration || showAll)) list.Add(1);
  if (station.HasCapability(C("DWDS"))) list.Add(20);
  if (station.HasCapability(C("DisW"))) {
    // The separator is added only together with the 3 after it, and 0 is already in the list, so
    // it stands neither first nor last.
    list.Separator();
    list.Add(3);
  }
  return list.Finish();
}

int32_t Catalog_TimeZoneChoices(BaseStation &, const char *, KVTypeRef *outArray, bool showAll) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  if (showAll) {
    int32_t count = GetTimeZoneCount();
    for (int32_t index = 0; index < count; ++index) list.Add(index);
  } else {
    // The short list also holds time-zone indexes, so a value means the same in both lists.
    for (size_t i = 0; i < kTimeZoneCountryCount; ++i)
      list.Add(FindTimeZoneIndex(TimeZoneCountryZoneName(i)));
  }
  return list.Finish();
}

// The position is the ChoiceListId value: Region is 3 and its builder is entry 3. A new enumerator
// needs its builder at the same place; entries left off the end would be null and silently give no
// list.
const ChoiceListBuilder kChoiceListBuilders[kChoiceListBuilderCount] = {
    nullptr,  // None
    Catalog_UpdateCheckIntervalChoices,
    Catalog_ProductIdChoices,
    Catalog_RegionChoices,
    Catalog_SyslogLevelChoices,
    Catalog_MulticastRateChoices,
    Catalog_RadioModeChoices,
    Catalog_TransmitPowerChoices,
    Catalog_RadioRoleChoices,
    Catalog_WANConfigMethodChoices,
    Catalog_WANInterfaceChoices,
    Catalog_WANPortSpeedChoices,
    Catalog_IPv6ModeChoices,
    Catalog_IPv6ConfigureChoices,
    Catalog_IdleDisconnectChoices,
    Catalog_ModemDialingChoices,
    Catalog_DialInDisconnectChoices,
    Catalog_RADIUSPortChoices,
    Catalog_StatusLightChoices,
    Catalog_SecurityModeChoices,
    Catalog_ChannelChoices,
    Catalog_RADIUSTypeChoices,
    Catalog_WANConnectionTypeChoices,
    Catalog_ModemCountryChoices,
    Catalog_TimeServerChoices,
    Catalog_RADIUSPortPresetChoices,
    Catalog_WDSModeChoices,
    Catalog_ZeroToTwoChoices,
    Catalog_ConnectionSharingChoices,
    Catalog_NetworkModeChoices,
    Catalog_AccessControlChoices,
    Catalog_TimeZoneChoices,
    Catalog_GuestSecurityChoices,
    Catalog_MulticastRatePresetChoices,
};

int32_t Catalog_GetChoiceList(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll) {
  if (outArray == nullptr) return kBadArgumentErr;
  *outArray = nullptr;
  if (keyPath == nullptr) return kBadArgumentErr;
  const PropertyDescriptor *descriptor = nullptr;
  // Having no list is not an error, so callers must check the output for null even after a result
  // of 0.
  if (Catalog_GetDescriptor(KeyPathGetCode(keyPath), &descriptor) != 0) return 0;
  size_t id = static_cast<size_t>(descriptor->choiceList);
  if (id >= kChoiceListBuilderCount || kChoiceListBuilders[id] == nullptr) return 0;
  return kChoiceListBuilders[id](station, keyPath, outArray, showAll);
}

bool ChoiceList_FirstAllowedValue(KVTypeRef list, int32_t *outValue) {
  if (outValue == nullptr || !KVIsArray(list)) return false;
  int32_t count = KVArrayGetCount(list);
  for (int32_t i = 0; i < count; ++i) {
    int32_t value = 0;
    // Elements that are not numbers are passed over. A list of -1, 8888 and 3 gives 3; when
    // nothing qualifies, the output is left untouched.
    if (!NumberValue(KVArrayGetValueAtIndex(list, i), &value)) continue;
    if (value == ChoiceListSeparator || value == -1) continue;
    *outValue = value;
    return true;
  }
  return false;
}
