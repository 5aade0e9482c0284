/*
 * Checks the message queue and its windows when more than one thread is involved: posts, sends,
 * timers, thread messages and tagged messages that cross between the test's thread and another.
 * LoopThread supplies a second thread with a window and a running loop; tests that need control
 * over when a thread retrieves its messages start a bare std::thread instead. The workers publish
 * their window or thread id through an atomic or an event, and the test's thread waits for that
 * before it uses them.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_thread.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kAsk = WM_USER + 2;
constexpr UINT kAskBack = WM_USER + 3;
constexpr UINT kDone = WM_USER + 4;

using MsgQueueThreads = VirtualClockTest;

TEST_F(MsgQueueThreads, PostsFromEightThreadsArriveInEachThreadsOrder) {
  constexpr int kThreads = 8;
  constexpr int kPerThread = 2000;
  RecordingWindow window;
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; t++) {
    posters.emplace_back([t, hwnd = window.hwnd()] {
      for (int i = 0; i < kPerThread; i++) {
        ASSERT_TRUE(PostMessageW(hwnd, kPing, static_cast<WPARAM>(t), i));
      }
    });
  }
  ASSERT_TRUE(PumpUntil([&] { return window.Count(kPing) == kThreads * kPerThread; }));
  for (std::thread &poster : posters) poster.join();
  // Threads may interleave freely, so only the order within each one is checked: next[t] is the
  // lParam due next from thread t. A lost, doubled or swapped post breaks the run 0, 1, 2 of its
  // thread.
  std::vector<LPARAM> next(kThreads, 0);
  for (const RecordedMessage &message : window.Messages()) {
    ASSERT_EQ(message.lParam, next[message.wParam]) << "thread " << message.wParam;
    next[message.wParam]++;
  }
}

// A thread that owns one window and runs GetMessageW until WM_QUIT.
class LoopThread {
 public:
  // Returns once the new thread has made its window, stored its id and run setup. The wait on the
  // event is what lets hwnd(), threadId() and window() read these members without a lock.
  LoopThread() {
    HANDLE ready = CreateEvent(TRUE, FALSE);
    thread_ = std::thread([this, ready] {
      window_ = std::make_unique<RecordingWindow>();
      threadId_ = GetCurrentThreadId();
      if (setup) setup(*window_);
      SetEvent(ready);
      MSG msg;
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    });
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
  ~LoopThread() { Quit(); }
  // Ends the loop and joins the thread. A second call, such as the destructor's after a test's
  // own, finds nothing joinable and returns. The window is a member, so its recorded messages can
  // still be read afterwards.
  void Quit() {
    if (!thread_.joinable()) return;
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return window_->hwnd(); }
  DWORD threadId() const { return threadId_; }
  RecordingWindow &window() { return *window_; }
  // Runs on the new thread before its loop starts. It is static because the thread starts inside
  // the constructor, before a caller could set a member. Set it before building a LoopThread and
  // clear it afterwards, or the next one runs it too.
  static inline std::function<void(RecordingWindow &)> setup;

 private:
  std::thread thread_;
  std::unique_ptr<RecordingWindow> window_;
  DWORD threadId_ = 0;
};

TEST_F(MsgQueueThreads, SendMessageAcrossThreadsWaitsForTheAnswerAndServesSendsBack) {
  RecordingWindow here;
  here.onMessage = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    return message == kAskBack ? static_cast<LRESULT>(wParam + 1) : 0;
  };
  HWND hereHwnd = here.hwnd();
  LoopThread::setup = [hereHwnd](RecordingWindow &window) {
    window.onMessage = [hereHwnd](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
      if (message != kAsk) return 0;
      // Sends back to the thread that is waiting for this answer.
      LRESULT back = SendMessageW(hereHwnd, kAskBack, wParam, 0);
      return back * 10;
    };
  };
  LoopThread other;
  LoopThread::setup = nullptr;
  // With wParam 4, the other thread sends kAskBack here, which answers 4 + 1 = 5, and then returns
  // 5 * 10 = 50. This thread is inside SendMessageW meanwhile, so the call would hang unless it
  // served incoming sends.
  EXPECT_EQ(SendMessageW(other.hwnd(), kAsk, 4, 0), 50);
  EXPECT_EQ(here.Count(kAskBack), 1u);
  EXPECT_EQ(other.window().Count(kAsk), 1u);
}

TEST_F(MsgQueueThreads, SendMessageToAWindowWhoseThreadEndsFails) {
  // The owner never retrieves messages: it ends once something is queued.
  std::atomic<HWND> hwnd{nullptr};
  std::thread owner([&] {
    RecordingWindow window;
    hwnd = window.hwnd();
    pollfd item{GetMessageWakeFd(), POLLIN, 0};
    poll(&item, 1, -1);
  });
  while (!hwnd) std::this_thread::yield();
  // Zero is also an ordinary answer, so the last error, cleared first, tells the failure apart.
  SetLastError(0);
  EXPECT_EQ(SendMessageW(hwnd, kAsk, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  owner.join();
  EXPECT_FALSE(IsWindow(hwnd));
}

std::atomic<int> gDroppedAtThreadEnd{0};

TEST_F(MsgQueueThreads, ThreadEndDestroysItsWindowsAndDropsWhatWasQueued) {
  gDroppedAtThreadEnd = 0;
  HANDLE posted = CreateEvent(TRUE, FALSE);
  std::atomic<HWND> hwnd{nullptr};
  std::atomic<DWORD> threadId{0};
  std::unique_ptr<RecordingWindow> window;  // outlives its thread, which destroys the window
  std::thread owner([&] {
    window = std::make_unique<RecordingWindow>();
    SetMessageDropHook(window->hwnd(), [](HWND, UINT, WPARAM, LPARAM lParam) {
      delete reinterpret_cast<int *>(lParam);
      gDroppedAtThreadEnd++;
    });
    // Counts 10 where a window message counts 1, so the final sum of 12 shows two window drops and
    // one thread-message drop.
    SetMessageDropHook(nullptr, [](HWND hwnd, UINT, WPARAM, LPARAM) {
      EXPECT_EQ(hwnd, nullptr);
      gDroppedAtThreadEnd += 10;
    });
    // Stored before hwnd, because the test's thread waits for hwnd only and then uses threadId.
    threadId = GetCurrentThreadId();
    hwnd = window->hwnd();
    WaitForSingleObject(posted, INFINITE);
  });
  while (!hwnd) std::this_thread::yield();
  ASSERT_TRUE(PostMessageW(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new int(1))));
  ASSERT_TRUE(PostMessageW(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new int(2))));
  ASSERT_TRUE(PostThreadMessageW(threadId, kPing, 0, 0));
  SetEvent(posted);
  owner.join();
  EXPECT_EQ(gDroppedAtThreadEnd.load(), 12);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(PostMessageW(hwnd, kPing, 0, 0));
  EXPECT_FALSE(PostThreadMessageW(threadId, kPing, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
  CloseHandle(posted);
}

TEST_F(MsgQueueThreads, OnlyTheOwnerThreadSetsTimersAndDestroys) {
  LoopThread other;
  SetLastError(0);
  EXPECT_EQ(SetTimer(other.hwnd(), 1, 100, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(KillTimer(other.hwnd(), 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DestroyWindow(other.hwnd()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(IsWindow(other.hwnd()));
  EXPECT_EQ(GetWindowThreadProcessId(other.hwnd(), nullptr), other.threadId());
}

TEST_F(MsgQueueThreads, ALoopWaitingInGetMessageWakesForItsTimerOnVirtualTime) {
  static HANDLE fired;
  fired = CreateEvent(FALSE, FALSE);
  LoopThread::setup = [](RecordingWindow &window) {
    window.onMessage = [](UINT message, WPARAM, LPARAM) -> LRESULT {
      if (message == WM_TIMER) SetEvent(fired);
      return 0;
    };
    SetTimer(window.hwnd(), 9, 70000, nullptr);
  };
  LoopThread other;
  LoopThread::setup = nullptr;
  // Together the two steps make the timer's 70000 ms: the first leaves 1 ms to go and the second
  // reaches it.
  AdvanceWhenWaiting(1, 69999);
  AdvanceWhenWaiting(1, 1);  // the loop still waits for the rest
  EXPECT_EQ(WaitForSingleObject(fired, INFINITE), WAIT_OBJECT_0);
  other.Quit();
  EXPECT_EQ(other.window().Count(WM_TIMER), 1u);
  CloseHandle(fired);
}

TEST_F(MsgQueueThreads, PostThreadMessageReachesTheLoopOfThatThread) {
  std::atomic<int> seen{0};
  std::atomic<DWORD> threadId{0};
  std::thread worker([&] {
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // makes the queue
    threadId = GetCurrentThreadId();
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
      EXPECT_EQ(msg.hwnd, nullptr);
      if (msg.message == kPing) seen += static_cast<int>(msg.wParam);
    }
  });
  while (!threadId) std::this_thread::yield();
  ASSERT_TRUE(PostThreadMessageW(threadId, kPing, 5, 0));
  ASSERT_TRUE(PostThreadMessageW(threadId, WM_QUIT, 0, 0));
  worker.join();
  EXPECT_EQ(seen.load(), 5);
}

std::atomic<int> gTakenBackPayloads{0};

TEST_F(MsgQueueThreads, TakeBackReachesTheQueuesOfOtherThreads) {
  gTakenBackPayloads = 0;
  HANDLE takenBack = CreateEvent(TRUE, FALSE);
  std::atomic<HWND> hwnd{nullptr};
  // Starts at a value the test does not expect, so the final 0 must come from the owner's own
  // count.
  std::atomic<size_t> received{99};
  uint64_t tag = NewMessageTag();
  std::thread owner([&] {
    RecordingWindow window;
    hwnd = window.hwnd();
    WaitForSingleObject(takenBack, INFINITE);
    PumpPending();
    received = window.Count(kPing);
  });
  while (!hwnd) std::this_thread::yield();
  ASSERT_TRUE(PostMessageTagged(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new int(1)), tag));
  ASSERT_TRUE(PostMessageTagged(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new int(2)), tag));
  // The owner is still held on the event, so both messages are in its queue. The callback receives
  // each one's lParam and frees the int behind it, since the window will not see it.
  TakeBackTaggedMessages(tag, [](HWND, UINT, WPARAM, LPARAM lParam) {
    delete reinterpret_cast<int *>(lParam);
    gTakenBackPayloads++;
  });
  SetEvent(takenBack);
  owner.join();
  EXPECT_EQ(gTakenBackPayloads.load(), 2);
  EXPECT_EQ(received.load(), 0u);
  CloseHandle(takenBack);
}

}  // namespace
