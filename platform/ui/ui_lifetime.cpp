/*
 * Keeps a per-thread stack of the window messages being processed and a list of destroyed window
 * objects waiting for their last call. A MessageFrame pushes itself when built and pops itself
 * when it dies, so frames must be strictly nested. DeferPostNcDestroy notes how many frames were
 * open, and RunDuePostNcDestroy runs the entries whose frame has ended. SendReachesDefault uses
 * the same stack to learn whether default processing ran.
 */
#include "platform/ui/ui_lifetime.h"

#include <algorithm>
#include <vector>

#include "platform/msg/msg_queue.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

struct PendingDestroy {
  CWnd *wnd;
  bool deleteIt;
  int level;  // frames that were open (not counting destroy frames)
};

struct FrameState {
  MessageFrame *top = nullptr;
  int depth = 0;
  int destroyDepth = 0;
  std::vector<PendingDestroy> pending;
};
thread_local FrameState t_frames;

// The message that SendReachesDefault is sending, until its frame opens.
struct Watch {
  HWND hwnd;
  UINT message;
  bool *reached;
};
thread_local Watch *t_watch = nullptr;

bool IsDestroyMessage(UINT message) {
  return message == WM_DESTROY || message == WM_NCDESTROY;
}

int OpenFrames() {
  return t_frames.depth - t_frames.destroyDepth;
}

}  // namespace

MessageFrame::MessageFrame(HWND h, UINT m, WPARAM w, LPARAM l)
    : hwnd(h), message(m), wParam(w), lParam(l), outer(t_frames.top) {
  if (t_watch && t_watch->hwnd == h && t_watch->message == m) {
    reachedDefault = t_watch->reached;
    // Claimed by the first matching frame, so a nested send of the same message cannot mark it.
    t_watch = nullptr;
  }
  t_frames.top = this;
  ++t_frames.depth;
  if (IsDestroyMessage(m)) ++t_frames.destroyDepth;
}

MessageFrame::~MessageFrame() {
  t_frames.top = outer;
  --t_frames.depth;
  if (IsDestroyMessage(message)) --t_frames.destroyDepth;
}

MessageFrame *CurrentFrame() {
  return t_frames.top;
}

void DeferPostNcDestroy(CWnd *wnd, bool deleteIt) {
  t_frames.pending.push_back({wnd, deleteIt, OpenFrames()});
}

void RunDuePostNcDestroy() {
  auto &pending = t_frames.pending;
  while (true) {
    auto due = std::find_if(pending.begin(), pending.end(), [](const PendingDestroy &entry) {
      // An object destroyed inside one open frame has level 1 and falls due when the count is 0;
      // level 0 cannot exceed the count, so it waits for an empty stack.
      return entry.level > OpenFrames() || t_frames.depth == 0;
    });
    if (due == pending.end()) return;
    PendingDestroy entry = *due;
    // Erased before the call, which may add or forget entries; hence the search starts afresh.
    pending.erase(due);
    if (entry.deleteIt) {
      delete entry.wnd;
    } else {
      entry.wnd->PostNcDestroy();
    }
  }
}

void ForgetPostNcDestroy(CWnd *wnd) {
  std::erase_if(t_frames.pending, [wnd](const PendingDestroy &entry) { return entry.wnd == wnd; });
}

bool CurrentMessage(HWND hwnd, UINT *message, WPARAM *wParam, LPARAM *lParam) {
  for (MessageFrame *frame = t_frames.top; frame; frame = frame->outer) {
    if (frame->hwnd != hwnd) continue;
    *message = frame->message;
    *wParam = frame->wParam;
    *lParam = frame->lParam;
    return true;
  }
  return false;
}

void MarkDefaultReached(HWND hwnd) {
  for (MessageFrame *frame = t_frames.top; frame; frame = frame->outer) {
    if (frame->hwnd == hwnd) {
      if (frame->reachedDefault) *frame->reachedDefault = true;
      return;
    }
  }
}

bool SendReachesDefault(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  bool reached = false;
  Watch watch{hwnd, message, &reached};
  Watch *outer = t_watch;
  t_watch = &watch;
  LRESULT answer = SendMessageW(hwnd, message, wParam, lParam);
  // A watch that no frame claimed points at locals of this function and must not outlive it.
  t_watch = outer;
  if (result) *result = answer;
  return reached;
}

}  // namespace ui
