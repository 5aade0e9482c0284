/*
 * Turns the service events of single announcements into events about whole disks. An instance
 * joins the group of its MAC when it resolves and stays there until it is withdrawn, the browse
 * fails or a new browse starts. In between, each change of it leads to a fresh record built from
 * the whole group and handed to the callback. Two maps carry the state: groups by MAC, and the
 * group of each member, which must be kept in step.
 */
#include "agent/disks/disk_browser.h"

#include <netinet/in.h>
#include <strings.h>

#include <array>
#include <new>
#include <unordered_map>
#include <vector>

#include "agent/disks/disk_records.h"
#include "agent/disks/disk_txt.h"
#include "core/base/keyed_hash.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"

namespace {

using DiskKey = std::array<uint8_t, 6>;

// The front member supplies the name, type, domain, host, port and TXT values of the record. When
// it leaves, the next one to have joined takes over.
struct DiskGroup {
  DiskKey key;
  std::vector<const ServiceInstance *> members;  // in the order they joined
};

// Hashes the MAC's bytes with this process's key, so that MACs chosen by a
// peer do not share a bucket.
struct DiskKeyHash {
  size_t operator()(const DiskKey &key) const { return KeyedHash64(key.data(), key.size()); }
};

}  // namespace

// groupOfMember points at the values inside groups. An unordered_map keeps its elements in place
// when it rehashes, so these pointers hold until the group itself is erased.
struct DiskBrowser {
  ServiceBrowser *engine;
  std::unordered_map<DiskKey, DiskGroup, DiskKeyHash> groups;
  // The group each member joined: its TXT record may have changed since.
  std::unordered_map<const ServiceInstance *, DiskGroup *> groupOfMember;
  DiskBrowserCallbackFunction callback;
  void *context;
  uint32_t flags;
};

namespace {

// The result of the event is dropped here; only direct callers of DiskBrowser_OnEvent see it.
void Dispatch(const ServiceBrowserEvent *event, void *context) {
  DiskBrowser_OnEvent(static_cast<DiskBrowser *>(context), event);
}

int32_t InstanceKey(const ServiceInstance *instance, DiskKey *key) {
  if (!instance->txtReceived) return kNotFoundErr;
  return DiskMACFromTXT(instance->txt.data(), instance->txtLength, key->data());
}

DiskGroup *GroupOf(DiskBrowser *browser, const ServiceInstance *instance) {
  auto found = browser->groupOfMember.find(instance);
  return found == browser->groupOfMember.end() ? nullptr : found->second;
}

// The pointers go before the groups they point into.
void ForgetGroups(DiskBrowser *browser) {
  browser->groupOfMember.clear();
  browser->groups.clear();
}

// Filled in while the record is built and owned by it: BuildRecord releases only the dictionary,
// not these.
struct MemberArrays {
  KVArrayRef sockaddrs = nullptr;
  KVArrayRef interfaces = nullptr;
  KVArrayRef dnsNames = nullptr;
};

// A member with two addresses adds two sockaddrs but one interface and one host name. So
// interfaces and dnsNames run in parallel by member, while sockaddrs does not line up with them.
int32_t AppendMember(const MemberArrays &arrays, const ServiceInstance *instance) {
  for (const sockaddr_storage &address : instance->addresses) {
    size_t length = address.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    int32_t error = KVAppendFormatted(nullptr, arrays.sockaddrs, "%D", &address, length);
    if (error != kNoErr) return error;
  }
  int32_t error = KVAppendFormatted(nullptr, arrays.interfaces, "%i", int(instance->interfaceIndex));
  if (error != kNoErr) return error;
  return KVAppendFormatted(nullptr, arrays.dnsNames, "%s", instance->host.c_str());
}

bool ResolvesAddresses(const DiskBrowser *browser) {
  return browser->flags & (kBrowseResolveIPv4 | kBrowseResolveIPv6);
}

// A removal needs no address: the disk's address record may have expired
// before its service was withdrawn.
int32_t BuildRecord(const DiskBrowser *browser, const DiskGroup &group, int event, KVDictionaryRef *record) {
  // Only the first member is checked. While it lacks its SRV, TXT or host name, nothing is
  // reported for the group, even if a later member is complete.
  const ServiceInstance *first = group.members.empty() ? nullptr : group.members.front();
  if (!first || !first->srvReceived || !first->txtReceived || first->host.empty()) return kNotFoundErr;
  if (event == kDiskAdded && ResolvesAddresses(browser) && first->addresses.empty()) return kNotFoundErr;
  KVDictionaryRef result = KVDictionaryCreateStandard();
  if (!result) return kNoMemoryErr;
  int32_t error = AddDiskTXTToRecord(first->txt.data(), first->txtLength, result);
  MemberArrays arrays;
  if (error == kNoErr) {
    error = KVAppendFormatted(nullptr, result,
                              "name=%stype=%sdomain=%sdnsName=%sport=%isockaddrs=[%@]interfaces=[%@]dnsNames=[%@]",
                              first->name.c_str(), first->type.c_str(), first->domain.c_str(), first->host.c_str(),
                              int(first->port), &arrays.sockaddrs, &arrays.interfaces, &arrays.dnsNames);
  }
  for (size_t i = 0; i < group.members.size() && error == kNoErr; i++) {
    error = AppendMember(arrays, group.members[i]);
  }
  // A partly filled record is released and the caller's pointer stays untouched.
  if (error != kNoErr) {
    KVRelease(result);
    return error;
  }
  *record = result;
  return kNoErr;
}

// The callback is skipped when no record can be made, and its return value is not used.
int32_t Report(DiskBrowser *browser, const DiskGroup &group, int event) {
  KVDictionaryRef record = nullptr;
  int32_t error = BuildRecord(browser, group, event, &record);
  if (error != kNoErr) return error;
  browser->callback(event, record, browser->context);
  KVRelease(record);
  return kNoErr;
}

// The instance joins its group before the report, so it remains a member even if the report fails.
// If it resolves without an address, kNotFoundErr comes back and a later address event reports it
// through OnChanged.
int32_t OnResolved(DiskBrowser *browser, const ServiceInstance *instance) {
  if (GroupOf(browser, instance)) return kDuplicateErr;
  DiskKey key{};
  int32_t error = InstanceKey(instance, &key);
  if (error != kNoErr) return error;
  // An existing group is kept as it is; a new one starts empty with this key.
  DiskGroup &group = browser->groups.try_emplace(key, DiskGroup{key, {}}).first->second;
  group.members.push_back(instance);
  browser->groupOfMember.emplace(instance, &group);
  return Report(browser, group, kDiskAdded);
}

int32_t OnRemoved(DiskBrowser *browser, const ServiceInstance *instance) {
  DiskGroup *group = GroupOf(browser, instance);
  if (!group) return kNotFoundErr;
  // Reported while the instance is still a member, so its own addresses are in the record. The
  // error is held back until the end, because the member has to leave even if no record could be
  // built.
  int32_t error = Report(browser, *group, kDiskRemoved);
  std::erase(group->members, instance);
  browser->groupOfMember.erase(instance);
  if (group->members.empty()) {
    // The key is copied because erase destroys the group that holds it.
    const DiskKey key = group->key;
    browser->groups.erase(key);
  }
  return error;
}

// The group is looked up by instance and not by the current TXT, so a changed MAC does not move a
// member. The callback sees a change as another kDiskAdded for a disk it may already know.
int32_t OnChanged(DiskBrowser *browser, const ServiceInstance *instance) {
  DiskGroup *group = GroupOf(browser, instance);
  return group ? Report(browser, *group, kDiskAdded) : kNotFoundErr;
}

}  // namespace

int32_t DiskBrowser_OnEvent(DiskBrowser *browser, const ServiceBrowserEvent *event) {
  switch (event->kind) {
    case kServiceWithdrawn:
      return OnRemoved(browser, event->instance);
    case kServiceSRV:
    case kServiceTXT:
    case kServiceAddress:
      // A single record that goes away is not reported; the disk leaves only when its service is
      // withdrawn.
      if (!(event->flags & kServiceEventAdded)) return kNoErr;
      return OnChanged(browser, event->instance);
    case kServiceResolved:
      return OnResolved(browser, event->instance);
    case kServiceBrowseFailed:
      // Emptied before the callback runs, so events for the old instances no longer find a group.
      ForgetGroups(browser);
      browser->callback(kDiskBrowseFailed, nullptr, browser->context);
      return kNoErr;
    default:
      return kNoErr;
  }
}

bool DiskBrowser_IsResolving(const DiskBrowser *browser, KVTypeRef disk) {
  if (!browser || !browser->engine) return false;
  const char *name = DiskRecordText(disk, KVSTR("name"));
  const char *type = DiskRecordText(disk, KVSTR("type"));
  const char *domain = DiskRecordText(disk, KVSTR("domain"));
  if (!name || !type || !domain) return false;
  return ServiceBrowser_IsResolving(browser->engine, name, type, domain);
}

// The engine gets the new browser as its context for Dispatch. The caller's pointer is written
// only on success.
int32_t DiskBrowser_Create(DiskBrowser **browser, DiskBrowserCallbackFunction callback, void *context) {
  if (!browser || !callback) return kParamErr;
  auto *created = new (std::nothrow) DiskBrowser{nullptr, {}, {}, callback, context, 0};
  if (!created) return kNoMemoryErr;
  int32_t error = ServiceBrowser_Create(Dispatch, &created->engine, created);
  if (error != kNoErr) {
    delete created;
    return error == kDNSServiceErr_NoMemory ? kNoMemoryErr : error;
  }
  *browser = created;
  return kNoErr;
}

int32_t DiskBrowser_Start(DiskBrowser *browser, const char *serviceType, uint32_t flags, const char *domain) {
  if (!browser) return kBadReferenceErr;
  // Dropped without kDiskRemoved, so a caller that restarts has to clear its own list. The flags
  // are set before the engine starts, since BuildRecord consults them for each event.
  ForgetGroups(browser);
  browser->flags = flags;
  return ServiceBrowser_Start(browser->engine, flags, serviceType, domain);
}

int32_t DiskBrowser_Delete(DiskBrowser *browser) {
  if (!browser) return kBadReferenceErr;
  // The engine goes first: its context is this browser, and the maps refer to its instances.
  ServiceBrowser_Delete(&browser->engine);
  delete browser;
  return kNoErr;
}
