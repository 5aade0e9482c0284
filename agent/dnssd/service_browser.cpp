/*
 * Browses for a service type and resolves the instances found through SRV, TXT and address
 * queries, reporting to one callback. BrowseReply keeps the instances in a list and in an index by
 * name; RequestResolve queues new ones, and StartWaitingResolves starts them while a slot is free.
 * ServiceBrowser_RecordReply takes the answers: an SRV answer gives host and port and starts the
 * TXT and address queries. EndResolve closes a resolve, complete or timed out, and passes its slot
 * on. An instance's `queries` state and the browser's `resolving` and `followed` counts must
 * change together.
 */
#include "agent/dnssd/service_browser.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>

#include <cctype>

#include <algorithm>
#include <cstring>
#include <new>

#include "agent/dnssd/dns_name_text.h"
#include "core/dnssd/dns_sd_calls.h"
#include "core/net/sock_addr.h"

namespace {

constexpr uint16_t kTypeA = 1;
constexpr uint16_t kTypeTXT = 16;
constexpr uint16_t kTypeAAAA = 28;
constexpr uint16_t kTypeSRV = 33;
constexpr uint16_t kClassIN = 1;
// Priority, weight, port and at least the root name.
constexpr size_t kMinSRVAnswer = 7;

// Tells a live browser by its magic number, which ServiceBrowser_Create sets and
// ServiceBrowser_Delete overwrites.
bool IsBrowser(const ServiceBrowser *browser) {
  return browser && browser->magic == kServiceBrowserMagic;
}

bool IsLocal(const std::string &domain) {
  return strcasecmp(domain.c_str(), "local.") == 0 || strcasecmp(domain.c_str(), "local") == 0;
}

// Callers set the kind and its data; the identity is filled in here. The strings point into the
// instance, so a withdrawn instance has to be deleted after this call, not before.
void Deliver(ServiceBrowserEvent event, ServiceInstance *instance) {
  event.browser = instance->browser;
  event.instance = instance;
  event.name = instance->name.c_str();
  event.type = instance->type.c_str();
  event.domain = instance->domain.c_str();
  event.interfaceIndex = instance->interfaceIndex;
  instance->browser->callback(&event, instance->browser->context);
}

void CancelTimer(ServiceInstance *instance) {
  if (!instance->timer) return;
  RunLoop_RemoveTimer(instance->timerRunLoop, instance->timer, kKVRunLoopCommonMode);
  RunLoop_InvalidateTimer(instance->timer);
  KVRelease(instance->timer);
  // Cleared because ServiceBrowser_IsResolving takes a timer that is set as the sign of a running
  // resolve.
  instance->timer = nullptr;
  instance->timerRunLoop = nullptr;
}

void StopQueries(ServiceInstance *instance) {
  ServiceQuery_Stop(&instance->ipv4Query);
  ServiceQuery_Stop(&instance->ipv6Query);
  ServiceQuery_Stop(&instance->srvQuery);
  ServiceQuery_Stop(&instance->txtQuery);
  CancelTimer(instance);
}

std::string NameKey(const char *name, const char *type, const char *domain) {
  // The NULs keep the parts apart: "ab" with "c" and "a" with "bc" give different keys. Lower case
  // makes lookups ignore case, as DNS names do.
  std::string key = std::string(name) + '\0' + type + '\0' + domain;
  for (char &c : key) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return key;
}

// Takes the instance out of the browser's list, index and counts.
void Unlink(ServiceInstance *instance) {
  // The instance's neighbours, or the browser's list ends where it has none, are joined around it.
  // Its own links stay as they were.
  ServiceBrowser *browser = instance->browser;
  (instance->previous ? instance->previous->next : browser->instances) = instance->next;
  (instance->next ? instance->next->previous : browser->lastInstance) = instance->previous;
  auto named = browser->instancesByName.find(NameKey(instance->name.c_str(), instance->type.c_str(),
                                                     instance->domain.c_str()));
  if (named != browser->instancesByName.end()) {
    // Instances of one name on several interfaces share an index entry, which goes with the last
    // of them.
    std::erase(named->second, instance);
    if (named->second.empty()) browser->instancesByName.erase(named);
  }
  bool unused = false;
  // Gives back whatever the state holds: the place in the queue, the resolve slot or the followed
  // slot. Setting kNone afterwards keeps a later EndResolve from counting it down twice.
  if (instance->queries == ServiceQueries::kWaiting) browser->waiting.Remove(instance, &unused);
  if (instance->queries == ServiceQueries::kResolving) --browser->resolving;
  if (instance->queries == ServiceQueries::kFollowed) --browser->followed;
  instance->queries = ServiceQueries::kNone;
}

// Of an instance taken out of its browser.
void DeleteInstance(ServiceInstance *instance) {
  // The queries and the timer carry the instance as their context, so they must end before it is
  // freed.
  StopQueries(instance);
  delete instance;
}

// Sends no events. The list head is read anew each round because Unlink moves it on.
void DeleteAllInstances(ServiceBrowser *browser) {
  while (ServiceInstance *instance = browser->instances) {
    Unlink(instance);
    DeleteInstance(instance);
  }
}

// Tells whether all that the browse flags ask for has arrived. One address of either family is
// enough, unless localRule is set: then each requested family needs one. With both families asked
// for and only an IPv4 address known, the test passes without localRule and fails with it.
bool ResolveTestPasses(const ServiceInstance *instance, bool localRule) {
  uint32_t flags = instance->browser->flags;
  if (!instance->srvReceived) return false;
  if ((flags & kBrowseReadTXT) && !instance->txtReceived) return false;
  bool wantsAddress = flags & (kBrowseResolveIPv4 | kBrowseResolveIPv6);
  if (wantsAddress && !instance->ipv4Present && !instance->ipv6Present) return false;
  if (localRule) {
    if ((flags & kBrowseResolveIPv4) && !instance->ipv4Present) return false;
    if ((flags & kBrowseResolveIPv6) && !instance->ipv6Present) return false;
  }
  return true;
}

void EndResolve(ServiceInstance *instance);

// Ends a resolve whose time is up, judging it by the looser rule. An instance with enough data is
// reported as resolved, unless it was before; then the round ends silently. One without gets an
// SRV event with the timeout error and an empty host.
void OnTimeout(KVRunLoopTimerRef, void *info) {
  auto *instance = static_cast<ServiceInstance *>(info);
  CancelTimer(instance);
  ServiceBrowserEvent event{};
  if (ResolveTestPasses(instance, false)) {
    if (instance->reportedResolved) {
      EndResolve(instance);
      return;
    }
    instance->reportedResolved = true;
    event.kind = kServiceResolved;
  } else {
    event.kind = kServiceSRV;
    event.error = kServiceResolveTimeoutErr;
    event.host = "";
  }
  Deliver(event, instance);
  EndResolve(instance);
}

void RestartTimer(ServiceInstance *instance) {
  CancelTimer(instance);
  KVRunLoopRef runLoop = RunLoop_GetMain();
  if (!runLoop) return;
  // Instances in the local domain and all others have separate time limits.
  double delay = IsLocal(instance->domain) ? kLocalResolveTimeout : kWideAreaResolveTimeout;
  KVRunLoopTimerContext context{0, instance, nullptr, nullptr, nullptr};
  KVRunLoopTimerRef timer =
      RunLoop_CreateTimer(nullptr, RunLoop_GetCurrentTime() + delay, 0, 0, 0, OnTimeout, &context);
  if (!timer) return;
  RunLoop_AddTimer(runLoop, timer, kKVRunLoopCommonMode);
  instance->timer = timer;
  instance->timerRunLoop = runLoop;
}

// Starts a query in the given slot, ending the one that ran there. It is bound to the instance's
// interface, and its answers reach ServiceBrowser_RecordReply with the instance as context.
int32_t StartQuery(ServiceInstance *instance, ServiceQuery *query, const char *fullName, uint16_t rrtype) {
  ServiceQuery_Stop(query);
  DNSServiceRef ref = nullptr;
  // Flags 0: the daemon refuses any other.
  DNSServiceErrorType error = TallyhoDNSSD()->queryRecord(&ref, 0, instance->interfaceIndex, fullName, rrtype,
                                                          kClassIN, ServiceBrowser_RecordReply, instance);
  if (error != kDNSServiceErr_NoError) return error;
  return ServiceQuery_Attach(ref, query);
}

int32_t StartServiceQuery(ServiceInstance *instance, ServiceQuery *query, uint16_t rrtype) {
  char fullName[kDNSServiceMaxDomainName];
  // Joins the three parts into one name and escapes the instance name, which may hold dots and
  // spaces. Host names from SRV answers are complete already and go to StartQuery directly.
  if (DNSServiceConstructFullName(fullName, instance->name.c_str(), instance->type.c_str(),
                                  instance->domain.c_str()) != 0) {
    return kDNSServiceErr_BadParam;
  }
  return StartQuery(instance, query, fullName, rrtype);
}

int32_t StartResolve(ServiceInstance *instance) {
  // Only the list of answers is emptied; `srv` stays, so HandleSRV can tell an unchanged answer
  // from a new one.
  instance->srvAnswers.clear();
  ServiceQuery_Stop(&instance->srvQuery);
  int32_t error = StartServiceQuery(instance, &instance->srvQuery, kTypeSRV);
  // Started even when the query failed: the timeout then ends the resolve and frees its slot.
  RestartTimer(instance);
  return error;
}

// Starts the resolves of waiting instances while there is room.
void StartWaitingResolves(ServiceBrowser *browser) {
  ServiceInstance *instance = nullptr;
  bool unused = false;
  // The room is tested first, so an instance leaves the queue only when it can start. The result
  // of StartResolve is not needed, as its timer ends a failed resolve too.
  while (browser->resolving < kServiceResolvesAtOnce && browser->waiting.Take(&instance, &unused)) {
    instance->queries = ServiceQueries::kResolving;
    ++browser->resolving;
    StartResolve(instance);
  }
}

// An instance with queries running resolves again at once; the others wait
// for room.
void RequestResolve(ServiceInstance *instance) {
  ServiceBrowser *browser = instance->browser;
  bool unused = false;
  switch (instance->queries) {
    case ServiceQueries::kResolving:
    case ServiceQueries::kFollowed:
      // The state stays as it is, so a followed instance resolves again without taking a resolve
      // slot.
      StartResolve(instance);
      return;
    case ServiceQueries::kNone:
      instance->queries = ServiceQueries::kWaiting;
      // Queued even when a slot is free; the next call may take it out again at once. The state
      // kWaiting prevents a second entry for the same instance.
      browser->waiting.Put(instance, true, &unused);
      StartWaitingResolves(browser);
      return;
    case ServiceQueries::kWaiting:
      return;
  }
}

// The instance's resolve ended (answered or timed out): it is followed when
// there is room, else its queries end; the next waiting one starts.
void EndResolve(ServiceInstance *instance) {
  // A followed instance that resolved again also ends up here and must not change the counts.
  if (instance->queries != ServiceQueries::kResolving) return;
  ServiceBrowser *browser = instance->browser;
  --browser->resolving;
  if (browser->followed < kServiceInstancesFollowed) {
    // Its queries keep running, so later changes still reach the callback.
    instance->queries = ServiceQueries::kFollowed;
    ++browser->followed;
  } else {
    instance->queries = ServiceQueries::kNone;
    StopQueries(instance);
  }
  // Comes after the count went down, so that the freed slot can be used.
  StartWaitingResolves(browser);
}

ServiceInstance *FindInstance(ServiceBrowser *browser, uint32_t interfaceIndex, const char *name, const char *type,
                              const char *domain) {
  auto named = browser->instancesByName.find(NameKey(name, type, domain));
  if (named == browser->instancesByName.end()) return nullptr;
  // The same name on another interface is a separate instance.
  for (ServiceInstance *instance : named->second) {
    if (instance->interfaceIndex == interfaceIndex) return instance;
  }
  return nullptr;
}

ServiceInstance *NewInstance(ServiceBrowser *browser, uint32_t interfaceIndex, const char *name, const char *type,
                             const char *domain) {
  auto *instance = new (std::nothrow) ServiceInstance{};
  if (!instance) return nullptr;
  instance->count = 1;
  instance->browser = browser;
  instance->name = name;
  instance->type = type;
  instance->domain = domain;
  instance->interfaceIndex = interfaceIndex;
  // Interface 0 or one that cannot be looked up leaves index 0 and an empty name; link-local
  // addresses then get scope 0.
  if (interfaceIndex != 0 &&
      InterfaceIndexToInfo(interfaceIndex, &instance->interfaceIndexV6, instance->interfaceName) != 0) {
    instance->interfaceIndexV6 = 0;
    instance->interfaceName[0] = 0;
  }
  // Appended at the end, so the list keeps the order of discovery.
  instance->previous = browser->lastInstance;
  (browser->lastInstance ? browser->lastInstance->next : browser->instances) = instance;
  browser->lastInstance = instance;
  browser->instancesByName[NameKey(name, type, domain)].push_back(instance);
  return instance;
}

// Keeps the instances in step with the daemon's announcements and withdrawals.
void BrowseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType error,
                 const char *name, const char *type, const char *domain, void *context) {
  auto *browser = static_cast<ServiceBrowser *>(context);
  if (error != kDNSServiceErr_NoError || !name || !type || !domain) return;
  ServiceInstance *instance = FindInstance(browser, interfaceIndex, name, type, domain);
  ServiceBrowserEvent event{};
  if (flags & kDNSServiceFlagsAdd) {
    if (instance) {
      // Announcements are counted: after two of them, one removal leaves the count at 1 and the
      // instance stays.
      ++instance->count;
    } else {
      instance = NewInstance(browser, interfaceIndex, name, type, domain);
      if (!instance) return;
    }
    uint32_t resolving = kBrowseResolveIPv4 | kBrowseResolveIPv6 | kBrowseReadTXT;
    // Comes before the event, so that ServiceBrowser_IsResolving can already answer for this
    // instance inside the callback. A browse that wants neither addresses nor TXT only announces.
    if ((browser->flags & resolving) && !(browser->flags & kBrowseNoResolve)) RequestResolve(instance);
    event.kind = kServiceAnnounced;
    if (flags & kDNSServiceFlagsMoreComing) event.flags = kServiceEventMoreComing;
    Deliver(event, instance);
    return;
  }
  // A removal for an unknown instance is ignored; a known one goes when its count reaches 0.
  if (!instance || --instance->count > 0) return;
  // Unlinked before the event, so a lookup from the callback no longer finds it, and deleted
  // after, as the event points to its strings.
  Unlink(instance);
  event.kind = kServiceWithdrawn;
  Deliver(event, instance);
  DeleteInstance(instance);
  // The withdrawn instance may have held a resolve slot.
  StartWaitingResolves(browser);
}

// The browse query failed: its instances go, each withdrawn, then the user
// hears of it.
void OnBrowseFailed(void *context, int32_t error) {
  auto *browser = static_cast<ServiceBrowser *>(context);
  while (ServiceInstance *instance = browser->instances) {
    Unlink(instance);
    ServiceBrowserEvent withdrawn{};
    withdrawn.kind = kServiceWithdrawn;
    Deliver(withdrawn, instance);
    DeleteInstance(instance);
  }
  // Filled in directly because Deliver needs an instance and none is left.
  ServiceBrowserEvent failed{};
  failed.kind = kServiceBrowseFailed;
  failed.browser = browser;
  failed.error = error;
  browser->callback(&failed, browser->context);
}

// Adds or removes an SRV answer; false for one that is never used.
bool NoteSRVAnswer(ServiceInstance *instance, bool added, const uint8_t *data, size_t length) {
  if (length < kMinSRVAnswer || length > kMaxSRVAnswer) return false;
  char host[kDNSNameTextSize];
  // The host name follows six bytes of priority, weight and port. The text is thrown away; the
  // call only checks that the name can be read.
  if (!DNSNameToText(data + 6, data + length, host)) return false;
  std::vector<uint8_t> answer(data, data + length);
  auto &answers = instance->srvAnswers;
  // Answers are compared as whole byte strings, so a repeated one is not stored twice and a
  // removal must match exactly.
  auto found = std::find(answers.begin(), answers.end(), answer);
  if (added && found == answers.end()) answers.push_back(std::move(answer));
  if (!added && found != answers.end()) answers.erase(found);
  return true;
}

// False when the handling ends here.
bool HandleSRV(ServiceInstance *instance, DNSServiceFlags flags, const uint8_t *data, size_t length,
               ServiceBrowserEvent *event) {
  if (!NoteSRVAnswer(instance, flags & kDNSServiceFlagsAdd, data, length)) return false;
  // The oldest answer still held is the one in use. With A and B held, removing B changes nothing,
  // while removing A switches to B. When the last one goes, the old host and port stay.
  if (instance->srvAnswers.empty() || instance->srvAnswers.front() == instance->srv) return false;
  instance->srv = instance->srvAnswers.front();
  const uint8_t *srv = instance->srv.data();
  // The port is big-endian: 0x1f 0x90 gives 8080.
  instance->port = static_cast<uint16_t>((srv[4] << 8) | srv[5]);
  char host[kDNSNameTextSize];
  // The result needs no check, as NoteSRVAnswer converted these same bytes before storing them.
  DNSNameToText(srv + 6, srv + instance->srv.size(), host);
  instance->host = host;
  instance->srvReceived = true;
  instance->srvMoreComing = flags & kDNSServiceFlagsMoreComing;
  uint32_t browseFlags = instance->browser->flags;
  // TXT belongs to the service's name, but the address queries below ask for the host just
  // learned.
  if (browseFlags & kBrowseReadTXT) StartServiceQuery(instance, &instance->txtQuery, kTypeTXT);
  if (browseFlags & (kBrowseResolveIPv4 | kBrowseResolveIPv6)) {
    // Addresses of the previous host must not count for the new one, so they and their flags go
    // before the new queries start.
    instance->addresses.clear();
    instance->ipv4Present = instance->ipv4MoreComing = false;
    instance->ipv6Present = instance->ipv6MoreComing = false;
    ServiceQuery_Stop(&instance->ipv4Query);
    ServiceQuery_Stop(&instance->ipv6Query);
    if ((browseFlags & kBrowseResolveIPv4) &&
        StartQuery(instance, &instance->ipv4Query, instance->host.c_str(), kTypeA) != kDNSServiceErr_NoError) {
      return false;
    }
    if ((browseFlags & kBrowseResolveIPv6) &&
        StartQuery(instance, &instance->ipv6Query, instance->host.c_str(), kTypeAAAA) != kDNSServiceErr_NoError) {
      return false;
    }
  } else if (!(browseFlags & kBrowseKeepSRVQuery)) {
    // With no addresses wanted, one SRV answer is enough unless the browse asked to keep the
    // query. With addresses it runs on, to notice a change of host.
    ServiceQuery_Stop(&instance->srvQuery);
  }
  event->kind = kServiceSRV;
  event->host = instance->host.c_str();
  event->port = instance->port;
  return true;
}

void HandleTXT(ServiceInstance *instance, DNSServiceFlags flags, const uint8_t *data, size_t length,
               ServiceBrowserEvent *event) {
  instance->txt.assign(data, data + length);
  // A NUL is added after the copied data but not counted in the length. An empty record still
  // counts as received.
  instance->txt.push_back(0);
  instance->txtLength = length;
  instance->txtReceived = true;
  instance->txtMoreComing = flags & kDNSServiceFlagsMoreComing;
  event->kind = kServiceTXT;
  event->host = instance->host.c_str();
  event->txt = instance->txt.data();
  event->txtLength = length;
}

// Matches fe80::/10: the second byte may be 0x80 to 0xbf, whose top two bits are 10.
bool IsLinkLocal(const uint8_t *address) {
  return address[0] == 0xfe && (address[1] & 0xc0) == 0x80;
}

// False for an address of the wrong length.
bool HandleAddress(ServiceInstance *instance, DNSServiceFlags flags, uint16_t rrtype, const uint8_t *data,
                   size_t length, sockaddr_storage *address) {
  *address = {};
  bool ipv6 = rrtype == kTypeAAAA;
  if (ipv6) {
    if (length != 16) return false;
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(address);
    in6->sin6_family = AF_INET6;
    // The port is known by now, because address queries are started only from HandleSRV, after it
    // has set the port.
    in6->sin6_port = htons(instance->port);
    memcpy(&in6->sin6_addr, data, 16);
    // A link-local address can be used only together with its interface, so it gets the
    // interface's index as scope.
    if (IsLinkLocal(data)) in6->sin6_scope_id = instance->interfaceIndexV6;
  } else {
    if (length != 4) return false;
    auto *in = reinterpret_cast<sockaddr_in *>(address);
    in->sin_family = AF_INET;
    in->sin_port = htons(instance->port);
    memcpy(&in->sin_addr, data, 4);
  }
  auto &addresses = instance->addresses;
  auto *key = reinterpret_cast<const sockaddr *>(address);
  auto found = std::find_if(addresses.begin(), addresses.end(), [&](const sockaddr_storage &other) {
    return other.ss_family == address->ss_family &&
           CompareSockAddr(reinterpret_cast<const sockaddr *>(&other), key) == 0;
  });
  bool added = flags & kDNSServiceFlagsAdd;
  if (added && found == addresses.end()) addresses.push_back(*address);
  if (!added && found != addresses.end()) addresses.erase(found);
  // Counted again from the list rather than taken from this answer: after one of two IPv4
  // addresses is removed, IPv4 is still present.
  bool present = std::any_of(addresses.begin(), addresses.end(), [&](const sockaddr_storage &other) {
    return other.ss_family == address->ss_family;
  });
  bool more = flags & kDNSServiceFlagsMoreComing;
  (ipv6 ? instance->ipv6Present : instance->ipv4Present) = present;
  (ipv6 ? instance->ipv6MoreComing : instance->ipv4MoreComing) = more;
  // Outside the local domain the query ends with its first answer. Local ones run on and report
  // later additions and removals.
  if (!IsLocal(instance->domain)) ServiceQuery_Stop(ipv6 ? &instance->ipv6Query : &instance->ipv4Query);
  return true;
}

}  // namespace

// Takes the answers of the queries StartQuery started. It stores the answer, reports it, and then
// checks whether it completes the resolve.
void ServiceBrowser_RecordReply(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error,
                                const char *, uint16_t rrtype, uint16_t rrclass, uint16_t length, const void *data,
                                uint32_t, void *context) {
  auto *instance = static_cast<ServiceInstance *>(context);
  // Empty data may come with a null pointer, but a null with a length is dropped.
  if (error != kDNSServiceErr_NoError || rrclass != kClassIN || (!data && length)) return;
  const auto *bytes = static_cast<const uint8_t *>(data);
  ServiceBrowserEvent event{};
  sockaddr_storage address;
  switch (rrtype) {
    case kTypeSRV:
      if (!HandleSRV(instance, flags, bytes, length, &event)) return;
      break;
    case kTypeTXT:
      // A removed TXT record is ignored, so the last text stays in place.
      if (!(flags & kDNSServiceFlagsAdd)) return;
      HandleTXT(instance, flags, bytes, length, &event);
      break;
    case kTypeA:
    case kTypeAAAA:
      if (!HandleAddress(instance, flags, rrtype, bytes, length, &address)) return;
      event.kind = kServiceAddress;
      // Points to a local variable, so the callback has to copy an address it wants to keep.
      event.address = reinterpret_cast<const sockaddr *>(&address);
      break;
    default:
      return;
  }
  if (flags & kDNSServiceFlagsAdd) event.flags |= kServiceEventAdded;
  if (flags & kDNSServiceFlagsMoreComing) event.flags |= kServiceEventMoreComing;
  Deliver(event, instance);
  // While any record type has announced more answers, completion waits, so that the resolved event
  // comes after the whole batch.
  bool moreComing = instance->srvMoreComing || instance->txtMoreComing || instance->ipv4MoreComing ||
                    instance->ipv6MoreComing;
  // The local domain uses the stricter rule and waits for each requested family. If one never
  // answers, OnTimeout settles for the other.
  if (moreComing || !ResolveTestPasses(instance, IsLocal(instance->domain))) return;
  if (instance->reportedResolved) {
    // Resolved again after a new announcement: nothing more to report.
    if (instance->queries == ServiceQueries::kResolving) {
      CancelTimer(instance);
      EndResolve(instance);
    }
    return;
  }
  CancelTimer(instance);
  // Set before the event, and with the timer already gone, so that ServiceBrowser_IsResolving no
  // longer counts this instance inside the callback.
  instance->reportedResolved = true;
  ServiceBrowserEvent resolved{};
  resolved.kind = kServiceResolved;
  Deliver(resolved, instance);
  EndResolve(instance);
}

bool ServiceBrowser_IsResolving(const ServiceBrowser *browser, const char *name, const char *type,
                                const char *domain) {
  auto named = browser->instancesByName.find(NameKey(name, type, domain));
  if (named == browser->instancesByName.end()) return false;
  return std::any_of(named->second.begin(), named->second.end(), [](const ServiceInstance *instance) {
    // A queued instance has no timer yet, so its state is checked as well. One match on any
    // interface is enough.
    bool waiting = instance->queries == ServiceQueries::kWaiting;
    return !instance->reportedResolved && (waiting || instance->timer != nullptr);
  });
}

// Only prepares the browser; browsing begins with ServiceBrowser_Start.
int32_t ServiceBrowser_Create(ServiceBrowserCallback callback, ServiceBrowser **browser, void *context) {
  if (!callback || !browser) return kDNSServiceErr_BadParam;
  auto *created = new (std::nothrow) ServiceBrowser{};
  if (!created) return kDNSServiceErr_NoMemory;
  created->magic = kServiceBrowserMagic;
  created->callback = callback;
  created->context = context;
  *browser = created;
  return kDNSServiceErr_NoError;
}

int32_t ServiceBrowser_Start(ServiceBrowser *browser, uint32_t flags, const char *serviceType, const char *domain) {
  if (!IsBrowser(browser)) return kDNSServiceErr_BadReference;
  if (!serviceType) return kDNSServiceErr_BadParam;
  // A second start begins afresh: the old query and its instances go without withdrawn events.
  ServiceQuery_Stop(&browser->browseQuery);
  DeleteAllInstances(browser);
  browser->flags = flags;
  DNSServiceRef ref = nullptr;
  DNSServiceErrorType error =
      TallyhoDNSSD()->browse(&ref, 0, kDNSServiceInterfaceIndexAny, serviceType, domain, BrowseReply, browser);
  if (error != kDNSServiceErr_NoError) return error;
  error = ServiceQuery_Attach(ref, &browser->browseQuery);
  if (error != kDNSServiceErr_NoError) return error;
  browser->browseQuery.failed = OnBrowseFailed;
  browser->browseQuery.failedContext = browser;
  return kDNSServiceErr_NoError;
}

int32_t ServiceBrowser_Delete(ServiceBrowser **browser) {
  if (!browser || !IsBrowser(*browser)) return kDNSServiceErr_BadReference;
  ServiceBrowser *deleted = *browser;
  // Stopped first, since BrowseReply gets the browser as context and could otherwise add instances
  // to it.
  ServiceQuery_Stop(&deleted->browseQuery);
  DeleteAllInstances(deleted);
  deleted->magic = kServiceBrowserFreedMagic;
  delete deleted;
  *browser = nullptr;
  return kDNSServiceErr_NoError;
}
