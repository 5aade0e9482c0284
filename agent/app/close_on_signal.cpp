/*
 * Turns SIGTERM and SIGINT into window messages by blocking both and having a detached thread take
 * them with sigwait.
 */
#include "agent/app/close_on_signal.h"

#include <signal.h>

#include <system_error>
#include <thread>

#include "agent/app/schedule_call.h"
#include "platform/msg/msg_queue.h"
#include "platform/ui/ui_messages.h"
#include "platform/sync/sync_thread.h"

bool CloseOnTerminationSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  // Must come before the thread is made: a new thread inherits this mask, and sigwait needs the
  // signals blocked.
  if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return false;
  DWORD guiThread = GetCurrentThreadId();
  try {
    std::thread([signals, guiThread] {
      while (true) {
        int received = 0;
        if (sigwait(&signals, &received) != 0) continue;
        HWND window = ScheduleCallWindow();
        if (!window || !PostMessageW(window, WM_CLOSE, 0, 0)) PostThreadMessageW(guiThread, WM_QUIT, 0, 0);
      }
    }).detach();
  } catch (const std::system_error &) {
    return false;
  }
  return true;
}
