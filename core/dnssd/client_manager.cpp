/*
 * Follows the instances of a DNS-SD service type and groups them into devices, whose changes reach
 * the client through an event callback. A browse reply makes a service, the service waits for one
 * of a limited number of slots to query its TXT record, and the answer files it under the device
 * with its key. Queries are started on a pool thread and read on the reply queue, but services,
 * devices and the index change on the main queue with the manager's lock held. Work in flight
 * holds a reference to the manager and checks on arrival whether it still counts.
 */
#include "core/dnssd/client_manager.h"

#include <net/if.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/format/format.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_scalars.h"
#include "core/dnssd/dns_sd_calls.h"
#include "core/dnssd/client_manager_index.h"
#include "core/dnssd/client_manager_internal.h"
#include "core/text/text_hex.h"

LogUtilsCategory gTallyhoManagerLog{.initLevel = kLogLevelVerbose, .name = "TallyhoManager"};
LogUtilsCategory gTallyhoManagerBrowsesLog{.initLevel = kLogLevelOff, .name = "TallyhoManager_Browses"};
LogUtilsCategory gTallyhoManagerEventsLog{.initLevel = kLogLevelNotice, .name = "TallyhoManager_Events"};
LogUtilsCategory gTallyhoManagerQueriesLog{.initLevel = kLogLevelOff, .name = "TallyhoManager_Queries"};
LogUtilsCategory gTallyhoManagerResolvesLog{.initLevel = kLogLevelNotice, .name = "TallyhoManager_Resolves"};

// NotifyDevice and DeliverEvent compare event names by pointer, so these constants must be passed,
// not an equal string made elsewhere.
const KVStringRef kTallyhoManagerEvent_DeviceUpdated = KVSTR("com.corva.TallyhoManager.DeviceUpdated");
const KVStringRef kTallyhoManagerEvent_DeviceRemoved = KVSTR("com.corva.TallyhoManager.DeviceRemoved");
const KVStringRef kTallyhoManagerEvent_BrowseFailed = KVSTR("com.corva.TallyhoManager.BrowseFailed");

// A service's TXT query. It starts on a pool thread, since starting waits
// for the daemon's answer, and its replies are read on the reply queue;
// its answers are handled on the main queue. Holds a reference
// to the manager; freed with the query's source, or when the started query
// gets none.
struct TallyhoTXTQuery {
  TallyhoManager *manager;
  uint64_t id;  // the service's txtQueryId while it follows this query
  // Main queue: the service waiting for the start; null once it stopped.
  TallyhoManagerService *service;
  // Copied from the service, like fullName, because the service may be freed while the pool thread
  // is still connecting.
  uint32_t interfaceIndex;
  char fullName[kDNSServiceMaxDomainName];
  DNSServiceRef ref;
  // Written on the pool thread before AttachTXTQuery is queued, and read there on the main queue,
  // so it needs no lock.
  int32_t error;
};

namespace {

// Set up by the first TallyhoManager_Create.
int32_t gLibraryOnce = 0;
// Remains an error until SetUpLibrary succeeds. The set-up runs once, so TallyhoManager_Create
// keeps returning a failure from it.
int32_t gLibraryError = kNotInitializedErr;
// Reads the sockets of TXT queries.
TaskQueueRef gReplyQueue = nullptr;

void SetUpLibrary(void *) {
  LogUtils_Initialize();
  gLibraryError = TaskQueue_Initialize();
  if (gLibraryError == kNoErr) {
    gReplyQueue = TaskQueue_Create("TallyhoManager replies");
    if (!gReplyQueue) gLibraryError = kNoMemoryErr;
  }
}

// What a query's read source works with; freed by its cancel handler.
struct QuerySourceContext {
  DNSServiceRef ref;
  TaskQueueSourceRef source;
  // Called on the main queue when the reference fails (its source is then
  // cancelled); null to only log.
  void (*failed)(TallyhoManager *manager, TaskQueueSourceRef source, int32_t error);
  // Not a counted reference. The browse passes its manager, which is freed on the same main queue;
  // a TXT query passes null here and carries its counted one in txt.
  TallyhoManager *manager;
  TallyhoTXTQuery *txt;  // freed with the source, or null
};

void FreeTXTQuery(TallyhoTXTQuery *query) {
  TallyhoManager *manager = query->manager;
  free(query);
  TallyhoManager_Release(manager);
}

// An event on its way to the client. It owns references to its manager, strings and record, and
// carries the callback and generation as they were when it was queued.
struct TallyhoDeviceEvent {
  TallyhoManager *manager;
  KVStringRef managerID;
  KVStringRef eventName;
  KVDictionaryRef record;
  TallyhoManagerEventCallback callback;
  void *context;
  uint32_t generation;
};

void QuerySourceEvent(void *context) {
  auto *query = static_cast<QuerySourceContext *>(context);
  int32_t error = TallyhoDNSSD()->processResult(query->ref);
  if (error == kDNSServiceErr_NoError) return;
  LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelWarning, "### DNSServiceProcessResult failed: %d\n", error);
  // A failed reference is not read again. Cancelling leads to QuerySourceCancel, which deallocates
  // it.
  TaskQueue_CancelSource(query->source);
  if (query->failed) query->failed(query->manager, query->source, error);
}

// Main queue: a TXT query's reference is gone; its slot is free.
void ReleaseTXTSlot(void *context);

void QuerySourceCancel(void *context) {
  auto *query = static_cast<QuerySourceContext *>(context);
  // The reference owns the socket that the source watches, so it may go only once the source is
  // cancelled.
  TallyhoDNSSD()->refDeallocate(query->ref);
  // Slot counts belong to the main queue, so the query is handed there to be counted out and
  // freed.
  if (query->txt) TaskQueue_Async(TaskQueue_GetMain(), query->txt, ReleaseTXTSlot);
  free(query);
}

// Watches ref's socket from the queue. On failure ref is deallocated and
// kGenericErr returned.
int32_t StartQuerySource(DNSServiceRef ref, TallyhoQuery *query, TaskQueueRef queue,
                         void (*failed)(TallyhoManager *, TaskQueueSourceRef, int32_t), TallyhoManager *manager,
                         TallyhoTXTQuery *txt) {
  int fd = TallyhoDNSSD()->refSockFD(ref);
  auto *context = static_cast<QuerySourceContext *>(calloc(1, sizeof(QuerySourceContext)));
  TaskQueueSourceRef source = nullptr;
  if (fd >= 0 && context) {
    source = TaskQueue_CreateSource(&kTaskQueueSourceRead, static_cast<uintptr_t>(fd), 0, queue);
  }
  // One path for a bad socket, no memory and no source. The reference is used up either way, so
  // the caller must not deallocate it after an error.
  if (!source) {
    free(context);
    TallyhoDNSSD()->refDeallocate(ref);
    return kGenericErr;
  }
  *context = {ref, source, failed, manager, txt};
  // Context and handlers are all set before the source is resumed, so no event can find them
  // missing.
  TaskQueue_SetSourceContext(source, context);
  TaskQueue_SetSourceEventHandler(source, QuerySourceEvent);
  TaskQueue_SetSourceCancelHandler(source, QuerySourceCancel);
  TaskQueue_Resume(source);
  *query = {ref, source};
  return kNoErr;
}

void StopQuery(TallyhoQuery *query) {
  // The reference is not deallocated here but in the source's cancel handler. Both fields are
  // cleared afterwards, so a second stop does nothing.
  if (query->source) {
    TaskQueue_CancelSource(query->source);
    TaskQueue_Release(query->source);
  }
  *query = {nullptr, nullptr};
}

void FreeRDataList(TallyhoManagerService *service) {
  while (service->rdataList) {
    TallyhoRData *next = service->rdataList->next;
    free(service->rdataList);
    service->rdataList = next;
  }
}

// Ends the service's TXT query, if it has one; its slot is given back once
// the query's reference is gone. The record it brought stays.
void EndTXTQuery(TallyhoManagerService *service) {
  TallyhoManagerIndex *index = service->manager->index;
  // A start on the pool thread cannot be called back. Clearing its service pointer tells
  // AttachTXTQuery to drop the reference when the start arrives.
  if (service->txtStart) {
    service->txtStart->service = nullptr;
    service->txtStart = nullptr;
  }
  // Replies already queued look their service up by this id, so erasing it makes HandleTXTReply
  // ignore them.
  if (service->txtQueryId) index->txtQueries.erase(service->txtQueryId);
  service->txtQueryId = 0;
  StopQuery(&service->txtQuery);
  TallyhoManagerService *ignored = nullptr;
  index->answered.Remove(service, &ignored);
  // A restarted query announces everything again.
  FreeRDataList(service);
}

void StopTXTQuery(TallyhoManagerService *service) {
  EndTXTQuery(service);
  TallyhoManagerService *ignored = nullptr;
  service->manager->index->waitingFirst.Remove(service, &ignored);
  service->manager->index->waitingAgain.Remove(service, &ignored);
  // What a stopped query announced is no longer known, so the first answer of
  // a restarted query is a change and gets reported.
  free(service->txt);
  service->txt = nullptr;
  service->txtLength = 0;
}

void FreeService(TallyhoManagerService *service) {
  // Unlinks nothing from the manager's or the device's list: BrowseCallBack does that beforehand,
  // and DropServicesAndDevices walks the list itself. CreateService also ends a half-built service
  // here, so the strings may be null.
  StopTXTQuery(service);
  TallyhoIndex_RemoveService(service->manager->index, service);
  free(service->srv);
  free(service->fullName);
  free(service->deviceKey);
  free(service->name);
  free(service->type);
  free(service->domain);
  service->magic = kTallyhoServiceFreedMagic;
  free(service);
}

void FreeDevice(TallyhoManager *manager, TallyhoManagerDevice *device) {
  TallyhoIndex_RemoveDevice(manager->index, device);
  free(device->key);
  if (device->record) KVRelease(device->record);
  device->magic = kTallyhoDeviceFreedMagic;
  free(device);
}

// Main queue, manager locked.
void DropServicesAndDevices(TallyhoManager *manager) {
  // Devices go without DeviceRemoved events. FreeDevice and FreeService leave the neighbours in
  // the list alone, so next is read before the free and then becomes the head.
  while (manager->devices) {
    TallyhoManagerDevice *next = manager->devices->next;
    FreeDevice(manager, manager->devices);
    manager->devices = next;
  }
  while (manager->services) {
    TallyhoManagerService *next = manager->services->next;
    FreeService(manager->services);
    manager->services = next;
  }
  // Queries still running hold their slots until their references go; an
  // armed turn still comes.
  const int32_t running = manager->index->running;
  const bool turnArmed = manager->index->turnArmed;
  *manager->index = TallyhoManagerIndex{};
  manager->index->running = running;
  manager->index->turnArmed = turnArmed;
}

void StopAll(TallyhoManager *manager) {
  StopQuery(&manager->browse);
  DropServicesAndDevices(manager);
}

void FreeManager(void *context) {
  auto *manager = static_cast<TallyhoManager *>(context);
  Mutex_Lock(&manager->lock);
  // TXT queries, replies, events and turns each hold a reference, so none is left by now. The
  // browse holds none and is ended here if it still runs.
  StopAll(manager);
  Mutex_Unlock(&manager->lock);
  if (manager->id) KVRelease(manager->id);
  delete manager->index;
  Mutex_Destroy(&manager->lock);
  Mutex_Destroy(&manager->queryLock);
  manager->magic.store(kTallyhoManagerFreedMagic, std::memory_order_release);
  free(manager);
}

// Queued by TallyhoManager_Stop off the main queue; a browse started since
// has not delivered anything yet, as its replies are queued after this item.
void StopOnMainQueue(void *context) {
  auto *manager = static_cast<TallyhoManager *>(context);
  Mutex_Lock(&manager->lock);
  DropServicesAndDevices(manager);
  Mutex_Unlock(&manager->lock);
  TallyhoManager_Release(manager);
}

void DeliverEvent(void *context) {
  auto *event = static_cast<TallyhoDeviceEvent *>(context);
  TallyhoManager *manager = event->manager;
  Mutex_Lock(&manager->lock);
  // Drops events overtaken by a stop, a failure or a new browse. If an update is queued at
  // generation 3 and the browse then fails, the generation becomes 4: the update is dropped and
  // the failure, queued at 4, is delivered. BrowseFailed is let through with browsing off because
  // ReportBrowseFailure clears that flag before queueing it.
  bool deliver = !manager->deleted && event->generation == manager->generation &&
                 (manager->browsing || event->eventName == kTallyhoManagerEvent_BrowseFailed);
  Mutex_Unlock(&manager->lock);
  // Called without the lock, so the client may take its time or call the manager from other
  // threads meanwhile.
  if (deliver && event->callback) event->callback(manager, event->eventName, event->record, event->context);
  KVRelease(event->managerID);
  KVRelease(event->eventName);
  KVRelease(event->record);
  free(event);
  Mutex_Lock(&manager->lock);
  --manager->pendingEvents;
  Mutex_Unlock(&manager->lock);
  // Comes last, as it may free the manager whose lock was just used.
  TallyhoManager_Release(manager);
}

// Manager locked.
int32_t QueueEvent(TallyhoManager *manager, KVStringRef eventName, KVDictionaryRef record) {
  // The callback is copied now: an event already queued still goes to the old callback after
  // TallyhoManager_SetEventCallback.
  auto *event = static_cast<TallyhoDeviceEvent *>(malloc(sizeof(TallyhoDeviceEvent)));
  if (!event) return kNoMemoryErr;
  *event = {manager,
            static_cast<KVStringRef>(KVRetain(manager->id)),
            static_cast<KVStringRef>(KVRetain(eventName)),
            static_cast<KVDictionaryRef>(KVRetain(record)),
            manager->eventCallback,
            manager->eventContext,
            manager->generation};
  ++manager->pendingEvents;
  // Counted before the event is queued, so the manager cannot go away before DeliverEvent has run.
  manager->refCount.fetch_add(1, std::memory_order_acq_rel);
  TaskQueue_Async(TaskQueue_GetMain(), event, DeliverEvent);
  return kNoErr;
}

bool SameKey(const KVDictionaryRef a, const KVDictionaryRef b, KVStringRef key) {
  KVTypeRef first = KVDictionaryGetValue(a, key);
  KVTypeRef second = KVDictionaryGetValue(b, key);
  // A key missing from both records counts as the same, a key missing from one as a difference.
  if (!first || !second) return first == second;
  return KVEqual(first, second);
}

// __TallyhoManagerDevice_Notify; main queue, manager locked.
int32_t NotifyDevice(TallyhoManager *manager, TallyhoManagerDevice *device, KVStringRef eventName) {
  if (manager->deleted) return kNoErr;
  if (eventName == kTallyhoManagerEvent_DeviceUpdated) {
    KVDictionaryRef record = nullptr;
    // The new record is built and marked completely before it replaces the old one, so an error
    // leaves the device's last record in place.
    int32_t error = __TallyhoManagerDevice_CreateRecord(device, &record);
    if (error != kNoErr) return error;
    KVDictionaryRef old = device->record;
    if (old) {
      // "equiv" marks an update in which name, key and txt are unchanged; something else in the
      // record may still differ. A device's first record gets "add" instead.
      if (SameKey(old, record, KVSTR("name")) && SameKey(old, record, KVSTR("key")) &&
          SameKey(old, record, KVSTR("txt"))) {
        error = KVDictionarySetValue(record, KVSTR("equiv"), kKVBooleanTrue);
      }
    } else {
      error = KVDictionarySetValue(record, KVSTR("add"), kKVBooleanTrue);
    }
    if (error != kNoErr) {
      KVRelease(record);
      return error;
    }
    if (old) KVRelease(old);
    // Kept for the next comparison and as the content of a later DeviceRemoved event.
    device->record = record;
  } else if (!device->record) {
    // No record was ever made for this device, so there is nothing to send with its removal.
    return kInternalErr;
  }
  LogUtils_Log(&gTallyhoManagerEventsLog, __func__, kLogLevelChatty, "Event %@:\n%1@\n", eventName,
               device->record);
  return QueueEvent(manager, eventName, device->record);
}

// __TallyhoManagerDevice_UpdateTXTQuery; main queue, manager locked.
int32_t UpdateTXTQuery(TallyhoManagerDevice *device);

int32_t StartTXTQuery(TallyhoManagerService *service);

// Appends the device to the manager's list.
void LinkDevice(TallyhoManager *manager, TallyhoManagerDevice *device) {
  // The index keeps the tail, so appending does not walk the list. LinkDevice and UnlinkDevice
  // must both keep it right.
  TallyhoManagerDevice *last = manager->index->lastDevice;
  device->previous = last;
  device->next = nullptr;
  (last ? last->next : manager->devices) = device;
  manager->index->lastDevice = device;
}

void UnlinkDevice(TallyhoManager *manager, TallyhoManagerDevice *device) {
  (device->previous ? device->previous->next : manager->devices) = device->next;
  if (device->next) {
    device->next->previous = device->previous;
  } else {
    manager->index->lastDevice = device->previous;
  }
  device->next = device->previous = nullptr;
}

void LinkService(TallyhoManager *manager, TallyhoManagerService *service) {
  TallyhoManagerService *last = manager->index->lastService;
  service->previous = last;
  service->next = nullptr;
  (last ? last->next : manager->services) = service;
  manager->index->lastService = service;
}

void UnlinkService(TallyhoManager *manager, TallyhoManagerService *service) {
  (service->previous ? service->previous->next : manager->services) = service->next;
  if (service->next) {
    service->next->previous = service->previous;
  } else {
    manager->index->lastService = service->previous;
  }
  service->next = service->previous = nullptr;
}

// Main queue, manager locked: puts the service in line for a TXT query
// unless it has one or waits already (client_manager_index.h).
void RequestTXTQuery(TallyhoManagerService *service) {
  TallyhoManagerIndex *index = service->manager->index;
  // txtStart is set while the query is still connecting, txtQuery.ref once its source runs.
  if (service->txtStart || service->txtQuery.ref) return;
  if (index->waitingFirst.Contains(service) || index->waitingAgain.Contains(service)) return;
  // A service without a record goes to waitingFirst, which StartWaitingTXTQueries serves before
  // waitingAgain; the others already have something to show.
  TallyhoManagerService *ignored = nullptr;
  (service->txt ? index->waitingAgain : index->waitingFirst).Put(service, service, &ignored);
}

bool ManagerIsLive(TallyhoManager *manager);
void ArmTXTTurn(TallyhoManager *manager);

// Main queue, manager locked: the service's query gives its slot to one
// that waits; it keeps its record and waits to be followed again.
void YieldTXTSlot(TallyhoManagerService *service) {
  TallyhoManagerIndex *index = service->manager->index;
  TallyhoManagerService *ignored = nullptr;
  // EndTXTQuery and not StopTXTQuery: the latter would free the record that the service must keep
  // while it waits.
  EndTXTQuery(service);
  index->waitingAgain.Put(service, service, &ignored);
  // Counts slots given up but not yet free. running falls later, in ReleaseTXTSlot, when the
  // reference is really gone.
  ++index->preempting;
}

// Main queue, manager locked: starts the waiting TXT queries that the slots
// allow (client_manager_index.h).
void StartWaitingTXTQueries(TallyhoManager *manager) {
  TallyhoManagerIndex *index = manager->index;
  // Two limits apply: queries still connecting, checked here, and slots in use, checked below. A
  // start that the daemon refused for lack of memory halts the loop until ReleaseTXTSlot or a turn
  // clears the flag.
  while (!index->refused && manager->txtQueriesStarting < kTallyhoTXTConnectsAtOnce) {
    const bool first = !index->waitingFirst.Empty();
    if (!first && index->waitingAgain.Empty()) break;
    TallyhoManagerService *service = nullptr;
    TallyhoManagerService *ignored = nullptr;
    // With all slots in use, only a service without a record may push out an answered query. Those
    // waiting again are left to the next turn or to a slot that falls free.
    if (index->running >= kTallyhoTXTQueriesAtOnce) {
      // The slot is free once the reference is gone (ReleaseTXTSlot).
      if (!first || index->preempting >= kTallyhoTXTConnectsAtOnce || !index->answered.Take(&service, &ignored)) {
        break;
      }
      YieldTXTSlot(service);
      continue;
    }
    (first ? index->waitingFirst : index->waitingAgain).Take(&service, &ignored);
    // The service has left its waiting list by now, so if the start fails here it is not tried
    // again until something calls RequestTXTQuery for it.
    int32_t error = StartTXTQuery(service);
    if (error != kNoErr) {
      LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelWarning, "### TXT query for %s.%s%s%%%u failed: %d\n",
                   service->name, service->type, service->domain, service->interfaceIndex, error);
    }
  }
  // A turn is needed while something waits that no reply is sure to wake: a refused start or a
  // service waiting to be followed again.
  if (index->refused || !index->waitingAgain.Empty()) ArmTXTTurn(manager);
}

// The timer of a turn; holds a reference to the manager.
struct TXTTurn {
  TallyhoManager *manager;
  TaskQueueSourceRef timer;
};

// Main queue: the longest-followed queries give their slots to services
// waiting to be followed again, and a refused query is tried again.
void TakeTXTTurn(void *context) {
  auto *turn = static_cast<TXTTurn *>(context);
  TallyhoManager *manager = turn->manager;
  // The timer serves one turn. Its cancel handler, FreeTXTTurn, then gives up the reference that
  // keeps the manager alive.
  TaskQueue_CancelSource(turn->timer);
  Mutex_Lock(&manager->lock);
  TallyhoManagerIndex *index = manager->index;
  index->turnArmed = false;
  index->refused = false;
  if (ManagerIsLive(manager)) {
    // The number waiting is taken before the loop, because YieldTXTSlot adds to the same list.
    // With 2 waiting and 5 answered at most 2 give way, not all 5.
    for (size_t waiting = index->waitingAgain.Size(); waiting > 0 && index->preempting < kTallyhoTXTConnectsAtOnce;
         --waiting) {
      TallyhoManagerService *service = nullptr;
      TallyhoManagerService *ignored = nullptr;
      if (!index->answered.Take(&service, &ignored)) break;
      YieldTXTSlot(service);
    }
    StartWaitingTXTQueries(manager);
  }
  Mutex_Unlock(&manager->lock);
}

void FreeTXTTurn(void *context) {
  auto *turn = static_cast<TXTTurn *>(context);
  TaskQueue_Release(turn->timer);
  TallyhoManager_Release(turn->manager);
  delete turn;
}

// Main queue, manager locked: the next turn in kTallyhoTXTTurnMs, unless
// one is on its way.
void ArmTXTTurn(TallyhoManager *manager) {
  if (manager->index->turnArmed) return;
  auto *turn = new (std::nothrow) TXTTurn{manager, nullptr};
  // Without memory no turn is armed and turnArmed stays false, so the next call of
  // StartWaitingTXTQueries can try again.
  if (!turn) return;
  turn->timer = TaskQueue_CreateSource(&kTaskQueueSourceTimer, 0, 0, TaskQueue_GetMain());
  if (!turn->timer) {
    delete turn;
    return;
  }
  manager->index->turnArmed = true;
  manager->refCount.fetch_add(1, std::memory_order_acq_rel);
  // Counter ticks to milliseconds: at 1,000,000,000 ticks a second the divisor is 1,000,000, and a
  // count of 5,000,000,000 gives 5000. The frequency must be at least 1000, or the divisor would
  // be 0.
  const auto nowMs = static_cast<int64_t>(GetHighResolutionCounter() / (GetHighResolutionFrequency() / 1000));
  TaskQueue_SetSourceTimer(turn->timer, nowMs + kTallyhoTXTTurnMs, 0);
  TaskQueue_SetSourceContext(turn->timer, turn);
  TaskQueue_SetSourceEventHandler(turn->timer, TakeTXTTurn);
  TaskQueue_SetSourceCancelHandler(turn->timer, FreeTXTTurn);
  TaskQueue_Resume(turn->timer);
}

// __TallyhoManager_RemoveServiceFromDevice; main queue, manager locked.
void RemoveServiceFromDevice(TallyhoManager *manager, TallyhoManagerService *service) {
  TallyhoManagerDevice *device = service->device;
  if (!device) return;
  // link points at the pointer that leads to the service, so the first entry needs no case of its
  // own.
  for (TallyhoManagerService **link = &device->services; *link; link = &(*link)->deviceNext) {
    if (*link == service) {
      *link = service->deviceNext;
      break;
    }
  }
  service->deviceNext = nullptr;
  service->device = nullptr;
  // The device lives on with its other services, one of which may now have to be followed. No
  // event is sent here; the answer to the new query can bring one.
  if (device->services) {
    UpdateTXTQuery(device);
    return;
  }
  UnlinkDevice(manager, device);
  // Must come before FreeDevice: the event takes its own reference to the device's record, which
  // FreeDevice then releases.
  NotifyDevice(manager, device, kTallyhoManagerEvent_DeviceRemoved);
  FreeDevice(manager, device);
}

int32_t UpdateTXTQuery(TallyhoManagerDevice *device) {
  if (!TallyhoManager_OnMainQueue()) return kWrongQueueErr;
  // One service speaks for the device. The others lose their query, their waiting place and their
  // stored record, so that a device takes up no more than one slot.
  TallyhoManagerService *preferred = __TallyhoManagerDevice_PreferredService(device);
  for (TallyhoManagerService *service = device->services; service; service = service->deviceNext) {
    if (service != preferred) StopTXTQuery(service);
  }
  if (preferred) RequestTXTQuery(preferred);
  return kNoErr;
}

// __TallyhoManager_ServiceTXTChanged; main queue, manager locked.
int32_t ServiceTXTChanged(TallyhoManager *manager, TallyhoManagerService *service) {
  if (!TallyhoManager_OnMainQueue()) return kWrongQueueErr;
  // The key is asked for once and kept until FreeService frees it, so the key callback must hand
  // over a string allocated for free().
  if (!service->deviceKey) {
    char *key = nullptr;
    int32_t error = manager->keyCallback(manager, service, &key, manager->callbackContext);
    if (error != kNoErr) return error;
    if (!key) return kNotFoundErr;
    service->deviceKey = key;
  }
  // Services with equal keys share a device, which is created when the first of them has its
  // record.
  TallyhoManagerDevice *device = TallyhoIndex_FindDevice(manager->index, service->deviceKey);
  if (!device) {
    device = static_cast<TallyhoManagerDevice *>(calloc(1, sizeof(TallyhoManagerDevice)));
    if (!device) return kNoMemoryErr;
    device->magic = kTallyhoDeviceMagic;
    TallyhoIndex_AddDevice(manager->index, device, service->deviceKey);
    LinkDevice(manager, device);
  }
  // A service stays with one device for life; moving it is refused.
  if (service->device && service->device != device) return kInUseErr;
  if (!service->device) {
    TallyhoManagerService **link = &device->services;
    while (*link) link = &(*link)->deviceNext;
    *link = service;
    service->device = device;
  }
  // Done before the event, so the choice of service is settled when the record is built. It may
  // stop the query of the very service that just answered.
  int32_t error = UpdateTXTQuery(device);
  if (error != kNoErr) return error;
  return NotifyDevice(manager, device, kTallyhoManagerEvent_DeviceUpdated);
}

bool ManagerIsLive(TallyhoManager *manager) {
  // Asked with the lock held. Work arriving from another queue checks this before it touches
  // services, since the browse may have ended in the meantime.
  return TallyhoManager_OnMainQueue() && !manager->deleted && manager->browsing;
}

// A TXT answer on its way to the main queue; holds a reference to the manager.
struct TXTReply {
  TallyhoManager *manager;
  uint64_t queryID;
  DNSServiceFlags flags;
  uint32_t interfaceIndex;
  char fullName[kDNSServiceMaxDomainName];
  uint16_t rdlen;
  // Copied, because the daemon library's buffer is valid only during its callback.
  uint8_t rdata[];
};

// Main queue.
void HandleTXTReply(void *context) {
  auto *reply = static_cast<TXTReply *>(context);
  TallyhoManager *manager = reply->manager;
  Mutex_Lock(&manager->lock);
  // Looked up by id and not by pointer: the service may have been freed, or follow a newer query,
  // since the reply was queued.
  auto followed = manager->index->txtQueries.find(reply->queryID);
  TallyhoManagerService *service = followed == manager->index->txtQueries.end() ? nullptr : followed->second;
  if (service && ManagerIsLive(manager)) {
    const DNSServiceFlags flags = reply->flags;
    const uint16_t rdlen = reply->rdlen;
    const uint8_t *bytes = reply->rdata;
    LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty, "TXT  response for %s%%%u\n%1{txt}\n",
                 reply->fullName, reply->interfaceIndex, bytes, static_cast<size_t>(rdlen));
    // The search ends at the equal entry or at the null link after the last, so an add appends
    // there and a remove unlinks there.
    TallyhoRData **link = &service->rdataList;
    while (*link && !((*link)->length == rdlen && memcmp((*link)->bytes, bytes, rdlen) == 0)) link = &(*link)->next;
    if (flags & kDNSServiceFlagsAdd) {
      if (*link) {
        LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelNotice, "### duplicate RData for %s.%s%s %%%u\n",
                     service->name, service->type, service->domain, service->interfaceIndex);
      } else {
        auto *entry = static_cast<TallyhoRData *>(malloc(sizeof(TallyhoRData) + rdlen));
        if (entry) {
          entry->next = nullptr;
          entry->length = rdlen;
          if (rdlen) memcpy(entry->bytes, bytes, rdlen);
          *link = entry;
        }
      }
    } else if (*link) {
      TallyhoRData *gone = *link;
      *link = gone->next;
      free(gone);
    }
    // The oldest entry still announced is the service's record. If B is added while A stands,
    // nothing changes; when A is then removed, B becomes first and is reported. An empty list
    // leaves the last record as it was.
    TallyhoRData *first = service->rdataList;
    if (first && !(first->length == service->txtLength && service->txt &&
                   memcmp(first->bytes, service->txt, first->length) == 0)) {
      // An empty record gets one byte, so that txt is not null: null means that no record has come
      // yet, and even an empty first one is reported.
      auto *copy = static_cast<uint8_t *>(malloc(first->length ? first->length : 1));
      if (copy) {
        memcpy(copy, first->bytes, first->length);
        free(service->txt);
        service->txt = copy;
        service->txtLength = first->length;
        ServiceTXTChanged(manager, service);
      }
    }
    // Its slot may go to a service that has no record yet.
    TallyhoManagerService *ignored = nullptr;
    // Checked afresh because ServiceTXTChanged may have stopped this service's query in favour of
    // another, which clears both fields.
    if (service->txtQuery.ref && service->txt && !manager->index->answered.Contains(service)) {
      manager->index->answered.Put(service, service, &ignored);
    }
    StartWaitingTXTQueries(manager);
  }
  Mutex_Unlock(&manager->lock);
  free(reply);
  // After the unlock, since this may be the last reference and free the manager with its lock.
  TallyhoManager_Release(manager);
}

// Reply queue: the query is alive until its source's cancel handler runs
// there.
void TXTCallBack(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                 const char *fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void *rdata, uint32_t,
                 void *context) {
  auto *query = static_cast<TallyhoTXTQuery *>(context);
  // Errors are dropped without a log entry, as are answers that are not Internet-class TXT
  // records.
  if (errorCode != kDNSServiceErr_NoError || rrtype != kTallyhoTypeTXT || rrclass != kTallyhoClassIN) return;
  auto *reply = static_cast<TXTReply *>(malloc(sizeof(TXTReply) + rdlen));
  if (!reply) return;
  reply->manager = query->manager;
  reply->queryID = query->id;
  reply->flags = flags;
  reply->interfaceIndex = interfaceIndex;
  snprintf(reply->fullName, sizeof reply->fullName, "%s", fullname ? fullname : "");
  reply->rdlen = rdlen;
  if (rdlen) memcpy(reply->rdata, rdata, rdlen);
  // The query holds a reference of its own, so the manager is alive while this one is added for
  // the reply.
  reply->manager->refCount.fetch_add(1, std::memory_order_acq_rel);
  TaskQueue_Async(TaskQueue_GetMain(), reply, HandleTXTReply);
}

void ReleaseTXTSlot(void *context) {
  auto *query = static_cast<TallyhoTXTQuery *>(context);
  TallyhoManager *manager = query->manager;
  Mutex_Lock(&manager->lock);
  TallyhoManagerIndex *index = manager->index;
  --index->running;
  // DropServicesAndDevices sets preempting back to 0 while cancelled queries are still on their
  // way here, hence the test. running is carried over and needs none.
  if (index->preempting > 0) --index->preempting;
  // The reference that just went may have made room in the daemon, so a refused start is tried
  // again at once instead of at the next turn.
  index->refused = false;
  if (ManagerIsLive(manager)) StartWaitingTXTQueries(manager);
  Mutex_Unlock(&manager->lock);
  FreeTXTQuery(query);
}

// Main queue: the started query becomes the service's TXT query, unless the
// service stopped waiting for it.
void AttachTXTQuery(void *context) {
  auto *query = static_cast<TallyhoTXTQuery *>(context);
  TallyhoManager *manager = query->manager;
  Mutex_Lock(&manager->lock);
  TallyhoManagerService *service = query->service;
  // From here the query is no longer tied to the service as a pending start; both sides of the
  // link are cleared together.
  query->service = nullptr;
  --manager->txtQueriesStarting;
  if (service) service->txtStart = nullptr;
  bool attached = false;
  if (query->error != kDNSServiceErr_NoError) {
    LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelWarning, "### TXT query for %s%%%u failed: %d\n",
                 query->fullName, query->interfaceIndex, query->error);
  } else if (service) {
    // On success the query belongs to its source, which frees it through ReleaseTXTSlot. On
    // failure StartQuerySource has already deallocated the reference.
    attached = StartQuerySource(query->ref, &service->txtQuery, gReplyQueue, nullptr, nullptr, query) == kNoErr;
  } else {
    TallyhoDNSSD()->refDeallocate(query->ref);
  }
  // Without a source no ReleaseTXTSlot will come, so the slot is given back here.
  if (!attached) --manager->index->running;
  if (service && !attached) {
    EndTXTQuery(service);
    // Out of the daemon's resources: it waits for a query to end or the
    // next turn.
    if (query->error == kDNSServiceErr_NoMemory) {
      // Stops further starts for now. The service goes back to waiting, and StartWaitingTXTQueries
      // below arms a turn because of this flag.
      manager->index->refused = true;
      RequestTXTQuery(service);
    }
  }
  if (ManagerIsLive(manager)) StartWaitingTXTQueries(manager);
  Mutex_Unlock(&manager->lock);
  if (!attached) FreeTXTQuery(query);
}

void ConnectTXTQuery(void *context) {
  auto *query = static_cast<TallyhoTXTQuery *>(context);
  // May block, so it runs without the lock and touches the query alone, not the service.
  query->error = TallyhoDNSSD()->queryRecord(&query->ref, 0, query->interfaceIndex, query->fullName, kTallyhoTypeTXT,
                                             kTallyhoClassIN, TXTCallBack, query);
  TaskQueue_Async(TaskQueue_GetMain(), query, AttachTXTQuery);
}

// Main queue, manager locked: connects on a pool thread; failures to connect
// are logged there.
int32_t StartTXTQuery(TallyhoManagerService *service) {
  auto *query = static_cast<TallyhoTXTQuery *>(calloc(1, sizeof(TallyhoTXTQuery)));
  if (!query) return kNoMemoryErr;
  if (DNSServiceConstructFullName(query->fullName, service->name, service->type, service->domain) != 0) {
    // Plain free, because the query has not taken its reference to the manager yet; FreeTXTQuery
    // would release one too many.
    free(query);
    return kDNSServiceErr_BadParam;
  }
  LogUtils_Log(&gTallyhoManagerQueriesLog, __func__, kLogLevelChatty, "TXT  query    for %s%%%u\n", query->fullName,
               service->interfaceIndex);
  TallyhoManager *manager = service->manager;
  query->manager = manager;
  // Counts up from 1, so a txtQueryId of 0 can mean that there is no query.
  query->id = ++manager->lastTXTQueryID;
  query->service = service;
  query->interfaceIndex = service->interfaceIndex;
  service->txtStart = query;
  service->txtQueryId = query->id;
  manager->index->txtQueries[query->id] = service;
  // Two counts with different ends: txtQueriesStarting falls when AttachTXTQuery runs, running
  // when the reference is gone or the start has failed.
  ++manager->index->running;
  ++manager->txtQueriesStarting;
  manager->refCount.fetch_add(1, std::memory_order_acq_rel);
  TaskQueue_Async(TaskQueue_GetRoot(1), query, ConnectTXTQuery);
  return kNoErr;
}

}  // namespace

// On Linux an interface has one index for both address families.
int32_t InterfaceIndexToInfo(uint32_t index, uint32_t *ipv6Index, char *name) {
  char buffer[IF_NAMESIZE];
  if (!if_indextoname(index, buffer)) {
    LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelNotice, "### interface %u not found (possibly disabled)\n",
                 index);
    return kNotFoundErr;
  }
  *ipv6Index = index;
  // name must have room for kTallyhoInterfaceNameMax + 1 bytes; a longer name is cut. Neither
  // output is written when the interface is not found.
  snprintf(name, kTallyhoInterfaceNameMax + 1, "%s", buffer);
  return kNoErr;
}

namespace {

char *CopyText(const char *text) {
  // Null becomes an empty string, so a null result can only mean that memory ran out.
  return text ? strdup(text) : strdup("");
}

TallyhoManagerService *CreateService(TallyhoManager *manager, const char *name, const char *type, const char *domain,
                                     uint32_t interfaceIndex, int32_t *error) {
  auto *service = static_cast<TallyhoManagerService *>(calloc(1, sizeof(TallyhoManagerService)));
  if (!service) {
    *error = kDNSServiceErr_NoMemory;
    return nullptr;
  }
  service->magic = kTallyhoServiceMagic;
  service->manager = manager;
  // Number of adds not yet matched by a remove; BrowseCallBack keeps it.
  service->count = 1;
  service->name = CopyText(name);
  service->type = CopyText(type);
  service->domain = CopyText(domain);
  if (!service->name || !service->type || !service->domain) {
    FreeService(service);
    *error = kDNSServiceErr_NoMemory;
    return nullptr;
  }
  char fullName[kDNSServiceMaxDomainName];
  // fullName stays null when the parts do not make a valid name; the service is created all the
  // same.
  if (DNSServiceConstructFullName(fullName, service->name, service->type, service->domain) == 0) {
    service->fullName = strdup(fullName);
  }
  service->interfaceIndex = interfaceIndex;
  service->interfaceIndexV6 = interfaceIndex;
  if (interfaceIndex != 0) {
    // A failed lookup is tolerated: the name stays empty and interfaceIndexV6 keeps the index set
    // above. Index 0 names no interface and is not looked up.
    InterfaceIndexToInfo(interfaceIndex, &service->interfaceIndexV6, service->interfaceName);
  }
  *error = kNoErr;
  return service;
}

void ReportBrowseFailure(TallyhoManager *manager, TaskQueueSourceRef source, int32_t error) {
  Mutex_Lock(&manager->lock);
  // A failure reported for an older source must not stop a browse started since. BrowseCallBack
  // passes null, as it does not know the source.
  if (!manager->deleted && manager->browsing && (!source || manager->browse.source == source)) {
    LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelError, "### browse failed: %d; browsing stopped\n", error);
    manager->browsing = false;
    // Raised before the event is queued: device events from before the failure become stale, while
    // the failure carries the new number and gets through.
    ++manager->generation;
    StopAll(manager);
    KVDictionaryRef record = nullptr;
    if (KVCreateFormatted(nullptr, reinterpret_cast<KVTypeRef *>(&record), "{error=%i}", error) == kNoErr) {
      QueueEvent(manager, kTallyhoManagerEvent_BrowseFailed, record);
      KVRelease(record);
    }
  }
  Mutex_Unlock(&manager->lock);
}

void BrowseCallBack(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                    const char *serviceName, const char *regtype, const char *replyDomain, void *context) {
  auto *manager = static_cast<TallyhoManager *>(context);
  const bool add = (flags & kDNSServiceFlagsAdd) != 0;
  LogUtils_Log(&gTallyhoManagerBrowsesLog, __func__, kLogLevelInfo, "browse %s (0x%X) for %s.%s%s%%%u (%d)\n",
               add ? "add" : "rmv", flags, serviceName, regtype, replyDomain, interfaceIndex, errorCode);
  if (!TallyhoManager_OnMainQueue()) return;
  if (errorCode == kTallyhoConfigChanged) return;
  if (errorCode != kDNSServiceErr_NoError) {
    ReportBrowseFailure(manager, nullptr, errorCode);
    return;
  }
  Mutex_Lock(&manager->lock);
  if (!ManagerIsLive(manager)) {
    Mutex_Unlock(&manager->lock);
    return;
  }
  // Interface, name, type and domain together identify an instance, so the same name on two
  // interfaces makes two services.
  TallyhoManagerService *service =
      TallyhoIndex_FindInstance(manager->index, interfaceIndex, serviceName, regtype, replyDomain);
  if (add && !service) {
    int32_t error;
    service = CreateService(manager, serviceName, regtype, replyDomain, interfaceIndex, &error);
    if (service) {
      LinkService(manager, service);
      TallyhoIndex_AddService(manager->index, service);
      RequestTXTQuery(service);
    }
  } else if (add) {
    // Two adds need two removes: the count goes 1, 2, 1, 0, and the service goes at 0. A remove
    // for an unknown instance does nothing.
    ++service->count;
    LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelWarning, "### duplicate add of %s.%s%s%%%u (%d total) @ %N\n",
                 serviceName, regtype, replyDomain, interfaceIndex, service->count);
  } else if (service && --service->count <= 0) {
    UnlinkService(manager, service);
    // Needs the service's device pointer and may free the device, so it runs before the service
    // itself is freed.
    RemoveServiceFromDevice(manager, service);
    FreeService(service);
  } else if (service) {
    LogUtils_Log(&gTallyhoManagerLog, __func__, kLogLevelWarning, "### non-last remove of %s.%s%s%%%u (%d total) @ %N\n",
                 serviceName, regtype, replyDomain, interfaceIndex, service->count);
  }
  // Run after removes too, since they can change which services wait for a query.
  StartWaitingTXTQueries(manager);
  Mutex_Unlock(&manager->lock);
}

int32_t DefaultKeyCallBack(TallyhoManagerRef, TallyhoManagerService *service, char **key, void *) {
  // Service "Lamp" of type "_demo._tcp." gets the key "Lamp._demo._tcp.". Interface and domain are
  // left out, so one instance seen on interfaces 2 and 3 is a single device.
  return FormatAlloc(key, "%s.%s", service->name, service->type) < 0 ? kNoMemoryErr : kNoErr;
}

}  // namespace

TallyhoManager *TallyhoManager_Valid(TallyhoManagerRef manager) {
  // The acquire pairs with the release store at the end of TallyhoManager_Create: a thread that
  // sees the magic also sees the fields set before it.
  if (!manager || manager->magic.load(std::memory_order_acquire) != kTallyhoManagerMagic) return nullptr;
  return manager;
}

int32_t __TallyhoManager_TXTQueriesStarting(TallyhoManager *manager) {
  Mutex_Lock(&manager->lock);
  // Queries handed to the pool thread that AttachTXTQuery has not taken back yet.
  int32_t starting = manager->txtQueriesStarting;
  Mutex_Unlock(&manager->lock);
  return starting;
}

bool TallyhoManager_OnMainQueue() {
  TaskQueueRef main = TaskQueue_GetMain();
  return main && TaskQueue_GetCurrent() == main;
}

int32_t TallyhoManager_Create(TallyhoManagerRef *outManager) {
  if (!outManager) return kParamErr;
  TaskQueue_Once(&gLibraryOnce, nullptr, SetUpLibrary);
  if (gLibraryError != kNoErr) return gLibraryError;
  // Zero-filled memory is enough for queryLock, which is created on first use; lock is set up
  // explicitly below.
  auto *manager = static_cast<TallyhoManager *>(calloc(1, sizeof(TallyhoManager)));
  if (!manager) return kNoMemoryErr;
  manager->index = new (std::nothrow) TallyhoManagerIndex;
  int32_t error = manager->index ? Mutex_Init(&manager->lock, nullptr) : kNoMemoryErr;
  if (error != 0) {
    delete manager->index;
    free(manager);
    return error;
  }
  uint8_t uuid[16];
  UUIDCreate(uuid);
  char uuidText[kUUIDTextSize];
  UUIDToText(uuid, false, uuidText);
  char *id = nullptr;
  if (FormatAlloc(&id, "com.corva.TallyhoManager.%s.%p", uuidText, static_cast<void *>(manager)) >= 0) {
    manager->id = KVStringCreateWithCString(nullptr, id, kKVStringEncodingUTF8);
    free(id);
  }
  if (!manager->id) {
    Mutex_Destroy(&manager->lock);
    delete manager->index;
    free(manager);
    return kNoMemoryErr;
  }
  manager->refCount.store(1, std::memory_order_relaxed);
  manager->txtCallback = __TallyhoManager_DefaultTXTCallBack;
  manager->keyCallback = DefaultKeyCallBack;
  // Stored last, so the manager is not accepted by TallyhoManager_Valid until it is complete.
  manager->magic.store(kTallyhoManagerMagic, std::memory_order_release);
  *outManager = manager;
  return kNoErr;
}

int32_t TallyhoManager_SetEventCallback(TallyhoManagerRef managerRef, TallyhoManagerEventCallback callback,
                                        void *context) {
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  Mutex_Lock(&manager->lock);
  // May change during a browse. A null callback is allowed: DeliverEvent then just drops the
  // event.
  manager->eventCallback = callback;
  manager->eventContext = context;
  Mutex_Unlock(&manager->lock);
  return kNoErr;
}

int32_t TallyhoManager_SetDeviceCallbacks(TallyhoManagerRef managerRef, TallyhoManagerTXTCallback txtCallback,
                                          TallyhoManagerKeyCallback keyCallback, void *context) {
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  Mutex_Lock(&manager->lock);
  int32_t error = kInUseErr;
  // Refused during a browse, because services keep the keys that the old callback made and would
  // be grouped by two different rules. Null brings back the default.
  if (!manager->browsing) {
    manager->txtCallback = txtCallback ? txtCallback : __TallyhoManager_DefaultTXTCallBack;
    manager->keyCallback = keyCallback ? keyCallback : DefaultKeyCallBack;
    manager->callbackContext = context;
    error = kNoErr;
  }
  Mutex_Unlock(&manager->lock);
  return error;
}

int32_t TallyhoManager_StartBrowse(TallyhoManagerRef managerRef, const char *serviceType, const char *domain) {
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  Mutex_Lock(&manager->lock);
  int32_t error = kInUseErr;
  if (!manager->browsing && !manager->deleted) {
    DNSServiceRef ref = nullptr;
    // The browse gets the manager without a reference, so it must be stopped before the manager is
    // freed; StopAll in FreeManager sees to that.
    error = TallyhoDNSSD()->browse(&ref, 0, 0, serviceType, domain, BrowseCallBack, manager);
    if (error == kDNSServiceErr_NoError) error = StartQuerySource(ref, &manager->browse, TaskQueue_GetMain(), ReportBrowseFailure, manager, nullptr);
    if (error == kNoErr) {
      // Set after the source is running, yet no reply is lost: BrowseCallBack must first get the
      // lock held here.
      manager->browsing = true;
      ++manager->generation;
    }
  }
  Mutex_Unlock(&manager->lock);
  return error;
}

int32_t TallyhoManager_Stop(TallyhoManagerRef managerRef) {
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  Mutex_Lock(&manager->lock);
  manager->browsing = false;
  // Makes the device events still queued stale, so DeliverEvent does not pass them on, even if a
  // new browse has started by then.
  ++manager->generation;
  // The browse's source is cancelled at once, so a later browse cannot be
  // caught by the queued stop; services and devices belong to the main queue.
  StopQuery(&manager->browse);
  if (TallyhoManager_OnMainQueue()) {
    StopAll(manager);
  } else {
    manager->refCount.fetch_add(1, std::memory_order_acq_rel);
    TaskQueue_Async(TaskQueue_GetMain(), manager, StopOnMainQueue);
  }
  Mutex_Unlock(&manager->lock);
  return kNoErr;
}

int32_t TallyhoManager_Delete(TallyhoManagerRef managerRef) {
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  // Must come before the release: running TXT queries hold references, and without the stop they
  // would keep the manager alive.
  TallyhoManager_Stop(manager);
  Mutex_Lock(&manager->lock);
  manager->deleted = true;
  Mutex_Unlock(&manager->lock);
  TallyhoManager_Release(manager);
  return kNoErr;
}

int32_t TallyhoManager_Retain(TallyhoManagerRef managerRef) {
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  if (!manager) return kBadReferenceErr;
  manager->refCount.fetch_add(1, std::memory_order_acq_rel);
  return kNoErr;
}

void TallyhoManager_Release(TallyhoManagerRef managerRef) {
  TallyhoManager *manager = TallyhoManager_Valid(managerRef);
  // fetch_sub gives the count before the subtraction, so 1 means that this was the last reference.
  if (!manager || manager->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  // The manager is freed on the main queue, where browse replies use it without a reference.
  if (TallyhoManager_OnMainQueue()) {
    FreeManager(manager);
  } else {
    TaskQueue_Async(TaskQueue_GetMain(), manager, FreeManager);
  }
}

const uint8_t *TallyhoManagerService_GetTXT(TallyhoManagerService *service, size_t *length) {
  *length = service->txtLength;
  // Owned by the service and freed when its record changes or its query is stopped, both on the
  // main queue; copy it to keep it. Null with length 0 until a record has come.
  return service->txt;
}

const char *TallyhoManagerService_GetName(TallyhoManagerService *service) {
  // Not null, as CreateService gives up when a name, type or domain cannot be copied. The string
  // lives as long as the service.
  return service->name;
}

const char *TallyhoManagerService_GetType(TallyhoManagerService *service) {
  return service->type;
}

const char *TallyhoManagerService_GetDomain(TallyhoManagerService *service) {
  return service->domain;
}
