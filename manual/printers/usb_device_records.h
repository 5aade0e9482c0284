// Reading the records of the USB page: printers of prnR, devices of RUdv and
// the users of usrd they name. The records come from the station: a value of
// the wrong type gives the answer for a missing one, never a crash. GUI
// thread only (localized strings).
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "platform/ui/ui_string.h"

class BaseStationConfigWin;

// The access modes of a device's accessControl.
enum USBAccessMode : uint32_t {
  kUSBAccessOpen = 0,
  kUSBAccessStationPassword = 1,
  kUSBAccessDevicePassword = 2,
  kUSBAccessAccounts = 3,
};
constexpr uint32_t kUSBAccessModeCount = 4;

// The value under key of a dictionary, or null.
KVTypeRef RecordValue(KVTypeRef record, const char *key);
// The boolean under key; fallback when it is missing or not a boolean.
bool RecordFlag(KVTypeRef record, const char *key, bool fallback);
// The array under key, or null.
KVTypeRef RecordArray(KVTypeRef record, const char *key);
// The users array of a usrd dictionary, or null.
KVTypeRef AccountUsers(KVTypeRef accounts);
// The same, added empty to a usrd dictionary without one (a station that
// has no accounts yet); null when accounts is no dictionary or holds users
// of another type.
KVTypeRef AccountUsersAdding(KVTypeRef accounts);
// The first record of the array whose uuid equals uuid; null for a null
// uuid or when none does.
KVTypeRef FindRecordByUUID(KVTypeRef records, KVTypeRef uuid);
// The index of that record, -1 when none.
int32_t IndexOfUUID(KVTypeRef records, KVTypeRef uuid);
// The index of the device's account entry of a user of usrd: the entry with
// the user's uuid; for a user without one (accounts made on the Accounts
// page have none) the entry without a uuid that has the user's name, in any
// case. -1 when none.
int32_t IndexOfAccount(KVTypeRef accounts, KVTypeRef user);
// "USBDeviceSharing.<mode>" of the assistant texts, the station's short
// product name inserted for mode 1; empty for another mode.
CString USBAccessModeText(const BaseStationConfigWin *session, uint32_t mode);
// A printer's make and model, another device's vendor and product, joined
// by a blank, or the one of them there is; empty without either.
CString USBHardwareName(KVTypeRef device);
