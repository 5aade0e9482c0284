// GIO's share backend where no share answers: in a private network, on a
// private session bus with GVfs, on the virtual clock.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/sync/sync_clock.h"
#include "platform/wnet/wnet.h"
#include "platform/wnet/wnet_backend.h"
#include "tests/support/gvfs_session.h"
#include "tests/support/private_network.h"
#include "tests/support/virtual_clock.h"

namespace {

// Mounts are tried against loopback and an unresolvable name, inside a private network where the
// test decides who listens on port 445. The fixture brings up the network, then the GVfs session,
// then the virtual clock. Failures that come at once are checked directly; the timeout is checked
// by running the mount on a second thread while the test moves the clock.
constexpr uint64_t kMountTimeoutMs = 30000;

// Accepts connections on 127.0.0.1:445 and never answers.
class SilentServer {
 public:
  // There is no accept call: the kernel completes connections into the listen queue, so a client
  // connects and then waits for a reply.
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(445);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    listening_ = bind(fd_, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 && listen(fd_, 8) == 0;
  }
  ~SilentServer() { close(fd_); }
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

class GioBackendNetnsTest : public VirtualClockTest {
 protected:
  // The order matters: loopback starts down in a new network namespace, and the session must start
  // inside it. Only a missing private network skips the test; later steps fail it.
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    ASSERT_TRUE(RunIp("link set lo up"));
    ASSERT_TRUE(StartGvfsSession(&reason)) << reason;
    VirtualClockTest::SetUp();
  }

  static DWORD Mount(const char *server, const char *share) {
    return SystemWNetBackend().Mount({server, share}, {"anna", "WORKGROUP", "pw", false});
  }
};

TEST_F(GioBackendNetnsTest, NoNameNoAnswerIsABadNetworkPath) {
  EXPECT_EQ(Mount("no-such-host.invalid", "Music"), ERROR_BAD_NETPATH);
  EXPECT_EQ(Mount("127.0.0.1", "Music"), ERROR_BAD_NETPATH);  // nothing listens
  // Starts as true, so the false below must have been written by the call.
  bool mounted = true;
  EXPECT_EQ(SystemWNetBackend().IsMounted({"127.0.0.1", "Music"}, &mounted), ERROR_SUCCESS);
  EXPECT_FALSE(mounted);
  EXPECT_EQ(SystemWNetBackend().Unmount({"127.0.0.1", "Music"}), ERROR_NOT_CONNECTED);
}

TEST_F(GioBackendNetnsTest, AMountStillRunningAtThirtySecondsIsCancelled) {
  SilentServer server;
  ASSERT_TRUE(server.listening());
  std::atomic<bool> done{false};
  DWORD result = 0;
  std::thread mounting([&] {
    result = Mount("127.0.0.1", "Music");
    done = true;
  });
  // The mount waits for its deadline: time moves only then.
  while (!done) {
    // Advancing only once a waiter is registered keeps the jump from passing before the deadline
    // is set.
    if (SyncClock_WaitForWaiters(1, 1000)) SyncClock_Advance(kMountTimeoutMs);
  }
  mounting.join();
  EXPECT_EQ(result, ERROR_BAD_NETPATH);
  EXPECT_EQ(ListedSmbMounts(), "");
}

}  // namespace
