/*
 * Sends datagrams to a multicast group over loopback and checks which of them the receiver hands
 * on. The fixture opens one receiver and one sender for each test, and Send and Receive work on
 * that pair. Refused datagrams are reported with an error and used up, so the tests rely on the
 * order in which datagrams were sent.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/net/net_errors.h"
#include "platform/net/net_multicast.h"
#include "tests/support/private_network.h"

namespace {

constexpr uint16_t kPort = 3722;

struct in_addr Address(const char *text) {
  struct in_addr address = {};
  inet_pton(AF_INET, text, &address);
  return address;
}

// A receiver and a sender on loopback in a private network with loopback
// multicast, and a second interface whose address is not a loopback one.
class LoopbackMulticast : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    // Being static, this runs on the first SetUp of the process only; adding a link of the same
    // name again would fail.
    static bool ready =
        RunIp("link set lo up multicast on") && RunIp("link add wdm0 type veth peer name wdm1") &&
        RunIp("addr add 10.78.0.1/24 dev wdm0") && RunIp("link set wdm1 up") && RunIp("link set wdm0 up");
    ASSERT_TRUE(ready);
    ASSERT_EQ(NetMulticast_OpenLoopbackReceiver(Address("232.5.15.73"), kPort, &receiver_), 0);
    ASSERT_EQ(NetMulticast_OpenLoopbackSender(&sender_), 0);
  }
  // This runs after a skipped SetUp as well, when both sockets are still INVALID_SOCKET.
  void TearDown() override {
    NetSocket_Close(receiver_);
    NetSocket_Close(sender_);
  }

  int32_t Send(const std::string &bytes) {
    return NetMulticast_Send(sender_, bytes.data(), bytes.size(), Address("232.5.15.73"), kPort);
  }

  // Blocks until a datagram is waiting (the receiver does not block).
  int32_t Receive(std::string *bytes, size_t size) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(receiver_, &readable);
    struct timeval bound = {10, 0};
    // Anything but one ready socket, including ten seconds of silence, comes back as WSAETIMEDOUT,
    // so a lost datagram fails the test instead of hanging it.
    if (select(receiver_ + 1, &readable, nullptr, nullptr, &bound) != 1) return WSAETIMEDOUT;
    bytes->assign(size, '\0');
    size_t length = 0;
    int32_t error = NetMulticast_ReceiveFromLoopback(receiver_, bytes->data(), size, &length);
    // Cuts the string to what arrived; a refused datagram has length 0 and leaves it empty.
    bytes->resize(length);
    return error;
  }

  SOCKET receiver_ = INVALID_SOCKET;
  SOCKET sender_ = INVALID_SOCKET;
};

TEST_F(LoopbackMulticast, TakesDatagramsThatFitAndRefusesLongerOnes) {
  std::string bytes;
  size_t length = 1;
  EXPECT_EQ(NetMulticast_ReceiveFromLoopback(receiver_, &bytes, 0, &length), WSAEWOULDBLOCK);
  EXPECT_EQ(length, 0u);
  // The datagram that is one byte too long goes first. The 64 bytes can only come out second if
  // the refusal removed it from the queue.
  ASSERT_EQ(Send(std::string(65, 'b')), 0);
  ASSERT_EQ(Send(std::string(64, 'a')), 0);
  EXPECT_EQ(Receive(&bytes, 64), WSAEMSGSIZE);
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(Receive(&bytes, 64), 0);
  EXPECT_EQ(bytes, std::string(64, 'a'));
}

TEST_F(LoopbackMulticast, RefusesOtherSendersAndTakesNoUnicast) {
  int other = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(other, 0);
  struct sockaddr_in from = {};
  from.sin_family = AF_INET;
  from.sin_addr = Address("10.78.0.1");
  ASSERT_EQ(bind(other, reinterpret_cast<struct sockaddr *>(&from), sizeof from), 0);
  struct in_addr loopback = Address("127.0.0.1");
  ASSERT_EQ(setsockopt(other, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback), 0);
  struct sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(kPort);
  to.sin_addr = Address("232.5.15.73");
  ASSERT_EQ(sendto(other, "x", 1, 0, reinterpret_cast<struct sockaddr *>(&to), sizeof to), 1);
  to.sin_addr = loopback;
  ASSERT_EQ(sendto(sender_, "unicast", 7, 0, reinterpret_cast<struct sockaddr *>(&to), sizeof to), 7);
  close(other);
  ASSERT_EQ(Send("ok"), 0);

  std::string bytes;
  // The other sender's datagram shows up as an error. The next result is already "ok", so the
  // unicast one sent between them was not delivered at all.
  EXPECT_EQ(Receive(&bytes, 64), WSAEACCES);
  EXPECT_EQ(Receive(&bytes, 64), 0);
  EXPECT_EQ(bytes, "ok");
}

}  // namespace
