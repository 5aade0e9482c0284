// State of the run loop shared by run_loop.cpp and run_loop_socket.cpp.
#pragma once

#include "core/kv/kv_dictionary.h"
#include "core/loop/run_loop.h"
#include "platform/sync/sync_critical_section.h"

struct KVRunLoopSource {
  KVObjectHeader header;
  KVRunLoopSource *next;        // in the run loop's source list
  KVRunLoopSource *nextQueued;  // in the signalled queue
  bool queued;
  KVRunLoop *runLoop;
  KVRunLoopSourceContext context;
};

struct KVRunLoopTimer {
  KVObjectHeader header;
  KVRunLoopTimer *next;
  KVRunLoop *runLoop;
  UINT_PTR ownId;    // the id its window timers use; never used by another timer
  UINT_PTR timerId;  // 0 while not armed
  double fireDate;
  double interval;
  double armedPeriod;  // NaN until the first firing, then the period the window timer repeats with
  KVRunLoopTimerCallBack callout;
  void *info;
};

struct KVRunLoop {
  KVObjectHeader header;
  KVRunLoopTimer *timers;
  KVRunLoopSource *sources;
  KVRunLoopSource *queueHead;
  KVRunLoopSource *queueTail;
};

struct RunLoopModule {
  CRITICAL_SECTION lock;
  HWND window;
  KVRunLoop *runLoop;
  KVTypeID runLoopType;
  KVTypeID sourceType;
  KVTypeID timerType;
  KVTypeID socketType;
  KVDictionaryRef socketTable;  // native socket + 1 -> KVSocket, while scheduled
};

// Valid once RunLoop_Initialize has succeeded.
RunLoopModule &RunLoopState();

// The window procedure's handling of WM_KVRUNLOOP_SOCKET.
void RunLoop_HandleSocketEvent(WPARAM wParam, LPARAM lParam);
// GetLastError, or kGenericErr when it is 0.
int32_t RunLoop_PlatformError();
