/*
 * Turns questions and resolutions of the multicast DNS core into handles that callers start and
 * stop, and into events for their callbacks. Clients and resolves sit in two global linked lists,
 * and a handle counts as valid while its list holds it, so entry points and core callbacks look it
 * up before use. Answers arrive through BrowseCallback and ResolveCallback; with automatic
 * resolving, a newly cached instance goes from the first into a resolve whose result returns to
 * the browsing client. Initialisation must come first, as the other calls depend on gInstance, and
 * termination drains both lists before closing the core.
 */
#include "core/mdns/mdns_api.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/mdns/mdns_api_txt.h"
#include "core/mdns/mdns_cache.h"
#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_service_names.h"
#include "core/mdns/mdns_service_resolve.h"

// One browsing handle, allocated zeroed and linked into gClients until DeleteClientLocked frees
// it. The core works on the embedded question, so the query has to be stopped before this memory
// goes away.
struct mDNSAPIClient {
  mDNSAPIClient *next;
  uint32_t flags;
  mDNSAPIClientCallback callback;
  void *context;
  CoreQuestion browse;
  // True only between a successful start and the matching stop; it decides whether there is a
  // query to stop and whether a new browse may begin.
  bool browsing;
  uint32_t browseFlags;
  char type[kMDNSAPIMaxText + 1];
  char domain[kMDNSAPIMaxText + 1];
};

// One resolve, linked into gResolves until StopResolveLocked or a failed start frees it. It embeds
// the core's resolution state, so that memory must outlive the core's use of it.
struct mDNSAPIResolve {
  mDNSAPIResolve *next;
  uint32_t flags;
  mDNSAPIResolveCallback callback;
  void *context;
  // Null for a resolve that belongs to no client; otherwise the client whose StopBrowse or
  // deletion also ends this resolve.
  mDNSAPIClient *owner;
  bool running;
  CoreServiceResolution resolution;
  // The parsed name, kept for comparing with removed instances and with later requests; the three
  // texts below are only echoed back in events.
  MDNSName fullName;
  char name[kMDNSAPIMaxText + 1];
  char type[kMDNSAPIMaxText + 1];
  char domain[kMDNSAPIMaxText + 1];
};

namespace {

constexpr char kDefaultDomain[] = "local.";
constexpr uint32_t kValidInitializeFlags = kMDNSAPIAdvertiseLocalAddresses;
constexpr uint32_t kValidResolveFlags =
    kMDNSAPIResolveOnce | kMDNSAPIResolveUnlessRunning | kMDNSAPIResolveStopWithInstance;

// Guarded by the core's lock, except gInstance, which says whether the rest
// exists.
mDNS gCore;
MDNSLinuxPlatform gLayer;
std::atomic<mDNS *> gInstance{nullptr};
// Allocated here and lent to the core, so it may be freed only after mDNS_Close.
CacheUnit *gCache;
mDNSAPIClient *gClients;    // newest first
mDNSAPIResolve *gResolves;  // newest first

// Holds the core's lock for the scope of an interface call.
class CoreLock {
 public:
  explicit CoreLock(mDNS *m) : m_(m) { mDNS_Lock(m_); }
  ~CoreLock() { mDNS_Unlock(m_); }
  CoreLock(const CoreLock &) = delete;
  CoreLock &operator=(const CoreLock &) = delete;

 private:
  mDNS *m_;
};

// The size is fixed, so the destination must hold kMDNSAPIMaxText + 1 bytes. A 300-character text
// keeps its first 255 characters plus the terminator, and null becomes an empty text.
void CopyText(char *to, const char *from) {
  snprintf(to, kMDNSAPIMaxText + 1, "%s", from != nullptr ? from : "");
}

// Compares addresses without reading through the argument, so a null client simply gives false.
// The caller must hold the lock.
bool IsListed(const mDNSAPIClient *client) {
  for (const mDNSAPIClient *c = gClients; c != nullptr; c = c->next) {
    if (c == client) return true;
  }
  return false;
}

bool IsListed(const mDNSAPIResolve *resolve) {
  for (const mDNSAPIResolve *r = gResolves; r != nullptr; r = r->next) {
    if (r == resolve) return true;
  }
  return false;
}

// Walks the links rather than the nodes, so removing the head needs no special case. The item is
// not freed, and an item that is not in the list leaves it unchanged.
template <typename T>
void Unlink(T **list, T *item) {
  for (T **p = list; *p != nullptr; p = &(*p)->next) {
    if (*p == item) {
      *p = item->next;
      return;
    }
  }
}

mDNSAPIInterface InterfaceOf(mDNS *m, MDNSInterfaceID id) {
  mDNSAPIInterface interface {};
  interface.id = id;
  interface.index = mDNSPlatformInterfaceIndexFromID(m, id);
  MDNSAddress address;
  // An index of 0 or -1 has no kernel interface behind it, so the lookup is skipped and name and
  // address stay zeroed. The address is read only after the lookup has filled it.
  if (interface.index > 0 && mDNSPlatformInterfaceInfoFromID(m, id, interface.name, &address) == kMDNSNoErr) {
    interface.address.type = address.type;
    memcpy(interface.address.ip, address.ip, sizeof address.ip);
  }
  return interface;
}

// Ends a resolve and frees it, so the pointer is dead on return. Unlinking comes first: if the
// stopped callback passes the same handle to mDNSAPI_StopResolve, it gets kMDNSAPIBadReferenceErr
// instead of a second free. The callback runs on whichever thread asked for the stop.
void StopResolveLocked(mDNS *m, mDNSAPIResolve *resolve) {
  Unlink(&gResolves, resolve);
  if (resolve->running) mDNSCore_StopServiceResolve(m, &resolve->resolution);
  resolve->running = false;
  mDNSAPIEvent event{};
  event.code = kMDNSAPIEventStopped;
  resolve->callback(resolve->context, resolve, kMDNSNoErr, &event);
  free(resolve);
}

void StopOwnedResolves(mDNS *m, const mDNSAPIClient *owner) {
  for (mDNSAPIResolve *r = gResolves; r != nullptr;) {
    mDNSAPIResolve *next = r->next;
    if (r->owner == owner) StopResolveLocked(m, r);
    r = next;
  }
}

// Stops the query before its memory is freed, then the owned resolves, so their stopped events
// reach their callbacks before the client's own. The client is unlinked before its last callback,
// which makes a nested delete of the same handle fail with kMDNSAPIBadReferenceErr.
void DeleteClientLocked(mDNS *m, mDNSAPIClient *client) {
  if (client->browsing) mDNS_StopQuery_internal(m, &client->browse);
  client->browsing = false;
  StopOwnedResolves(m, client);
  Unlink(&gClients, client);
  mDNSAPIEvent event{};
  event.code = kMDNSAPIEventStopped;
  client->callback(client->context, client, kMDNSNoErr, &event);
  free(client);
}

void ResolveCallback(mDNS *m, CoreServiceResolution *resolution) {
  auto *resolve = static_cast<mDNSAPIResolve *>(resolution->context);
  if (!IsListed(resolve)) return;
  // Lives on this stack frame, which is why the text in the event cannot outlast the callback.
  char txtText[kMaxResolvedTXT + 1];
  MDNSTXTToText(resolution->txt, resolution->txtLength, txtText);
  mDNSAPIEvent event{};
  event.code = kMDNSAPIEventResolved;
  mDNSAPIResolveEvent &e = event.u.resolve;
  e.name = resolve->name;
  e.type = resolve->type;
  e.domain = resolve->domain;
  e.interface = InterfaceOf(m, resolution->interfaceID);
  e.target.type = resolution->address.type;
  memcpy(e.target.ip, resolution->address.ip, sizeof e.target.ip);
  e.target.port = resolution->port;
  e.txtText = txtText;
  e.txt = resolution->txt;
  e.txtLength = resolution->txtLength;
  MDNSNameToText(&resolve->fullName, e.fullName, kNameEscape);
  resolve->callback(resolve->context, resolve, kMDNSNoErr, &event);
  // The callback may have stopped the resolve itself, so the list is searched again before the
  // flags are read. A one-shot resolve thus reports its result first and the stopped event second.
  if (IsListed(resolve) && (resolve->flags & kMDNSAPIResolveOnce) != 0) StopResolveLocked(m, resolve);
}

// Resolves of an automatic browse report to their client as event 30.
void AutoResolveCallback(void *context, mDNSAPIResolve *, int32_t error, const mDNSAPIEvent *event) {
  auto *client = static_cast<mDNSAPIClient *>(context);
  // Lets only results through: the stopped event of an automatic resolve is dropped here and does
  // not reach the client.
  if (event->code != kMDNSAPIEventResolved || !IsListed(client)) return;
  mDNSAPIEvent forwarded{};
  forwarded.code = kMDNSAPIEventAutoResolved;
  forwarded.u.resolved = event;
  client->callback(client->context, client, error, &forwarded);
}

// The instance, type and domain of a full name; false when a part is invalid.
bool BuildFullName(const char *name, const char *type, const char *domain, MDNSName *fullName) {
  MDNSLabel instance;
  MDNSName typeName;
  MDNSName domainName;
  MDNSLabelFromText(&instance, name);
  return instance.bytes[0] != 0 && MDNSNameFromText(&typeName, type) != nullptr &&
         MDNSNameFromText(&domainName, domain) != nullptr &&
         ConstructServiceName(fullName, &instance, &typeName, &domainName) != nullptr;
}

// Any listed resolve with this name counts, whoever owns it.
bool ResolveRuns(const MDNSName *fullName) {
  for (const mDNSAPIResolve *r = gResolves; r != nullptr; r = r->next) {
    if (MDNSSameName(&r->fullName, fullName)) return true;
  }
  return false;
}

// Shared by the public call and automatic resolving; the caller holds the lock. When out is given
// it is null unless a new resolve was started, so success with a null handle means that one of
// that name was already listed.
int32_t StartResolveLocked(mDNS *m, uint32_t flags, const char *name, const char *type, const char *domain,
                           mDNSAPIResolveCallback callback, void *context, mDNSAPIClient *owner,
                           mDNSAPIResolve **out) {
  if (out != nullptr) *out = nullptr;
  MDNSName fullName;
  if (!BuildFullName(name, type, domain, &fullName)) return kMDNSAPIBadParamErr;
  if ((flags & kMDNSAPIResolveUnlessRunning) != 0 && ResolveRuns(&fullName)) return kMDNSNoErr;
  auto *resolve = static_cast<mDNSAPIResolve *>(calloc(1, sizeof(mDNSAPIResolve)));
  if (resolve == nullptr) return kMDNSAPINoMemoryErr;
  resolve->flags = flags;
  resolve->callback = callback;
  resolve->context = context;
  resolve->owner = owner;
  resolve->fullName = fullName;
  CopyText(resolve->name, name);
  CopyText(resolve->type, type);
  CopyText(resolve->domain, domain);
  // Linked before the start because ResolveCallback ignores a resolve it cannot find in the list.
  // A failed start therefore has to unlink it again, and frees it without a stopped event.
  resolve->next = gResolves;
  gResolves = resolve;
  int32_t status =
      mDNSCore_StartServiceResolve(m, &resolve->resolution, &fullName, nullptr, ResolveCallback, resolve);
  if (status != kMDNSNoErr) {
    Unlink(&gResolves, resolve);
    free(resolve);
    return status;
  }
  resolve->running = true;
  if (out != nullptr) *out = resolve;
  return kMDNSNoErr;
}

// Ends the resolves that asked to stop with their instance, matching by name alone: their owner
// plays no part.
void InstanceRemoved(mDNS *m, const MDNSName *fullName) {
  for (mDNSAPIResolve *r = gResolves; r != nullptr;) {
    mDNSAPIResolve *next = r->next;
    if ((r->flags & kMDNSAPIResolveStopWithInstance) != 0 && MDNSSameName(&r->fullName, fullName)) {
      StopResolveLocked(m, r);
    }
    r = next;
  }
}

// Reports a PTR answer as an instance added or removed. The record's target is split into its
// parts, so Desk._http._tcp.local. gives the name Desk, the type _http._tcp and the domain local;
// a target that does not split is ignored.
void BrowseCallback(mDNS *m, CoreQuestion *question, const MDNSRecord *answer, int addRecord) {
  auto *client = static_cast<mDNSAPIClient *>(question->context);
  if (answer->rrtype != kRRTypePTR || !IsListed(client)) return;
  const MDNSName *fullName = &answer->rdata->u.name;
  MDNSLabel instance;
  MDNSName type;
  MDNSName domain;
  if (!SplitServiceName(fullName, &instance, &type, &domain)) return;
  mDNSAPIEvent event{};
  mDNSAPIBrowseEvent &e = event.u.browse;
  e.interface = InterfaceOf(m, answer->interfaceID);
  // The instance name is left unescaped because BuildFullName reads it back as one plain label,
  // while type and domain keep escapes because they are parsed again as dotted names.
  MDNSLabelToText(&instance, e.name, 0);
  MDNSNameToText(&type, e.type, kNameEscape);
  MDNSNameToText(&domain, e.domain, kNameEscape);
  if (addRecord == kAnswerRemoved) {
    InstanceRemoved(m, fullName);
    event.code = kMDNSAPIEventInstanceRemoved;
    client->callback(client->context, client, kMDNSNoErr, &event);
    return;
  }
  event.code = kMDNSAPIEventInstanceAdded;
  client->callback(client->context, client, kMDNSNoErr, &event);
  // An instance the cache could not keep is never removed, so nothing would
  // stop its resolve: only cached instances are resolved.
  if (addRecord == kAnswerAdded && IsListed(client) &&
      (client->browseFlags & kMDNSAPIBrowseAutoResolve) != 0) {
    // Unless-running keeps a second resolve of the same name from starting, and stop-with-instance
    // lets InstanceRemoved end this one. The client is both context and owner, so results reach it
    // and StopBrowse cleans up; no handle is needed.
    StartResolveLocked(m, kMDNSAPIResolveUnlessRunning | kMDNSAPIResolveStopWithInstance, e.name, e.type,
                       e.domain, AutoResolveCallback, client, client, nullptr);
  }
}

// Only a change of the interfaces would matter, for the interface ids held
// by registrations; this interface registers nothing of its own (the host
// records of kMDNSAPIAdvertiseLocalAddresses belong to the core's interface
// entries, which make them again) and runs its questions on every interface,
// so every status (among them kMDNSGrowCache: the cache never grows) is
// ignored.
void StatusCallback(mDNS *, int32_t) {}

}  // namespace

int32_t mDNSAPI_Initialize(uint32_t flags, uint32_t cacheUnits) {
  // Masks out the known bit: flags 1 leaves 0 and passes, while 2 or 3 leaves 2 and is refused.
  if ((flags & ~kValidInitializeFlags) != 0) return kMDNSAPIBadFlagsErr;
  if (gInstance.load() != nullptr) return kMDNSAPIBadStateErr;
  uint32_t count = cacheUnits != 0 ? cacheUnits : kMDNSAPIDefaultCacheUnits;
  gCache = static_cast<CacheUnit *>(calloc(count, sizeof(CacheUnit)));
  if (gCache == nullptr) return kMDNSAPINoMemoryErr;
  mDNSPlatformLinux_Init(&gLayer);
  uint32_t coreFlags = (flags & kMDNSAPIAdvertiseLocalAddresses) != 0 ? kMDNSInitAdvertiseLocalAddresses : 0;
  int32_t status =
      mDNSCore_Initialize(&gCore, &gLayer.platform, gCache, count, coreFlags, StatusCallback, nullptr);
  if (status != kMDNSNoErr) {
    // The core was handed the cache, so it is closed before the cache is freed, even though its
    // start failed.
    mDNS_Close(&gCore);
    free(gCache);
    gCache = nullptr;
    return status;
  }
  // Published last, so other calls report not initialised until the core has started.
  gInstance = &gCore;
  return kMDNSNoErr;
}

void mDNSAPI_Terminate() {
  mDNS *m = gInstance.load();
  if (m == nullptr) return;
  // Clients go first, since deleting one also stops the resolves it owns; the second loop ends
  // those that remain. Both take the head each time, which the deletion unlinks.
  mDNS_Lock(m);
  while (gClients != nullptr) DeleteClientLocked(m, gClients);
  while (gResolves != nullptr) StopResolveLocked(m, gResolves);
  // Cleared while the lock is still held and before the core closes, so later calls are turned
  // away. The local m stays usable because gCore is static.
  gInstance = nullptr;
  mDNS_Unlock(m);
  mDNS_Close(m);
  free(gCache);
  gCache = nullptr;
}

int32_t mDNSAPI_CreateClient(uint32_t flags, mDNSAPIClientCallback callback, void *context,
                             mDNSAPIClient **client) {
  mDNS *m = gInstance.load();
  if (m == nullptr) return kMDNSAPINotInitializedErr;
  if (flags != 0) return kMDNSAPIBadFlagsErr;
  if (callback == nullptr) return kMDNSAPIBadParamErr;
  auto *c = static_cast<mDNSAPIClient *>(calloc(1, sizeof(mDNSAPIClient)));
  if (c == nullptr) return kMDNSAPINoMemoryErr;
  c->callback = callback;
  c->context = context;
  // Arguments and memory are settled before this point, so the lock covers only the linking and
  // the handing out of the handle.
  CoreLock lock(m);
  c->next = gClients;
  gClients = c;
  if (client != nullptr) *client = c;
  return kMDNSNoErr;
}

int32_t mDNSAPI_DeleteClient(mDNSAPIClient *client, uint32_t flags) {
  mDNS *m = gInstance.load();
  if (m == nullptr) return kMDNSAPINotInitializedErr;
  if (flags != 0) return kMDNSAPIBadFlagsErr;
  CoreLock lock(m);
  if (!IsListed(client)) return kMDNSAPIBadReferenceErr;
  // The stopped event is delivered inside this call, with the lock held, so the callback has
  // already run when it returns.
  DeleteClientLocked(m, client);
  return kMDNSNoErr;
}

// Starts the client's single browse; a second one needs mDNSAPI_StopBrowse first. After a failure
// the client stays listed and not browsing, so the call can be repeated with other arguments.
int32_t mDNSAPI_StartBrowse(mDNSAPIClient *client, uint32_t flags, const char *serviceType,
                            const char *domain) {
  mDNS *m = gInstance.load();
  if (m == nullptr) return kMDNSAPINotInitializedErr;
  if (flags != 0 && flags != kMDNSAPIBrowseAutoResolve) return kMDNSAPIBadFlagsErr;
  CoreLock lock(m);
  if (!IsListed(client)) return kMDNSAPIBadReferenceErr;
  if (client->browsing) return kMDNSAPIBadStateErr;
  if (serviceType == nullptr || serviceType[0] == '\0') return kMDNSAPIBadParamErr;
  if (domain == nullptr || domain[0] == '\0' || strcmp(domain, ".") == 0) domain = kDefaultDomain;
  // Set before the query starts because BrowseCallback consults it for each added instance.
  client->browseFlags = flags;
  CopyText(client->type, serviceType);
  CopyText(client->domain, domain);
  MDNSName type;
  MDNSName domainName;
  // Parses the stored copies rather than the arguments, so a text longer than the limit is browsed
  // in its shortened form.
  if (MDNSNameFromText(&type, client->type) == nullptr ||
      MDNSNameFromText(&domainName, client->domain) == nullptr) {
    return kMDNSAPIBadParamErr;
  }
  int32_t status =
      mDNSCore_StartServiceBrowse(m, &client->browse, &type, &domainName, nullptr, BrowseCallback, client);
  if (status == kMDNSNoErr) client->browsing = true;
  return status;
}

// Leaves the client listed and ready for another browse. The browse itself sends no stopped event,
// but the resolves owned by this client, including those the caller started with it as owner, are
// ended and send theirs.
int32_t mDNSAPI_StopBrowse(mDNSAPIClient *client, uint32_t flags) {
  mDNS *m = gInstance.load();
  if (m == nullptr) return kMDNSAPINotInitializedErr;
  if (flags != 0) return kMDNSAPIBadFlagsErr;
  CoreLock lock(m);
  if (!IsListed(client)) return kMDNSAPIBadReferenceErr;
  if (!client->browsing) return kMDNSAPIBadStateErr;
  mDNS_StopQuery_internal(m, &client->browse);
  client->browsing = false;
  StopOwnedResolves(m, client);
  return kMDNSNoErr;
}

int32_t mDNSAPI_StartResolve(uint32_t flags, const char *name, const char *type, const char *domain,
                             mDNSAPIResolveCallback callback, void *context, mDNSAPIClient *owner,
                             mDNSAPIResolve **resolve) {
  mDNS *m = gInstance.load();
  if (m == nullptr) return kMDNSAPINotInitializedErr;
  if ((flags & ~kValidResolveFlags) != 0) return kMDNSAPIBadFlagsErr;
  if (name == nullptr || type == nullptr || domain == nullptr || callback == nullptr)
    return kMDNSAPIBadParamErr;
  // Without a handle, an owner or a flag that ends it, only mDNSAPI_Terminate could ever stop the
  // resolve, so the request is refused. Kind 2, unless-running, does not help here, as it only
  // affects the start.
  if (resolve == nullptr && owner == nullptr &&
      (flags & (kMDNSAPIResolveOnce | kMDNSAPIResolveStopWithInstance)) == 0) {
    return kMDNSAPIBadParamErr;
  }
  CoreLock lock(m);
  // A null owner is allowed, but a given one must be a live client, because its deletion is what
  // will end the resolve.
  if (owner != nullptr && !IsListed(owner)) return kMDNSAPIBadReferenceErr;
  return StartResolveLocked(m, flags, name, type, domain, callback, context, owner, resolve);
}

int32_t mDNSAPI_StopResolve(mDNSAPIResolve *resolve, uint32_t flags) {
  mDNS *m = gInstance.load();
  if (m == nullptr) return kMDNSAPINotInitializedErr;
  if (flags != 0) return kMDNSAPIBadFlagsErr;
  CoreLock lock(m);
  if (!IsListed(resolve)) return kMDNSAPIBadReferenceErr;
  StopResolveLocked(m, resolve);
  return kMDNSNoErr;
}

mDNS *mDNSAPI_Core() {
  return gInstance.load();
}
