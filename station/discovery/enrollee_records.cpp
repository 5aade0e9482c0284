/*
 * Keeps a process-wide table of the records one DNS-SD manager reports and finds those that share
 * a MAC with a given record. Registration installs the event callback first and then publishes the
 * manager in the registry. From then on events add, replace or drop records, and the query
 * compares the kept records with the caller's, both under the registry's mutex. Without a
 * registered manager the query answers null.
 */
#include "station/discovery/enrollee_records.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "station/discovery/discovery.h"

namespace {

struct EnrolleeRegistry {
  std::mutex mutex;
  TallyhoManagerRef manager = nullptr;
  // Retained records in the order they first came, by their identity.
  std::vector<std::pair<std::string, KVTypeRef>> records;
};

EnrolleeRegistry &Registry() {
  static EnrolleeRegistry registry;
  return registry;
}

std::string TextAt(KVTypeRef record, KVStringRef key) {
  char *text = nullptr;
  std::string result;
  // A missing key or a failed conversion leaves the result empty, which Identity takes as "no such
  // member".
  if (KVExtractFormatted(record, &text, "%kO:utf8", key) == kNoErr && text) result = text;
  free(text);
  return result;
}

// The device key the manager gave the record, else its name.
std::string Identity(KVTypeRef record) {
  std::string key = TextAt(record, KVSTR("key"));
  // The prefixes keep the two namespaces apart: a key "abc" becomes "key:abc" and never matches a
  // record merely named "abc".
  if (!key.empty()) return "key:" + key;
  std::string name = TextAt(record, KVSTR("name"));
  return name.empty() ? std::string() : "name:" + name;
}

// The caller must hold the mutex. Each entry owns the reference taken in OnEnrolleeEvent, so it is
// released before the vector is cleared.
void ForgetRecordsLocked(EnrolleeRegistry &registry) {
  for (auto &entry : registry.records) KVRelease(entry.second);
  registry.records.clear();
}

void OnEnrolleeEvent(TallyhoManagerRef manager, KVStringRef eventName, KVDictionaryRef record, void *) {
  EnrolleeRegistry &registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  // A replaced manager may still deliver events; they must not touch the records of its successor.
  if (manager != registry.manager || !eventName) return;
  if (KVEqual(eventName, kTallyhoManagerEvent_BrowseFailed)) {
    ForgetRecordsLocked(registry);
    return;
  }
  const std::string identity = record ? Identity(record) : std::string();
  if (identity.empty()) return;
  auto found = registry.records.begin();
  while (found != registry.records.end() && found->first != identity) ++found;
  if (KVEqual(eventName, kTallyhoManagerEvent_DeviceUpdated)) {
    // Retained before the old record is released, because an update may carry the very object
    // already kept.
    KVRetain(record);
    if (found == registry.records.end()) {
      registry.records.emplace_back(identity, record);
    } else {
      KVRelease(found->second);
      found->second = record;
    }
  } else if (KVEqual(eventName, kTallyhoManagerEvent_DeviceRemoved) && found != registry.records.end()) {
    KVRelease(found->second);
    registry.records.erase(found);
  }
}

bool StationMAC(KVTypeRef record, uint8_t mac[6]) {
  return record && KVExtractFormatted(record, mac, "%kO.%kO:mac", KVSTR("txt"), KVSTR("waMA")) == kNoErr;
}

}  // namespace

int32_t Discovery_RegisterEnrolleeManager(TallyhoManagerRef manager) {
  if (manager) {
    // Installed before the registry changes, so a refusal leaves the previous registration and its
    // records as they were.
    int32_t err = TallyhoManager_SetEventCallback(manager, OnEnrolleeEvent, nullptr);
    if (err != kNoErr) return err;
    TallyhoManager_Retain(manager);
  }
  EnrolleeRegistry &registry = Registry();
  TallyhoManagerRef old = nullptr;
  {
    std::lock_guard<std::mutex> hold(registry.mutex);
    old = registry.manager;
    registry.manager = manager;
    ForgetRecordsLocked(registry);
  }
  // Released after the lock is dropped: the mutex is not recursive, so an event raised during the
  // release would deadlock under it.
  if (old) TallyhoManager_Release(old);
  return kNoErr;
}

KVArrayRef Discovery_CopyRecordsWithSameWANMAC(KVTypeRef record) {
  EnrolleeRegistry &registry = Registry();
  std::lock_guard<std::mutex> hold(registry.mutex);
  if (!registry.manager) return nullptr;
  uint8_t wanted[6];
  // Null means no manager, no readable waMA or no array; an empty array means that nothing
  // matched.
  if (!StationMAC(record, wanted)) return nullptr;
  KVArrayRef same = KVArrayCreateStandard();
  if (!same) return nullptr;
  for (const auto &entry : registry.records) {
    uint8_t mac[6];
    // The MAC bytes count only when StationMAC succeeds, hence the order of the two tests. The
    // caller's own record is not excluded if it is among those kept.
    if (StationMAC(entry.second, mac) && std::memcmp(mac, wanted, sizeof mac) == 0) {
      KVArrayAppendValue(same, entry.second);
    }
  }
  return same;
}
