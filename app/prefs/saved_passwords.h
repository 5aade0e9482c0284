// Remembered administration passwords of base stations in the password
// store: generic-password items ("genp") with the attributes
//   labl  the station's name (only stored and listed)
//   acct  the MAC text, six upper-case hex pairs joined by ':'
//   svce  the labels table's hushcaseBaseStationType text
//   desc  the labels table's hushcaseBaseStationDescription text
// and the password's UTF-8 bytes as the secret. Items are found by acct,
// svce and desc; since the last two are localized, an item is found only in
// the language it was saved in. An item query is a dictionary holding those
// four-character keys with string values.
//
// The MAC that keys a session's password is its WAN MAC. Passwords are never
// logged. Results are core error codes, or the store's. Any thread but the
// item making (the string tables belong to the GUI thread).
#pragma once

#include <cstdint>

#include "core/kv/kv.h"

class BaseStationConfigWin;

// kBadReferenceErr for an all-zero MAC; kParamErr without item. When a
// localized text is missing the result is 0 and *item null.
int32_t MakeBaseStationPasswordItem(const uint8_t mac[6], const char *name, KVDictionaryRef *item);

// Remembers the password of the session's station, replacing one saved
// before. kParamErr without a session or with an empty password.
int32_t StoreBaseStationPassword(BaseStationConfigWin *session, KVTypeRef password);
// Forgets it; kParamErr without a session.
int32_t ForgetBaseStationPassword(BaseStationConfigWin *session);

// The first matching item's password as a new string. kParamErr for null
// arguments, kMalformedErr for a secret that is not UTF-8, the store's
// kRangeErr when none is saved.
int32_t FindSavedPassword(KVTypeRef item, KVStringRef *password);
// Deletes every matching item; none is no error.
int32_t DeleteSavedPasswords(KVTypeRef item);
// A new array of {labl, acct} for each item of the service, in store order.
int32_t ListSavedPasswords(KVStringRef service, KVArrayRef *out);
// Replaces the matching items by one new item with the password. The store
// stays locked between, so two programs saving at once leave one item.
int32_t AddSavedPassword(KVTypeRef item, KVTypeRef password);
