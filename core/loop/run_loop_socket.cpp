// KVSocket: socket readiness delivered on the run loop's thread.
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_internal.h"
#include "core/loop/run_loop.h"
#include "core/loop/run_loop_internal.h"
#include "platform/msg/msg_socket.h"
#include "platform/sync/sync_critical_section.h"

// Events are selected only while native is a descriptor and runLoop is set; enabled then chooses
// which ones. The fields that change after creation are read and written under the run loop
// module's lock.
struct KVSocket {
  KVObjectHeader header;
  KVRunLoop *runLoop;  // while scheduled
  int native;          // -1 once closed
  uint32_t flags;
  uint32_t enabled;  // callback types
  KVSocketCallBack callout;
  KVSocketContext context;
  // The socket's own count on its source, held from the first RunLoop_CreateSocketSource until
  // invalidation.
  KVRunLoopSource *source;
};

namespace {

constexpr uint32_t kCloseOnInvalidate = 0x80;
constexpr uint32_t kReenableRead = 0x01;
constexpr uint32_t kReenableWrite = 0x08;
// 0x80 + 0x02 + 0x01: a new socket closes its descriptor on invalidation and keeps its read type
// enabled after an event. 0x08 is clear, so a write event switches the write type off.
constexpr uint32_t kCreationFlags = 0x83;

std::mutex gSetUpLock;
// Stored last in SetUpSockets with release order, so a thread that reads true with acquire order
// also sees the type id and the table.
std::atomic<bool> gSocketsReady{false};

// Descriptor 0 is valid, and null keys are refused: the table keys are the
// descriptor plus one.
KVTypeRef Key(int native) {
  // Descriptor 0 gives key 1. A closed socket's -1 would give the null key, so native is compared
  // with -1 before a key is made from it.
  return reinterpret_cast<KVTypeRef>(static_cast<intptr_t>(native) + 1);
}

KVSocket *AsSocket(KVTypeRef object) {
  return gSocketsReady.load(std::memory_order_acquire) ? KVLCast<KVSocket>(object, RunLoopState().socketType)
                                                       : nullptr;
}

// Lock held. The selection follows the enabled types; it is made again after
// every callout, since each readiness episode is reported once.
void Select(KVSocket *socket) {
  if (socket->native == -1) return;
  // Stays 0 while the socket is not scheduled; selecting 0 ends the notifications.
  long events = 0;
  if (socket->runLoop) {
    if (socket->enabled & kKVSocketReadCallBack) events |= FD_READ | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    if (socket->enabled & kKVSocketWriteCallBack) events |= FD_WRITE;
  }
  // Failures are dropped: the socket then stays silent.
  WSAAsyncSelect(socket->native, RunLoopState().window, WM_KVRUNLOOP_SOCKET, events);
}

void Schedule(void *info, KVRunLoopRef runLoop, KVStringRef) {
  auto *socket = static_cast<KVSocket *>(info);
  CriticalSectionLock lock(&RunLoopState().lock);
  socket->runLoop = runLoop;
  if (socket->native == -1) return;
  // An event finds its socket only through the table, so nothing is selected when the entry cannot
  // be made.
  if (KVLDictionarySetValue(RunLoopState().socketTable, Key(socket->native), socket) == kNoErr)
    Select(socket);
}

void Cancel(void *info, KVRunLoopRef, KVStringRef) {
  auto *socket = static_cast<KVSocket *>(info);
  CriticalSectionLock lock(&RunLoopState().lock);
  // Cleared before Select, which then asks for no events.
  socket->runLoop = nullptr;
  if (socket->native == -1) return;
  // The key is just the descriptor, so the entry may belong to another KVSocket made for the same
  // one; that entry stays.
  if (KVDictionaryGetValue(RunLoopState().socketTable, Key(socket->native)) == socket) {
    KVDictionaryRemoveValue(RunLoopState().socketTable, Key(socket->native));
  }
  Select(socket);
}

void FinalizeSocket(KVTypeRef socket) {
  RunLoop_InvalidateSocket(static_cast<KVSocketRef>(socket));
}

const KVRuntimeClass kSocketClass = {0,       "KVSocket", nullptr, nullptr, FinalizeSocket,
                                     nullptr, nullptr,    nullptr, nullptr};

// May be called again after a failure: gSocketsReady stays false until both the type and the table
// exist, and a type registered by an earlier attempt is kept.
int32_t SetUpSockets() {
  int32_t error = RunLoop_Initialize();
  if (error != kNoErr) return error;
  std::lock_guard guard(gSetUpLock);
  if (gSocketsReady) return kNoErr;
  RunLoopModule &module = RunLoopState();
  CriticalSectionLock lock(&RunLoopState().lock);
  if (module.socketType == kKVInvalidTypeID) module.socketType = KVRuntimeRegisterClass(&kSocketClass);
  if (module.socketType == kKVInvalidTypeID) return kGenericErr;
  module.socketTable = KVDictionaryCreateMutable(nullptr, 0, nullptr, nullptr);
  if (!module.socketTable) return kNoMemoryErr;
  gSocketsReady.store(true, std::memory_order_release);
  return kNoErr;
}

}  // namespace

// Works in three steps: picks the callback types under the lock, calls out without it, then locks
// again to select the next event.
void RunLoop_HandleSocketEvent(WPARAM wParam, LPARAM lParam) {
  if (!gSocketsReady.load(std::memory_order_acquire)) return;
  KVSocket *socket;
  uint32_t types = 0;
  bool call;
  {
    CriticalSectionLock lock(&RunLoopState().lock);
    socket = static_cast<KVSocket *>(
        KVDictionaryGetValue(RunLoopState().socketTable, Key(static_cast<int>(wParam))));
    // A message posted before the socket was cancelled or invalidated ends here.
    if (!socket) return;
    WORD events = WSAGETSELECTEVENT(lParam);
    if (events & (FD_READ | FD_ACCEPT | FD_CONNECT | FD_CLOSE)) types |= kKVSocketReadCallBack;
    if (events & FD_WRITE) types |= kKVSocketWriteCallBack;
    // The decision to call needs the value from before the types are switched off. With flags 0x83
    // and both types enabled, FD_WRITE clears the write type but still makes the call, and the
    // later Select asks for the read events alone.
    uint32_t enabledBefore = socket->enabled;
    if ((types & kKVSocketReadCallBack) && !(socket->flags & kReenableRead))
      socket->enabled &= ~kKVSocketReadCallBack;
    if ((types & kKVSocketWriteCallBack) && !(socket->flags & kReenableWrite)) {
      socket->enabled &= ~kKVSocketWriteCallBack;
    }
    call = (enabledBefore & types) != 0;
    // Keeps the socket's memory valid through the callout, which may itself release or invalidate
    // the socket.
    KVRetain(socket);
  }
  if (call) socket->callout(socket, types, nullptr, nullptr, socket->context.info);
  {
    CriticalSectionLock lock(&RunLoopState().lock);
    // The callout ran without the lock, so the socket may by now be unscheduled, closed or
    // replaced in the table.
    if (socket->runLoop && socket->native != -1 &&
        KVDictionaryGetValue(RunLoopState().socketTable, Key(socket->native)) == socket) {
      Select(socket);
    }
  }
  KVRelease(socket);
}

// Selects nothing yet: events start when the socket's source is scheduled on a run loop. runLoop
// and source are not set here; later code reads null in them as not scheduled and no source made.
KVSocketRef RunLoop_CreateSocket(KVAllocatorRef allocator, int nativeSocket, uint32_t callbackTypes,
                                 KVSocketCallBack callout, const KVSocketContext *context) {
  if (allocator || !callout || SetUpSockets() != kNoErr) return nullptr;
  auto *socket = static_cast<KVSocket *>(KVLAllocateObject(RunLoopState().socketType, sizeof(KVSocket)));
  if (!socket) return nullptr;
  socket->native = nativeSocket;
  socket->flags = kCreationFlags;
  socket->enabled = callbackTypes;
  socket->callout = callout;
  if (context) socket->context = *context;
  return socket;
}

KVRunLoopSourceRef RunLoop_CreateSocketSource(KVAllocatorRef allocator, KVSocketRef socketRef,
                                              int32_t order) {
  KVSocket *socket = AsSocket(socketRef);
  if (allocator || !socket) return nullptr;
  CriticalSectionLock lock(&RunLoopState().lock);
  // One source per socket: a second call returns the first source again, and its order argument
  // has no effect.
  if (!socket->source) {
    KVRunLoopSourceContext context{};
    context.info = socket;
    context.schedule = Schedule;
    context.cancel = Cancel;
    socket->source = RunLoop_CreateSource(nullptr, order, &context);
    if (!socket->source) return nullptr;
  }
  // The caller gets a count of its own, beside the one the socket keeps.
  return static_cast<KVRunLoopSourceRef>(KVRetain(socket->source));
}

// Must come before the invalidation, which reads the flag when it decides whether to close.
void RunLoop_KeepNativeSocket(KVSocketRef socketRef) {
  KVSocket *socket = AsSocket(socketRef);
  if (!socket) return;
  CriticalSectionLock lock(&RunLoopState().lock);
  socket->flags &= ~kCloseOnInvalidate;
}

int RunLoop_GetNativeSocket(KVSocketRef socketRef) {
  KVSocket *socket = AsSocket(socketRef);
  if (!socket) return -1;
  CriticalSectionLock lock(&RunLoopState().lock);
  return socket->native;
}

// A second call finds native at -1 and no source, and does nothing. The finalizer also comes
// through here, so the last release closes a descriptor that was not kept.
void RunLoop_InvalidateSocket(KVSocketRef socketRef) {
  KVSocket *socket = AsSocket(socketRef);
  if (!socket) return;
  KVRunLoopSource *source;
  {
    CriticalSectionLock lock(&RunLoopState().lock);
    if (socket->native != -1) {
      if (KVDictionaryGetValue(RunLoopState().socketTable, Key(socket->native)) == socket) {
        KVDictionaryRemoveValue(RunLoopState().socketTable, Key(socket->native));
      }
      // The selection ends before the descriptor can be closed and reused.
      ForgetSocket(socket->native);
      if (socket->flags & kCloseOnInvalidate) close(socket->native);
      // Kept or closed, the descriptor is no longer this socket's.
      socket->native = -1;
    }
    // Taken out under the lock, so only one caller gets the source and gives up the socket's
    // count.
    source = socket->source;
    socket->source = nullptr;
  }
  if (source) {
    RunLoop_InvalidateSource(source);
    KVRelease(source);
  }
}

KVTypeID RunLoop_GetSocketTypeID() {
  return SetUpSockets() == kNoErr ? RunLoopState().socketType : kKVInvalidTypeID;
}
