/*
 * Reads fields out of disk records and holds the two dictionaries of the run, with the lifetime of
 * the credentials in a ConnectContext handled beside them. Record lookups check the type of what
 * they find, so a malformed record ends in null or false. The cancel functions build their key
 * through DiskMACText, so marking, testing and clearing agree on its spelling. DiskSessions_Create
 * must come before a cancel can be marked; until then every disk reads as not canceled.
 */
#include "agent/disks/disk_records.h"

#include "core/text/text_hex.h"

namespace {

constexpr size_t kMACSize = 6;

KVDictionaryRef g_canceledDisks = nullptr;
KVDictionaryRef g_credentials = nullptr;

}  // namespace

const char *DiskRecordText(KVTypeRef record, KVStringRef key) {
  KVTypeRef text = KVIsDictionary(record) ? KVDictionaryGetValue(record, key) : nullptr;
  return KVIsString(text) ? KVStringGetCStringPtr(text, kKVStringEncodingUTF8) : nullptr;
}

// The early returns leave flags untouched, so callers set it to 0 first and can then ignore the
// result.
bool FirstVolumeFlags(KVTypeRef disk, int64_t *flags) {
  if (!KVIsDictionary(disk)) return false;
  KVTypeRef volumes = KVDictionaryGetValue(disk, KVSTR("volumes"));
  if (!KVIsArray(volumes) || KVArrayGetCount(volumes) < 1) return false;
  KVTypeRef first = KVArrayGetValueAtIndex(volumes, 0);
  KVTypeRef value = KVIsDictionary(first) ? KVDictionaryGetValue(first, KVSTR("adVF")) : nullptr;
  return KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, flags);
}

// Missing flags count as offerable: adVF 0x22 has bit 0x20 and gives false, while 0x02 or no adVF
// at all gives true.
bool IsDiskOfferable(KVTypeRef disk) {
  int64_t flags = 0;
  return !(KVIsDictionary(disk) && FirstVolumeFlags(disk, &flags) && (flags & kVolumeNotOffered));
}

bool DiskMACText(KVTypeRef disk, std::string *text) {
  KVTypeRef mac = KVIsDictionary(disk) ? KVDictionaryGetValue(disk, KVSTR("waMA")) : nullptr;
  if (!KVIsData(mac) || KVDataGetLength(mac) != static_cast<int32_t>(kMACSize)) return false;
  // Six bytes take two digits each plus five colons, 17 characters, and the 18th is for the
  // terminator.
  char buffer[3 * kMACSize];
  *text = MACAddressToText(KVDataGetBytePtr(mac), kMACSize, buffer);
  return true;
}

KVStringRef CopyDiskMACKey(KVTypeRef disk) {
  std::string mac;
  if (!DiskMACText(disk, &mac)) return nullptr;
  return KVStringCreateWithCString(nullptr, mac.c_str(), kKVStringEncodingUTF8);
}

// A repeated call keeps the dictionaries that exist, so after kNoMemoryErr it makes just the
// missing one.
int32_t DiskSessions_Create() {
  if (!g_canceledDisks) g_canceledDisks = KVDictionaryCreateStandard();
  if (!g_credentials) g_credentials = KVDictionaryCreateStandard();
  return g_canceledDisks && g_credentials ? kNoErr : kNoMemoryErr;
}

void DiskSessions_Release() {
  if (g_canceledDisks) KVRelease(g_canceledDisks);
  if (g_credentials) KVRelease(g_credentials);
  g_canceledDisks = nullptr;
  g_credentials = nullptr;
}

KVDictionaryRef DiskCredentials() {
  return g_credentials;
}

bool IsDiskCanceled(KVTypeRef disk) {
  if (!g_canceledDisks) return false;
  KVStringRef key = CopyDiskMACKey(disk);
  bool canceled = key && KVDictionaryContainsKey(g_canceledDisks, key);
  if (key) KVRelease(key);
  return canceled;
}

int32_t MarkDiskCanceled(KVTypeRef disk) {
  // The text is made here rather than by CopyDiskMACKey, whose null would not tell a disk without
  // MAC (kTypeErr) from a failed allocation (kNoMemoryErr).
  std::string mac;
  if (!DiskMACText(disk, &mac)) return kTypeErr;
  if (!g_canceledDisks) return kNotInitializedErr;
  KVStringRef key = KVStringCreateWithCString(nullptr, mac.c_str(), kKVStringEncodingUTF8);
  if (!key) return kNoMemoryErr;
  int32_t err = KVDictionarySetValue(g_canceledDisks, key, KVSTR("canceled"));
  KVRelease(key);
  return err;
}

int32_t ClearDiskCanceled(KVTypeRef disk) {
  KVStringRef key = CopyDiskMACKey(disk);
  if (!key) return kTypeErr;
  // Clearing a disk that was never canceled, or clearing before DiskSessions_Create, still ends in
  // kNoErr.
  if (g_canceledDisks) KVDictionaryRemoveValue(g_canceledDisks, key);
  KVRelease(key);
  return kNoErr;
}

// The disk, mustAsk and hostChanged stay as they are. The pointers are set to null so that a
// second call releases nothing twice.
void ConnectContext_Clear(ConnectContext *context) {
  if (!context) return;
  if (context->userName) KVRelease(context->userName);
  if (context->password) KVRelease(context->password);
  context->userName = nullptr;
  context->password = nullptr;
  context->credentialsKept = false;
}

int32_t ConnectContext_SetTypedCredentials(ConnectContext *context, const std::string &user,
                                           const std::string &password) {
  // This also resets credentialsKept, which marks the new pair as given by the caller and not
  // bound to a saved host.
  ConnectContext_Clear(context);
  context->userName = KVStringCreateWithCString(nullptr, user.c_str(), kKVStringEncodingUTF8);
  context->password = KVStringCreateWithCString(nullptr, password.c_str(), kKVStringEncodingUTF8);
  if (context->userName && context->password) return kNoErr;
  ConnectContext_Clear(context);
  return kNoMemoryErr;
}
