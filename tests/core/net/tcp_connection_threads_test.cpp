#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/kv/kv_errors.h"
#include "core/net/tcp_connection.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/virtual_clock.h"

namespace {

constexpr DWORD kRealBoundMs = 30000;
constexpr int32_t kNotReturned = 1;

// Keeps the socket's send buffer small, so that writes block soon.
int32_t SmallSendBuffer(TCPConnection *, SOCKET socket, void *) {
  int size = 4096;
  return setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size) == 0 ? 0 : kGenericErr;
}

// A peer whose accept queue is full: a further connect gets no answer.
class UnansweringPeer {
 public:
  UnansweringPeer() : peer_(AF_INET, 0) {
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    connected_ = connect(filler_, peer_.address(), sizeof(struct sockaddr_in)) == 0;
  }
  ~UnansweringPeer() { close(filler_); }
  bool ready() const { return connected_; }
  std::string Entry() const { return peer_.Entry(); }

 private:
  LoopbackPeer peer_;
  int filler_;
  bool connected_;
};

// Moves virtual time on by ms whenever a wait has started, until the result
// is in: a writer whose wait ends because the kernel took more bytes waits
// again with a new deadline.
void AdvanceUntilReturned(const std::atomic<int32_t> &result, uint64_t ms) {
  while (result == kNotReturned) {
    if (SyncClock_WaitForWaiters(1, 10)) SyncClock_Advance(ms);
  }
}

// Blocks (in real time, bounded) until the socket has bytes to read.
bool WaitReadable(SOCKET socket) {
  struct pollfd fd = {socket, POLLIN, 0};
  return poll(&fd, 1, static_cast<int>(kRealBoundMs)) == 1;
}

class TCPConnectionThreads : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(TCPConnection_Create(&connection_), 0);
  }
  void TearDown() override {
    if (connection_) {
      EXPECT_EQ(TCPConnection_Delete(connection_), 0);
    }
    if (theirs_ >= 0) close(theirs_);
    VirtualClockTest::TearDown();
  }
  void ConnectToPeer(TCPConnectionSetUpFunc setUp = nullptr) {
    ASSERT_EQ(TCPConnection_ConnectToHostList(connection_, 0, peer_.Entry().c_str(), 0, -1, setUp, nullptr),
              0);
    theirs_ = peer_.Accept();
    ASSERT_GE(theirs_, 0);
  }

  TCPConnection *connection_ = nullptr;
  LoopbackPeer peer_;
  int theirs_ = -1;
};

TEST_F(TCPConnectionThreads, ReadTimesOutOnTheVirtualClock) {
  ConnectToPeer();
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "ab"));
  ASSERT_TRUE(WaitReadable(TCPConnection_GetSocket(connection_)));
  std::atomic<int32_t> result{kNotReturned};
  size_t count = 99;
  std::thread reader([&] {
    char buffer[100];
    result = TCPConnection_Read(connection_, 4, sizeof buffer, buffer, &count, 0, 5);
  });
  AdvanceWhenWaiting(1, 5000);
  reader.join();
  EXPECT_EQ(result, kTimeoutErr);
  EXPECT_EQ(count, 2u);
}

TEST_F(TCPConnectionThreads, WriteTimesOutWhenThePeerDoesNotRead) {
  ConnectToPeer(SmallSendBuffer);
  std::string bytes(4 << 20, 'w');
  std::atomic<int32_t> result{kNotReturned};
  std::thread writer([&] { result = TCPConnection_Write(connection_, bytes.data(), bytes.size(), 10); });
  AdvanceUntilReturned(result, 10000);
  writer.join();
  EXPECT_EQ(result, kTimeoutErr);
}

// A gather write cut short leaves the caller's blocks advanced past what
// went, so that writing the same array again sends every byte exactly once.
TEST_F(TCPConnectionThreads, GatherWriteResumesWhereAPartialSendStopped) {
  ConnectToPeer(SmallSendBuffer);
  std::vector<std::string> parts;
  std::string expected;
  // More than the peer takes in without reading, in blocks small enough that
  // some are sent whole before the send blocks.
  for (int i = 0; i < 48; i++) {
    parts.emplace_back((8 << 10) + i, static_cast<char>('A' + i));
    expected += parts.back();
  }
  std::vector<WSABUF> blocks;
  for (std::string &part : parts) blocks.push_back({static_cast<ULONG>(part.size()), part.data()});

  std::atomic<int32_t> result{kNotReturned};
  std::thread writer(
      [&] { result = TCPConnection_WriteBuffers(connection_, blocks.data(), blocks.size(), 10); });
  AdvanceUntilReturned(result, 10000);
  writer.join();
  ASSERT_EQ(result, kTimeoutErr);
  size_t left = 0;
  for (const WSABUF &block : blocks) left += block.len;
  EXPECT_LT(left, expected.size());

  int size = 1 << 20;
  setsockopt(TCPConnection_GetSocket(connection_), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  std::string received;
  std::thread reader([&] { received = LoopbackPeer::Receive(theirs_, expected.size() + 1); });
  EXPECT_EQ(TCPConnection_WriteBuffers(connection_, blocks.data(), blocks.size(), -1), 0);
  ASSERT_EQ(TCPConnection_Delete(std::exchange(connection_, nullptr)), 0);
  reader.join();
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected);
}

TEST_F(TCPConnectionThreads, ConnectTimesOutWhenNoAnswerComes) {
  UnansweringPeer silent;
  ASSERT_TRUE(silent.ready());
  std::atomic<int32_t> result{kNotReturned};
  std::thread connector([&] { result = TCPConnection_Connect(connection_, silent.Entry().c_str(), 0, 5); });
  AdvanceWhenWaiting(1, 5000);
  connector.join();
  EXPECT_EQ(result, kConnectionClosedErr);  // the only entry failed
  EXPECT_EQ(TCPConnection_GetSocket(connection_), INVALID_SOCKET);
}

TEST_F(TCPConnectionThreads, CancelFromAnotherThreadEndsABlockedRead) {
  ConnectToPeer();
  std::atomic<int32_t> result{kNotReturned};
  size_t count = 99;
  std::thread reader([&] {
    char buffer[8];
    result = TCPConnection_Read(connection_, 1, sizeof buffer, buffer, &count, 0, 600);
  });
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, kRealBoundMs));
  EXPECT_EQ(TCPConnection_Cancel(connection_), 0);
  reader.join();  // no time passes on the virtual clock: only the cancel can end the wait
  EXPECT_EQ(result, kCanceledErr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TCPConnection_Write(connection_, "x", 1, 0), kCanceledErr);
}

TEST_F(TCPConnectionThreads, CancelEndsAHostListAtTheEntryItWaitsFor) {
  UnansweringPeer silent;
  ASSERT_TRUE(silent.ready());
  std::string list = silent.Entry() + "," + peer_.Entry();
  std::atomic<int32_t> result{kNotReturned};
  std::thread connector([&] { result = TCPConnection_Connect(connection_, list.c_str(), 0, 600); });
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, kRealBoundMs));
  EXPECT_EQ(TCPConnection_Cancel(connection_), 0);
  connector.join();
  EXPECT_EQ(result, kCanceledErr);
  EXPECT_EQ(TCPConnection_GetSocket(connection_), INVALID_SOCKET);
}

TEST_F(TCPConnectionThreads, RacingCancelsSignalOnce) {
  ConnectToPeer();
  constexpr int kRacers = 8;
  std::atomic<bool> go{false};
  std::atomic<int> firsts{0}, repeats{0};
  std::vector<std::thread> racers;
  for (int i = 0; i < kRacers; i++) {
    racers.emplace_back([&] {
      while (!go) std::this_thread::yield();
      int32_t err = TCPConnection_Cancel(connection_);
      if (err == 0) firsts++;
      if (err == kCanceledErr) repeats++;
    });
  }
  std::atomic<int32_t> readResult{kNotReturned};
  std::thread reader([&] {
    char buffer[8];
    size_t count;
    go = true;
    readResult = TCPConnection_Read(connection_, 1, sizeof buffer, buffer, &count, 0, -1);
  });
  for (std::thread &racer : racers) racer.join();
  reader.join();
  EXPECT_EQ(firsts, 1);
  EXPECT_EQ(repeats, kRacers - 1);
  EXPECT_EQ(readResult, kCanceledErr);
}

}  // namespace
