/*
 * Reads USB device and account records by key, tolerating absent keys and values of another type,
 * and turns modes and devices into display text. RecordValue is the base of the typed lookups,
 * which in turn serve the searches by uuid or name. Returned records and arrays still belong to
 * the container they came from, so callers must not release them or use them after it is gone.
 */
#include "manual/printers/usb_device_records.h"

#include <string>

#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "app/disks/disk_record_texts.h"
#include "platform/res/res_table_ids.h"

namespace {

// The space is added only between two non-empty parts, so a device with just one of them gets no
// stray blank.
CString Joined(KVTypeRef record, const char *first, const char *second) {
  CString one = DiskRecordText(record, first);
  CString two = DiskRecordText(record, second);
  if (one.IsEmpty()) return two;
  if (two.IsEmpty()) return one;
  return one + u" " + two;
}

}  // namespace

KVTypeRef RecordValue(KVTypeRef record, const char *key) {
  if (!KVIsDictionary(record)) return nullptr;
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return name.get() ? KVDictionaryGetValue(record, name.get()) : nullptr;
}

// The fallback also applies when the value exists but is not a boolean.
bool RecordFlag(KVTypeRef record, const char *key, bool fallback) {
  KVTypeRef value = RecordValue(record, key);
  return KVIsBoolean(value) ? KVBooleanGetValue(value) : fallback;
}

KVTypeRef RecordArray(KVTypeRef record, const char *key) {
  KVTypeRef value = RecordValue(record, key);
  return KVIsArray(value) ? value : nullptr;
}

KVTypeRef AccountUsers(KVTypeRef accounts) { return RecordArray(accounts, "users"); }

KVTypeRef AccountUsersAdding(KVTypeRef accounts) {
  if (KVTypeRef users = AccountUsers(accounts)) return users;
  // A "users" entry of another type is left alone and gives null, so foreign data is never
  // overwritten. The dictionary is changed in place and must therefore be mutable.
  if (!KVIsDictionary(accounts) || RecordValue(accounts, "users")) return nullptr;
  KVOwned key(KVStringCreateWithCString(nullptr, "users", kKVStringEncodingUTF8));
  KVOwned users(KVArrayCreateStandard());
  if (!key.get() || !users.get() || KVDictionarySetValue(accounts, key.get(), users.get()) != 0) return nullptr;
  // The array is looked up again because the local reference is released on return; the caller
  // needs the one the dictionary holds.
  return AccountUsers(accounts);
}

int32_t IndexOfUUID(KVTypeRef records, KVTypeRef uuid) {
  if (!uuid || !KVIsArray(records)) return -1;
  const int32_t count = KVArrayGetCount(records);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef own = RecordValue(KVArrayGetValueAtIndex(records, i), "uuid");
    if (own && KVEqual(own, uuid)) return i;
  }
  return -1;
}

int32_t IndexOfAccount(KVTypeRef accounts, KVTypeRef user) {
  // A user with a uuid is matched by uuid alone, with no second try by name.
  if (KVTypeRef uuid = RecordValue(user, "uuid")) return IndexOfUUID(accounts, uuid);
  KVTypeRef name = RecordValue(user, "name");
  if (!KVIsString(name) || !KVIsArray(accounts)) return -1;
  const int32_t count = KVArrayGetCount(accounts);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(accounts, i);
    KVTypeRef own = RecordValue(entry, "name");
    // The name decides only between entries that both lack a uuid. A user "Ann" without one
    // matches an entry "ann" without one, but not an "Ann" that has a uuid.
    if (!RecordValue(entry, "uuid") && KVIsString(own) &&
        KVStringCompare(own, name, kKVCompareCaseInsensitive) == 0) {
      return i;
    }
  }
  return -1;
}

KVTypeRef FindRecordByUUID(KVTypeRef records, KVTypeRef uuid) {
  int32_t index = IndexOfUUID(records, uuid);
  return index < 0 ? nullptr : KVArrayGetValueAtIndex(records, index);
}

CString USBAccessModeText(const BaseStationConfigWin *session, uint32_t mode) {
  if (mode >= kUSBAccessModeCount) return CString();
  std::string key = "USBDeviceSharing." + std::to_string(mode);
  // Mode n uses the key "USBDeviceSharing.n". The station password text goes through the product
  // name lookup; the others are plain strings.
  if (mode != kUSBAccessStationPassword) return LocalizedText(kAssistantTextsTable, key.c_str());
  std::string text;
  LocalizedStringWithProductName(session, kAssistantTextsTable, CString(key.c_str()), &text);
  return CString(text.c_str());
}

CString USBHardwareName(KVTypeRef device) {
  // A record without the isPrinter flag is treated as a printer and named by make and model.
  if (RecordFlag(device, "isPrinter", true)) return Joined(device, "printerMake", "printerModel");
  return Joined(device, "vendor", "product");
}
