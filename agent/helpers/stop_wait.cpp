/*
 * Keeps one process-wide event behind an atomic handle and builds on it a sleep that a signal can
 * end early. Signalling and waiting need StopEvent_Create first; closing swaps the handle out
 * before freeing it, so a second close finds null.
 */
#include "agent/helpers/stop_wait.h"

#include <atomic>

#include "core/kv/kv_errors.h"
#include "platform/sync/sync_wait.h"

namespace {

std::atomic<HANDLE> g_stopEvent{nullptr};

}  // namespace

int32_t StopEvent_Create() {
  if (g_stopEvent.load()) return kParamErr;
  HANDLE event = CreateEvent(FALSE, FALSE);
  if (!event) return GetLastError() ? static_cast<int32_t>(GetLastError()) : kGenericErr;
  g_stopEvent.store(event);
  return kNoErr;
}

int32_t StopEvent_Signal() {
  HANDLE event = g_stopEvent.load();
  if (!event) return kBadReferenceErr;
  return SetEvent(event) ? kNoErr : kGenericErr;
}

void StopEvent_Close() {
  HANDLE event = g_stopEvent.exchange(nullptr);
  if (event) CloseHandle(event);
}

int32_t WaitSecondsOrStop(int32_t seconds) {
  if (seconds < 0) return kParamErr;
  HANDLE event = g_stopEvent.load();
  if (!event) return kBadReferenceErr;
  // Widened before multiplying, since 2,147,484 s already overflow a signed 32-bit count of ms.
  uint64_t ms = static_cast<uint64_t>(seconds) * 1000;
  // Waits past the 32-bit range of one wait are cut into pieces.
  while (true) {
    // INFINITE itself would never time out, so a piece is at most one less: 5,000,000 s become
    // 4,294,967,294 ms and then 705,032,706 ms.
    DWORD piece = ms >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(ms);
    DWORD result = WaitForSingleObject(event, piece);
    if (result == WAIT_OBJECT_0) return kNoErr;
    if (result != WAIT_TIMEOUT) return kGenericErr;
    ms -= piece;
    if (ms == 0) return kTimeoutErr;
  }
}
