/*
 * Opens the station's event stream on a session and runs a monitor over it. A reader thread blocks
 * in WCPSession_ReceiveObject, counts the event in queued and hands it to the main queue, where it
 * waits for the callback before reading on. Stopping sets stopped on the main queue; StopOnMain or
 * the last FinishDelivery, whichever then finds queued at 0, sets off the freeing. That cancels
 * the session, joins the reader and only then releases what the reader used.
 */
#include "station/wcp/wcp_monitor.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/loop/task_queue.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_login.h"

namespace {

constexpr size_t kEventPrefixSize = 8;
constexpr int32_t kReadWithoutLimit = -1;

char *CopyText(const char *text) {
  size_t length = strlen(text) + 1;
  auto *copy = static_cast<char *>(malloc(length));
  if (copy != nullptr) memcpy(copy, text, length);
  return copy;
}

// Main queue (or the creating thread before the reader started); no
// delivery is queued and the monitor is stopped.
void FreeMonitor(WCPMonitor *monitor) {
  {
    std::lock_guard<std::mutex> hold(monitor->lock);
    // Ends a read the reader may be blocked in; without it the join below could wait forever, as
    // that read has no time-out. The lock keeps the reader from taking the session out and freeing
    // it meanwhile.
    if (monitor->session != nullptr) WCPSession_Cancel(monitor->session);
  }
  if (monitor->reader != nullptr) Thread_Join(monitor->reader, nullptr);
  // Only after the join, since the reader uses the session until it returns. Null here when a
  // failed read already freed it.
  if (monitor->session != nullptr) WCPSession_Free(monitor->session);
  if (monitor->request != nullptr) KVRelease(monitor->request);
  if (monitor->password != nullptr) {
    // free does not clear the bytes, so the password is wiped first.
    OPENSSL_cleanse(monitor->password, strlen(monitor->password));
    free(monitor->password);
  }
  free(monitor->address);
  monitor->magic = kWCPMonitorFreed;
  delete monitor;
}

void FreeItem(void *context) { FreeMonitor(static_cast<WCPMonitor *>(context)); }

// Counts a delivery as finished; the last one after Stop frees the monitor,
// later on the main queue, since the reader still waits for this delivery
// and the freeing joins the reader.
void FinishDelivery(WCPMonitor *monitor) {
  std::unique_lock<std::mutex> hold(monitor->lock);
  bool last = --monitor->queued == 0 && monitor->stopped;
  hold.unlock();
  if (last) TaskQueue_Async(TaskQueue_GetMain(), monitor, FreeItem);
}

bool Stopped(WCPMonitor *monitor) {
  std::lock_guard<std::mutex> hold(monitor->lock);
  return monitor->stopped;
}

// The event waiting for delivery, taken out of the monitor.
KVTypeRef TakeEvent(WCPMonitor *monitor) {
  std::lock_guard<std::mutex> hold(monitor->lock);
  KVTypeRef event = monitor->event;
  monitor->event = nullptr;
  return event;
}

// Deliveries and Stop run on the main queue, so stopped cannot change
// between the two looks.
void DeliverEvent(void *context) {
  auto *monitor = static_cast<WCPMonitor *>(context);
  bool call = !Stopped(monitor);
  KVTypeRef event = TakeEvent(monitor);
  // Called without the lock, because the callback may call WCPMonitor_Stop, which takes it on this
  // same thread.
  if (call) monitor->callback(0, event, monitor->context);
  KVRelease(event);
  FinishDelivery(monitor);
}

void ReportFailure(void *context) {
  auto *monitor = static_cast<WCPMonitor *>(context);
  if (!Stopped(monitor)) monitor->callback(monitor->readError, nullptr, monitor->context);
  FinishDelivery(monitor);
}

// Hands the delivery to the main queue and waits for it; the monitor's lock
// is not held, since Stop takes it on the main queue.
bool Hand(WCPMonitor *monitor, TaskQueueFunction deliver) {
  if (TaskQueue_Sync(TaskQueue_GetMain(), monitor, deliver) == 0) return true;
  // The delivery did not run, so its share is done here: release the event and take back the
  // count, or a stopped monitor would not be freed.
  KVTypeRef event = TakeEvent(monitor);
  if (event != nullptr) KVRelease(event);
  FinishDelivery(monitor);
  return false;
}

uint32_t ReaderMain(void *argument) {
  auto *monitor = static_cast<WCPMonitor *>(argument);
  for (;;) {
    KVTypeRef event = nullptr;
    int32_t err = WCPSession_ReceiveObject(monitor->session, kReadWithoutLimit, &event);
    std::unique_lock<std::mutex> hold(monitor->lock);
    if (monitor->stopped) {
      // The freeing owns the session from here on.
      hold.unlock();
      if (event != nullptr) KVRelease(event);
      return 0;
    }
    // Counted under the same lock that showed stopped as false: a Stop from here on sees queued at
    // 1 and leaves the freeing to FinishDelivery.
    ++monitor->queued;
    if (err != 0) {
      WCPSession *session = monitor->session;
      // Taken out of the monitor under the lock, so that a later FreeMonitor neither cancels nor
      // frees it again.
      monitor->session = nullptr;
      monitor->readError = err;
      hold.unlock();
      WCPSession_Free(session);
      Hand(monitor, ReportFailure);
      return 0;
    }
    monitor->event = event;
    hold.unlock();
    // Back in the loop the monitor still exists even if the callback stopped it, because the
    // freeing must first join this thread.
    if (!Hand(monitor, DeliverEvent)) return 0;
  }
}

// Main queue. Deliveries run on the same queue, so none calls the callback
// once this has set stopped.
int32_t StopOnMain(WCPMonitor *monitor) {
  bool freeNow;
  {
    std::lock_guard<std::mutex> hold(monitor->lock);
    if (monitor->stopped) return kStoppedErr;
    monitor->stopped = true;
    // Decided under the lock but acted on after it, since FreeMonitor takes the lock itself and
    // then deletes it. With a delivery pending, FinishDelivery frees instead.
    freeNow = monitor->queued == 0;
  }
  if (freeNow) FreeMonitor(monitor);
  return 0;
}

struct StopCall {
  WCPMonitor *monitor;
  int32_t result;
};

void StopItem(void *context) {
  auto *call = static_cast<StopCall *>(context);
  call->result = StopOnMain(call->monitor);
}

}  // namespace

int32_t WCPSession_StartMonitor(WCPSession *session, uint32_t options, int32_t timeoutMs, const char *address,
                                const char *password, uint32_t value, KVTypeRef request, uint32_t *replyValue) {
  if (!WCPSession_IsValid(session) || address == nullptr || password == nullptr) return kParamErr;
  options |= kWCPOptionKeepOpen;
  int32_t err = WCPSession_Open(session, address, password, options);
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  KVDataRef encoded = nullptr;
  if (request != nullptr) {
    err = KVBinaryWrite(nullptr, request, &encoded);
    // The encoding failed before the request was sent, so the connection is kept: true makes
    // WCPSession_EndCommand treat the error like a station status.
    if (err != 0) return WCPSession_EndCommand(session, options, err, true);
  }
  size_t encodedLength = encoded != nullptr ? static_cast<size_t>(KVDataGetLength(encoded)) : 0;
  // 4 bytes of value, then the encoded request: 60 encoded bytes make a body of 64, no request
  // makes one of 4.
  std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[4 + encodedLength]);
  if (!body) {
    if (encoded != nullptr) KVRelease(encoded);
    return WCPSession_EndCommand(session, options, kObjectErr, true);
  }
  WCP_WriteBig32(value, body.get());
  if (encoded != nullptr) {
    memcpy(body.get() + 4, KVDataGetBytePtr(encoded), encodedLength);
    KVRelease(encoded);
  }
  err = WCPSession_SendMessage(session, kWCPOptionKeepOpen, password, kWCPCommandMonitor,
                               static_cast<int32_t>(4 + encodedLength), body.get());
  if (err != 0) return WCPSession_EndCommand(session, options, err, false);
  WCPMessageHeader header;
  err = WCPSession_ReceiveHeader(session, timeoutMs, &header);
  // A refusal by the station leaves the session connected, a transport failure does not; connected
  // tells WCPSession_EndCommand which it was.
  if (err != 0) return WCPSession_EndCommand(session, options, err, session->connected);
  // With another size it is unclear where the events would start, so the connection is dropped.
  if (header.bodySize != 4) return WCPSession_EndCommand(session, options, kSizeErr, false);
  uint8_t reply[4];
  err = WCPSession_Receive(session, timeoutMs, sizeof(reply), reply);
  if (err == 0 && replyValue != nullptr) *replyValue = WCP_ReadBig32(reply);
  return WCPSession_EndCommand(session, options, err, false);
}

int32_t WCPSession_ReceiveObject(WCPSession *session, int32_t timeoutMs, KVTypeRef *object) {
  if (!WCPSession_IsValid(session) || object == nullptr) return kParamErr;
  *object = nullptr;
  uint8_t prefix[kEventPrefixSize];
  int32_t err = WCPSession_Receive(session, timeoutMs, sizeof(prefix), prefix);
  if (err != 0) return err;
  // Bytes 0 to 3 are not looked at. A prefix ending in 00 00 01 00 announces 256 bytes.
  uint64_t length = WCP_ReadBig32(prefix + 4);
  if (length > static_cast<uint64_t>(kWCPMaxBodySize)) {
    // The announced bytes stay unread and the next call would take them for a prefix, so the
    // stream cannot go on.
    WCPSession_Disconnect(session);
    return kSizeErr;
  }
  if (length == 0) {
    *object = KVDictionaryCreateStandard();
    return *object != nullptr ? 0 : kNoMemoryErr;
  }
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[length]);
  if (!bytes) {
    WCPSession_Disconnect(session);
    return kObjectErr;
  }
  err = WCPSession_Receive(session, timeoutMs, length, bytes.get());
  // A decoder error leaves the connection up, since the event's bytes were read in full and the
  // next prefix follows.
  if (err == 0) err = KVBinaryRead(nullptr, bytes.get(), length, object);
  return err;
}

int32_t WCPMonitor_Create(WCPMonitor **monitor, const char *address, const char *password, uint32_t options,
                          KVTypeRef request, WCPMonitorCallback callback, void *context) {
  if (monitor == nullptr || address == nullptr || password == nullptr || callback == nullptr) return kParamErr;
  *monitor = nullptr;
  auto *created = new (std::nothrow) WCPMonitor{};
  if (created == nullptr) return kNoMemoryErr;
  created->magic = kWCPMonitorMagic;
  created->stopped = true;  // until the reader runs, failures free at once
  created->callback = callback;
  created->options = options;
  created->context = context;
  created->request = request != nullptr ? KVRetain(request) : nullptr;
  created->address = CopyText(address);
  created->password = CopyText(password);
  int32_t err = created->address != nullptr && created->password != nullptr ? 0 : kNoMemoryErr;
  if (err == 0) err = WCPSession_Create(kWCPSessionKind, options, &created->session);
  if (err == 0) {
    err = WCPSession_StartMonitor(created->session, 0, kWCPMonitorStartTimeoutMs, created->address,
                                  created->password, 0, created->request, nullptr);
  }
  if (err == 0) {
    // Must come before the thread starts, or the reader could find stopped set after its first
    // event and quit.
    created->stopped = false;
    err = Thread_Create(&created->reader, nullptr, ReaderMain, created);
    if (err != 0) {
      created->stopped = true;
      created->reader = nullptr;
    }
  }
  if (err != 0) {
    FreeMonitor(created);
    return err;
  }
  *monitor = created;
  return 0;
}

int32_t WCPMonitor_Stop(WCPMonitor *monitor) {
  if (monitor == nullptr) return kParamErr;
  if (monitor->magic != kWCPMonitorMagic) return kBadReferenceErr;
  TaskQueueRef main = TaskQueue_GetMain();
  // Already on the main queue, as inside the callback, the work runs in place; waiting for that
  // queue from itself would not end.
  if (main == nullptr || TaskQueue_GetCurrent() == main) return StopOnMain(monitor);
  StopCall call = {monitor, 0};
  int32_t err = TaskQueue_Sync(main, &call, StopItem);
  return err != 0 ? err : call.result;
}
