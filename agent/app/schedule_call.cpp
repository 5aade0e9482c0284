/*
 * Posts a scheduled call to the published agent window as a heap record, whose ownership passes
 * with the message.
 */
#include "agent/app/schedule_call.h"

#include <atomic>
#include <new>

#include "core/kv/kv_errors.h"
#include "platform/msg/msg_queue.h"

namespace {

std::atomic<HWND> g_agentWindow{nullptr};

}  // namespace

int32_t ScheduleCall(ScheduledFunction function, void *argument, int32_t delaySeconds) {
  if (!function) return kParamErr;
  // Loaded once, so the check and the post use the same handle even if the window is withdrawn
  // between them.
  HWND window = g_agentWindow.load();
  if (!window) return kNotInitializedErr;
  auto *call = new (std::nothrow) ScheduledCall{function, argument, delaySeconds, 0};
  if (!call) return kNoMemoryErr;
  if (PostMessageW(window, kScheduleCallMessage, 0, reinterpret_cast<LPARAM>(call))) return kNoErr;
  // Read before the record is freed, since later calls may change it.
  DWORD error = GetLastError();
  FreeScheduledCall(call);
  return error ? static_cast<int32_t>(error) : kGenericErr;
}

void SetScheduleCallWindow(HWND window) {
  g_agentWindow.store(window);
}

HWND ScheduleCallWindow() {
  return g_agentWindow.load();
}

void FreeScheduledCall(ScheduledCall *call) {
  delete call;
}
