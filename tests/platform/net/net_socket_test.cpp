/*
 * Exercises the socket wrappers over loopback: waiting with a deadline and a cancel event,
 * receiving, sending, and connecting, as well as name lookup. Results are Windows Sockets numbers,
 * with 0 for success. NetSocketPair gives its tests a connected pair under a virtual clock, where
 * the tests act as the peer through theirs_ and call the code under test on ours_. The plain tests
 * at the end need no peer.
 */
#include "platform/net/net_socket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "platform/net/net_cancel.h"
#include "platform/net/net_errors.h"
#include "platform/net/net_resolve.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/virtual_clock.h"

namespace {

// A connected pair: ours (non-blocking) and the peer's accepted socket.
class NetSocketPair : public VirtualClockTest {
 protected:
  void SetUp() override {
    VirtualClockTest::SetUp();
    ASSERT_EQ(NetSocket_Open(AF_INET, &ours_), 0);
    ASSERT_EQ(NetSocket_Connect(ours_, peer_.address(), sizeof(struct sockaddr_in)), 0);
    // Non-blocking mode comes after the connect, so that the connect itself can wait for its
    // result; switched on earlier, it could return while still in progress.
    ASSERT_EQ(NetSocket_SetNonBlocking(ours_, true), 0);
    theirs_ = peer_.Accept();
    ASSERT_GE(theirs_, 0);
    ASSERT_EQ(NetCancel_Create(&cancel_), 0);
  }
  void TearDown() override {
    NetSocket_Close(ours_);
    // Tests that close the peer themselves leave -1 here, so the descriptor is not closed a second
    // time.
    if (theirs_ >= 0) close(theirs_);
    NetCancel_Close(cancel_);
    VirtualClockTest::TearDown();
  }

  LoopbackPeer peer_;
  SOCKET ours_ = INVALID_SOCKET;
  int theirs_ = -1;
  int cancel_ = -1;
};

TEST_F(NetSocketPair, WaitEndsAtTheDeadlineOrWhenDataOrTheCancelEventArrives) {
  // Nothing to read and the deadline already reached: no virtual time has to pass.
  EXPECT_EQ(NetSocket_Wait(ours_, kNetWaitRead, cancel_, SyncClock_Now()), WSAETIMEDOUT);
  // Nothing has been sent yet, so there is room to write at once, and the endless deadline is not
  // put to use.
  EXPECT_EQ(NetSocket_Wait(ours_, kNetWaitWrite, cancel_, kSyncForever), 0);

  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "x"));
  EXPECT_EQ(NetSocket_Wait(ours_, kNetWaitRead, -1, kSyncForever), 0);

  // Once signalled the event stays signalled, and it wins over a ready socket.
  NetCancel_Signal(cancel_);
  NetCancel_Signal(cancel_);
  // The "x" is still unread, so the socket is readable and the event is signalled at the same
  // time.
  EXPECT_EQ(NetSocket_Wait(ours_, kNetWaitRead, cancel_, kSyncForever), WSA_OPERATION_ABORTED);
  // The same answer again shows that a wait does not use up the signal.
  EXPECT_EQ(NetSocket_Wait(ours_, kNetWaitRead, cancel_, kSyncForever), WSA_OPERATION_ABORTED);
}

TEST_F(NetSocketPair, ReceiveReportsWouldBlockDataAndTheClose) {
  char buffer[8];
  size_t received = 99;
  EXPECT_EQ(NetSocket_Receive(ours_, buffer, sizeof buffer, 0, &received), WSAEWOULDBLOCK);
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "abc"));
  ASSERT_EQ(NetSocket_Wait(ours_, kNetWaitRead, -1, kSyncForever), 0);
  // Peeking leaves the three bytes in the socket, which is why the next receive gets the same
  // "abc".
  ASSERT_EQ(NetSocket_Receive(ours_, buffer, sizeof buffer, MSG_PEEK, &received), 0);
  EXPECT_EQ(received, 3u);
  ASSERT_EQ(NetSocket_Receive(ours_, buffer, sizeof buffer, 0, &received), 0);
  EXPECT_EQ(std::string(buffer, received), "abc");
  close(std::exchange(theirs_, -1));
  ASSERT_EQ(NetSocket_Wait(ours_, kNetWaitRead, -1, kSyncForever), 0);
  // An orderly close reads as success with 0 bytes, which sets it apart from an empty but open
  // connection with its WSAEWOULDBLOCK.
  EXPECT_EQ(NetSocket_Receive(ours_, buffer, sizeof buffer, 0, &received), 0);
  EXPECT_EQ(received, 0u);
}

// Sending to a peer that reset the connection gives WSAECONNRESET instead of SIGPIPE,
// which would end the test program.
TEST_F(NetSocketPair, SendsAfterAResetGiveConnectionResetWithoutSignal) {
  LoopbackPeer::Reset(std::exchange(theirs_, -1));
  // The reset makes the socket readable, so this wait makes sure it has arrived before the first
  // send.
  ASSERT_EQ(NetSocket_Wait(ours_, kNetWaitRead, -1, kSyncForever), 0);
  char byte = 'x';
  size_t sent;
  EXPECT_EQ(NetSocket_Send(ours_, &byte, 1, &sent), WSAECONNRESET);
  // The kernel reports ECONNRESET once and answers later sends with EPIPE. Both have the number
  // 10054, so the caller sees no difference.
  EXPECT_EQ(NetSocket_Send(ours_, &byte, 1, &sent), WSAECONNRESET);
  WSABUF block = {1, &byte};
  EXPECT_EQ(NetSocket_SendBuffers(ours_, &block, 1, &sent), WSAECONNRESET);
}

TEST_F(NetSocketPair, SendBuffersSendsTheBlocksInOrder) {
  // The empty block in the middle must neither end the send early nor add anything: 2 + 0 + 3
  // gives 5 bytes.
  char first[] = "ab", second[] = "", third[] = "cde";
  WSABUF blocks[] = {{2, first}, {0, second}, {3, third}};
  size_t sent = 0;
  ASSERT_EQ(NetSocket_SendBuffers(ours_, blocks, 3, &sent), 0);
  EXPECT_EQ(sent, 5u);
  EXPECT_EQ(LoopbackPeer::Receive(theirs_, 5), "abcde");
}

TEST(NetSocket, ConnectErrorsAreWindowsSocketsNumbers) {
  SOCKET socket;
  ASSERT_EQ(NetSocket_Open(AF_INET, &socket), 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(ClosedLoopbackPort());
  EXPECT_EQ(NetSocket_Connect(socket, reinterpret_cast<struct sockaddr *>(&address), sizeof address),
            WSAECONNREFUSED);
  NetSocket_Close(socket);

  // A non-local source address cannot be bound.
  ASSERT_EQ(NetSocket_Open(AF_INET, &socket), 0);
  // An address from the range reserved for documentation, which no interface is expected to have.
  // Port 0 leaves the choice of port to the system, so the port cannot be the reason for the
  // failure.
  address.sin_addr.s_addr = inet_addr("192.0.2.77");
  address.sin_port = 0;
  EXPECT_EQ(bind(socket, reinterpret_cast<struct sockaddr *>(&address), sizeof address), -1);
  EXPECT_EQ(NetErrorFromErrno(errno), WSAEADDRNOTAVAIL);
  NetSocket_Close(socket);
}

TEST(NetResolve, NumericAndLocalNames) {
  struct addrinfo *addresses = nullptr;
  // A service given as digits becomes the port, and the results are limited to stream sockets.
  ASSERT_EQ(NetResolve("127.0.0.1", "5009", AF_INET, SyncClock_Deadline(30000), -1, &addresses), 0);
  ASSERT_NE(addresses, nullptr);
  auto *ipv4 = reinterpret_cast<struct sockaddr_in *>(addresses->ai_addr);
  EXPECT_EQ(ntohl(ipv4->sin_addr.s_addr), INADDR_LOOPBACK);
  EXPECT_EQ(ntohs(ipv4->sin_port), 5009);
  EXPECT_EQ(addresses->ai_socktype, SOCK_STREAM);
  NetFreeAddresses(addresses);

  addresses = nullptr;
  ASSERT_EQ(NetResolve("::1", nullptr, AF_UNSPEC, kSyncForever, -1, &addresses), 0);
  EXPECT_EQ(addresses->ai_family, AF_INET6);
  NetFreeAddresses(addresses);

  addresses = nullptr;
  ASSERT_EQ(NetResolve("localhost", nullptr, AF_INET, SyncClock_Deadline(30000), -1, &addresses), 0);
  EXPECT_EQ(addresses->ai_family, AF_INET);
  NetFreeAddresses(addresses);

  // The host is valid, so the error number tells that the service name was what could not be
  // found.
  EXPECT_EQ(NetResolve("127.0.0.1", "no-such-service", AF_INET, kSyncForever, -1, &addresses),
            WSATYPE_NOT_FOUND);
}

TEST(NetResolve, ASignalledCancelEventEndsTheLookup) {
  int cancel;
  ASSERT_EQ(NetCancel_Create(&cancel), 0);
  // Signalled before the lookup starts, so the call has to give up even though "localhost" could
  // be resolved. The result pointer stays null and there is nothing to free.
  NetCancel_Signal(cancel);
  struct addrinfo *addresses = nullptr;
  EXPECT_EQ(NetResolve("localhost", nullptr, AF_UNSPEC, kSyncForever, cancel, &addresses),
            WSA_OPERATION_ABORTED);
  EXPECT_EQ(addresses, nullptr);
  NetCancel_Close(cancel);
}

}  // namespace
