/*
 * Calls registered observers when a named notification is posted, through a local or a distributed
 * center. The local center runs the callbacks inside the post. The distributed one packs the
 * notification into a binary dictionary and multicasts it over loopback; its observers run later,
 * when the run loop reports the datagram and ReceiveCallBack unpacks it. Both share the observer
 * list and Deliver. Each call holds a counted reference to its center, so a shutdown during a call
 * closes the center only when that call ends.
 */
#include "core/loop/notify_center.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <mutex>
#include <new>

#include "core/base/four_char_code.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_errors.h"
#include "core/loop/run_loop.h"
#include "platform/net/net_multicast.h"

namespace {

using four_char_codes::C;

// Close swaps the first value for the second, which makes closing the same center again do
// nothing.
constexpr uint32_t kCenterMagic = C("cnfc");
constexpr uint32_t kCenterClosed = C("CNFC");
constexpr uint32_t kObserverMagic = C("onfc");
constexpr uint32_t kObserverFreed = C("ONFC");

constexpr const char *kGroup = "232.5.15.73";
constexpr uint16_t kPort = 3721;
// The largest datagram a receiver takes; longer ones are dropped.
constexpr size_t kReceiveBufferSize = 32768;

// Allocated with calloc, linked in the order of adding and freed only in Close.
struct NotifyObserver {
  uint32_t magic;
  NotifyObserver *next;
  void *context;
  NotifyCallback callback;
  // A distributed center compares objects as strings and so retains them; a local one compares
  // only addresses and holds no reference.
  bool objectRetained;
  KVStringRef name;  // retained; null matches every name
  KVTypeRef object;  // null matches every object
};

}  // namespace

struct NotifyCenter {
  uint32_t magic = kCenterMagic;
  std::mutex lock;  // guards the observer list
  NotifyObserver *head = nullptr;
  NotifyObserver *tail = nullptr;
  int32_t count = 0;
  bool distributed = false;
  SOCKET sendSocket = INVALID_SOCKET;
  SOCKET receiveSocket = INVALID_SOCKET;
  KVSocketRef socket = nullptr;
  uint8_t *buffer = nullptr;
  size_t bufferSize = 0;
  // Under gModuleLock: the module's reference while the center is current,
  // and one for each call using it. The last one closes the center.
  int32_t users = 1;
};

namespace {

std::mutex gModuleLock;
NotifyCenter *gLocal = nullptr;        // under gModuleLock
NotifyCenter *gDistributed = nullptr;  // under gModuleLock

struct in_addr GroupAddress() {
  struct in_addr group = {};
  inet_pton(AF_INET, kGroup, &group);
  return group;
}

// Runs for the last user or after a failed open, when no other call can reach the center, so the
// list is walked without its lock. Copes with a center that is only partly open.
void Close(NotifyCenter *center) {
  if (center->magic != kCenterMagic) return;
  NotifyObserver *observer = center->head;
  while (observer) {
    NotifyObserver *next = observer->next;
    KVRelease(observer->name);
    if (observer->objectRetained) KVRelease(observer->object);
    observer->magic = kObserverFreed;
    free(observer);
    observer = next;
  }
  center->head = center->tail = nullptr;
  center->count = 0;
  if (center->sendSocket != INVALID_SOCKET) NetSocket_Close(center->sendSocket);
  center->sendSocket = INVALID_SOCKET;
  if (center->socket) {
    // Ends the callouts, takes the source out of the run loop and closes the
    // receive socket.
    RunLoop_InvalidateSocket(center->socket);
    KVRelease(center->socket);
    center->socket = nullptr;
  } else if (center->receiveSocket != INVALID_SOCKET) {
    // Reached when opening failed after the receiver existed but before the run loop socket, which
    // would otherwise close it.
    NetSocket_Close(center->receiveSocket);
  }
  center->receiveSocket = INVALID_SOCKET;
  free(center->buffer);
  center->buffer = nullptr;
  center->magic = kCenterClosed;
}

// A reference for a call, when the pointer is one of the current centers;
// the pointer is compared, not read, since an old one may be freed.
NotifyCenter *Use(NotifyCenterRef center) {
  std::lock_guard guard(gModuleLock);
  if (!center || (center != gLocal && center != gDistributed) || center->magic != kCenterMagic)
    return nullptr;
  center->users++;
  return center;
}

// The count reaches zero only after NotifyCenter_Shutdown has cleared the module's pointer, so Use
// cannot hand the center out again. Closing happens outside gModuleLock. For example, a shutdown
// inside a callback takes users from 2 to 1, and the end of the delivery takes it to 0 and closes
// the center.
void Unuse(NotifyCenter *center) {
  bool last;
  {
    std::lock_guard guard(gModuleLock);
    last = --center->users == 0;
  }
  if (!last) return;
  Close(center);
  delete center;
}

class CenterUse {
 public:
  explicit CenterUse(NotifyCenterRef center) : center_(Use(center)) {}
  ~CenterUse() {
    if (center_) Unuse(center_);
  }
  CenterUse(const CenterUse &) = delete;
  CenterUse &operator=(const CenterUse &) = delete;
  NotifyCenter *get() const { return center_; }

 private:
  NotifyCenter *center_;
};

bool ObjectPasses(const NotifyCenter *center, const NotifyObserver *observer, KVTypeRef object) {
  if (!observer->object) return true;
  // A received object is decoded afresh, so its address says nothing and the text is compared. An
  // observer with an object does not match a notification without one.
  if (center->distributed) return object && KVStringCompare(observer->object, object, 0) == 0;
  return observer->object == object;
}

// Observers appended during the delivery are not in the snapshot; none is
// freed while the caller holds its reference to the center.
void Deliver(NotifyCenter *center, KVStringRef name, KVTypeRef object, KVTypeRef userInfo) {
  NotifyObserver **snapshot;
  int32_t count = 0;
  {
    // Held only while copying. The callbacks run without it, so they may add observers or post to
    // the same center without deadlock.
    std::lock_guard guard(center->lock);
    if (center->count == 0) return;
    snapshot = static_cast<NotifyObserver **>(malloc(sizeof(NotifyObserver *) * center->count));
    if (!snapshot) return;
    for (NotifyObserver *observer = center->head; observer; observer = observer->next) {
      snapshot[count++] = observer;
    }
  }
  for (int32_t i = 0; i < count; i++) {
    NotifyObserver *observer = snapshot[i];
    if (observer->name && KVStringCompare(observer->name, name, 0) != 0) continue;
    if (!ObjectPasses(center, observer, object)) continue;
    observer->callback(center, observer->context, name, object, userInfo);
  }
  free(snapshot);
}

// Success means the datagram was sent, not that an observer ran. A missing object or userInfo
// leaves its key out, which the receiver reads as null.
int32_t SendDistributed(NotifyCenter *center, KVStringRef name, KVTypeRef object, KVTypeRef userInfo) {
  if (object && !KVIsString(object)) return kTypeErr;
  if (!KVIsString(name) || (userInfo && !KVIsDictionary(userInfo))) return kTypeErr;
  KVDictionaryRef message =
      KVDictionaryCreateMutable(nullptr, 3, &kKVTypeDictionaryKeyCallBacks, &kKVTypeDictionaryValueCallBacks);
  if (!message) return kNoMemoryErr;
  int32_t error = KVDictionarySetValue(message, KVSTR("name"), name);
  if (!error && object) error = KVDictionarySetValue(message, KVSTR("object"), object);
  if (!error && userInfo) error = KVDictionarySetValue(message, KVSTR("userInfo"), userInfo);
  KVDataRef bytes = nullptr;
  if (!error) error = KVBinaryWrite(nullptr, message, &bytes);
  KVRelease(message);
  if (error) return error;
  size_t length = static_cast<size_t>(KVDataGetLength(bytes));
  // The receive buffer sets the limit: 32768 bytes are still sent, 32769 give kOverflowErr.
  if (length > kReceiveBufferSize) {
    error = kOverflowErr;
  } else {
    error = NetMulticast_Send(center->sendSocket, KVDataGetBytePtr(bytes), length, GroupAddress(), kPort);
  }
  KVRelease(bytes);
  return error;
}

// The receive socket's callout, on the run loop's thread: one datagram.
void ReceiveCallBack(KVSocketRef, uint32_t, KVDataRef, const void *, void *info) {
  // info is a bare pointer to the center. Use compares it with the current centers before reading
  // it, so a callout arriving after shutdown ends here.
  CenterUse use(static_cast<NotifyCenterRef>(info));
  NotifyCenter *center = use.get();
  if (!center || !center->distributed) return;
  size_t length = 0;
  if (NetMulticast_ReceiveFromLoopback(center->receiveSocket, center->buffer, center->bufferSize, &length) !=
      0) {
    return;
  }
  KVTypeRef root = nullptr;
  if (KVBinaryRead(nullptr, center->buffer, length, &root) != kNoErr) return;
  if (KVIsDictionary(root)) {
    KVTypeRef name = KVDictionaryGetValue(root, KVSTR("name"));
    KVTypeRef object = KVDictionaryGetValue(root, KVSTR("object"));
    KVTypeRef userInfo = KVDictionaryGetValue(root, KVSTR("userInfo"));
    // The datagram may come from another process, so the types are checked again; callbacks can
    // count on a string name and on a null or correctly typed object and userInfo.
    if (KVIsString(name) && (!object || KVIsString(object)) && (!userInfo || KVIsDictionary(userInfo))) {
      Deliver(center, static_cast<KVStringRef>(name), object, userInfo);
    }
  }
  // Released only after Deliver returns, since the values passed to the callbacks were taken from
  // it.
  KVRelease(root);
}

// Module lock held.
int32_t OpenDistributed(NotifyCenter *center) {
  // An error return leaves whatever was opened so far in the center; the caller must run Close on
  // it.
  center->distributed = true;
  int32_t error = NetMulticast_OpenLoopbackSender(&center->sendSocket);
  if (!error) error = NetMulticast_OpenLoopbackReceiver(GroupAddress(), kPort, &center->receiveSocket);
  if (error) return error;
  center->buffer = static_cast<uint8_t *>(malloc(kReceiveBufferSize));
  if (!center->buffer) return kNoMemoryErr;
  center->bufferSize = kReceiveBufferSize;
  KVSocketContext context{0, center, nullptr, nullptr, nullptr};
  center->socket =
      RunLoop_CreateSocket(nullptr, center->receiveSocket, kKVSocketReadCallBack, ReceiveCallBack, &context);
  if (!center->socket) return kNoMemoryErr;
  KVRunLoopSourceRef source = RunLoop_CreateSocketSource(nullptr, center->socket, 0);
  // The source is added to this one run loop, so distributed callbacks run there, whichever thread
  // posted.
  KVRunLoopRef runLoop = RunLoop_GetMain();
  if (!source || !runLoop) {
    KVRelease(source);
    return kNoMemoryErr;
  }
  RunLoop_AddSource(runLoop, source, kKVRunLoopCommonMode);
  KVRelease(source);
  return kNoErr;
}

}  // namespace

NotifyCenterRef NotifyCenter_GetLocalCenter() {
  std::lock_guard guard(gModuleLock);
  if (!gLocal) gLocal = new (std::nothrow) NotifyCenter;
  return gLocal;
}

// The module lock is held while opening, so two threads cannot open two centers. gDistributed is
// set only on success, so a later call tries again after a failure.
NotifyCenterRef NotifyCenter_GetDistributedCenter() {
  std::lock_guard guard(gModuleLock);
  if (gDistributed) return gDistributed;
  auto *center = new (std::nothrow) NotifyCenter;
  if (!center) return nullptr;
  if (OpenDistributed(center) != kNoErr) {
    Close(center);
    delete center;
    return nullptr;
  }
  gDistributed = center;
  return center;
}

void NotifyCenter_AddObserver(NotifyCenterRef centerRef, void *context, NotifyCallback callback,
                              KVStringRef name, KVTypeRef object) {
  CenterUse use(centerRef);
  NotifyCenter *center = use.get();
  if (!center || !callback) return;
  if (center->distributed && object && !KVIsString(object)) return;
  auto *observer = static_cast<NotifyObserver *>(calloc(1, sizeof(NotifyObserver)));
  if (!observer) return;
  observer->magic = kObserverMagic;
  observer->context = context;
  observer->callback = callback;
  observer->name = name ? static_cast<KVStringRef>(KVRetain(name)) : nullptr;
  observer->objectRetained = center->distributed;
  observer->object = object && center->distributed ? KVRetain(object) : object;
  // Declared after use and therefore released before it; the reverse order could unlock a mutex in
  // a center already deleted.
  std::lock_guard guard(center->lock);
  if (center->tail) {
    center->tail->next = observer;
  } else {
    center->head = observer;
  }
  center->tail = observer;
  center->count++;
}

int32_t NotifyCenter_PostNotification(NotifyCenterRef centerRef, KVStringRef name, KVTypeRef object,
                                      KVTypeRef userInfo) {
  CenterUse use(centerRef);
  NotifyCenter *center = use.get();
  if (!center) return kBadReferenceErr;
  if (center->distributed) return SendDistributed(center, name, object, userInfo);
  Deliver(center, name, object, userInfo);
  return kNoErr;
}

// The pointers are cleared first, so new calls with the old centers are refused while running ones
// finish. Unuse takes gModuleLock itself and must be called outside the block. Asking for a center
// afterwards creates a new one without the old observers.
void NotifyCenter_Shutdown() {
  NotifyCenter *local;
  NotifyCenter *distributed;
  {
    std::lock_guard guard(gModuleLock);
    local = gLocal;
    distributed = gDistributed;
    gLocal = gDistributed = nullptr;
  }
  if (local) Unuse(local);
  if (distributed) Unuse(distributed);
}
