// The agent's browser of base stations ("_wendock._tcp"): groups the service
// instances of one station (same MAC in the TXT record) and reports one
// station dictionary per station: event 0 a station added or changed, event
// 1 a station gone (with its last dictionary), event 2 the browse stopped on
// its own (no dictionary; each station was reported gone before). Run-loop
// thread (GUI thread).
#pragma once

#include <cstdint>
#include <unordered_map>

#include "agent/dnssd/service_browser.h"
#include "agent/monitor/station_txt.h"
#include "core/base/keyed_hash.h"
#include "core/kv/kv_dictionary.h"

constexpr int kStationChanged = 0;
constexpr int kStationGone = 1;
constexpr int kStationBrowseFailed = 2;

// The dictionary (null for kStationBrowseFailed) may be retained by the
// callback, which must not start or delete the browser.
typedef void (*BaseStationBrowserCallback)(int event, KVDictionaryRef station, void *context);

struct StationMember {
  StationMember *next;
  ServiceInstance *instance;
};

struct StationGroup {
  StationGroupKey key;
  StationMember *members;  // in the order they joined
  KVDictionaryRef station;  // the last one built, or null
};

// Hashes the key's bytes with this process's key, so that MACs chosen by a
// peer do not share a bucket.
struct StationGroupKeyHash {
  size_t operator()(const StationGroupKey &key) const {
    const uint32_t words[2] = {key.high, key.low};
    return KeyedHash64(words, sizeof words);
  }
};

struct BaseStationBrowser {
  ServiceBrowser *engine;
  std::unordered_map<StationGroupKey, StationGroup *, StationGroupKeyHash> groups;  // by key, owned
  // The group each member joined: its TXT record may have changed since.
  std::unordered_map<const ServiceInstance *, StationGroup *> groupOfMember;
  BaseStationBrowserCallback callback;
  void *context;
  uint32_t flags;
};

// kParamErr without callback or pointer, kNoMemoryErr, the engine's errors.
int32_t BaseStationBrowser_Create(BaseStationBrowserCallback callback, void *context, BaseStationBrowser **browser);
// Forgets every station and browses with flags | kBrowseReadTXT, in "local."
// with kBrowseLocalOnly, else in every browse domain.
int32_t BaseStationBrowser_Start(BaseStationBrowser *browser, uint32_t flags);
// kBadReferenceErr for null.
int32_t BaseStationBrowser_Delete(BaseStationBrowser *browser);

// The engine's callback; also the errors of the handling of one event, which
// the callback drops: kNotFoundErr unknown group or member, or a first
// member still incomplete; kDuplicateErr a member resolved again;
// kInternalErr a station gone that was never reported.
int32_t BaseStationBrowser_OnEvent(BaseStationBrowser *browser, const ServiceBrowserEvent *event);

// The station dictionary of a group's members.
int32_t BaseStationBrowser_BuildStation(const StationMember *members, KVDictionaryRef *station);
