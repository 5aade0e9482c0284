// The status poller of the session controller: poll requests, the poller
// thread and its rounds, and the status, log and setting fetches they run.
//
// The poller thread takes the idle gate for each round, so a round never
// overlaps a worker. The poll list is touched only under `lock`, taken
// without waiting; a change asked for while a round holds it is queued and
// applied by the next holder, never dropped.

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "platform/msg/msg_queue.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"
#include "station/session/base_station_config_win.h"
#include "station/catalog/catalog_lookup.h"
#include "station/settings/log_lines.h"
#include "station/session/session_messages.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

// How long the poller sleeps between rounds when nobody asks for one.
constexpr DWORD kPollPeriodMs = 1000;
constexpr int32_t kFetchTimeoutMs = 5000;
constexpr uint32_t kWANStatusCodes[] = {C("waIP"), C("waSM"), C("waRA"), C("waC1"), C("waC2"), C("waCD")};

int64_t NowSeconds() {
  return SyncClock_WallTime() / 1000000;
}

}  // namespace

DWORD BaseStationConfigWin::PollerMain(void *parameter) {
  static_cast<BaseStationConfigWin *>(parameter)->RunPoller();
  return 0;
}

void BaseStationConfigWin::PostObject(HWND window, UINT message, KVTypeRef object, LPARAM lParam) {
  if (object != nullptr) PostToWindow(window, message, reinterpret_cast<WPARAM>(object), lParam);
}

void BaseStationConfigWin::AddPollRequest(uint32_t code, HWND window, int64_t intervalSeconds) {
  QueuePollChange({true, code, window, intervalSeconds});
  PollNow();
}

void BaseStationConfigWin::RemovePollRequest(uint32_t code, HWND window) {
  QueuePollChange({false, code, window, 0});
}

void BaseStationConfigWin::QueuePollChange(const PollChange &change) {
  {
    CriticalSectionLock hold(&pendingPollLock_);
    pendingPollChanges_.push_back(change);
  }
  if (!TryEnterCriticalSection(&lock_)) return;
  ApplyPendingPollChanges();
  LeaveCriticalSection(&lock_);
}

bool BaseStationConfigWin::ApplyPendingPollChanges() {
  std::vector<PollChange> changes;
  {
    CriticalSectionLock hold(&pendingPollLock_);
    changes.swap(pendingPollChanges_);
  }
  for (const PollChange &change : changes) {
    for (auto it = pollList_.begin(); it != pollList_.end(); ++it) {
      if ((*it)->code == change.code && (*it)->window == change.window) {
        delete *it;
        pollList_.erase(it);
        break;
      }
    }
    if (change.add) {
      pollList_.push_back(new PollEntry{change.code, change.window, change.intervalSeconds, 0});
    }
  }
  return !changes.empty();
}

void BaseStationConfigWin::PollNow() {
  StartPoller();
  SetEvent(pollNow_);
}

int32_t BaseStationConfigWin::StartPoller() {
  CriticalSectionLock hold(&pollerThreadLock_);
  if (pollerRunning_) return 0;
  // A poller that ended on a failed wait leaves its handle behind.
  if (pollerThread_ != nullptr) {
    WaitForSingleObject(pollerThread_, INFINITE);
    CloseHandle(pollerThread_);
  }
  pollerRunning_ = true;
  pollerThread_ = CreateThread(PollerMain, this, nullptr);
  if (pollerThread_ == nullptr) {
    pollerRunning_ = false;
    return kUnexpectedErr;
  }
  return 0;
}

void BaseStationConfigWin::StopPoller() {
  CriticalSectionLock hold(&pollerThreadLock_);
  pollerStopping_ = true;
  SetEvent(pollerStop_);
  if (pollerThread_ != nullptr) {
    WaitForSingleObject(pollerThread_, INFINITE);
    CloseHandle(pollerThread_);
    pollerThread_ = nullptr;
  }
  // The stop of a poller that was not running would end the next one at once.
  ResetEvent(pollerStop_);
  pollerStopping_ = false;
}

void BaseStationConfigWin::RunPoller() {
  for (;;) {
    // The round's pass grants the permit again, then gives the gate back.
    SessionGate::Pass round;
    SessionGate::Round next = gate_.WaitForPollRound(pollerStop_, pollNow_, kPollPeriodMs, &round);
    if (next == SessionGate::Round::kHeld) continue;
    if (next == SessionGate::Round::kStopped) break;
    // Reset before the round: a poll asked for while it runs, whose list
    // change may have kept this round off the list, gets a round of its own.
    ResetEvent(pollNow_);
    PollDueRequests();
  }
  pollerRunning_ = false;
}

int32_t BaseStationConfigWin::PollDueRequests() {
  if (!TryEnterCriticalSection(&lock_)) return kPollListBusyErr;
  // Changes queued during the pass are applied, and requests they add are
  // polled, before the list is let go. One queued just as the list is let
  // go is seen by the check after leaving (or applied by its own caller,
  // should that one hold the list by then).
  do {
    ApplyPendingPollChanges();
    do {
      PollDueEntries();
    } while (!pollerStopping_ && ApplyPendingPollChanges());
    LeaveCriticalSection(&lock_);
  } while (!pollerStopping_ && HasPendingPollChanges() && TryEnterCriticalSection(&lock_));
  return 0;
}

void BaseStationConfigWin::PollDueEntries() {
  for (PollEntry *entry : pollList_) {
    if (pollerStopping_) return;
    int64_t now = NowSeconds();
    if (now <= entry->lastPoll + entry->intervalSeconds) continue;
    if (entry->code == C("bsSS")) {
      FetchStatus(entry->window);
    } else if (entry->code == C("logm")) {
      FetchNewLogLines(entry->window);
    } else if (entry->code == C("waIP")) {
      FetchWANStatus(entry->window);
    } else if (entry->code != 0) {
      int32_t err = FetchSetting(entry->code, kFetchTimeoutMs);
      PostObject(entry->window, err == 0 ? WM_WD_SETTING_REFRESHED : WM_WD_SETTING_REFRESH_FAILED,
                 MakeSettingResult(err, entry->code), reinterpret_cast<LPARAM>(this));
    }
    entry->lastPoll = now;
  }
}

bool BaseStationConfigWin::HasPendingPollChanges() {
  CriticalSectionLock hold(&pendingPollLock_);
  return !pendingPollChanges_.empty();
}

int32_t BaseStationConfigWin::FetchStatus(HWND window) {
  int32_t err = 0;
  bool changed = false;
  if (handle_ == nullptr) {
    err = kNoStationErr;
  } else if (restarting_) {
    err = kRestartingErr;
  } else {
    err = BaseStationHandle_FetchStatus(handle_, &changed);
  }
  if (err == 0) {
    PostToWindow(window, WM_WD_STATUS_READY, changed ? 1 : 0, 0);
  } else {
    PostToWindow(window, WM_WD_STATUS_FAILED, ErrorParam(err), 0);
  }
  return err;
}

bool BaseStationConfigWin::RecordSeenLogLine(KVTypeRef text, KVTypeRef parsed) {
  if (text == nullptr || parsed == nullptr) return false;
  std::lock_guard hold(seenLogLinesLock_);
  if (KVDictionaryContainsKey(seenLogLines_, text)) return false;
  return KVDictionarySetValue(seenLogLines_, text, parsed) == 0;
}

int32_t BaseStationConfigWin::FetchNewLogLines(HWND window) {
  KVTypeRef lines = nullptr;
  int32_t err = handle_ == nullptr ? kNoStationErr : Settings_ReadNewLogLines(handle_, seenLogLines_, &lines, &seenLogLinesLock_);
  if (err == 0) {
    // The array travels in lParam.
    PostToWindow(window, WM_WD_LOGS_READY, 0, reinterpret_cast<LPARAM>(lines));
  } else {
    PostToWindow(window, WM_WD_LOGS_FAILED, ErrorParam(err), 0);
  }
  return err;
}

int32_t BaseStationConfigWin::FetchWANStatus(HWND window) {
  int32_t err = 0;
  for (uint32_t code : kWANStatusCodes) {
    err = FetchSetting(code, kFetchTimeoutMs);
    if (err != 0) break;
  }
  PostObject(window, err == 0 ? WM_WD_SETTING_REFRESHED : WM_WD_SETTING_REFRESH_FAILED,
             MakeSettingResult(err, C("waIP")), reinterpret_cast<LPARAM>(this));
  return err;
}

int32_t BaseStationConfigWin::FetchSetting(uint32_t code, int32_t timeoutMs) {
  if (code == 0) return kBadArgumentErr;
  const PropertyDescriptor *descriptor = nullptr;
  int32_t err = Catalog_GetDescriptor(code, &descriptor);
  if (err != 0) return err;
  if (descriptor->wireCode == 0) return kAbsentErr;
  return BaseStationHandle_FetchProperty(handle_, descriptor->wireCode, timeoutMs, nullptr);
}

KVTypeRef BaseStationConfigWin::MakeSettingResult(int32_t error, uint32_t code) {
  KVTypeRef result = nullptr;
  if (KVCreateFormatted(nullptr, &result, "{result=%isetting=%C}", static_cast<int>(error), code) != 0) {
    return nullptr;
  }
  return result;
}
