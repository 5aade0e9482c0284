// Choice lists: the ordered values a property may take on one station,
// computed from its product, capabilities, regulatory data and current
// settings. A list is a new mutable KVArray of KVNumber values owned by the
// caller. ChoiceListSeparator divides groups inside a list; it is never an
// allowed value, never stands first or last and never follows itself.
//
// Same thread rules as the BaseStation read (the time-zone list belongs to
// the GUI thread).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/catalog/catalog_descriptors.h"

class BaseStation;

inline constexpr int32_t ChoiceListSeparator = 8888;

// A builder: 0 and a new list (or, where the property says so, no list);
// kBadArgumentErr for a null output; kObjectErr when the array cannot be made;
// a read error or kNoCapabilityErr (a capability the station lacks) with the
// output null. showAll asks for values that are normally hidden.
typedef int32_t (*ChoiceListBuilder)(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                     bool showAll);

// The builder of each ChoiceListId, indexed by its value; null for None and
// for builders not available.
inline constexpr size_t kChoiceListBuilderCount = static_cast<size_t>(ChoiceListId::MulticastRatePreset) + 1;
extern const ChoiceListBuilder kChoiceListBuilders[kChoiceListBuilderCount];

// Sets *outArray to null, then calls the builder the catalogue names for the
// code of the key path's last component. An unknown code, or one without a
// builder, gives 0 and no list; kBadArgumentErr for a null output or key path.
int32_t Catalog_GetChoiceList(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll);

// The first value of the list that may stand in for a value outside it:
// separators and -1 (a zone missing from the time-zone list) are skipped.
// False when the list holds none.
bool ChoiceList_FirstAllowedValue(KVTypeRef list, int32_t *outValue);

// A radio mode that operates at 5 GHz: 4, 5, 8, or a dual-band value (the
// 5 GHz mode in the upper 16 bits).
bool Is5GHzMode(int32_t mode);

// A radio mode that operates at 2.4 GHz: 1, 2, 3, 6, 7, or a dual-band value
// with a 2.4 GHz mode in the lower 16 bits.
bool Is24GHzMode(int32_t mode);

int32_t Catalog_UpdateCheckIntervalChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                           bool showAll);
int32_t Catalog_ProductIdChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                 bool showAll);
int32_t Catalog_RegionChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll);
int32_t Catalog_SyslogLevelChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                   bool showAll);
int32_t Catalog_MulticastRateChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                     bool showAll);
int32_t Catalog_RadioModeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                 bool showAll);
int32_t Catalog_TransmitPowerChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                     bool showAll);
int32_t Catalog_RadioRoleChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                 bool showAll);
int32_t Catalog_WANConfigMethodChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                       bool showAll);
int32_t Catalog_WANInterfaceChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                    bool showAll);
int32_t Catalog_WANPortSpeedChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                    bool showAll);
int32_t Catalog_IPv6ModeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll);
int32_t Catalog_IPv6ConfigureChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                     bool showAll);
int32_t Catalog_IdleDisconnectChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                      bool showAll);
int32_t Catalog_ModemDialingChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                    bool showAll);
int32_t Catalog_DialInDisconnectChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                        bool showAll);
int32_t Catalog_RADIUSPortChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                  bool showAll);
int32_t Catalog_StatusLightChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                   bool showAll);
int32_t Catalog_SecurityModeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                    bool showAll);
int32_t Catalog_ChannelChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll);
int32_t Catalog_RADIUSTypeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                  bool showAll);
// 5 while a radio joins a network, 4 in a WDS relay, else 1, then 2 and 3
// (3 not on hardware without a modem) where bsRM applies.
int32_t Catalog_WANConnectionTypeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                         bool showAll);
int32_t Catalog_ModemCountryChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                    bool showAll);
int32_t Catalog_TimeServerChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                  bool showAll);
int32_t Catalog_RADIUSPortPresetChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                        bool showAll);
int32_t Catalog_WDSModeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll);
int32_t Catalog_ZeroToTwoChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                 bool showAll);
int32_t Catalog_ConnectionSharingChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                         bool showAll);
int32_t Catalog_NetworkModeChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                   bool showAll);
int32_t Catalog_AccessControlChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                     bool showAll);
int32_t Catalog_TimeZoneChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray, bool showAll);
int32_t Catalog_GuestSecurityChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                     bool showAll);
int32_t Catalog_MulticastRatePresetChoices(BaseStation &station, const char *keyPath, KVTypeRef *outArray,
                                           bool showAll);
