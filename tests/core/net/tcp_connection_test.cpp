/*
 * Runs the TCP connection calls from a single thread against a listening peer on the loopback
 * address, and holds them to exact error numbers, byte counts and socket ownership. The fixture
 * makes a connection that has no socket yet; tests then connect it, often through ConnectToPeer,
 * and use theirs_ as the far end to send, receive, close or reset. Later tests feed host lists to
 * the connect calls and tell from the listener that accepts which entry won. A test that closes
 * theirs_ or deletes the connection itself must clear the field, because TearDown releases what is
 * left there.
 */
#include "core/net/tcp_connection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/kv/kv_errors.h"
#include "platform/net/net_errors.h"
#include "tests/support/loopback_peer.h"

namespace {

// Real-time bound on waits that must not happen; a correct run never waits it.
constexpr int32_t kGuardSeconds = 30;

class TCPConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(TCPConnection_Create(&connection_), 0); }
  void TearDown() override {
    if (connection_) {
      EXPECT_EQ(TCPConnection_Delete(connection_), 0);
    }
    if (theirs_ >= 0) close(theirs_);
  }

  // Connects to the peer and accepts on its side.
  void ConnectToPeer() {
    // Works on one thread because the kernel completes the handshake for a listening socket before
    // accept is called. The default port can be 0, as the peer's entry carries its own.
    ASSERT_EQ(TCPConnection_Connect(connection_, peer_.Entry().c_str(), 0, kGuardSeconds), 0);
    theirs_ = peer_.Accept();
    ASSERT_GE(theirs_, 0);
  }

  TCPConnection *connection_ = nullptr;
  LoopbackPeer peer_;
  int theirs_ = -1;
};

// A new connection already holds its transfer functions as pointers, but transfers and waits are
// refused until a socket is connected. The count starts at 99, so a 0 afterwards shows that the
// failing read set it.
TEST_F(TCPConnectionTest, CreatedWithoutSocketAndWithItsTransfers) {
  EXPECT_EQ(connection_->magic, kTCPConnectionMagic);
  EXPECT_EQ(TCPConnection_GetSocket(connection_), INVALID_SOCKET);
  EXPECT_EQ(connection_->read, &TCPConnection_Read);
  EXPECT_EQ(connection_->write, &TCPConnection_Write);
  EXPECT_EQ(connection_->writeBuffers, &TCPConnection_WriteBuffers);

  char buffer[4];
  size_t count = 99;
  EXPECT_EQ(TCPConnection_Read(connection_, 1, 4, buffer, &count, 0, 0), kNotPreparedErr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TCPConnection_Write(connection_, "x", 1, 0), kNotPreparedErr);
  // The missing socket counts before the empty request: with a socket, a write of zero blocks
  // succeeds.
  EXPECT_EQ(TCPConnection_WriteBuffers(connection_, nullptr, 0, 0), kNotPreparedErr);
  EXPECT_EQ(TCPConnection_Wait(connection_, INVALID_SOCKET, kTCPConnectionWaitRead, 0), kNotPreparedErr);
}

// The zeroed struct lacks the magic number, so it must be refused as a reference. The failing read
// still sets the count, and GetSocket, which returns no error number, answers INVALID_SOCKET.
TEST_F(TCPConnectionTest, WrongMagicAndNullAreRefused) {
  TCPConnection fake{};
  EXPECT_EQ(TCPConnection_Delete(&fake), kBadReferenceErr);
  EXPECT_EQ(TCPConnection_Delete(nullptr), kBadReferenceErr);
  EXPECT_EQ(TCPConnection_Cancel(&fake), kBadReferenceErr);
  EXPECT_EQ(TCPConnection_GetSocket(&fake), INVALID_SOCKET);
  size_t count = 99;
  EXPECT_EQ(TCPConnection_Read(&fake, 0, 0, nullptr, &count, 0, 0), kBadReferenceErr);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TCPConnection_Connect(&fake, "127.0.0.1:1", 0, 0), kBadReferenceErr);
  EXPECT_EQ(TCPConnection_Create(nullptr), kParamErr);
}

TEST_F(TCPConnectionTest, DeleteCallsTheHookFreesTheBlocksAndClosesTheSocket) {
  ConnectToPeer();
  static TCPConnection *hooked;
  // A static outlives the test, so a repeated run in one process would otherwise start with the
  // old pointer.
  hooked = nullptr;
  connection_->closeHook = [](TCPConnection *connection) { hooked = connection; };
  connection_->ownedBlocks[0] = malloc(16);
  connection_->ownedBlocks[1] = malloc(32);  // a leak check catches a block left behind
  TCPConnection *deleted = connection_;
  ASSERT_EQ(TCPConnection_Delete(std::exchange(connection_, nullptr)), 0);
  EXPECT_EQ(hooked, deleted);
  EXPECT_EQ(LoopbackPeer::Receive(theirs_, 1), "");  // end of stream: the socket is closed
}

TEST_F(TCPConnectionTest, ReadReturnsOnceTheMinimumIsInAndNothingMoreWaits) {
  ConnectToPeer();
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "abcdef"));
  char buffer[100];
  size_t count = 0;
  ASSERT_EQ(TCPConnection_Read(connection_, 4, 100, buffer, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(std::string(buffer, count), "abcdef");

  // Without a minimum an empty socket gives nothing at once.
  EXPECT_EQ(TCPConnection_Read(connection_, 0, 100, buffer, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(count, 0u);
}

// A minimum of 0 is met before the socket is asked, so the first read gives 0 bytes although three
// are waiting. They stay queued, and the second read, with a minimum of 3, gets them.
TEST_F(TCPConnectionTest, ReadAsksTheSocketNothingOnceTheMinimumIsIn) {
  ConnectToPeer();
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "abc"));
  SOCKET socket = TCPConnection_GetSocket(connection_);
  // Makes sure the bytes have arrived; otherwise a count of 0 could merely mean that the read came
  // too early.
  ASSERT_EQ(TCPConnection_Wait(connection_, socket, kTCPConnectionWaitRead, kGuardSeconds), 0);
  char buffer[100];
  size_t count = 99;
  EXPECT_EQ(TCPConnection_Read(connection_, 0, 100, buffer, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(TCPConnection_Read(connection_, 3, 100, buffer, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(std::string(buffer, count), "abc");
}

// Ten bytes are sent and the first read has room for four. The other six must still be there for
// the second, whose minimum is 6.
TEST_F(TCPConnectionTest, ReadStopsAtTheMaximum) {
  ConnectToPeer();
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "0123456789"));
  char buffer[4];
  size_t count = 0;
  ASSERT_EQ(TCPConnection_Read(connection_, 4, 4, buffer, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(std::string(buffer, count), "0123");
  char rest[16];
  ASSERT_EQ(TCPConnection_Read(connection_, 6, sizeof rest, rest, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(std::string(rest, count), "456789");
}

// An orderly close delivers the bytes sent before it, then the end of the stream. With 2 of 4
// bytes in, the read fails but still reports the 2 it stored.
TEST_F(TCPConnectionTest, PeerClosingBeforeTheMinimumGivesClosedWithTheCount) {
  ConnectToPeer();
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "ab"));
  close(std::exchange(theirs_, -1));
  char buffer[100];
  size_t count = 0;
  EXPECT_EQ(TCPConnection_Read(connection_, 4, 100, buffer, &count, 0, kGuardSeconds), kConnectionClosedErr);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST_F(TCPConnectionTest, PeerClosingAfterTheMinimumIsNoError) {
  ConnectToPeer();
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "abcde"));
  close(std::exchange(theirs_, -1));
  char buffer[100];
  size_t count = 0;
  EXPECT_EQ(TCPConnection_Read(connection_, 5, 100, buffer, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(count, 5u);
}

// Linux reports a reset once per socket, and a send after that fails with a broken pipe, by
// default with a signal too. The write must still give the same number as the read, and the
// process must live on.
TEST_F(TCPConnectionTest, ResetGivesConnectionResetToReadsAndWrites) {
  ConnectToPeer();
  LoopbackPeer::Reset(std::exchange(theirs_, -1));
  char buffer[100];
  size_t count = 99;
  EXPECT_EQ(TCPConnection_Read(connection_, 4, 100, buffer, &count, 0, kGuardSeconds), WSAECONNRESET);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(TCPConnection_Write(connection_, "x", 1, kGuardSeconds), WSAECONNRESET);
}

// Bytes already read count toward the minimum and the maximum. Of p, q and r the first read takes
// two; the second takes r, then s and t from the socket, which meets its minimum of 3.
TEST_F(TCPConnectionTest, PreReadBytesComeFirst) {
  ConnectToPeer();
  static const uint8_t kPreRead[] = {'p', 'q', 'r'};
  connection_->preReadStart = kPreRead;
  connection_->preReadEnd = kPreRead + sizeof kPreRead;
  ASSERT_TRUE(LoopbackPeer::Send(theirs_, "st"));
  char buffer[2];
  size_t count = 0;
  ASSERT_EQ(TCPConnection_Read(connection_, 2, 2, buffer, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(std::string(buffer, count), "pq");
  char rest[10];
  ASSERT_EQ(TCPConnection_Read(connection_, 3, sizeof rest, rest, &count, 0, kGuardSeconds), 0);
  EXPECT_EQ(std::string(rest, count), "rst");
  EXPECT_EQ(connection_->preReadStart, connection_->preReadEnd);
}

// The reads have a time of 0, so an argument check made only after the wait would show up as
// kTimeoutErr. The first read wants at least 5 bytes in room for 4.
TEST_F(TCPConnectionTest, ReadArgumentsAreChecked) {
  ConnectToPeer();
  char buffer[4];
  size_t count = 99;
  EXPECT_EQ(TCPConnection_Read(connection_, 5, 4, buffer, &count, 0, 0), kParamErr);
  EXPECT_EQ(TCPConnection_Read(connection_, 1, 4, nullptr, &count, 0, 0), kParamErr);
  EXPECT_EQ(TCPConnection_Read(connection_, 1, 4, buffer, nullptr, 0, 0), kParamErr);
  EXPECT_EQ(TCPConnection_Write(connection_, nullptr, 1, 0), kParamErr);
  EXPECT_EQ(TCPConnection_Wait(connection_, TCPConnection_GetSocket(connection_), 3, 0), kParamErr);
}

// Zero means no waiting, not waiting without limit: the peer is connected but silent, so the
// minimum of 1 cannot be met.
TEST_F(TCPConnectionTest, ReadTimeOfZeroSecondsEndsAtOnce) {
  ConnectToPeer();
  char buffer[4];
  size_t count = 99;
  EXPECT_EQ(TCPConnection_Read(connection_, 1, 4, buffer, &count, 0, 0), kTimeoutErr);
  EXPECT_EQ(count, 0u);
}

// An empty block between two full ones must not end the gather write: 5 bytes from the plain write
// and 4 + 0 + 3 from the blocks make the 12 received.
TEST_F(TCPConnectionTest, WriteAndGatherWriteDeliverEveryByte) {
  ConnectToPeer();
  ASSERT_EQ(TCPConnection_Write(connection_, "head:", 5, kGuardSeconds), 0);
  char a[] = "one,", b[] = "", c[] = "two";
  WSABUF blocks[] = {{4, a}, {0, b}, {3, c}};
  ASSERT_EQ(TCPConnection_WriteBuffers(connection_, blocks, 3, kGuardSeconds), 0);
  EXPECT_EQ(LoopbackPeer::Receive(theirs_, 12), "head:one,two");
  EXPECT_EQ(TCPConnection_WriteBuffers(connection_, blocks, 0, kGuardSeconds), 0);
}

// A failed connect does not take over the socket: the connection stays without one, and the caller
// still has to close it.
TEST_F(TCPConnectionTest, ConnectToAClosedPortIsRefused) {
  SOCKET socket;
  ASSERT_EQ(NetSocket_Open(AF_INET, &socket), 0);
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(ClosedLoopbackPort());
  EXPECT_EQ(TCPConnection_ConnectSocket(connection_, socket, reinterpret_cast<struct sockaddr *>(&address),
                                        kGuardSeconds),
            WSAECONNREFUSED);
  EXPECT_EQ(TCPConnection_GetSocket(connection_), INVALID_SOCKET);
  NetSocket_Close(socket);
}

// Success hands the socket to the connection, which is deleted in TearDown, and switches it to
// non-blocking mode. A refused second socket remains the caller's, so the test closes only that
// one.
TEST_F(TCPConnectionTest, ConnectSocketStoresTheSocketAndRefusesASecond) {
  SOCKET socket;
  ASSERT_EQ(NetSocket_Open(AF_INET, &socket), 0);
  ASSERT_EQ(TCPConnection_ConnectSocket(connection_, socket, peer_.address(), kGuardSeconds), 0);
  EXPECT_EQ(TCPConnection_GetSocket(connection_), socket);
  EXPECT_TRUE(fcntl(socket, F_GETFL) & O_NONBLOCK);
  SOCKET second;
  ASSERT_EQ(NetSocket_Open(AF_INET, &second), 0);
  EXPECT_EQ(TCPConnection_ConnectSocket(connection_, second, peer_.address(), kGuardSeconds), kInUseErr);
  EXPECT_EQ(TCPConnection_Connect(connection_, peer_.Entry().c_str(), 0, kGuardSeconds), kInUseErr);
  NetSocket_Close(second);
}

TEST_F(TCPConnectionTest, CancelledConnectionRefusesEverythingAndLeavesTheSocketAlone) {
  EXPECT_EQ(TCPConnection_Cancel(connection_), 0);
  EXPECT_EQ(TCPConnection_Cancel(connection_), kCanceledErr);
  SOCKET socket;
  ASSERT_EQ(NetSocket_Open(AF_INET, &socket), 0);
  EXPECT_EQ(TCPConnection_ConnectSocket(connection_, socket, peer_.address(), kGuardSeconds), kCanceledErr);
  // A successful connect sets this flag; finding it clear shows that the call was refused before
  // it changed the socket.
  EXPECT_FALSE(fcntl(socket, F_GETFL) & O_NONBLOCK);
  NetSocket_Close(socket);
  EXPECT_EQ(TCPConnection_Connect(connection_, peer_.Entry().c_str(), 0, kGuardSeconds), kCanceledErr);
  EXPECT_EQ(TCPConnection_Wait(connection_, 0, kTCPConnectionWaitRead, 0), kCanceledErr);
}

// A cancelled connection must still be deletable, which TearDown checks.
TEST_F(TCPConnectionTest, CancelAfterConnectEndsTransfers) {
  ConnectToPeer();
  ASSERT_EQ(TCPConnection_Cancel(connection_), 0);
  char buffer[4];
  size_t count = 99;
  EXPECT_EQ(TCPConnection_Read(connection_, 1, 4, buffer, &count, 0, kGuardSeconds), kCanceledErr);
  EXPECT_EQ(TCPConnection_Write(connection_, "x", 1, kGuardSeconds), kCanceledErr);
}

// ---- Host lists ----

TEST_F(TCPConnectionTest, HostListSkipsRefusingEntriesAndTakesTheFirstThatConnects) {
  // The closed port is refused, the IPv6 peer comes second and the IPv4 peer last. Both peers
  // would accept, so the local address family is what shows that the second entry was taken.
  LoopbackPeer ipv6(AF_INET6);
  std::string list =
      "127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "," + ipv6.Entry() + "," + peer_.Entry();
  ASSERT_EQ(TCPConnection_Connect(connection_, list.c_str(), 0, kGuardSeconds), 0);
  int accepted = ipv6.Accept();
  EXPECT_GE(accepted, 0);
  close(accepted);
  struct sockaddr_storage local;
  socklen_t length = sizeof local;
  ASSERT_EQ(
      getsockname(TCPConnection_GetSocket(connection_), reinterpret_cast<struct sockaddr *>(&local), &length),
      0);
  EXPECT_EQ(local.ss_family, AF_INET6);
}

TEST_F(TCPConnectionTest, HostListUsesTheDefaultPortWhereNoneIsGiven) {
  ASSERT_EQ(TCPConnection_Connect(connection_, "127.0.0.1", peer_.port(), kGuardSeconds), 0);
  int accepted = peer_.Accept();
  EXPECT_GE(accepted, 0);
  close(accepted);
}

// The entry's own port is closed, so only a connect that puts the default in its place can
// succeed.
TEST_F(TCPConnectionTest, HostListFlagPutsTheDefaultPortOverTheEntrysPort) {
  std::string list = "127.0.0.1:" + std::to_string(ClosedLoopbackPort());
  ASSERT_EQ(TCPConnection_ConnectToHostList(connection_, kTCPConnectionUseDefaultPort, list.c_str(),
                                            peer_.port(), kGuardSeconds, nullptr, nullptr),
            0);
  close(peer_.Accept());
}

TEST_F(TCPConnectionTest, HostListResolvesNamesAndSkipsPortZero) {
  // The peer listens on 127.0.0.1 only: an IPv6 address of localhost is
  // refused and the next address of the name is tried.
  std::string named = "localhost:" + std::to_string(peer_.port());
  ASSERT_EQ(TCPConnection_Connect(connection_, named.c_str(), 0, kGuardSeconds), 0);
  close(peer_.Accept());
  // A second connection is needed because the first has its socket and would answer kInUseErr.
  TCPConnection *other;
  ASSERT_EQ(TCPConnection_Create(&other), 0);
  // A port written as 0 is not a missing port: the entry is skipped although the default is
  // usable. With the flag the default replaces the 0, and the same connection succeeds after its
  // failed attempt.
  EXPECT_EQ(TCPConnection_Connect(other, "localhost:0", peer_.port(), kGuardSeconds), kConnectionClosedErr);
  EXPECT_EQ(TCPConnection_ConnectToHostList(other, kTCPConnectionUseDefaultPort, "localhost:0", peer_.port(),
                                            kGuardSeconds, nullptr, nullptr),
            0);
  close(peer_.Accept());
  EXPECT_EQ(TCPConnection_Delete(other), 0);
}

TEST_F(TCPConnectionTest, HostListRefusals) {
  EXPECT_EQ(TCPConnection_Connect(connection_, "", 5009, kGuardSeconds), kConnectionClosedErr);
  EXPECT_EQ(TCPConnection_Connect(connection_, nullptr, 5009, kGuardSeconds), kConnectionClosedErr);
  // Entries up to 271 characters are taken (this one is skipped for its port).
  std::string longest = std::string(269, 'h') + ":0";
  EXPECT_EQ(TCPConnection_Connect(connection_, longest.c_str(), 5009, kGuardSeconds), kConnectionClosedErr);
  // 270 + 2 = 272 characters, one over the limit, which is an error of its own and not a skipped
  // entry.
  std::string tooLong = std::string(270, 'h') + ":0";
  EXPECT_EQ(TCPConnection_Connect(connection_, tooLong.c_str(), 5009, kGuardSeconds), kSizeErr);
  std::string afterClosed = "127.0.0.1:" + std::to_string(ClosedLoopbackPort()) + "," + tooLong;
  // The refused first entry moves the list on to the long one, whose error is then the result.
  EXPECT_EQ(TCPConnection_Connect(connection_, afterClosed.c_str(), 5009, kGuardSeconds), kSizeErr);
  EXPECT_EQ(TCPConnection_Connect(connection_, "name:http,name:99999,name:", 5009, kGuardSeconds),
            kConnectionClosedErr);
}

// The set-up function sees each socket before it connects; refusing one moves
// on to the next entry. "[fe80::1%4]:5009" is an IPv6 address, not a name.
TEST_F(TCPConnectionTest, HostListCallsTheSetUpFunctionPerSocket) {
  struct Seen {
    std::vector<int> families;
  } seen;
  auto setUp = [](TCPConnection *, SOCKET socket, void *context) -> int32_t {
    struct sockaddr_storage address;
    socklen_t length = sizeof address;
    getsockname(socket, reinterpret_cast<struct sockaddr *>(&address), &length);
    auto *record = static_cast<Seen *>(context);
    record->families.push_back(address.ss_family);
    // The first socket is refused, so the link-local address is not contacted; the second goes on
    // to connect.
    return record->families.size() == 1 ? kUnsupportedErr : 0;
  };
  std::string list = "[fe80::1%4]:5009," + peer_.Entry();
  ASSERT_EQ(TCPConnection_ConnectToHostList(connection_, 0, list.c_str(), 0, kGuardSeconds, setUp, &seen), 0);
  EXPECT_EQ(seen.families, (std::vector<int>{AF_INET6, AF_INET}));
  close(peer_.Accept());
}

// Unlike the link-local entry above, this one is really connected to, so the scope after the
// percent sign and the port after the bracket both have to be read correctly.
TEST_F(TCPConnectionTest, ScopedLoopbackEntryConnects) {
  LoopbackPeer ipv6(AF_INET6);
  std::string list = "[::1%1]:" + std::to_string(ipv6.port());
  ASSERT_EQ(TCPConnection_Connect(connection_, list.c_str(), 0, kGuardSeconds), 0);
  close(ipv6.Accept());
}

TEST(SendBuffers, FailureGivesMinusOneAndTheNumberInTheLastError) {
  char byte = 'x';
  WSABUF block = {1, &byte};
  // Clears the last error, so that the number checked below comes from the send.
  SetLastError(0);
  EXPECT_EQ(SendBuffers(INVALID_SOCKET, &block, 1), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(WSAEBADF));
  // Here the error number is the return value itself, whereas SendBuffers returns -1 and leaves it
  // in the last error.
  EXPECT_EQ(SetSocketNonBlocking(INVALID_SOCKET, true), WSAEBADF);
}

}  // namespace
