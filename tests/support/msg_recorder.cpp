/*
 * Gives tests a window that logs what its procedure receives, and helpers that drive the calling
 * thread's message queue. A single window procedure serves each RecordingWindow: it finds the
 * object through a map from handle to object that WM_CREATE fills, records the message, then runs
 * onMessage. The waiting helpers alternate a look at the queue with a poll on its wake descriptor
 * until a real-time deadline.
 */
#include "tests/support/msg_recorder.h"

#include <poll.h>

#include <chrono>
#include <map>

#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"

namespace {

constexpr char16_t kClassName[] = u"WdTestRecorder";

std::mutex gWindowsLock;
std::map<HWND, RecordingWindow *> gWindows;

void RegisterOnce(WNDPROC proc) {
  static std::once_flag once;
  std::call_once(once, [proc] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);
  });
}

// True means "look at the queue again", not that a message came: it is also returned when poll
// times out. With a deadline of 1000 and now at 400, poll waits up to 600 ms, the caller looks
// once more, and the next call returns false.
bool WaitForWake(uint64_t realDeadlineMs) {
  struct pollfd item {
    GetMessageWakeFd(), POLLIN, 0
  };
  // Real time on purpose: the bound only ends a broken test.
  uint64_t now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                           std::chrono::steady_clock::now().time_since_epoch())
                                           .count());
  // Also keeps the unsigned subtraction below from wrapping when the deadline has passed.
  if (now >= realDeadlineMs) return false;
  poll(&item, 1, static_cast<int>(realDeadlineMs - now));
  return true;
}

uint64_t RealDeadlineMs(int timeoutMs) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count()) +
         static_cast<uint64_t>(timeoutMs);
}

}  // namespace

RecordingWindow::RecordingWindow(DWORD style, HWND parent) {
  RegisterOnce(CALLBACK_Proc);
  hwnd_ = CreateWindowExW(0, kClassName, kClassName, style, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, parent, nullptr, nullptr, this);
}

RecordingWindow::~RecordingWindow() {
  // What onMessage refers to may be gone already.
  onMessage = nullptr;
  // Done before taking gWindowsLock, since the procedure locks that same non-recursive mutex for
  // messages it gets meanwhile.
  if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  std::lock_guard guard(gWindowsLock);
  gWindows.erase(hwnd_);
}

LRESULT RecordingWindow::CALLBACK_Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  RecordingWindow *window = nullptr;
  {
    std::lock_guard guard(gWindowsLock);
    if (message == WM_CREATE) {
      // The constructor's this pointer; hwnd_ is still null here because CreateWindowExW has not
      // returned yet.
      window = static_cast<RecordingWindow *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
      gWindows[hwnd] = window;
    } else {
      auto found = gWindows.find(hwnd);
      if (found != gWindows.end()) window = found->second;
    }
  }
  if (!window) return 0;
  {
    std::lock_guard guard(window->lock_);
    window->messages_.push_back({hwnd, message, wParam, lParam});
  }
  // Both locks are released by now, so the handler may call Messages() or create another window.
  return window->onMessage ? window->onMessage(message, wParam, lParam) : 0;
}

std::vector<RecordedMessage> RecordingWindow::Messages(bool all) const {
  std::lock_guard guard(lock_);
  std::vector<RecordedMessage> result;
  for (const RecordedMessage &message : messages_) {
    if (all ||
        (message.message != WM_CREATE && message.message != WM_DESTROY && message.message != WM_NCDESTROY)) {
      result.push_back(message);
    }
  }
  return result;
}

size_t RecordingWindow::Count(UINT message) const {
  std::lock_guard guard(lock_);
  size_t count = 0;
  // Adds 0 or 1 per record, and includes WM_CREATE and the destroy messages that Messages() leaves
  // out by default.
  for (const RecordedMessage &recorded : messages_) count += recorded.message == message;
  return count;
}

void RecordingWindow::Clear() {
  std::lock_guard guard(lock_);
  messages_.clear();
}

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

bool PumpUntil(const std::function<bool()> &done, int realTimeoutMs) {
  uint64_t deadline = RealDeadlineMs(realTimeoutMs);
  for (;;) {
    PumpPending();
    // Tested after pumping, so done() runs at least once even with a time-out of 0.
    if (done()) return true;
    if (!WaitForWake(deadline)) return false;
  }
}

bool WaitQueued(UINT message, int realTimeoutMs) {
  uint64_t deadline = RealDeadlineMs(realTimeoutMs);
  for (;;) {
    MSG msg;
    if (PeekMessageW(&msg, nullptr, message, message, PM_NOREMOVE)) return true;
    if (!WaitForWake(deadline)) return false;
  }
}

bool NextMessage(MSG *msg, int realTimeoutMs) {
  uint64_t deadline = RealDeadlineMs(realTimeoutMs);
  for (;;) {
    if (PeekMessageW(msg, nullptr, 0, 0, PM_REMOVE)) return true;
    if (!WaitForWake(deadline)) return false;
  }
}
