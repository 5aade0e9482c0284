/*
 * Turns the service engine's events into station events by keeping one group per TXT key, with a
 * list of the instances that joined it. A resolved instance joins a group, later record changes
 * rebuild the group's dictionary, and the last instance withdrawn takes the group with it. The
 * groups map finds a group by key and owns it, while groupOfMember finds it by instance, so the
 * two have to change together. A successful rebuild replaces group->station and hands it to the
 * callback.
 */
#include "agent/monitor/base_station_browser.h"

#include <netinet/in.h>

#include <cstdio>
#include <new>

#include "agent/dnssd/dns_name_text.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"

namespace {

const char kStationType[] = "_wendock._tcp";

void Dispatch(const ServiceBrowserEvent *event, void *context) {
  BaseStationBrowser_OnEvent(static_cast<BaseStationBrowser *>(context), event);
}

// Frees the member nodes but not the instances they point to, and drops the group's reference to
// its dictionary. The caller has to take the group out of both maps.
void FreeGroup(StationGroup *group) {
  while (StationMember *member = group->members) {
    group->members = member->next;
    delete member;
  }
  KVRelease(group->station);
  delete group;
}

// Empties both maps together, because groupOfMember still points to the groups just freed. The
// callback hears nothing of it.
void FreeGroups(BaseStationBrowser *browser) {
  for (auto &[key, group] : browser->groups) FreeGroup(group);
  browser->groups.clear();
  browser->groupOfMember.clear();
}

int32_t InstanceKey(const ServiceInstance *instance, StationGroupKey *key) {
  if (!instance->txtReceived) return kNotFoundErr;
  return GroupKeyFromTXT(instance->txt.data(), instance->txtLength, key);
}

StationGroup *FindGroup(BaseStationBrowser *browser, const StationGroupKey &key) {
  auto found = browser->groups.find(key);
  return found == browser->groups.end() ? nullptr : found->second;
}

// The group the instance joined and its member there.
int32_t FindMember(BaseStationBrowser *browser, const ServiceInstance *instance, StationGroup **group,
                   StationMember **member, StationMember **previousMember) {
  // Looked up by instance and not by its present TXT key, so a member whose record changed is
  // still found where it joined. *previousMember stays null when the member heads the list, which
  // tells OnRemoved to relink group->members.
  auto found = browser->groupOfMember.find(instance);
  if (found == browser->groupOfMember.end()) return kNotFoundErr;
  *group = found->second;
  *previousMember = nullptr;
  for (StationMember *at = (*group)->members; at; at = at->next) {
    if (at->instance == instance) {
      *member = at;
      return kNoErr;
    }
    *previousMember = at;
  }
  return kNotFoundErr;
}

// Builds first and replaces afterwards: when the build fails, the group keeps its last dictionary
// and nothing is reported. The callback is lent the group's reference and has to retain the
// dictionary to keep it.
int32_t Rebuild(BaseStationBrowser *browser, StationGroup *group) {
  KVDictionaryRef station = nullptr;
  int32_t error = BaseStationBrowser_BuildStation(group->members, &station);
  if (error != kNoErr) return error;
  KVRelease(group->station);
  group->station = station;
  browser->callback(kStationChanged, station, browser->context);
  return kNoErr;
}

int32_t OnRemoved(BaseStationBrowser *browser, const ServiceInstance *instance) {
  StationGroup *group = nullptr;
  StationMember *member = nullptr;
  StationMember *previousMember = nullptr;
  int32_t error = FindMember(browser, instance, &group, &member, &previousMember);
  if (error != kNoErr) return error;
  (previousMember ? previousMember->next : group->members) = member->next;
  delete member;
  browser->groupOfMember.erase(instance);
  // Other members keep the group alive; kStationGone is sent only when the last one leaves.
  if (group->members) return kNoErr;
  // The group leaves the map first but is freed only after the callback, which is handed its last
  // dictionary.
  browser->groups.erase(group->key);
  if (group->station) browser->callback(kStationGone, group->station, browser->context);
  error = group->station ? kNoErr : kInternalErr;
  FreeGroup(group);
  return error;
}

// Records that arrive before kServiceResolved find no member and end with kNotFoundErr. A changed
// TXT record rebuilds the group the member joined; it does not move the member to another one.
int32_t OnChanged(BaseStationBrowser *browser, const ServiceInstance *instance) {
  StationGroup *group = nullptr;
  StationMember *member = nullptr;
  StationMember *previousMember = nullptr;
  int32_t error = FindMember(browser, instance, &group, &member, &previousMember);
  if (error != kNoErr) return error;
  return Rebuild(browser, group);
}

int32_t OnResolved(BaseStationBrowser *browser, ServiceInstance *instance) {
  if (browser->groupOfMember.contains(instance)) return kDuplicateErr;
  StationGroupKey key{};
  int32_t error = InstanceKey(instance, &key);
  if (error != kNoErr) return error;
  StationGroup *group = FindGroup(browser, key);
  if (!group) {
    group = new (std::nothrow) StationGroup{key, nullptr, nullptr};
    if (!group) return kNoMemoryErr;
    browser->groups.emplace(key, group);
  }
  // New members go to the tail, so the first one, whose name, host, port and TXT record describe
  // the station, stays the same while others join.
  StationMember **tail = &group->members;
  while (*tail) tail = &(*tail)->next;
  *tail = new (std::nothrow) StationMember{nullptr, instance};
  if (!*tail) return kNoMemoryErr;
  browser->groupOfMember.emplace(instance, group);
  // When the build fails because the first member is incomplete, the new member stays joined, and
  // a later record event can still report the station.
  return Rebuild(browser, group);
}

// Adds one member's part to the station's three lists: an entry per address, but one URL and one
// interface per member, so sockaddrs can have a different length from the other two.
int32_t AppendMember(KVArrayRef sockaddrs, KVArrayRef urls, KVArrayRef interfaces, const ServiceInstance *instance) {
  for (const sockaddr_storage &address : instance->addresses) {
    size_t length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    int32_t error = KVAppendFormatted(nullptr, sockaddrs, "%D", &address, length);
    if (error != kNoErr) return error;
  }
  // sizeof ":65535" is 7: the colon, the five digits of the largest port and the terminating null.
  // Host "a.local." with port 5009 gives "a.local.:5009".
  char url[kDNSNameTextSize + sizeof ":65535"];
  snprintf(url, sizeof url, "%s:%u", instance->host.c_str(), unsigned(instance->port));
  int32_t error = KVAppendFormatted(nullptr, urls, "%s", url);
  if (error != kNoErr) return error;
  return KVAppendFormatted(nullptr, interfaces, "{index=%iindexV6=%iname=%s}", int(instance->interfaceIndex),
                           int(instance->interfaceIndexV6), instance->interfaceName);
}

}  // namespace

// The first member must be complete, as it supplies the TXT fields, names and port; the others add
// only their addresses, URLs and interfaces. *station is written only on success, and the caller
// then owns the dictionary.
int32_t BaseStationBrowser_BuildStation(const StationMember *members, KVDictionaryRef *station) {
  const ServiceInstance *first = members ? members->instance : nullptr;
  if (!first || first->name.empty() || first->type.empty() || first->domain.empty() || first->host.empty() ||
      first->port == 0 || !first->txtReceived) {
    return kNotFoundErr;
  }
  KVDictionaryRef result = nullptr;
  int32_t error = TXTToStationDictionary(first->txt.data(), first->txtLength, &result);
  if (error != kNoErr) return error;
  KVArrayRef sockaddrs = nullptr;
  KVArrayRef urls = nullptr;
  KVArrayRef interfaces = nullptr;
  // The format fills the three array pointers, to which AppendMember then adds. They are not
  // released here; only the result is.
  error = KVAppendFormatted(nullptr, result,
                            "name=%stype=%sdomain=%sdnsName=%sport=%isockaddrs=[%@]urls=[%@]interfaces=[%@]",
                            first->name.c_str(), first->type.c_str(), first->domain.c_str(), first->host.c_str(),
                            int(first->port), &sockaddrs, &urls, &interfaces);
  for (const StationMember *member = members; member && error == kNoErr; member = member->next) {
    error = AppendMember(sockaddrs, urls, interfaces, member->instance);
  }
  if (error != kNoErr) {
    KVRelease(result);
    return error;
  }
  *station = result;
  return kNoErr;
}

int32_t BaseStationBrowser_OnEvent(BaseStationBrowser *browser, const ServiceBrowserEvent *event) {
  switch (event->kind) {
    case kServiceWithdrawn:
      return OnRemoved(browser, event->instance);
    case kServiceSRV:
    case kServiceTXT:
    case kServiceAddress:
      // Without the added flag a record has gone away, which leaves the group's dictionary as it
      // is.
      if (!(event->flags & kServiceEventAdded)) return kNoErr;
      return OnChanged(browser, event->instance);
    case kServiceResolved:
      return OnResolved(browser, event->instance);
    case kServiceBrowseFailed:
      // The groups go before the callback is told, so the browser is already empty by then.
      FreeGroups(browser);
      browser->callback(kStationBrowseFailed, nullptr, browser->context);
      return kNoErr;
    default:
      return kNoErr;
  }
}

int32_t BaseStationBrowser_Create(BaseStationBrowserCallback callback, void *context, BaseStationBrowser **browser) {
  if (!callback || !browser) return kParamErr;
  auto *created = new (std::nothrow) BaseStationBrowser{};
  if (!created) return kNoMemoryErr;
  created->callback = callback;
  created->context = context;
  // The new browser is its own callback context, which Dispatch casts back. *browser is written
  // only once the engine exists.
  int32_t error = ServiceBrowser_Create(Dispatch, &created->engine, created);
  if (error != kNoErr) {
    delete created;
    return error == kDNSServiceErr_NoMemory ? kNoMemoryErr : error;
  }
  *browser = created;
  return kNoErr;
}

int32_t BaseStationBrowser_Start(BaseStationBrowser *browser, uint32_t flags) {
  if (!browser) return kBadReferenceErr;
  FreeGroups(browser);
  // The TXT record is always asked for, since without it an instance has no key and cannot be
  // grouped. The flags are stored as really used, for Monitor_GetBrowseFlags.
  browser->flags = flags | kBrowseReadTXT;
  const char *domain = (flags & kBrowseLocalOnly) ? "local." : nullptr;
  return ServiceBrowser_Start(browser->engine, browser->flags, kStationType, domain);
}

int32_t BaseStationBrowser_Delete(BaseStationBrowser *browser) {
  if (!browser) return kBadReferenceErr;
  // The engine goes first, so that an event it might still send finds the groups in place.
  ServiceBrowser_Delete(&browser->engine);
  FreeGroups(browser);
  delete browser;
  return kNoErr;
}
