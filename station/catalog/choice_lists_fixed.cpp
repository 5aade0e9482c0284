// Choice lists of fixed values and of values under simple conditions.
#include <array>
#include <string>

#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/catalog/choice_lists.h"
#include "station/catalog/choice_lists_internal.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_products.h"

using namespace choice_lists;

namespace {

constexpr std::array<int32_t, 3> kUpdateCheckIntervals = {86400, 604800, 2592000};
constexpr std::array<int32_t, 8> kSyslogLevels = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr std::array<int32_t, 4> kTransmitPowers = {10, 25, 50, 100};
// 8888 is the separator value that ListWriter::Add writes for a pending Separator. Here it is part
// of the table and is appended like any other number, so the writer's guard against a leading,
// trailing or doubled separator does not cover it: it has to stay between two values. It sets 0
// apart from the times before it.
constexpr std::array<int32_t, 10> kIdleDisconnectTimes = {30, 60, 120, 300, 600, 900, 1200, 1800, 8888, 0};
constexpr std::array<int32_t, 8> kDialInDisconnectTimes = {900, 1800, 3600, 7200, 14400, 28800, 8888, 0};
constexpr std::array<int32_t, 2> kRADIUSPorts = {1645, 1812};
constexpr std::array<int32_t, 2> kRADIUSPortPresets = {1, 2};
constexpr std::array<int32_t, 3> kTimeServers = {1, 2, 3};
constexpr std::array<int32_t, 2> kRADIUSTypes = {0, 1};
// The separator is part of the table, so the list reads 0, separator, 1, 2, 3.
constexpr std::array<int32_t, 5> kWDSModes = {0, 8888, 1, 2, 3};
constexpr std::array<int32_t, 3> kZeroToTwo = {0, 1, 2};
constexpr std::array<int32_t, 3> kConnectionSharingModes = {0, 1, 3};
constexpr std::array<int32_t, 3> kGuestSecurityModes = {1, 5, 7};
constexpr std::array<int32_t, 3> kMulticastRatePresets = {1000, 2000, 3000};
constexpr std::array<int32_t, 2> kStatusLightModes = {1, 2};
constexpr std::array<int32_t, 2> kModemDialingModes = {1, 2};
constexpr std::array<int32_t, 2> kIPv6ConfigureModes = {1, 0};
// The United States first, then the other modem countries.
constexpr int32_t kModemCountryFirst = 37;
// The loop in Catalog_ModemCountryChoices runs from 1 through this value. kModemCountryFirst has
// to lie outside that range, or its country would be listed twice.
constexpr int32_t kModemCountryLast = 36;

// The values, or an empty list when the condition does not hold.
int32_t FixedList(KVTypeRef *outArray, std::span<const int32_t> values, bool condition = true) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  // A false condition still goes through Finish, so the caller gets 0 and an empty array, unlike
  // the builders that return 0 before Start and leave the output null.
  if (condition) list.Add(values);
  return list.Finish();
}

// Bit 0 of hw01 at the key path's level: the station has no modem.
int32_t ReadNoModem(BaseStation &station, const char *keyPath, bool *noModem) {
  int32_t hardware = 0;
  // *noModem is written even when this read fails, so the callers test the returned error before
  // they use the flag.
  int32_t err = ReadIntAtLevel(station, keyPath, C("hw01"), &hardware);
  *noModem = (hardware & 1) != 0;
  return err;
}

}  // namespace

int32_t Catalog_UpdateCheckIntervalChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kUpdateCheckIntervals, station.HasCapability(C("ChUp")));
}

int32_t Catalog_ProductIdChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  // Table order is list order and nothing is filtered: two rows with the same productId would give
  // two entries.
  for (size_t i = 0; i < kWCPProductCount; ++i) list.Add(static_cast<int32_t>(kWCPProducts[i].productId));
  return list.Finish();
}

int32_t Catalog_RegionChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  // The property is read before ListWriter::Start, which would otherwise check and clear the
  // output, so both are done here first. A failed read then leaves the output null.
  if (outArray == nullptr) return kBadArgumentErr;
  *outArray = nullptr;
  KVTypeRef regulatory = nullptr;
  // RegulatoryData would turn a failed read into null, the same as having no data. Reading syLR
  // directly keeps the error for the caller.
  int32_t err = station.GetProperty(C("syLR"), &regulatory, kModeCurrent);
  if (err != 0) return err;
  ListWriter list;
  err = list.Start(outArray);
  if (err != 0) return err;
  // Without regulatory entries the list is the single value 0, not an empty list and not an error.
  if (!KVIsDictionary(regulatory) || KVDictionaryGetCount(regulatory) == 0) {
    list.Add(0);
    return list.Finish();
  }
  KVTypeRef regions = ArrayMember(regulatory, "regions");
  if (regions == nullptr) return list.Finish(kAbsentErr);
  int32_t count = KVArrayGetCount(regions);
  for (int32_t i = 0; i < count; ++i) {
    int32_t region = 0;
    // The first entry without a numeric "region" ends the list, just as it ends the search in
    // RegulatoryEntry, so the regions offered are ones that search can reach. Entries 1, 2, one
    // without a number, then 4 give {1, 2}.
    if (!NumberValue(DictionaryMember(KVArrayGetValueAtIndex(regions, i), "region"), &region)) break;
    // A region equal to the separator value would show up as a divider in the list, so it is left
    // out.
    if (region != ChoiceListSeparator) list.Add(region);
  }
  return list.Finish();
}

int32_t Catalog_SyslogLevelChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  if (outArray == nullptr) return kBadArgumentErr;
  *outArray = nullptr;
  // A missing capability is an error with a null output here, where FixedList with a false
  // condition would return 0 and an empty array.
  if (!station.HasCapability(C("SysL"))) return kNoCapabilityErr;
  return FixedList(outArray, kSyslogLevels);
}

int32_t Catalog_TransmitPowerChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  if (station.HasCapability(C("TxPw"))) return FixedList(outArray, kTransmitPowers);
  // last(1) takes the end of the table, so without TxPw the list is {100}. Reordering or extending
  // kTransmitPowers changes this single choice too.
  return FixedList(outArray, std::span(kTransmitPowers).last(1));
}

int32_t Catalog_RadioRoleChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  list.Add(0);
  if (station.HasCapability(C("BSTA"))) list.Add(1);
  if (station.HasCapability(C("DisW"))) list.Add(3);
  return list.Finish();
}

int32_t Catalog_WANConfigMethodChoices(BaseStation &, const char *, KVTypeRef *outArray, bool showAll) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  list.Add({768, 1024});
  // The extra value comes last, so the first two keep their positions whatever showAll says.
  if (showAll) list.Add(2304);
  return list.Finish();
}

int32_t Catalog_WANPortSpeedChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  if (outArray == nullptr) return kBadArgumentErr;
  *outArray = nullptr;
  // Without SDuW the result is 0 with a null output: success, but no array. A caller has to test
  // the pointer as well as the error.
  if (!station.HasCapability(C("SDuW"))) return 0;
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  list.Add({0, 2, 3, 5, 6});
  if (station.HasCapability(C("gigE"))) list.Add(9);
  if (station.HasCapability(C("DisE"))) list.Add(15);
  return list.Finish();
}

int32_t Catalog_IPv6ModeChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  if (outArray == nullptr) return kBadArgumentErr;
  *outArray = nullptr;
  // As in Catalog_WANPortSpeedChoices, a missing capability gives 0 and a null output.
  if (!station.HasCapability(C("ip6N"))) return 0;
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  // The separator is written as a plain value; the 1 after it is unconditional, so it cannot end
  // the list. With both capabilities below the list is 0, separator, 1, 3, 5.
  list.Add({0, 8888, 1});
  if (station.HasCapability(C("ip6G"))) list.Add(3);
  if (station.HasCapability(C("i6NR"))) list.Add(5);
  return list.Finish();
}

int32_t Catalog_IPv6ConfigureChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  // The same missing ip6N that leaves Catalog_IPv6ModeChoices with a null output gives an empty
  // array here.
  return FixedList(outArray, kIPv6ConfigureModes, station.HasCapability(C("ip6N")));
}

int32_t Catalog_IdleDisconnectChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kIdleDisconnectTimes);
}

int32_t Catalog_ModemCountryChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  // Modem versions 1 and 4 get an empty array and no error. Any other version gets 37 entries: 37
  // first, then 1 through 36.
  if (station.modemVersion != 1 && station.modemVersion != 4) {
    list.Add(kModemCountryFirst);
    for (int32_t country = 1; country <= kModemCountryLast; ++country) list.Add(country);
  }
  return list.Finish();
}

int32_t Catalog_RADIUSPortChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kRADIUSPorts);
}

int32_t Catalog_StatusLightChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kStatusLightModes, station.HasCapability(C("LEDC")));
}

int32_t Catalog_RADIUSPortPresetChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kRADIUSPortPresets);
}

int32_t Catalog_TimeServerChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kTimeServers, station.HasCapability(C("NTP-")));
}

int32_t Catalog_RADIUSTypeChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kRADIUSTypes);
}

int32_t Catalog_WDSModeChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kWDSModes);
}

int32_t Catalog_ZeroToTwoChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kZeroToTwo);
}

int32_t Catalog_ConnectionSharingChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kConnectionSharingModes);
}

int32_t Catalog_AccessControlChoices(BaseStation &station, const char *, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  // Only the middle value depends on the capability: {0, 3, 2} with tACL, {0, 1, 2} without. The
  // values 1 and 3 are never offered together.
  list.Add({0, station.HasCapability(C("tACL")) ? 3 : 1, 2});
  return list.Finish();
}

int32_t Catalog_DialInDisconnectChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kDialInDisconnectTimes);
}

int32_t Catalog_GuestSecurityChoices(BaseStation &, const char *, KVTypeRef *outArray, bool) {
  return FixedList(outArray, kGuestSecurityModes);
}

int32_t Catalog_MulticastRatePresetChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                           bool showAll) {
  // With sbDB the presets do not depend on the radio, so keyPath is not used. Otherwise the rates
  // follow from the radio mode at keyPath, and the errors of that builder are passed on.
  if (station.HasCapability(C("sbDB"))) return FixedList(outArray, kMulticastRatePresets);
  return Catalog_MulticastRateChoices(station, keyPath, outArray, showAll);
}

int32_t Catalog_WANInterfaceChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  bool noModem = false;
  err = ReadNoModem(station, keyPath, &noModem);
  // The array already exists at this point. Passing the error to Finish keeps it from being handed
  // out, so the output stays the null that Start put there.
  if (err != 0) return list.Finish(err);
  list.Add(16);
  if (!noModem) list.Add(4);
  return list.Finish();
}

int32_t Catalog_WANConnectionTypeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  if (keyPath == nullptr) return list.Finish(kBadArgumentErr);
  bool joining = false, wds = false, relay = false;
  // The first call that fails ends the chain, and err holds its code. Both answers are needed
  // before a value is added, because they decide between lists that exclude each other.
  if ((err = station.IsClientMode(&joining, kModeCurrent)) != 0 ||
      (err = station.IsWDSEnabled(&wds, &relay, kModeCurrent)) != 0) {
    return list.Finish(err);
  }
  // Client mode is tested first and wins: a station that also has both WDS flags set still gets
  // {5}.
  if (joining) {
    list.Add(5);
    return list.Finish();
  }
  // Both flags are required. With WDS enabled but relay false, the ordinary choices below apply.
  if (wds && relay) {
    list.Add(4);
    return list.Finish();
  }
  std::string modemPath;
  KeyPathReplaceLastWithCode(keyPath, C("bsRM"), &modemPath);
  list.Add(1);
  // The path is keyPath with its last part replaced by bsRM. When that setting does not apply, the
  // list is {1} and hw01 is not read, so a failure to read it cannot matter here.
  if (!station.IsSettingApplicable(modemPath.c_str())) return list.Finish();
  int32_t hardware = 0;
  err = ReadIntAtLevel(station, keyPath, C("hw01"), &hardware);
  if (err != 0) return list.Finish(err);
  list.Add(2);
  // Bit 0 set means no modem, as in ReadNoModem. An hw01 of 0 gives {1, 2, 3}; an hw01 of 1 gives
  // {1, 2}.
  if ((hardware & 1) == 0) list.Add(3);
  return list.Finish();
}

int32_t Catalog_ModemDialingChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool) {
  ListWriter list;
  int32_t err = list.Start(outArray);
  if (err != 0) return err;
  bool noModem = false;
  err = ReadNoModem(station, keyPath, &noModem);
  if (err != 0) return list.Finish(err);
  // A station without a modem gets an empty array and 0, not an error.
  if (!noModem) list.Add(kModemDialingModes);
  return list.Finish();
}
