// The run loop: callbacks on the thread that set it up (the GUI thread),
// driven by that thread's message loop through a hidden window of class
// "KVLiteRunLoop". One run loop per process, set up on first use and kept
// until the process ends.
//
// Sources are signalled from any thread and performed on the run loop's
// thread, in the order signalled. Timers and sockets deliver there too.
// Timers are added and removed on the run loop's thread only (adding one from
// another thread does nothing). Sources, timers and sockets are objects of the
// object runtime (retain, release); a mode is only passed on to the schedule
// and cancel callbacks: there is one set of sources and timers for all modes,
// and the program uses kKVRunLoopCommonMode.
//
// Null arguments are ignored; creators give null on failure.
#pragma once

#include <cstdint>

#include "core/kv/kv_data.h"
#include "core/kv/kv_object.h"
#include "core/kv/kv_string.h"
#include "platform/msg/msg_types.h"

struct KVRunLoop;
struct KVRunLoopSource;
struct KVRunLoopTimer;
struct KVSocket;
typedef KVRunLoop *KVRunLoopRef;
typedef KVRunLoopSource *KVRunLoopSourceRef;
typedef KVRunLoopTimer *KVRunLoopTimerRef;
typedef KVSocket *KVSocketRef;

#define kKVRunLoopCommonMode KVSTR("common")

// Messages of the hidden window.
constexpr UINT WM_KVRUNLOOP_SOCKET = 0x500;
constexpr UINT WM_KVRUNLOOP_WAKE = 0x501;

// Only info, schedule, cancel and perform are used; the source does not own
// info. schedule and cancel run under the run loop's lock (which they may
// take again), perform without it.
struct KVRunLoopSourceContext {
  intptr_t version;
  void *info;
  const void *(*retain)(const void *info);
  void (*release)(const void *info);
  KVStringRef (*copyDescription)(const void *info);
  bool (*equal)(const void *info1, const void *info2);
  uint32_t (*hash)(const void *info);
  void (*schedule)(void *info, KVRunLoopRef runLoop, KVStringRef mode);
  void (*cancel)(void *info, KVRunLoopRef runLoop, KVStringRef mode);
  void (*perform)(void *info);
};

// Only info is used.
struct KVRunLoopTimerContext {
  intptr_t version;
  void *info;
  const void *(*retain)(const void *info);
  void (*release)(const void *info);
  KVStringRef (*copyDescription)(const void *info);
};
typedef KVRunLoopTimerContext KVSocketContext;

typedef void (*KVRunLoopTimerCallBack)(KVRunLoopTimerRef timer, void *info);

// Callback types of a socket.
constexpr uint32_t kKVSocketReadCallBack = 0x01;
constexpr uint32_t kKVSocketWriteCallBack = 0x08;
// address and data are always null.
typedef void (*KVSocketCallBack)(KVSocketRef socket, uint32_t callbackTypes, KVDataRef address,
                                 const void *data, void *info);

// 0, or when set-up fails: the platform error (GetLastError, kGenericErr when it
// is 0), kGenericErr when a class cannot be registered, kNoMemoryErr without memory,
// kAlreadyErr while another set-up is under way. A failed set-up is undone and may
// be tried again.
int32_t RunLoop_Initialize();
// Sets the run loop up when needed; null when that failed.
KVRunLoopRef RunLoop_GetMain();
// Seconds on the process clock; fire dates are absolute values of it.
double RunLoop_GetCurrentTime();
// Any thread: the run loop performs its signalled sources.
void RunLoop_WakeUp(KVRunLoopRef runLoop);

// The ten-word context is copied; order is ignored. Count 1.
KVRunLoopSourceRef RunLoop_CreateSource(KVAllocatorRef allocator, int32_t order,
                                        const KVRunLoopSourceContext *context);
// Retains the source and calls schedule; nothing when it is in a run loop.
void RunLoop_AddSource(KVRunLoopRef runLoop, KVRunLoopSourceRef source, KVStringRef mode);
// Any thread. Queues an added source with a perform callback once until it is
// performed (a source signalled while it is performed is performed again in
// the same pass) and wakes its run loop.
void RunLoop_SignalSource(KVRunLoopSourceRef source);
// runLoop null: the source's own. Unqueues it, calls cancel and drops the run
// loop's reference; a signalled source removed before it is performed is
// never performed.
void RunLoop_RemoveSource(KVRunLoopRef runLoop, KVRunLoopSourceRef source, KVStringRef mode);
void RunLoop_InvalidateSource(KVRunLoopSourceRef source);

// An interval above 0 repeats the timer; flags and order are ignored. Null
// when callout is null. Count 1.
KVRunLoopTimerRef RunLoop_CreateTimer(KVAllocatorRef allocator, double fireDate, double interval,
                                      uint32_t flags, int32_t order, KVRunLoopTimerCallBack callout,
                                      const KVRunLoopTimerContext *context);
// Run loop's thread. Arms the timer for its fire date (at least 10 ms from
// now, at most 2147483647 ms) and retains it. A one-shot timer stays added,
// disarmed, after it fired.
void RunLoop_AddTimer(KVRunLoopRef runLoop, KVRunLoopTimerRef timer, KVStringRef mode);
// Run loop's thread. Once removed, the timer's callout is never called again,
// also for a tick that was already due.
void RunLoop_RemoveTimer(KVRunLoopRef runLoop, KVRunLoopTimerRef timer, KVStringRef mode);
void RunLoop_InvalidateTimer(KVRunLoopTimerRef timer);

// A socket with callbacks for readiness of the native socket, made with the
// flags: close the native socket on invalidation, keep read callbacks
// enabled after a read callback, and disable write callbacks after a write
// callback. The callout is called once per readiness episode; it is expected
// to read (or accept) what made the socket ready. Count 1.
KVSocketRef RunLoop_CreateSocket(KVAllocatorRef allocator, int nativeSocket, uint32_t callbackTypes,
                                 KVSocketCallBack callout, const KVSocketContext *context);
// The socket's source (made on the first call, kept by the socket), retained
// for the caller: adding it to the run loop starts the callbacks.
KVRunLoopSourceRef RunLoop_CreateSocketSource(KVAllocatorRef allocator, KVSocketRef socket, int32_t order);
// The native socket stays open when the socket is invalidated (its owner
// closes it).
void RunLoop_KeepNativeSocket(KVSocketRef socket);
// -1 once invalidated or for an invalid socket.
int RunLoop_GetNativeSocket(KVSocketRef socket);
// Stops the callbacks, closes the native socket (unless kept) and
// invalidates the source.
void RunLoop_InvalidateSocket(KVSocketRef socket);

// Class ids, setting the run loop (and the socket module) up first; 0 when
// that failed.
KVTypeID RunLoop_GetSourceTypeID();
KVTypeID RunLoop_GetTimerTypeID();
KVTypeID RunLoop_GetSocketTypeID();
