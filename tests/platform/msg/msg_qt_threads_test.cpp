// The thread's queue served by Qt's event loop through the wake descriptor,
// also inside a modal loop that a message opens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <thread>
#include <vector>

#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kModal = WM_USER + 2;
constexpr UINT kEndModal = WM_USER + 3;
constexpr UINT kQuit = WM_USER + 4;

using MsgQt = VirtualClockTest;

TEST_F(MsgQt, ASocketNotifierOnTheWakeDescriptorServesTheQueueInsideQtsLoops) {
  int argc = 1;
  char name[] = "msg_qt_test";
  char *argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);

  RecordingWindow window;
  HWND hwnd = window.hwnd();
  HANDLE modalStarted = CreateEvent(TRUE, FALSE);
  HANDLE timerFired = CreateEvent(TRUE, FALSE);
  QEventLoop *modal = nullptr;
  std::vector<std::pair<UINT, bool>> seen;  // message, inside the modal loop
  window.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    seen.emplace_back(message, modal != nullptr);
    switch (message) {
      case kModal: {
        QEventLoop loop;
        modal = &loop;
        SetEvent(modalStarted);
        loop.exec();
        modal = nullptr;
        break;
      }
      case WM_TIMER:
        KillTimer(hwnd, 1);
        SetEvent(timerFired);
        break;
      case kEndModal:
        if (modal) modal->quit();
        break;
      case kQuit: PostQuitMessage(5); break;
    }
    return 0;
  };

  QSocketNotifier notifier(GetMessageWakeFd(), QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    int exitCode = 0;
    if (!ProcessPendingMessages(&exitCode)) QCoreApplication::exit(exitCode);
  });
  ASSERT_NE(SetTimer(hwnd, 1, 1000, nullptr), 0u);

  std::thread worker([&] {
    PostMessageW(hwnd, kPing, 0, 0);
    PostMessageW(hwnd, kModal, 0, 0);
    WaitForSingleObject(modalStarted, INFINITE);
    AdvanceWhenWaiting(1, 1000);  // the timer's alarm
    WaitForSingleObject(timerFired, INFINITE);
    PostMessageW(hwnd, kEndModal, 0, 0);
    PostMessageW(hwnd, kQuit, 0, 0);
  });
  EXPECT_EQ(app.exec(), 5);
  worker.join();

  // kQuit comes inside or after the modal loop, as the two last posts meet
  // one pass of the loop or two.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen.back().first, kQuit);
  seen.pop_back();
  std::vector<std::pair<UINT, bool>> expected = {
      {kPing, false}, {kModal, false}, {WM_TIMER, true}, {kEndModal, true}};
  EXPECT_EQ(seen, expected);
  CloseHandle(modalStarted);
  CloseHandle(timerFired);
}

}  // namespace
