#include "agent/disks/disk_records.h"

#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "core/text/text_hex.h"

namespace {

constexpr uint32_t kVolumeNotOffered = 0x20;
constexpr size_t kMACSize = 6;

KVDictionaryRef g_canceledDisks = nullptr;

// adVF of the disk's first volume; false when it has none.
bool FirstVolumeFlags(KVTypeRef disk, int64_t *flags) {
  if (!KVIsDictionary(disk)) return false;
  KVTypeRef volumes = KVDictionaryGetValue(disk, KVSTR("volumes"));
  if (!KVIsArray(volumes) || KVArrayGetCount(volumes) < 1) return false;
  KVTypeRef first = KVArrayGetValueAtIndex(volumes, 0);
  KVTypeRef value = KVIsDictionary(first) ? KVDictionaryGetValue(first, KVSTR("adVF")) : nullptr;
  return KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, flags);
}

}  // namespace

bool IsDiskOfferable(KVTypeRef disk) {
  int64_t flags = 0;
  return !(KVIsDictionary(disk) && FirstVolumeFlags(disk, &flags) && (flags & kVolumeNotOffered));
}

bool DiskMACText(KVTypeRef disk, std::string *text) {
  KVTypeRef mac = KVIsDictionary(disk) ? KVDictionaryGetValue(disk, KVSTR("waMA")) : nullptr;
  if (!KVIsData(mac) || KVDataGetLength(mac) != static_cast<int32_t>(kMACSize)) return false;
  char buffer[3 * kMACSize];
  *text = MACAddressToText(KVDataGetBytePtr(mac), kMACSize, buffer);
  return true;
}

int32_t DiskSessions_Create() {
  if (g_canceledDisks) return kNoErr;
  g_canceledDisks = KVDictionaryCreateStandard();
  return g_canceledDisks ? kNoErr : kNoMemoryErr;
}

void DiskSessions_Release() {
  if (g_canceledDisks) KVRelease(g_canceledDisks);
  g_canceledDisks = nullptr;
}

bool IsDiskCanceled(KVTypeRef disk) {
  std::string mac;
  if (!g_canceledDisks || !DiskMACText(disk, &mac)) return false;
  KVStringRef key = KVStringCreateWithCString(nullptr, mac.c_str(), kKVStringEncodingUTF8);
  bool canceled = key && KVDictionaryContainsKey(g_canceledDisks, key);
  if (key) KVRelease(key);
  return canceled;
}

int32_t MarkDiskCanceled(KVTypeRef disk) {
  std::string mac;
  if (!DiskMACText(disk, &mac)) return kTypeErr;
  if (!g_canceledDisks) return kNotInitializedErr;
  KVStringRef key = KVStringCreateWithCString(nullptr, mac.c_str(), kKVStringEncodingUTF8);
  if (!key) return kNoMemoryErr;
  int32_t err = KVDictionarySetValue(g_canceledDisks, key, KVSTR("canceled"));
  KVRelease(key);
  return err;
}

int32_t ApplyDiskSettings(ConnectContext *context) {
  if (!context) return kParamErr;
  context->mustAsk = false;
  std::string mac;
  if (!DiskMACText(context->disk, &mac)) {
    context->mustAsk = true;
    return kTypeErr;
  }
  KVTypeRef settings = Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain);
  KVStringRef key = KVStringCreateWithCString(nullptr, mac.c_str(), kKVStringEncodingUTF8);
  context->mustAsk = !(KVIsDictionary(settings) && key && KVDictionaryContainsKey(settings, key));
  if (key) KVRelease(key);
  if (settings) KVRelease(settings);
  return kNoErr;
}

void ConnectContext_Clear(ConnectContext *context) {
  if (!context) return;
  if (context->userName) KVRelease(context->userName);
  if (context->password) KVRelease(context->password);
  context->userName = nullptr;
  context->password = nullptr;
}
