// GIO without an SMB backend (its local file system only): a share that
// answers cannot be mounted, and says so.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/wnet/wnet.h"
#include "platform/wnet/wnet_backend.h"
#include "tests/support/private_network.h"

namespace {

TEST(GioWithoutSmb, AShareThatAnswersIsNotSupported) {
  std::string reason;
  if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
  ASSERT_TRUE(RunIp("link set lo up"));
  setenv("GIO_USE_VFS", "local", 1);  // before the first GIO call
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(445);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  ASSERT_EQ(listen(fd, 8), 0);
  EXPECT_EQ(SystemWNetBackend().Mount({"127.0.0.1", "Music"}, {"guest", "", "", true}), ERROR_NOT_SUPPORTED);
  close(fd);
}

}  // namespace
