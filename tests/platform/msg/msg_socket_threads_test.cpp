/*
 * Checks how socket readiness turns into window messages or events, on local socket pairs and on
 * TCP over loopback. A test selects events on a descriptor, causes readiness from the other end,
 * and pumps or waits until the notification comes. A selection reports an episode once; selecting
 * again starts the next. Settle is the barrier for showing that nothing more was reported. The
 * fixtures call ForgetSocket before they close a descriptor, so that no selection stays on a
 * number that may be reused.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_socket.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/msg_recorder.h"

namespace {

constexpr UINT kSocketMessage = WM_USER + 0x100;
constexpr UINT kSettled = WM_USER + 0x101;

void Send(int fd, const char *text) {
  ASSERT_GT(write(fd, text, strlen(text)), 0);
}

// Returns once the watcher has handled every readiness that exists now:
// a second socket that becomes readable after them is reported, and ending
// its selection waits for the watcher's round.
void Settle(RecordingWindow &window) {
  int other[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, other), 0);
  // The window keeps messages from earlier calls, so one more than the present count is awaited,
  // not a count of one.
  size_t settled = window.Count(kSettled);
  ASSERT_EQ(WSAAsyncSelect(other[0], window.hwnd(), kSettled, FD_READ), 0);
  Send(other[1], "x");
  ASSERT_TRUE(PumpUntil([&] { return window.Count(kSettled) == settled + 1; }));
  ForgetSocket(other[0]);
  close(other[0]);
  close(other[1]);
}

class MsgSocketTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0); }
  void TearDown() override {
    ForgetSocket(pair_[0]);
    ForgetSocket(pair_[1]);
    // An entry of -1 marks an end the test has closed itself; closing its old number again could
    // hit a descriptor opened since.
    for (int fd : pair_) {
      if (fd >= 0) close(fd);
    }
  }

  // The notifications for the socket among the window's messages.
  static std::vector<long> Notifications(const RecordingWindow &window, int socket) {
    std::vector<long> events;
    for (const RecordedMessage &message : window.Messages()) {
      if (message.message == kSocketMessage && message.wParam == static_cast<WPARAM>(socket)) {
        // Kept whole: the low word is the event and the high word its error, so a plain FD_READ
        // also means no error.
        events.push_back(message.lParam);
      }
    }
    return events;
  }

  int pair_[2] = {-1, -1};
};

TEST_F(MsgSocketTest, OneNotificationPerReadableEpisodeUntilSelectedAgain) {
  RecordingWindow window;
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ | FD_CLOSE), 0);
  Send(pair_[1], "one");
  ASSERT_TRUE(PumpUntil([&] { return Notifications(window, pair_[0]).size() == 1; }));
  EXPECT_EQ(Notifications(window, pair_[0])[0], FD_READ);
  Send(pair_[1], "two");  // more data in the same episode: nothing new
  Settle(window);
  EXPECT_EQ(Notifications(window, pair_[0]).size(), 1u);

  char buffer[16];
  // Both writes are still in the stream: 3 + 3 = 6 bytes. Emptying it matters, since selecting
  // with data left would report again at once.
  ASSERT_EQ(read(pair_[0], buffer, sizeof buffer), 6);
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ | FD_CLOSE), 0);
  Settle(window);
  EXPECT_EQ(Notifications(window, pair_[0]).size(), 1u);  // nothing to read: nothing reported
  Send(pair_[1], "three");
  ASSERT_TRUE(PumpUntil([&] { return Notifications(window, pair_[0]).size() == 2; }));
}

TEST_F(MsgSocketTest, SelectingWhileDataWaitsReportsAtOnce) {
  RecordingWindow window;
  Send(pair_[1], "waiting");
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ), 0);
  ASSERT_TRUE(PumpUntil([&] { return Notifications(window, pair_[0]).size() == 1; }));
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ), 0);  // not read: a new episode
  ASSERT_TRUE(PumpUntil([&] { return Notifications(window, pair_[0]).size() == 2; }));
}

TEST_F(MsgSocketTest, ForgetSocketTakesBackAQueuedNotification) {
  RecordingWindow window;
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ), 0);
  Send(pair_[1], "data");
  MSG msg;
  // Wait until it is queued without retrieving it.
  ASSERT_TRUE(WaitQueued(kSocketMessage));
  ForgetSocket(pair_[0]);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, kSocketMessage, kSocketMessage, PM_REMOVE));

  // Selecting again takes back the old selection's notification too.
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ), 0);
  ASSERT_TRUE(WaitQueued(kSocketMessage));
  // The unread data is still there and its notification is queued under the old number; the new
  // selection must remove that and report afresh. kSocketMessage + 1 equals kSettled, so a call to
  // Settle here would disturb the count.
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage + 1, FD_READ), 0);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(kSocketMessage + 1) == 1; }));
  EXPECT_EQ(window.Count(kSocketMessage), 0u);
}

TEST_F(MsgSocketTest, PeerCloseIsReportedAfterTheDataIsRead) {
  RecordingWindow window;
  Send(pair_[1], "last");
  // The four bytes stay readable after the peer closes, so FD_READ comes first and FD_CLOSE waits
  // for the selection made after the read.
  close(pair_[1]);
  pair_[1] = -1;
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ | FD_CLOSE), 0);
  ASSERT_TRUE(PumpUntil([&] { return Notifications(window, pair_[0]).size() == 1; }));
  EXPECT_EQ(Notifications(window, pair_[0])[0], FD_READ);
  char buffer[16];
  ASSERT_EQ(read(pair_[0], buffer, sizeof buffer), 4);
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window.hwnd(), kSocketMessage, FD_READ | FD_CLOSE), 0);
  ASSERT_TRUE(PumpUntil([&] { return Notifications(window, pair_[0]).size() == 2; }));
  EXPECT_EQ(Notifications(window, pair_[0])[1], FD_CLOSE);
}

TEST_F(MsgSocketTest, EventSelectionSetsTheEventOncePerSelection) {
  // An auto-reset event: the first successful wait clears it, so the second can only end through
  // the second selection.
  HANDLE event = CreateEvent(FALSE, FALSE);
  ASSERT_EQ(WSAEventSelect(pair_[0], event, FD_READ | FD_CLOSE), 0);
  EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
  Send(pair_[1], "x");
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  ASSERT_EQ(WSAEventSelect(pair_[0], event, FD_READ | FD_CLOSE), 0);  // still readable
  EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
  ForgetSocket(pair_[0]);
  CloseHandle(event);
}

TEST_F(MsgSocketTest, ADestroyedWindowEndsItsSelections) {
  auto window = std::make_unique<RecordingWindow>();
  ASSERT_EQ(WSAAsyncSelect(pair_[0], window->hwnd(), kSocketMessage, FD_READ), 0);
  window.reset();
  Send(pair_[1], "x");
  // The old window is gone, so another one carries the barrier. The peek below has no window
  // filter and covers whatever this thread has queued.
  RecordingWindow other;
  Settle(other);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, kSocketMessage, kSocketMessage, PM_REMOVE));
}

TEST_F(MsgSocketTest, BadArgumentsAreRefused) {
  RecordingWindow window;
  // An open descriptor that is not a socket, so the refusal is about its kind and not about a
  // closed number.
  int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_EQ(WSAAsyncSelect(file, window.hwnd(), kSocketMessage, FD_READ), SOCKET_ERROR);
  EXPECT_EQ(GetLastError(), 10038u);
  close(file);
  EXPECT_EQ(WSAAsyncSelect(pair_[0], nullptr, kSocketMessage, FD_READ), SOCKET_ERROR);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_EQ(WSAEventSelect(pair_[0], nullptr, FD_READ), SOCKET_ERROR);
}

// TCP on loopback: accept, connect and a refused connect.
class MsgTcpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener_, 0);
    // The port stays 0, so the system picks a free one; getsockname below stores it in address_
    // for the clients.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener_, 4), 0);
    socklen_t length = sizeof address_;
    ASSERT_EQ(getsockname(listener_, reinterpret_cast<sockaddr *>(&address_), &length), 0);
  }
  void TearDown() override {
    for (int fd : fds_) {
      ForgetSocket(fd);
      close(fd);
    }
    ForgetSocket(listener_);
    close(listener_);
  }
  int Connecting(const sockaddr_in &to) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // Recorded before the connect, so TearDown closes it whatever the outcome.
    fds_.push_back(fd);
    int result = connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
    EXPECT_TRUE(result == 0 || errno == EINPROGRESS);
    return fd;
  }
  int listener_ = -1;
  sockaddr_in address_{};
  std::vector<int> fds_;
};

TEST_F(MsgTcpTest, AcceptAndConnectAreReported) {
  RecordingWindow window;
  ASSERT_EQ(WSAAsyncSelect(listener_, window.hwnd(), kSocketMessage, FD_ACCEPT), 0);
  int client = Connecting(address_);
  ASSERT_TRUE(PumpUntil([&] { return window.Count(kSocketMessage) == 1; }));
  EXPECT_EQ(window.Messages()[0].lParam, FD_ACCEPT);
  int accepted = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(accepted, 0);
  fds_.push_back(accepted);

  HANDLE connected = CreateEvent(FALSE, FALSE);
  ASSERT_EQ(WSAEventSelect(client, connected, FD_CONNECT | FD_CLOSE), 0);  // connected already: the wait ends
  EXPECT_EQ(WaitForSingleObject(connected, INFINITE), WAIT_OBJECT_0);
  ForgetSocket(client);
  CloseHandle(connected);
}

// A connect left in progress: the listener's backlog is full, so its SYN is
// dropped until the retransmission (after about a second).
TEST_F(MsgTcpTest, AConnectInProgressIsReportedOnceWhenItEnds) {
  struct Case {
    bool refuse;  // close the listener instead of making room
    LPARAM expected;
  };
  // A successful connect is one message with both bits, FD_CONNECT | FD_WRITE; a refused one has
  // FD_CONNECT alone, with the error 10061 in the high word.
  for (Case c : {Case{false, FD_CONNECT | FD_WRITE}, Case{true, FD_CONNECT | (10061 << 16)}}) {
    // Each round needs a fresh listener. The list must be emptied by hand, as TearDown leaves the
    // closed numbers in it and the next TearDown would close them again.
    TearDown();
    fds_.clear();
    SetUp();
    // Calling listen again shrinks the queue to its smallest, which the first connect fills
    // because nobody accepts it yet.
    ASSERT_EQ(listen(listener_, 0), 0);
    int first = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    fds_.push_back(first);
    ASSERT_EQ(connect(first, reinterpret_cast<sockaddr *>(&address_), sizeof address_), 0);
    int client = Connecting(address_);
    tcp_info info{};
    socklen_t length = sizeof info;
    ASSERT_EQ(getsockopt(client, IPPROTO_TCP, TCP_INFO, &info, &length), 0);
    if (info.tcpi_state != TCP_SYN_SENT) GTEST_SKIP() << "the connect did not stay in progress";
    RecordingWindow window;
    ASSERT_EQ(WSAAsyncSelect(client, window.hwnd(), kSocketMessage, FD_CONNECT | FD_WRITE | FD_READ), 0);
    if (c.refuse) {
      close(listener_);
      // Puts an open descriptor back, so that TearDown does not close the old number twice. The
      // new socket is not bound, so the retransmitted SYN finds no listener and is refused.
      listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    } else {
      // Takes the first connection out of the queue, so the retransmitted SYN finds room.
      int accepted = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      ASSERT_GE(accepted, 0);
      fds_.push_back(accepted);
    }
    ASSERT_TRUE(PumpUntil([&] { return window.Count(kSocketMessage) == 1; }));
    EXPECT_EQ(window.Messages()[0].lParam, c.expected) << "refuse " << c.refuse;
    // The connected socket stays writable, so a watcher that kept reporting that state would have
    // sent a second message by now.
    Settle(window);
    EXPECT_EQ(window.Count(kSocketMessage), 1u);
  }
}

}  // namespace
