/*
 * Tests the task queue on the thread that owns the main queue: draining, labels, refused calls and
 * event sources for sockets and timers. Items for the main queue run only while the test
 * dispatches its window's messages, so a test can put calls in a fixed order before anything runs.
 * Source tests create a source, set its context and handlers, resume it, pump until a handler has
 * recorded something in a probe, then cancel and release it. The cancel handler arrives as a queue
 * item too, so tests keep pumping until it has run.
 */
#include "core/loop/task_queue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/base/os_primitives.h"
#include "core/loop/task_queue_internal.h"
#include "platform/msg/msg_queue.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/virtual_clock.h"

namespace {

class TaskQueueTest : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(TaskQueue_Initialize(), 0);
    main_ = TaskQueue_GetMain();
    ASSERT_NE(main_, nullptr);
    // Clears messages left from initialisation, so that a test sees only the drains it causes.
    PumpPending();
  }
  TaskQueueRef main_ = nullptr;
};

// Removes the drain messages queued for the main queue's window and
// dispatches them; gives how many there were.
int DispatchDrainMessages() {
  int count = 0;
  MSG msg;
  while (PeekMessageW(&msg, TaskQueueState().mainWindow, WM_TASKQUEUE_DRAIN, WM_TASKQUEUE_DRAIN, PM_REMOVE)) {
    ++count;
    DispatchMessageW(&msg);
  }
  return count;
}

struct Chain {
  std::vector<int> ran;
  int drains = 0;
};

void Second(void *context) {
  static_cast<Chain *>(context)->ran.push_back(2);
}

void First(void *context) {
  auto *chain = static_cast<Chain *>(context);
  chain->ran.push_back(1);
  // Queues from inside a running drain, which is the case the test below needs.
  TaskQueue_Async(TaskQueue_GetMain(), chain, Second);
}

TEST_F(TaskQueueTest, ItemQueuedByAMainQueueItemRunsInTheSameDrain) {
  Chain chain;
  TaskQueue_Async(main_, &chain, First);
  MSG msg;
  // Just one message is taken and dispatched here, so both items must come out of that single
  // drain.
  ASSERT_TRUE(PeekMessageW(&msg, TaskQueueState().mainWindow, WM_TASKQUEUE_DRAIN, WM_TASKQUEUE_DRAIN, PM_REMOVE));
  DispatchMessageW(&msg);
  EXPECT_EQ(chain.ran, (std::vector<int>{1, 2}));
  // A further wake message may be waiting; dispatching it must not run either item again.
  DispatchDrainMessages();
  EXPECT_EQ(chain.ran.size(), 2u);
}

TEST_F(TaskQueueTest, MainThreadSeesTheMainQueueAsCurrent) {
  EXPECT_EQ(TaskQueue_GetCurrent(), main_);
  EXPECT_STREQ(TaskQueue_GetLabel(main_), "com.corva.main-queue");
  EXPECT_STREQ(TaskQueue_GetLabel(TaskQueue_GetRoot(0)), "com.corva.low-priority-root-queue");
  EXPECT_STREQ(TaskQueue_GetLabel(TaskQueue_GetRoot(1)), "com.corva.root-queue");
  EXPECT_STREQ(TaskQueue_GetLabel(TaskQueue_GetRoot(2)), "com.corva.high-priority-root-queue");
  // Valid root indexes are 0 to 2; the next one gives null instead of a queue.
  EXPECT_EQ(TaskQueue_GetRoot(3), nullptr);
}

TEST_F(TaskQueueTest, LabelsAreCutTo63Bytes) {
  std::string label(100, 'q');
  TaskQueueRef queue = TaskQueue_Create(label.c_str());
  ASSERT_NE(queue, nullptr);
  // Of the 100 bytes given, the first 63 are kept.
  EXPECT_EQ(std::string(TaskQueue_GetLabel(queue)), label.substr(0, 63));
  TaskQueue_Release(queue);
  TaskQueueRef unnamed = TaskQueue_Create(nullptr);
  EXPECT_STREQ(TaskQueue_GetLabel(unnamed), "");
  TaskQueue_Release(unnamed);
}

void Nothing(void *) {}

// Runs as a queue item, so the current queue is the one being drained; the status goes out through
// the context because an item returns nothing.
void SyncOntoCurrent(void *context) {
  *static_cast<int32_t *>(context) = TaskQueue_Sync(TaskQueue_GetCurrent(), nullptr, Nothing);
}

TEST_F(TaskQueueTest, SyncOntoTheQueueBeingDrainedIsRefused) {
  EXPECT_EQ(TaskQueue_Sync(main_, nullptr, Nothing), kInUseErr);
  // Starts as 0, so finding kInUseErr later also proves that the item ran.
  int32_t result = 0;
  TaskQueue_Async(main_, &result, SyncOntoCurrent);
  DispatchDrainMessages();
  EXPECT_EQ(result, kInUseErr);

  TaskQueueRef serial = TaskQueue_Create("serial");
  result = 0;
  // The outer call succeeds although the one made inside its item is refused: the two statuses are
  // independent.
  EXPECT_EQ(TaskQueue_Sync(serial, &result, SyncOntoCurrent), 0);
  EXPECT_EQ(result, kInUseErr);
  TaskQueue_Release(serial);
}

TEST_F(TaskQueueTest, InvalidQueuesAreIgnored) {
  EXPECT_EQ(TaskQueue_Sync(nullptr, nullptr, Nothing), kBadReferenceErr);
  TaskQueue_Async(nullptr, nullptr, Nothing);
  EXPECT_EQ(TaskQueue_CreateSource(&kTaskQueueSourceSignal, 1, 0, nullptr), nullptr);
  // A kind object made by the caller is refused, even with a valid queue.
  TaskQueueSourceKind unknown{"read"};
  EXPECT_EQ(TaskQueue_CreateSource(&unknown, 1, 0, main_), nullptr);
}

// ---- Sources ----

struct SocketProbe {
  int fd = -1;
  std::vector<ssize_t> reads;  // bytes read by each handler call
  int cancels = 0;
  bool closeOnCancel = false;
};

// Empties the socket and records one total for each call. The socket must be non-blocking, since
// the loop ends when read fails for lack of data or returns 0 at the end of the stream. A call
// that finds nothing still records 0, which makes a needless call visible.
void ReadAll(void *context) {
  auto *probe = static_cast<SocketProbe *>(context);
  char buffer[256];
  ssize_t total = 0;
  for (;;) {
    ssize_t n = read(probe->fd, buffer, sizeof buffer);
    if (n <= 0) break;
    total += n;
  }
  probe->reads.push_back(total);
}

void CountCancel(void *context) {
  auto *probe = static_cast<SocketProbe *>(context);
  probe->cancels++;
  // With closeOnCancel set, the handler owns the closing of the descriptor and the fixture's
  // TearDown leaves it alone.
  if (probe->closeOnCancel) close(probe->fd);
}

class TaskQueueSourceTest : public TaskQueueTest {
 protected:
  void SetUp() override {
    TaskQueueTest::SetUp();
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds_), 0);
    probe_.fd = fds_[0];
  }
  void TearDown() override {
    // Closing it again could hit a descriptor that has since been given the same number.
    if (!probe_.closeOnCancel) close(fds_[0]);
    close(fds_[1]);
    TaskQueueTest::TearDown();
  }

  // Gives a source that is configured but not resumed, so no event can arrive before the handlers
  // are in place. The caller resumes it if wanted and must cancel and release it.
  TaskQueueSourceRef MakeReadSource() {
    TaskQueueSourceRef source = TaskQueue_CreateSource(&kTaskQueueSourceRead, fds_[0], 0, main_);
    if (!source) return nullptr;
    TaskQueue_SetSourceContext(source, &probe_);
    TaskQueue_SetSourceEventHandler(source, ReadAll);
    TaskQueue_SetSourceCancelHandler(source, CountCancel);
    return source;
  }

  void Write(const char *text) { ASSERT_EQ(write(fds_[1], text, strlen(text)), static_cast<ssize_t>(strlen(text))); }

  int fds_[2] = {-1, -1};
  SocketProbe probe_;
};

TEST_F(TaskQueueSourceTest, ReadSourceCallsOncePerReadableEpisode) {
  TaskQueueSourceRef source = MakeReadSource();
  ASSERT_NE(source, nullptr);
  TaskQueue_Resume(source);
  const char *chunks[] = {"a", "bc", "def"};
  for (size_t i = 0; i < 3; ++i) {
    Write(chunks[i]);
    // Waiting before the next write keeps the episodes apart; two writes made together could be
    // read by one call.
    ASSERT_TRUE(PumpUntil([&] { return probe_.reads.size() == i + 1; }));
  }
  // A call without data to read would be one without an episode.
  EXPECT_EQ(probe_.reads, (std::vector<ssize_t>{1, 2, 3}));
  TaskQueue_CancelSource(source);
  TaskQueue_Release(source);
  ASSERT_TRUE(PumpUntil([&] { return probe_.cancels == 1; }));
}

TEST_F(TaskQueueSourceTest, SecondSourceForOneSocketIsRefused) {
  // This source is never resumed, so creating it is enough to claim the socket. The claim covers
  // both kinds: a write source is refused as well as a second read source.
  TaskQueueSourceRef first = MakeReadSource();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TaskQueue_CreateSource(&kTaskQueueSourceRead, fds_[0], 0, main_), nullptr);
  EXPECT_EQ(TaskQueue_CreateSource(&kTaskQueueSourceWrite, fds_[0], 0, main_), nullptr);
  // Cancelling gives the socket up at once.
  TaskQueue_CancelSource(first);
  TaskQueueSourceRef second = TaskQueue_CreateSource(&kTaskQueueSourceRead, fds_[0], 0, main_);
  EXPECT_NE(second, nullptr);
  TaskQueue_Release(second);
  TaskQueue_Release(first);
  // The handler still runs for a source that was released before its cancel item was reached.
  ASSERT_TRUE(PumpUntil([&] { return probe_.cancels == 1; }));
}

TEST_F(TaskQueueSourceTest, CancelHandlerRunsOnceAndNoEventFollowsIt) {
  TaskQueueSourceRef source = MakeReadSource();
  ASSERT_NE(source, nullptr);
  probe_.closeOnCancel = true;
  TaskQueue_Resume(source);
  // Proves that events do arrive before the cancel, so their absence afterwards means something.
  Write("x");
  ASSERT_TRUE(PumpUntil([&] { return probe_.reads.size() == 1; }));
  TaskQueue_CancelSource(source);
  // A repeated cancel must not queue the handler again.
  TaskQueue_CancelSource(source);
  // Nothing has been pumped since the cancel, so the handler has not closed the other end yet and
  // this write still succeeds.
  Write("y");
  // Accepts more than one call so that a second one is reported by the exact check below.
  ASSERT_TRUE(PumpUntil([&] { return probe_.cancels >= 1; }));
  // An item queued now runs after anything the I/O thread had queued.
  bool marker = false;
  TaskQueue_Async(main_, &marker, [](void *context) { *static_cast<bool *>(context) = true; });
  ASSERT_TRUE(PumpUntil([&] { return marker; }));
  EXPECT_EQ(probe_.cancels, 1);
  EXPECT_EQ(probe_.reads.size(), 1u);
  TaskQueue_Release(source);
}

// A cancel handler that closes the socket and puts another under its number
// with a source of its own, as a connection made meanwhile on another thread
// may do.
struct NumberReuse {
  SocketProbe *closed;
  int replacement;  // dup'ed onto the closed socket's number
  TaskQueueRef queue;
  TaskQueueSourceRef source;  // the replacement's source
  SocketProbe probe;
};

void ReuseNumberOnCancel(void *context) {
  auto *reuse = static_cast<NumberReuse *>(context);
  reuse->closed->cancels++;
  close(reuse->closed->fd);
  // The number is free after the close, so dup2 puts the replacement there. Both descriptors then
  // refer to one socket, and what is written to its peer can be read through the reused number.
  ASSERT_EQ(dup2(reuse->replacement, reuse->closed->fd), reuse->closed->fd);
  reuse->probe.fd = reuse->closed->fd;
  // The new source's cancel handler closes the reused number; the original descriptor in
  // replacement stays open for the test to close.
  reuse->probe.closeOnCancel = true;
  reuse->source = TaskQueue_CreateSource(&kTaskQueueSourceRead, reuse->probe.fd, 0, reuse->queue);
  ASSERT_NE(reuse->source, nullptr);
  TaskQueue_SetSourceContext(reuse->source, &reuse->probe);
  TaskQueue_SetSourceEventHandler(reuse->source, ReadAll);
  TaskQueue_SetSourceCancelHandler(reuse->source, CountCancel);
  TaskQueue_Resume(reuse->source);
}

TEST_F(TaskQueueSourceTest, SocketNumberReusedAfterTheCancelHandlerKeepsItsNewSource) {
  int replacement[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, replacement), 0);
  NumberReuse reuse{&probe_, replacement[0], main_, nullptr, {}};
  // Also keeps TearDown from closing a number that by then has been reused and closed.
  probe_.closeOnCancel = true;
  TaskQueueSourceRef source = TaskQueue_CreateSource(&kTaskQueueSourceRead, fds_[0], 0, main_);
  ASSERT_NE(source, nullptr);
  TaskQueue_SetSourceContext(source, &reuse);
  TaskQueue_SetSourceEventHandler(source, ReadAll);
  TaskQueue_SetSourceCancelHandler(source, ReuseNumberOnCancel);
  TaskQueue_Resume(source);
  TaskQueue_CancelSource(source);
  // The cancel's item holds the last count: the source ends after its handler.
  TaskQueue_Release(source);
  ASSERT_TRUE(PumpUntil([&] { return reuse.source != nullptr; }));
  // Arrives only if the end of the old source left the new registration under the same number in
  // place.
  ASSERT_EQ(write(replacement[1], "x", 1), 1);
  EXPECT_TRUE(PumpUntil([&] { return reuse.probe.reads.size() == 1; }));
  TaskQueue_CancelSource(reuse.source);
  TaskQueue_Release(reuse.source);
  ASSERT_TRUE(PumpUntil([&] { return reuse.probe.cancels == 1; }));
  close(replacement[0]);
  close(replacement[1]);
}

TEST_F(TaskQueueSourceTest, SourceNeverResumedNeverCallsItsHandler) {
  TaskQueueSourceRef source = MakeReadSource();
  ASSERT_NE(source, nullptr);
  Write("data");
  TaskQueue_CancelSource(source);
  // Cancelling a source that was never resumed still delivers its cancel handler.
  ASSERT_TRUE(PumpUntil([&] { return probe_.cancels == 1; }));
  EXPECT_TRUE(probe_.reads.empty());
  TaskQueue_Release(source);
}

TEST_F(TaskQueueSourceTest, WriteSourceReportsRoom) {
  TaskQueueSourceRef source = TaskQueue_CreateSource(&kTaskQueueSourceWrite, fds_[1], 0, main_);
  ASSERT_NE(source, nullptr);
  int calls = 0;
  TaskQueue_SetSourceContext(source, &calls);
  TaskQueue_SetSourceEventHandler(source, [](void *context) { ++*static_cast<int *>(context); });
  TaskQueue_Resume(source);
  // A new socket has room in its send buffer, so the source becomes ready without any traffic.
  ASSERT_TRUE(PumpUntil([&] { return calls >= 1; }));
  TaskQueue_CancelSource(source);
  TaskQueue_Release(source);
}

void CountTick(void *context) {
  ++*static_cast<int *>(context);
}

TEST_F(TaskQueueSourceTest, TimerSourceFiresOnVirtualTime) {
  TaskQueueSourceRef timer = TaskQueue_CreateSource(&kTaskQueueSourceTimer, 0, 0, main_);
  ASSERT_NE(timer, nullptr);
  int ticks = 0;
  // Turns the counter into milliseconds: at 10,000,000 counts a second, for example, 10,000 counts
  // make one.
  int64_t nowMs = static_cast<int64_t>(GetHighResolutionCounter() / (GetHighResolutionFrequency() / 1000));
  // First due 500 ms from now, then every 1000 ms, so the ticks checked below fall 500 and 1500 ms
  // after the start.
  TaskQueue_SetSourceTimer(timer, nowMs + 500, 1000);
  TaskQueue_SetSourceContext(timer, &ticks);
  TaskQueue_SetSourceEventHandler(timer, CountTick);
  TaskQueue_Resume(timer);
  AdvanceWhenWaiting(1, 500);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 1; }));
  AdvanceWhenWaiting(1, 1000);
  ASSERT_TRUE(PumpUntil([&] { return ticks == 2; }));
  TaskQueue_CancelSource(timer);
  TaskQueue_Release(timer);
}

}  // namespace
