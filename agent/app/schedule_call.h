// Scheduled calls: any thread asks the agent window to run function(argument)
// on the GUI thread, at the next dispatch or once after some seconds. The
// window's handle is published by the window itself (set when it is created,
// cleared when it is destroyed); callers read it atomically.
//
// Ownership: a record belongs to the window once the post succeeded. The
// window frees it after the call, and frees without calling the records
// still queued or waiting on a timer when it is destroyed; a failed post
// leaves nothing behind.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"

// The agent window's message that carries a record in lParam.
constexpr UINT kScheduleCallMessage = 0x800;

using ScheduledFunction = void (*)(void *argument);

struct ScheduledCall {
  ScheduledFunction function;
  void *argument;
  int32_t delaySeconds;
  UINT_PTR timerId;  // filled in by the window
};

// delaySeconds < 1: at the next dispatch; a delay past the longest timer
// (about 24.8 days) waits that long. kNotInitializedErr without an
// agent window, kParamErr without a function, kNoMemoryErr; when the post
// fails the platform's error (kGenericErr when it gives none).
int32_t ScheduleCall(ScheduledFunction function, void *argument, int32_t delaySeconds);

// The window's side.
void SetScheduleCallWindow(HWND window);
HWND ScheduleCallWindow();
void FreeScheduledCall(ScheduledCall *call);
