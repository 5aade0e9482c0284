/*
 * Checks the order, timers, filters, wake descriptor, window lifetime and tagged posts of a
 * thread's message queue. A test posts messages or sets timers on a RecordingWindow, moves the
 * virtual clock by hand and then pumps, so what was delivered can be read from the window's
 * record. Timers come due only through SyncClock_Advance, and their messages are made when the
 * queue is next read. Everything runs on the test's own thread, which owns the windows.
 */
#include "platform/msg/msg_queue.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/msg/msg_window.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr UINT kPing = WM_USER + 1;
constexpr UINT kPong = WM_USER + 2;

// Polls without waiting and without reading from the descriptor, so a check doesn't change what
// the next one sees.
bool WakeReadable() {
  pollfd item{GetMessageWakeFd(), POLLIN, 0};
  return poll(&item, 1, 0) == 1;
}

// Reduces the record to message numbers, so that an order can be compared in one step.
std::vector<UINT> Numbers(const std::vector<RecordedMessage> &messages) {
  std::vector<UINT> numbers;
  for (const RecordedMessage &message : messages) numbers.push_back(message.message);
  return numbers;
}

using MsgQueueTest = VirtualClockTest;

TEST_F(MsgQueueTest, PostedMessagesComeFirstInOrderAndQuitAfterThem) {
  RecordingWindow window;
  ASSERT_TRUE(PostMessageW(window.hwnd(), kPing, 1, 0));
  ASSERT_TRUE(PostMessageW(nullptr, kPong, 2, 0));  // a thread message
  // Quit is a state of the queue rather than an entry in it: the message posted after this call is
  // still delivered before WM_QUIT.
  PostQuitMessage(7);
  ASSERT_TRUE(PostMessageW(window.hwnd(), kPing, 3, 0));
  ASSERT_NE(SetTimer(window.hwnd(), 5, 100, nullptr), 0u);
  SyncClock_Advance(100);  // the timer is due, but waits for the posted messages and WM_QUIT

  MSG msg;
  std::vector<std::pair<UINT, WPARAM>> got;
  // GetMessageW gives 0 for WM_QUIT, which ends the loop with that message and its exit code still
  // in msg.
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    got.emplace_back(msg.message, msg.wParam);
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 7u);
  std::vector<std::pair<UINT, WPARAM>> expected = {{kPing, 1}, {kPong, 2}, {kPing, 3}};
  EXPECT_EQ(got, expected);
  // The timer has been due since before the loop, yet comes last: posted messages, then WM_QUIT,
  // then timers.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_TIMER);
  EXPECT_EQ(msg.wParam, 5u);
  EXPECT_TRUE(KillTimer(window.hwnd(), 5));
}

TEST_F(MsgQueueTest, TimerFiresOnVirtualTimeAndCoalescesWhenLate) {
  RecordingWindow window;
  ASSERT_EQ(SetTimer(window.hwnd(), 42, 1000, nullptr), 42u);
  SyncClock_Advance(999);
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 0u);
  SyncClock_Advance(1);
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 1u);

  // The clock goes from 1000 to 11500 ms. The next tick is then due at 12500, a full period after
  // this delivery, not at 12000 where the old rhythm would put it.
  SyncClock_Advance(10500);  // ten periods late: one message
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 2u);
  SyncClock_Advance(999);  // the next one is a period after that delivery
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 2u);
  SyncClock_Advance(1);
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 3u);
  for (const RecordedMessage &message : window.Messages()) EXPECT_EQ(message.wParam, 42u);
  EXPECT_TRUE(KillTimer(window.hwnd(), 42));
}

// Periods below 10 ms become 10 and those above 0x7FFFFFFF become that value. Each case looks one
// millisecond before the expected time and again at it.
TEST_F(MsgQueueTest, TimerDelaysAreClamped) {
  struct Case {
    UINT elapse;
    uint64_t firesAfterMs;
  };
  for (Case c : {Case{0, 10}, Case{9, 10}, Case{10, 10}, Case{2500, 2500}, Case{0x7FFFFFFF, 0x7FFFFFFF},
                 Case{0xFFFFFFFF, 0x7FFFFFFF}}) {
    // A new window for each case: its destruction takes the timer along, so none runs on into the
    // next case.
    RecordingWindow window;
    ASSERT_NE(SetTimer(window.hwnd(), 1, c.elapse, nullptr), 0u);
    SyncClock_Advance(c.firesAfterMs - 1);
    PumpPending();
    EXPECT_EQ(window.Count(WM_TIMER), 0u) << c.elapse;
    SyncClock_Advance(1);
    PumpPending();
    EXPECT_EQ(window.Count(WM_TIMER), 1u) << c.elapse;
  }
}

TEST_F(MsgQueueTest, KillTimerSuppressesATickThatIsDueOrAlreadyRetrieved) {
  RecordingWindow window;
  ASSERT_NE(SetTimer(window.hwnd(), 1, 50, nullptr), 0u);
  SyncClock_Advance(60);
  EXPECT_TRUE(KillTimer(window.hwnd(), 1));
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 0u);

  ASSERT_NE(SetTimer(window.hwnd(), 2, 50, nullptr), 0u);
  SyncClock_Advance(50);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  ASSERT_EQ(msg.message, WM_TIMER);
  // The tick has left the queue and sits in msg, so removing queued messages would not be enough;
  // the dispatch itself must see that the timer is gone.
  EXPECT_TRUE(KillTimer(window.hwnd(), 2));
  DispatchMessageW(&msg);
  EXPECT_EQ(window.Count(WM_TIMER), 0u);
  EXPECT_FALSE(KillTimer(window.hwnd(), 2));
}

TEST_F(MsgQueueTest, SettingATimerAgainRestartsIt) {
  RecordingWindow window;
  ASSERT_NE(SetTimer(window.hwnd(), 1, 100, nullptr), 0u);
  SyncClock_Advance(100);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  // The new period counts from here. The old tick in msg must not reach the window, and the first
  // one counted comes 500 ms on.
  ASSERT_NE(SetTimer(window.hwnd(), 1, 500, nullptr), 0u);
  DispatchMessageW(&msg);  // retrieved from the replaced timer
  SyncClock_Advance(499);
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 0u);
  SyncClock_Advance(1);
  PumpPending();
  EXPECT_EQ(window.Count(WM_TIMER), 1u);
}

TEST_F(MsgQueueTest, TimerProcedureGetsTheTickInsteadOfTheWindow) {
  // The timer procedure is a plain function pointer, so the lambda can't capture and counts in a
  // static; it is set to 0 for repeated runs in one process.
  static int calls;
  calls = 0;
  RecordingWindow window;
  TIMERPROC proc = [](HWND, UINT message, UINT_PTR id, DWORD) {
    EXPECT_EQ(message, WM_TIMER);
    EXPECT_EQ(id, 3u);
    calls++;
  };
  ASSERT_NE(SetTimer(window.hwnd(), 3, 20, proc), 0u);
  SyncClock_Advance(20);
  PumpPending();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(window.Count(WM_TIMER), 0u);
}

TEST_F(MsgQueueTest, WakeDescriptorIsReadableExactlyWhileSomethingIsPending) {
  RecordingWindow window;
  PumpPending();
  EXPECT_FALSE(WakeReadable());
  ASSERT_TRUE(PostMessageW(window.hwnd(), kPing, 0, 0));
  EXPECT_TRUE(WakeReadable());
  MSG msg;
  // PM_NOREMOVE only looks, so the message stays queued and the descriptor stays readable.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_TRUE(WakeReadable());  // still queued
  EXPECT_TRUE(ProcessPendingMessages(nullptr));
  EXPECT_FALSE(WakeReadable());
  EXPECT_EQ(window.Count(kPing), 1u);

  ASSERT_NE(SetTimer(window.hwnd(), 1, 1000, nullptr), 0u);
  // A timer that is set but not yet due doesn't wake; the descriptor turns readable when the clock
  // reaches its time.
  EXPECT_FALSE(WakeReadable());
  SyncClock_Advance(1000);
  EXPECT_TRUE(WakeReadable());
  EXPECT_TRUE(ProcessPendingMessages(nullptr));
  EXPECT_EQ(window.Count(WM_TIMER), 1u);
  EXPECT_FALSE(WakeReadable());
  EXPECT_TRUE(KillTimer(window.hwnd(), 1));
}

// A pass is bounded by what was queued when it began, so a handler that keeps posting can't hold
// it for ever. The first pass delivers the ping alone; the second delivers the pong, meets
// WM_QUIT, gives false and sets the exit code.
TEST_F(MsgQueueTest, ProcessPendingRunsOnlyWhatWasQueuedAndStopsAtQuit) {
  RecordingWindow window;
  window.onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    if (message == kPing) PostMessageW(window.hwnd(), kPong, 0, 0);
    return 0;
  };
  ASSERT_TRUE(PostMessageW(window.hwnd(), kPing, 0, 0));
  PostQuitMessage(3);
  int exitCode = 0;
  EXPECT_TRUE(ProcessPendingMessages(&exitCode));  // the pong came later: it and WM_QUIT wait
  EXPECT_EQ(Numbers(window.Messages()), (std::vector<UINT>{kPing}));
  EXPECT_TRUE(WakeReadable());
  EXPECT_FALSE(ProcessPendingMessages(&exitCode));
  EXPECT_EQ(exitCode, 3);
  EXPECT_EQ(Numbers(window.Messages()), (std::vector<UINT>{kPing, kPong}));
  EXPECT_FALSE(WakeReadable());
}

TEST_F(MsgQueueTest, FiltersSelectWindowAndRangeButNotQuit) {
  RecordingWindow first;
  RecordingWindow second;
  ASSERT_TRUE(PostMessageW(first.hwnd(), kPing, 1, 0));
  ASSERT_TRUE(PostMessageW(second.hwnd(), kPong, 2, 0));
  ASSERT_TRUE(PostMessageW(first.hwnd(), kPong, 3, 0));
  MSG msg;
  // A range of 0 to 0 lets every message number through, so only the window selects here.
  ASSERT_TRUE(PeekMessageW(&msg, second.hwnd(), 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 2u);
  // Skips message 1, which was posted earlier but is outside the range; it stays queued and comes
  // out at the end.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, kPong, kPong, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(PeekMessageW(&msg, second.hwnd(), 0, 0, PM_REMOVE));
  PostQuitMessage(0);
  // Neither the window nor the range fits WM_QUIT, yet it is given: a loop that filters must still
  // learn of the end.
  ASSERT_TRUE(PeekMessageW(&msg, second.hwnd(), WM_USER + 50, WM_USER + 60, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1u);
}

TEST_F(MsgQueueTest, SendMessageOnTheOwnerThreadCallsTheProcedureAtOnce) {
  RecordingWindow window;
  window.onMessage = [](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
    return message == kPing ? static_cast<LRESULT>(wParam * 2) : 0;
  };
  // The result comes straight from the procedure, 21 * 2 = 42, with no pump in between.
  EXPECT_EQ(SendMessageW(window.hwnd(), kPing, 21, 0), 42);
  EXPECT_EQ(window.Count(kPing), 1u);
}

// Code that kept a handle past its window must not reach the window made next, so each call with
// the old one fails and the new window gets nothing.
TEST_F(MsgQueueTest, DestroyedHandlesStayInvalidWhenTheirSlotIsUsedAgain) {
  HWND old;
  {
    RecordingWindow window;
    old = window.hwnd();
    ASSERT_TRUE(IsWindow(old));
  }
  RecordingWindow window;
  EXPECT_NE(window.hwnd(), old);
  EXPECT_FALSE(IsWindow(old));
  EXPECT_FALSE(PostMessageW(old, kPing, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(SendMessageW(old, kPing, 0, 0), 0);
  EXPECT_FALSE(DestroyWindow(old));
  EXPECT_EQ(SetTimer(old, 1, 10, nullptr), 0u);
  PumpPending();
  EXPECT_EQ(window.Count(kPing), 0u);
}

// Global because the drop hook is a plain function without a context pointer; the test clears it
// first.
std::vector<std::pair<UINT, std::string>> gDropped;

// The lParam owns a string on the heap. A dropped message never reaches the window, so the hook is
// the one to free it.
void DropOwnedText(HWND, UINT message, WPARAM, LPARAM lParam) {
  auto *text = reinterpret_cast<std::string *>(lParam);
  gDropped.emplace_back(message, *text);
  delete text;
}

TEST_F(MsgQueueTest, DestroyingAWindowHandsItsQueuedMessagesToTheDropHook) {
  gDropped.clear();
  auto window = std::make_unique<RecordingWindow>();
  HWND hwnd = window->hwnd();
  ASSERT_TRUE(SetMessageDropHook(hwnd, DropOwnedText));
  window->onMessage = [&](UINT message, WPARAM, LPARAM) -> LRESULT {
    // Still a window while it is destroyed; what is posted now is dropped too.
    if (message == WM_DESTROY) {
      EXPECT_TRUE(PostMessageW(hwnd, kPong, 0, reinterpret_cast<LPARAM>(new std::string("c"))));
    }
    return 0;
  };
  ASSERT_TRUE(PostMessageW(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new std::string("a"))));
  ASSERT_TRUE(PostMessageW(hwnd, kPing, 0, reinterpret_cast<LPARAM>(new std::string("b"))));
  ASSERT_NE(SetTimer(hwnd, 1, 10, nullptr), 0u);
  // Destroys the window but keeps the RecordingWindow object, whose record is read below.
  ASSERT_TRUE(DestroyWindow(hwnd));
  std::vector<std::pair<UINT, std::string>> expected = {{kPing, "a"}, {kPing, "b"}, {kPong, "c"}};
  EXPECT_EQ(gDropped, expected);
  // Neither posted message was delivered: the window saw only its creation and destruction.
  // Passing true includes those messages in the record.
  EXPECT_EQ(Numbers(window->Messages(true)), (std::vector<UINT>{WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
  SyncClock_Advance(100);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // its timer went with it
}

TEST_F(MsgQueueTest, DestroyingAParentDestroysItsChildrenAndOnlyTopLevelWindowsAreTopLevel) {
  RecordingWindow parent;
  RecordingWindow child(WS_CHILD, parent.hwnd());
  ASSERT_TRUE(IsWindow(child.hwnd()));
  ASSERT_TRUE(DestroyWindow(parent.hwnd()));
  EXPECT_FALSE(IsWindow(child.hwnd()));
  // The child gets its own final message, exactly once, though only the parent was destroyed.
  EXPECT_EQ(child.Count(WM_NCDESTROY), 1u);
}

// A result of -1 for WM_CREATE refuses the window, and CreateWindowExW then gives null.
LRESULT RefuseCreation(HWND, UINT message, WPARAM, LPARAM) {
  return message == WM_CREATE ? -1 : 0;
}

TEST_F(MsgQueueTest, ClassesAreUniqueAndAWindowThatRefusesCreationIsNotMade) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = RefuseCreation;
  windowClass.lpszClassName = u"WdTestRefuser";
  ATOM atom = RegisterClassExW(&windowClass);
  ASSERT_NE(atom, 0);
  // Class names are compared without case, so this one is already taken.
  windowClass.lpszClassName = u"wdtestREFUSER";
  EXPECT_EQ(RegisterClassExW(&windowClass), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

  EXPECT_EQ(CreateWindowExW(0, u"WdTestRefuser", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(CreateWindowExW(0, u"WdTestMissing", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
  // Succeeds because the refused window doesn't count as a window of the class; one that exists
  // would block it, as the next test shows.
  EXPECT_TRUE(UnregisterClassW(u"WdTestRefuser", nullptr));
  EXPECT_FALSE(UnregisterClassW(u"WdTestRefuser", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(MsgQueueTest, AClassWithWindowsCannotBeUnregistered) {
  RecordingWindow window;
  EXPECT_FALSE(UnregisterClassW(u"WdTestRecorder", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
}

// What a take-back handed over: (window, number, wParam) in order.
std::vector<std::tuple<HWND, UINT, WPARAM>> gTakenBack;

void RecordTakenBack(HWND hwnd, UINT message, WPARAM wParam, LPARAM) { gTakenBack.emplace_back(hwnd, message, wParam); }

// Posts 1, 3 and 5 share the tag and are handed over in the order they were posted, across both
// windows. Post 2 has no tag and post 4 another one, so both stay queued and are delivered by the
// pump.
TEST_F(MsgQueueTest, TaggedPostsAreTakenBackFromEveryWindowAndOthersStay) {
  gTakenBack.clear();
  RecordingWindow first;
  RecordingWindow second;
  uint64_t tag = NewMessageTag();
  uint64_t otherTag = NewMessageTag();
  EXPECT_NE(tag, 0u);
  EXPECT_NE(tag, otherTag);
  ASSERT_TRUE(PostMessageTagged(first.hwnd(), kPing, 1, 0, tag));
  ASSERT_TRUE(PostMessageW(first.hwnd(), kPing, 2, 0));
  ASSERT_TRUE(PostMessageTagged(second.hwnd(), kPong, 3, 0, tag));
  ASSERT_TRUE(PostMessageTagged(second.hwnd(), kPong, 4, 0, otherTag));
  ASSERT_TRUE(PostMessageTagged(first.hwnd(), kPing, 5, 0, tag));

  TakeBackTaggedMessages(tag, RecordTakenBack);
  std::vector<std::tuple<HWND, UINT, WPARAM>> expected = {
      {first.hwnd(), kPing, 1}, {second.hwnd(), kPong, 3}, {first.hwnd(), kPing, 5}};
  EXPECT_EQ(gTakenBack, expected);
  PumpPending();
  ASSERT_EQ(first.Messages().size(), 1u);
  EXPECT_EQ(first.Messages()[0].wParam, 2u);
  ASSERT_EQ(second.Messages().size(), 1u);
  EXPECT_EQ(second.Messages()[0].wParam, 4u);

  // Nothing is left to take back, and a null receiver of the taken is fine.
  ASSERT_TRUE(PostMessageTagged(first.hwnd(), kPing, 6, 0, tag));
  // With a null receiver message 6 is still removed: the next call finds nothing, the count stays
  // 3, and the pump delivers nothing new.
  TakeBackTaggedMessages(tag, nullptr);
  TakeBackTaggedMessages(tag, RecordTakenBack);
  EXPECT_EQ(gTakenBack.size(), 3u);
  PumpPending();
  EXPECT_EQ(first.Messages().size(), 1u);
}

TEST_F(MsgQueueTest, ATaggedPostNeedsALiveWindow) {
  RecordingWindow window;
  HWND gone = nullptr;
  {
    RecordingWindow destroyed;
    gone = destroyed.hwnd();
  }
  // PostMessageW takes null as a thread message and HWND_BROADCAST as a broadcast; a tagged post
  // refuses both, like a destroyed window.
  for (HWND hwnd : {static_cast<HWND>(nullptr), HWND_BROADCAST, gone}) {
    // Cleared on each pass, so the error of the pass before can't satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(PostMessageTagged(hwnd, kPing, 0, 0, NewMessageTag()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  }
}

}  // namespace
