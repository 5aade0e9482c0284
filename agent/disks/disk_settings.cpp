#include "agent/disks/disk_settings.h"

#include <strings.h>

#include <functional>

#include "agent/disks/disk_passwords.h"
#include "agent/disks/disk_shares.h"
#include "agent/disks/saved_sockaddrs.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/net/sock_addr.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/registry/registry.h"

namespace {

constexpr int32_t kUUIDSize = 16;

bool IntegerValue(KVTypeRef dictionary, KVStringRef key, int64_t *value) {
  KVTypeRef number = KVIsDictionary(dictionary) ? KVDictionaryGetValue(dictionary, key) : nullptr;
  return KVIsNumber(number) && KVNumberGetValue(number, kKVNumberSInt64Type, value);
}

bool AmongSaved(const sockaddr_storage &address, KVTypeRef saved) {
  int32_t count = KVIsArray(saved) ? KVArrayGetCount(saved) : 0;
  for (int32_t i = 0; i < count; i++) {
    sockaddr_storage known{};
    if (SockAddrFromData(KVArrayGetValueAtIndex(saved, i), true, &known) &&
        CompareSockAddr(reinterpret_cast<const sockaddr *>(&address), reinterpret_cast<sockaddr *>(&known)) == 0) {
      return true;
    }
  }
  return false;
}

// Whether every announcement of the disk is under the saved host name.
bool AllMembersNamed(KVTypeRef dnsNames, const char *saved) {
  int32_t count = KVArrayGetCount(dnsNames);
  for (int32_t i = 0; i < count; i++) {
    KVTypeRef name = KVArrayGetValueAtIndex(dnsNames, i);
    const char *text = KVIsString(name) ? KVStringGetCStringPtr(name, kKVStringEncodingUTF8) : nullptr;
    if (!text || strcasecmp(text, saved) != 0) return false;
  }
  return true;
}

// Credentials go only to the host they were saved for: a disk announced
// under the saved dnsName (each announcement, where the record names them)
// that answers from no address the entry does not know. A multicast DNS
// name is anyone's to take while the disk is away, so the name alone
// proves nothing.
bool IsSavedHost(KVTypeRef disk, KVTypeRef entry) {
  const char *current = DiskRecordText(disk, KVSTR("dnsName"));
  const char *saved = DiskRecordText(entry, KVSTR("dnsName"));
  if (!current || !saved || strcasecmp(current, saved) != 0) return false;
  KVTypeRef dnsNames = KVDictionaryGetValue(disk, KVSTR("dnsNames"));
  if (KVIsArray(dnsNames) && !AllMembersNamed(dnsNames, saved)) return false;
  KVTypeRef addresses = KVDictionaryGetValue(disk, KVSTR("sockaddrs"));
  KVTypeRef savedAddresses = KVDictionaryGetValue(entry, KVSTR("sockaddrs"));
  int32_t count = KVIsArray(addresses) ? KVArrayGetCount(addresses) : 0;
  for (int32_t i = 0; i < count; i++) {
    sockaddr_storage address{};
    if (!SockAddrFromData(KVArrayGetValueAtIndex(addresses, i), false, &address)) continue;
    if (!AmongSaved(address, savedAddresses)) return false;
  }
  return true;
}

// One decision, in the order of its steps; the first error ends it.
class Decision {
 public:
  Decision(ConnectContext *context, KVTypeRef entry) : context_(context), entry_(entry) {}

  int32_t Run() {
    int64_t action = 0;
    if (IntegerValue(entry_, KVSTR("action"), &action) && action == kDiskActionIgnore) return kNoErr;
    int64_t flags = 0;
    FirstVolumeFlags(context_->disk, &flags);
    int64_t homeAction = 0;
    if (!(flags & kVolumeDiskPassword) && IntegerValue(entry_, KVSTR("homeAction"), &homeAction) &&
        homeAction == kDiskActionUser) {
      if (int32_t error = Credentials()) return error;
      if (context_->hostChanged) return kNoErr;
      KVTypeRef dnsName = KVDictionaryGetValue(context_->disk, KVSTR("dnsName"));
      if (int32_t error = ConnectShareAsUser(context_->disk, flags, dnsName, user_, user_, password_)) return error;
    }
    return ConnectVolumes();
  }

 private:
  // The user name and password of a connection with credentials, once the
  // host is known to be the saved one.
  int32_t Credentials() {
    if (!IsSavedHost(context_->disk, entry_)) {
      context_->hostChanged = true;
      context_->mustAsk = true;
      return kNoErr;
    }
    user_ = GetDiskUserName(context_);
    password_ = GetDiskPassword(context_);
    return user_ && password_ ? kNoErr : kAuthenticationErr;
  }

  int32_t ConnectVolumes() {
    KVTypeRef saved = KVDictionaryGetValue(entry_, KVSTR("volumes"));
    if (!saved) return kNoErr;
    if (!KVIsArray(saved)) return kFormatErr;
    if (KVArrayGetCount(saved) < 1) return kNoErr;
    int64_t action = 0;
    IntegerValue(KVArrayGetValueAtIndex(saved, 0), KVSTR("action"), &action);
    KVTypeRef volumes = KVDictionaryGetValue(context_->disk, KVSTR("volumes"));
    int32_t count = KVIsArray(volumes) ? KVArrayGetCount(volumes) : 0;
    for (int32_t i = 0; i < count; i++) {
      KVTypeRef volume = KVArrayGetValueAtIndex(volumes, i);
      if (!KVIsDictionary(volume)) return kTypeErr;
      KVTypeRef uuid = KVDictionaryGetValue(volume, KVSTR("adVU"));
      if (!KVIsData(uuid) || KVDataGetLength(uuid) != kUUIDSize) continue;
      int32_t error = ConnectVolume(volume, action);
      if (error != kNoErr || context_->hostChanged) return error;
    }
    return kNoErr;
  }

  int32_t ConnectVolume(KVTypeRef volume, int64_t action) {
    if (action == kDiskActionGuest) return ConnectShareAsGuest(context_->disk, volume);
    if (action != kDiskActionUser) return kNoErr;
    if (!user_ || !password_) {
      if (int32_t error = Credentials()) return error;
      if (context_->hostChanged) return kNoErr;
    }
    int64_t flags = 0;
    KVTypeRef name = KVDictionaryGetValue(volume, KVSTR("adVN"));
    if (!IntegerValue(volume, KVSTR("adVF"), &flags) || !name) return kNotFoundErr;
    if (!KVIsString(name)) return kTypeErr;
    KVTypeRef dnsName = KVDictionaryGetValue(context_->disk, KVSTR("dnsName"));
    return ConnectShareAsUser(context_->disk, flags, dnsName, name, user_, password_);
  }

  ConnectContext *context_;
  KVTypeRef entry_;
  KVStringRef user_ = nullptr;
  KVStringRef password_ = nullptr;
};

int32_t SetInteger(KVTypeRef dictionary, KVStringRef key, int32_t value) {
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &value));
  return number.get() ? KVDictionarySetValue(dictionary, key, number.get()) : kNoMemoryErr;
}

// Sets the actions of an entry (a deep copy of a record or of a saved entry).
int32_t SetEntryActions(KVTypeRef copy, int32_t action, KVStringRef homeUser) {
  int32_t error = kNoErr;
  if (action == kDiskActionIgnore) {
    error = SetInteger(copy, KVSTR("action"), action);
  } else {
    KVDictionaryRemoveValue(copy, KVSTR("action"));
  }
  int64_t flags = 0;
  if (error == kNoErr && !FirstVolumeFlags(copy, &flags)) error = kNotFoundErr;
  if (error != kNoErr) return error;
  if ((flags & kVolumeDiskPassword) || action == kDiskActionGuest) {
    KVDictionaryRemoveValue(copy, KVSTR("homeAction"));
  } else {
    error = SetInteger(copy, KVSTR("homeAction"), action);
    if (error == kNoErr && homeUser) error = KVDictionarySetValue(copy, KVSTR("homeVolumeName"), homeUser);
  }
  KVTypeRef volumes = KVDictionaryGetValue(copy, KVSTR("volumes"));
  for (int32_t i = 0; error == kNoErr && KVIsArray(volumes) && i < KVArrayGetCount(volumes); i++) {
    KVTypeRef volume = KVArrayGetValueAtIndex(volumes, i);
    if (KVIsDictionary(volume)) error = SetInteger(volume, KVSTR("action"), action);
  }
  return error;
}

// Deep copy of a dictionary into entry.
int32_t CopyEntry(KVTypeRef dictionary, KVOwned *entry) {
  if (!KVIsDictionary(dictionary)) return kTypeErr;
  entry->reset(KVCreateDeepCopy(nullptr, dictionary));
  return entry->get() ? kNoErr : kNoMemoryErr;
}

// The entry of the disk for action, built on a deep copy of its record.
int32_t MakeEntry(KVTypeRef disk, int32_t action, KVStringRef homeUser, KVOwned *entry) {
  if (int32_t error = CopyEntry(disk, entry)) return error;
  KVTypeRef copy = entry->get();
  int32_t error = SetEntryActions(copy, action, homeUser);
  KVOwned saved(CopySavedSockAddrs(KVDictionaryGetValue(copy, KVSTR("sockaddrs"))));
  if (error == kNoErr && saved.get()) error = KVDictionarySetValue(copy, KVSTR("sockaddrs"), saved.get());
  return error;
}

// A change of the diskSettings dictionary (a copy the caller writes back).
using SettingsChange = std::function<int32_t(KVDictionaryRef settings)>;

// Reads diskSettings, changes it and writes it back, holding the registry
// lock from the read to the write so that a change never undoes a newer one
// of the other program. Without the preference: kNotFoundErr when it
// mustExist, else a new dictionary; kTypeErr when it mustExist and is no
// dictionary.
int32_t UpdateSettings(bool mustExist, const SettingsChange &change) {
  RegHiveLock lock(HKEY_CURRENT_USER);  // the agent and WDDiskPrefs write the same preference
  KVOwned stored(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
  if (mustExist && !stored.get()) return kNotFoundErr;
  if (mustExist && !KVIsDictionary(stored.get())) return kTypeErr;
  KVOwned settings(KVIsDictionary(stored.get()) ? KVCreateDeepCopy(nullptr, stored.get())
                                                : KVDictionaryCreateStandard());
  if (!settings.get()) return kNoMemoryErr;
  if (int32_t error = change(static_cast<KVDictionaryRef>(settings.get()))) return error;
  return Prefs_SetAppValue(kDiskSettingsKey, settings.get(), kDiskAgentPrefsDomain);
}

}  // namespace

int32_t ApplyDiskSettings(ConnectContext *context) {
  if (!context) return kParamErr;
  context->mustAsk = false;
  context->hostChanged = false;
  KVOwned key(CopyDiskMACKey(context->disk));
  if (!DiskRecordText(context->disk, KVSTR("dnsName")) || !key.get()) {
    context->mustAsk = true;
    return kParamErr;
  }
  KVOwned entry(CopyDiskEntry(context->disk));
  if (!KVIsDictionary(entry.get())) {
    context->mustAsk = true;
    return kNoErr;
  }
  int32_t error = Decision(context, entry.get()).Run();
  if (error != kNoErr) context->mustAsk = true;
  return error;
}

KVTypeRef CopyDiskEntry(KVTypeRef disk) {
  KVOwned key(CopyDiskMACKey(disk));
  if (!key.get()) return nullptr;
  KVOwned settings(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
  KVTypeRef entry = KVIsDictionary(settings.get()) ? KVDictionaryGetValue(settings.get(), key.get()) : nullptr;
  return entry ? KVRetain(entry) : nullptr;
}

bool DiskAnswersFromSavedHost(KVTypeRef disk) {
  KVOwned entry(CopyDiskEntry(disk));
  return KVIsDictionary(entry.get()) && IsSavedHost(disk, entry.get());
}

int32_t SaveDiskSettings(KVTypeRef disk, int32_t action, KVStringRef homeUser) {
  KVOwned entry;
  if (int32_t error = MakeEntry(disk, action, homeUser, &entry)) return error;
  KVOwned key(CopyDiskMACKey(disk));
  if (!key.get()) return kTypeErr;
  return UpdateSettings(false, [&](KVDictionaryRef settings) {
    return KVDictionarySetValue(settings, key.get(), entry.get());
  });
}

int32_t SetDiskAction(KVTypeRef entry, int32_t action) {
  if (!KVIsDictionary(entry)) return kTypeErr;
  KVOwned key(CopyDiskMACKey(entry));
  if (!key.get()) return kTypeErr;
  return UpdateSettings(true, [&](KVDictionaryRef settings) {
    KVTypeRef stored = KVDictionaryGetValue(settings, key.get());
    return KVIsDictionary(stored) ? SetEntryActions(stored, action, nullptr) : kNotFoundErr;
  });
}

int32_t DeleteDiskEntry(KVTypeRef entry) {
  KVOwned key(CopyDiskMACKey(entry));
  if (!key.get()) return kTypeErr;
  return UpdateSettings(true, [&](KVDictionaryRef settings) {
    KVDictionaryRemoveValue(settings, key.get());
    return kNoErr;
  });
}
