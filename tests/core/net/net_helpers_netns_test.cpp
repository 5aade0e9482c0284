/*
 * Tests host lookup, connecting by host list and the network state checks inside a private
 * network, with the system's resolver files replaced. A small DNS server on the loopback address
 * decides how a lookup ends: with an error code, or by never answering. Timeouts run on a virtual
 * clock, so the blocking call goes on its own thread while the test waits for it to block, then
 * advances the clock or cancels. That thread is joined before the result is read.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/kv/kv_errors.h"
#include "core/net/net_helpers.h"
#include "core/net/tcp_connection.h"
#include "platform/net/net_errors.h"
#include "platform/sync/sync_clock.h"
#include "tests/support/loopback_peer.h"
#include "tests/support/private_network.h"
#include "tests/support/virtual_clock.h"

namespace {

// Starting value for results stored by another thread, so that a call which never stored one can't
// pass for the 0 of success.
constexpr int32_t kNotReturned = 1;
constexpr DWORD kRealBoundMs = 30000;

// The name server of the private network, on 127.0.0.1 port 53: answers
// every query with the response code of its mode, or not at all.
class ScriptedNameServer {
 public:
  // The values from 0 up are DNS response codes, copied straight into the reply. The negative one
  // never reaches a packet, because Serve skips the reply first.
  enum Mode { kNoSuchName = 3, kServerFailure = 2, kSilent = -1 };

  explicit ScriptedNameServer(Mode mode) : mode_(mode) {
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    stop_ = eventfd(0, EFD_CLOEXEC);
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The socket is bound before the constructor returns, so a query sent right afterwards waits
    // in its queue even if the thread hasn't reached poll yet. When the bind fails no thread is
    // started, and callers have to check ready().
    ready_ = bind(socket_, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0;
    if (ready_) thread_ = std::thread([this] { Serve(); });
  }
  // The write to the eventfd wakes the poll that has no timeout. Joining comes before the closes,
  // so that Serve never uses a closed descriptor.
  ~ScriptedNameServer() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(stop_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    close(socket_);
    close(stop_);
  }
  bool ready() const { return ready_; }

 private:
  void Serve() {
    for (;;) {
      struct pollfd fds[2] = {{socket_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 || fds[1].revents) return;
      uint8_t packet[512];
      struct sockaddr_storage from;
      socklen_t fromLength = sizeof from;
      ssize_t length = recvfrom(socket_, packet, sizeof packet, 0, reinterpret_cast<struct sockaddr *>(&from),
                                &fromLength);
      // Anything shorter than the 12-byte DNS header is ignored. In silent mode queries are still
      // received, then dropped.
      if (length < 12 || mode_ == kSilent) continue;
      // Header and question only: the flags become a response with the mode's
      // code, every other section is empty.
      size_t end = 12;
      while (end < static_cast<size_t>(length) && packet[end] != 0) end += packet[end] + 1;
      // Steps over the zero that ends the name, two bytes of type and two of class. For
      // nowhere.example the labels take 16 bytes, so end goes from 12 to 28 and then to 33.
      end += 5;
      if (end > static_cast<size_t>(length)) continue;
      // Sets the response bit and keeps only the query's recursion-desired bit. The next byte has
      // recursion-available plus the code, 0x83 for a missing name.
      packet[2] = static_cast<uint8_t>(0x80 | (packet[2] & 0x01));
      packet[3] = static_cast<uint8_t>(0x80 | mode_);
      // Clears the answer, authority and additional counts. A query may carry an additional
      // record, which the shortened reply no longer includes, so its count must not survive.
      for (int i = 6; i < 12; i++) packet[i] = 0;
      sendto(socket_, packet, end, 0, reinterpret_cast<struct sockaddr *>(&from), fromLength);
    }
  }

  Mode mode_;
  int socket_ = -1;
  int stop_ = -1;
  bool ready_ = false;
  std::thread thread_;
};

class NetHelpers : public VirtualClockTest {
 protected:
  // The private network is entered before links and system files are touched; where that isn't
  // possible the test is skipped. Loopback starts out down in a new network namespace and the name
  // server needs it. Names are looked up in the hosts file first and only then by DNS, with one
  // attempt of one second.
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    VirtualClockTest::SetUp();
    ASSERT_TRUE(RunIp("link set lo up"));
    ASSERT_TRUE(ReplaceSystemFile("/etc/nsswitch.conf", "hosts: files dns\n"));
    ASSERT_TRUE(
        ReplaceSystemFile("/etc/resolv.conf", "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n"));
    SetHosts("10.1.2.3");
  }

  static void SetHosts(const char *internalAddress) {
    ASSERT_TRUE(ReplaceSystemFile("/etc/hosts", std::string("127.0.0.1 localhost\n") + internalAddress + " " +
                                                    kInternalNetworkTestHost + "\n"));
  }

  static void AddDefaultRoute() {
    ASSERT_TRUE(RunIp("link add wd0 type veth peer name wd1"));
    ASSERT_TRUE(RunIp("addr add 192.0.2.1/24 dev wd0"));
    ASSERT_TRUE(RunIp("link set wd0 up"));
    ASSERT_TRUE(RunIp("link set wd1 up"));
    ASSERT_TRUE(WaitForLinkRunning("wd0", true));
    ASSERT_TRUE(RunIp("route add default via 192.0.2.2"));
  }
};

TEST_F(NetHelpers, LookupGivesTheFirstIPv4AddressOrTheResolversError) {
  uint32_t address = 0;
  ASSERT_EQ(LookupHostIPv4Addr(kInternalNetworkTestHost, 3000, &address), 0);
  EXPECT_EQ(ntohl(address), 0x0A010203u);
  ASSERT_EQ(LookupHostIPv4Addr("192.0.2.44", 3000, &address), 0);
  EXPECT_EQ(ntohl(address), 0xC000022Cu);
  EXPECT_EQ(LookupHostIPv4Addr(nullptr, 3000, &address), kParamErr);
  {
    // Each server lives in its own block, so the first has released port 53 before the second
    // binds it.
    ScriptedNameServer server(ScriptedNameServer::kNoSuchName);
    ASSERT_TRUE(server.ready());
    EXPECT_EQ(LookupHostIPv4Addr("nowhere.example", 3000, &address), WSAHOST_NOT_FOUND);
  }
  {
    ScriptedNameServer server(ScriptedNameServer::kServerFailure);
    ASSERT_TRUE(server.ready());
    EXPECT_EQ(LookupHostIPv4Addr("nowhere.example", 3000, &address), WSATRY_AGAIN);
  }
}

TEST_F(NetHelpers, LookupTimesOutOnTheVirtualClock) {
  ScriptedNameServer server(ScriptedNameServer::kSilent);
  ASSERT_TRUE(server.ready());
  std::atomic<int32_t> result{kNotReturned};
  std::thread lookup([&] {
    uint32_t address;
    result = LookupHostIPv4Addr("slow.example", 3000, &address);
  });
  // Waits for one thread to block on the clock before moving it by the full 3000 ms. Advancing
  // earlier could pass before the deadline was set.
  AdvanceWhenWaiting(1, 3000);
  lookup.join();
  EXPECT_EQ(result, kTimeoutErr);
}

TEST_F(NetHelpers, HostListMovesOnWhenANameDoesNotResolveInTime) {
  ScriptedNameServer server(ScriptedNameServer::kSilent);
  ASSERT_TRUE(server.ready());
  LoopbackPeer peer;
  TCPConnection *connection;
  ASSERT_EQ(TCPConnection_Create(&connection), 0);
  std::string list = "slow.example:5009," + peer.Entry();
  std::atomic<int32_t> result{kNotReturned};
  // The limit of 5 is in seconds, matching the 5000 ms advance below. That uses up the wait for
  // the first name, and the peer's entry must then still succeed.
  std::thread connector([&] { result = TCPConnection_Connect(connection, list.c_str(), 0, 5); });
  AdvanceWhenWaiting(1, 5000);
  connector.join();
  EXPECT_EQ(result, 0);
  close(peer.Accept());
  EXPECT_EQ(TCPConnection_Delete(connection), 0);
}

TEST_F(NetHelpers, CancelEndsAHostNameLookup) {
  ScriptedNameServer server(ScriptedNameServer::kSilent);
  ASSERT_TRUE(server.ready());
  TCPConnection *connection;
  ASSERT_EQ(TCPConnection_Create(&connection), 0);
  std::atomic<int32_t> result{kNotReturned};
  std::thread connector([&] { result = TCPConnection_Connect(connection, "slow.example:5009", 0, 600); });
  // Makes sure the cancel arrives while the lookup is blocked, not before it. The clock is never
  // advanced here, so the 600-second limit can't end the call instead.
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, kRealBoundMs));
  EXPECT_EQ(TCPConnection_Cancel(connection), 0);
  connector.join();
  EXPECT_EQ(result, kCanceledErr);
  EXPECT_EQ(TCPConnection_Delete(connection), 0);
}

TEST_F(NetHelpers, InternalNetworkNeedsAConnectionAndTheTestHostInTheBlock) {
  EXPECT_FALSE(IsInternetConnected(nullptr, false));
  EXPECT_FALSE(IsInternetConnected(nullptr, true));
  EXPECT_FALSE(IsOnInternalNetwork()) << "not connected";
  AddDefaultRoute();
  EXPECT_TRUE(IsInternetConnected(nullptr, false));
  EXPECT_TRUE(IsOnInternalNetwork());
  // Only the hosts entry changes and the route stays, so the false result comes from the address
  // alone.
  SetHosts("192.0.2.9");
  EXPECT_FALSE(IsOnInternalNetwork()) << "outside the block";
}

}  // namespace
