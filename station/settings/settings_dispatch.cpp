/*
 * Routes reads and writes of the settings-only codes to their getter and setter, and holds the
 * station's table of these pairs. A static initializer installs two functions bound to
 * kSettingsRows in the model. They pass a path to Settings_DispatchGet or Settings_DispatchSet,
 * which take its code, map raNm and raCr to the pairs that present them, find the row and call its
 * function. A pair that needs the stored value behind such a code uses Settings_GetStored or
 * Settings_SetStored, which switch the dispatch off for the call, since the request would
 * otherwise be routed back to the pair itself.
 */
#include "station/settings/settings_dispatch.h"

#include <cstring>
#include <mutex>

#include "core/base/four_char_code.h"
#include "core/format/format.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"
#include "station/settings/settings_guest.h"
#include "station/settings/settings_network_pairs.h"
#include "station/settings/settings_sharing.h"
#include "station/settings/settings_system.h"

namespace {

using four_char_codes::C;

// Get2GHzRadioID takes a radio that reports this text as having no address of its own.
constexpr char kZeroMACText[] = "00:00:00:00:00:00";

// Makes a new string object on each read. The password is a member of the station and not one of
// its per-mode values, so the mode has no effect.
int32_t GetSessionPassword(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue, int32_t) {
  if (outValue == nullptr) return kBadArgumentErr;
  *outValue = CreateKeyString(station.sessionPassword);
  return *outValue == nullptr ? kNoMemoryErr : 0;
}

// A value that cannot be turned into text leaves the old password in place. The UTF-8 copy belongs
// to this function and is freed after the assignment.
int32_t SetSessionPassword(BaseStation &station, const char * /*keyPath*/, KVTypeRef value, int32_t) {
  char *text = nullptr;
  int32_t err = KVStringCopyUTF8(value, &text);
  if (err != 0) return err;
  station.sessionPassword = text;
  free(text);
  return 0;
}

int32_t GetProfilesChanged(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue, int32_t) {
  if (outValue == nullptr) return kBadArgumentErr;
  *outValue = station.profilesChanged ? kKVBooleanTrue : kKVBooleanFalse;
  return 0;
}

// Whether the station holds a profile to restore (and can restore it).
int32_t GetHasPreviousProfile(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue, int32_t) {
  if (outValue == nullptr) return kBadArgumentErr;
  *outValue = station.HasRestoreProfile() ? kKVBooleanTrue : kKVBooleanFalse;
  return 0;
}

// The raMA of the radio at the index, borrowed; null when it has none.
KVTypeRef RadioAddress(BaseStation &station, int32_t radioIndex, int32_t mode) {
  std::string path;
  MakeRadioKeyPath(&path, radioIndex, C("raMA"));
  KVTypeRef value = nullptr;
  // Any read error becomes null, so callers treat a failed read like an absent address. The value
  // is borrowed, and the getters below retain it before they hand it out.
  return Settings_GetStored(station, path.c_str(), &value, mode) == 0 ? value : nullptr;
}

// Prefers the address of the 2.4 GHz radio itself and falls back to the station's top-level raMA.
// An error of that second read is the one returned.
int32_t Get2GHzRadioID(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue, int32_t mode) {
  KVTypeRef address = RadioAddress(station, station.Get2GHzRadioIndex(), mode);
  const char *text = KVStringGetCStringPtr(address, kKVStringEncodingUTF8);
  // Missing text, empty text and the all-zero address all count as no address and lead to the
  // fallback.
  if (text == nullptr || text[0] == '\0' || strcmp(text, kZeroMACText) == 0) {
    int32_t err = Settings_GetStored(station, "raMA", &address, mode);
    if (err != 0) return err;
  }
  *outValue = KVRetain(address);
  return 0;
}

// Has no fallback to the top-level raMA as the 2.4 GHz getter has: a radio without an address
// gives kAbsentErr, which Settings_DispatchGet replaces with a default except in the changed mode.
int32_t Get5GHzRadioID(BaseStation &station, const char * /*keyPath*/, KVTypeRef *outValue, int32_t mode) {
  KVTypeRef address = RadioAddress(station, station.Get5GHzRadioIndex(), mode);
  if (address == nullptr) return kAbsentErr;
  *outValue = KVRetain(address);
  return 0;
}

// Joins the two addresses with " / " between them, the 5 GHz one first. An error of either getter
// ends the call, so a station without a 5 GHz address gives kAbsentErr and not a half-filled text.
int32_t GetRadioIDs(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  KVOwned id5(nullptr), id2(nullptr);
  int32_t err = Get5GHzRadioID(station, keyPath, id5.out(), mode);
  if (err == 0) err = Get2GHzRadioID(station, keyPath, id2.out(), mode);
  if (err != 0) return err;
  char *text5 = nullptr;
  char *text2 = nullptr;
  // These results are not tested: a pointer that is still null afterwards prints as empty text.
  KVStringCopyUTF8(id5.get(), &text5);
  KVStringCopyUTF8(id2.get(), &text2);
  char *text = nullptr;
  err = FormatAlloc(&text, "%s / %s", text5 != nullptr ? text5 : "", text2 != nullptr ? text2 : "");
  free(text5);
  free(text2);
  // FormatAlloc fails with a negative number, so the test is "below zero" and not "not zero" as
  // for the other calls here.
  if (err < 0) return kNoMemoryErr;
  *outValue = CreateKeyString(text);
  free(text);
  return *outValue == nullptr ? kNoMemoryErr : 0;
}

// A linear search in which the first match wins: a second row with the same code would not be
// reached. The pointer refers into the caller's rows and is valid as long as they are.
const SettingsRow *FindRow(std::span<const SettingsRow> rows, uint32_t code) {
  for (const SettingsRow &row : rows) {
    if (row.code == code) return &row;
  }
  return nullptr;
}

}  // namespace

// One row per settings-only code.
constexpr SettingsRow kSettingsRows[kSettingsRowCount] = {
    {C("bsDP"), GetSessionPassword, SetSessionPassword},
    {C("bsPU"), GetProfilesChanged, SetReadOnlySetting},
    {C("bsPP"), GetHasPreviousProfile, SetReadOnlySetting},
    {C("bsSK"), GetWirelessPassword, SetWirelessPassword},
    {C("bsRN"), GetNetworkName, SetNetworkName},
    {C("bsSM"), GetWirelessSecurity, SetWirelessSecurity},
    {C("bsRC"), GetChannel, SetChannel},
    {C("bsrT"), GetRADIUSType, SetRADIUSType},
    {C("bsAC"), GetWDSAllowClients, SetWDSAllowClients},
    {C("bsIC"), GetWANConnectionType, SetWANConnectionType},
    {C("bsUA"), GetUseAOL, SetUseAOL},
    {C("bsDI"), GetPPPDialIn, SetPPPDialIn},
    {C("bsTP"), GetDialingMode, SetDialingMode},
    {C("bsCC"), GetModemCountry, SetModemCountry},
    {C("bsNP"), GetTimeServer, SetTimeServer},
    {C("bsP1"), GetRADIUSPrimaryPort, SetRADIUSPrimaryPort},
    {C("bsP2"), GetRADIUSSecondaryPort, SetRADIUSSecondaryPort},
    {C("bsWM"), GetWDSMode, SetWDSMode},
    {C("bsPC"), GetPPPoEConnectionMode, SetPPPoEConnectionMode},
    {C("bsRM"), GetConnectionSharing, SetConnectionSharing},
    {C("bsSN"), GetAllowSNMP, SetAllowSNMP},
    {C("bsSW"), GetAllowSNMPOverWAN, SetAllowSNMPOverWAN},
    {C("bsRP"), GetSharePrintersOverWAN, SetSharePrintersOverWAN},
    {C("bsWP"), GetSharePrintersWideArea, SetSharePrintersWideArea},
    {C("bsWC"), GetAllowSetupOverWAN, SetAllowSetupOverWAN},
    {C("bsGK"), GetGroupKeyTimeout, SetGroupKeyTimeout},
    {C("bsNM"), GetWirelessMode, SetWirelessMode},
    {C("bsAT"), GetAccessControlMode, SetAccessControlMode},
    {C("bsFS"), GetFileSharing, SetFileSharing},
    {C("bsRF"), GetShareDisksOverWAN, SetShareDisksOverWAN},
    {C("bsWF"), GetShareDisksWideArea, SetShareDisksWideArea},
    {C("bsGA"), GetDiskGuestAccess, SetDiskGuestAccess},
    {C("bsFM"), GetDiskSecurityMode, SetDiskSecurityMode},
    {C("bsTZ"), GetTimeZone, SetTimeZone},
    {C("bsSS"), GetStatus, SetReadOnlySetting},
    {C("bsDA"), GetExtendAllowClients, SetExtendAllowClients},
    {C("bsIW"), GetConnectedThroughWAN, SetReadOnlySetting},
    {C("bsPS"), GetPortStatus, SetReadOnlySetting},
    {C("bsGE"), GetGuestNetworkEnabled, SetGuestNetworkEnabled},
    {C("bsGN"), GetGuestNetworkName, SetGuestNetworkName},
    {C("bsGS"), GetGuestNetworkSecurity, SetGuestNetworkSecurity},
    {C("bsGP"), GetGuestNetworkPassword, SetGuestNetworkPassword},
    {C("bsGD"), GetGuestDHCPRange, SetGuestDHCPRange},
    {C("bsGC"), GetGuestNetworkClosed, SetGuestNetworkClosed},
    {C("bsPE"), GetAllowEthernetClients, SetAllowEthernetClients},
    {C("bsUB"), GetUpstreamBandwidth, SetUpstreamBandwidth},
    {C("bsDB"), GetDownstreamBandwidth, SetDownstreamBandwidth},
    {C("bsBW"), GetGuestBandwidthLimit, SetGuestBandwidthLimit},
    {C("bsGM"), GetGuestAccessLimit, SetGuestAccessLimit},
    {C("bsMu"), GetMulticastRate, SetMulticastRate},
    {C("bs8M"), GetRadioMode, SetRadioMode},
    {C("bsUP"), GetStoreSoftwareUpdates, SetStoreSoftwareUpdates},
    {C("bs5N"), GetHasSeparate5GHzName, SetReadOnlySetting},
    {C("bs5M"), Get5GHzRadioID, SetReadOnlySetting},
    {C("bs2M"), Get2GHzRadioID, SetReadOnlySetting},
    {C("bsAI"), GetRadioIDs, SetReadOnlySetting},
    {C("bsAG"), GetGuestClientsCommunicate, SetGuestClientsCommunicate},
    {C("bsPF"), GetProductClass, SetReadOnlySetting},
    {C("bsUS"), GetUSBSharing, SetUSBSharing},
    {C("bsWU"), GetShareUSBOverWAN, SetShareUSBOverWAN},
    {C("bsBU"), GetShareUSBWideArea, SetShareUSBWideArea},
    {C("bsEC"), GetAuthorizeClients, SetAuthorizeClients},
    {C("bsEP"), GetRequirePasswordToAuthorize, SetRequirePasswordToAuthorize},
    {C("bsDN"), GetInternalDiskName, SetInternalDiskName},
};

namespace {

// Binds kSettingsRows to the general look-up, because the installed function type has no parameter
// for the rows.
int32_t GetFromStationRows(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  return Settings_DispatchGet(kSettingsRows, station, keyPath, outValue, mode);
}

int32_t SetThroughStationRows(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  return Settings_DispatchSet(kSettingsRows, station, keyPath, value, mode);
}

// The comma expression runs the installation for its effect and then yields true to initialize the
// constant, which nothing reads. The table is constexpr and therefore complete before any such
// initializer runs.
[[maybe_unused]] const bool kStationRowsInstalled =
    (BaseStation_InstallVirtualPropertyDispatch({GetFromStationRows, SetThroughStationRows}), true);

}  // namespace

// Because of this mapping a plain read of raNm gives what the bsRN pair presents. The raw value is
// reached through Settings_GetStored.
uint32_t Settings_PairCode(uint32_t code) {
  if (code == C("raNm")) return C("bsRN");
  if (code == C("raCr")) return C("bsSK");
  return code;
}

// The code of the path selects the row, but the getter receives the whole path, so it can still
// tell which radio is meant. A path ending in raCr, for example, finds the row of bsSK and calls
// GetWirelessPassword.
int32_t Settings_DispatchGet(std::span<const SettingsRow> rows, BaseStation &station, const char *keyPath,
                             KVTypeRef *outValue, int32_t mode) {
  if (keyPath == nullptr || outValue == nullptr) return kBadArgumentErr;
  const SettingsRow *row = FindRow(rows, Settings_PairCode(KeyPathGetCode(keyPath)));
  if (row == nullptr || row->get == nullptr) return kBadArgumentErr;
  KVTypeRef value = nullptr;
  int32_t err = row->get(station, keyPath, &value, mode);
  // An absent setting reads as its default. In the changed mode absence is itself the answer,
  // namely that nothing was changed, so the error is passed on there.
  if (err == kAbsentErr && mode != kModeChanged) err = station.CreateDefaultValue(keyPath, &value);
  if (err != 0) return err;
  // The caller's result is set through this call alone. On the error returns above, outValue is
  // left untouched.
  return station.KeepComputedValue(keyPath, value, outValue);
}

// The value is not examined here, so checking its class and range is up to each setter. A row with
// a null setter gives an error, while read-only settings have SetReadOnlySetting in their row and
// give 0.
int32_t Settings_DispatchSet(std::span<const SettingsRow> rows, BaseStation &station, const char *keyPath,
                             KVTypeRef value, int32_t mode) {
  if (keyPath == nullptr) return kBadArgumentErr;
  const SettingsRow *row = FindRow(rows, Settings_PairCode(KeyPathGetCode(keyPath)));
  if (row == nullptr || row->set == nullptr) return kBadArgumentErr;
  return row->set(station, keyPath, value, mode);
}

int32_t Settings_GetStored(BaseStation &station, const char *keyPath, KVTypeRef *outValue, int32_t mode) {
  // A status poll reads the flag under the lock while it stores.
  std::lock_guard hold(station.valuesLock);
  // The former flag is saved and put back, not simply cleared: a call made while the bypass is
  // already on must leave it on for the outer call.
  bool bypassed = station.bypassSettingsDispatch;
  station.bypassSettingsDispatch = true;
  int32_t err = station.GetPropertyAtPath(keyPath, outValue, mode);
  station.bypassSettingsDispatch = bypassed;
  return err;
}

int32_t Settings_SetStored(BaseStation &station, const char *keyPath, KVTypeRef value, int32_t mode) {
  // A status poll reads the flag under the lock while it stores.
  std::lock_guard hold(station.valuesLock);
  // Saved and restored as in Settings_GetStored. There is no return between setting the flag and
  // restoring it, so a failed write cannot leave the dispatch switched off.
  bool bypassed = station.bypassSettingsDispatch;
  station.bypassSettingsDispatch = true;
  int32_t err = station.SetPropertyAtPath(keyPath, value, mode);
  station.bypassSettingsDispatch = bypassed;
  return err;
}

// Reports success and drops the value, so a caller that writes back a whole group of settings is
// not stopped by a read-only one.
int32_t SetReadOnlySetting(BaseStation &, const char *, KVTypeRef, int32_t) {
  return 0;
}
