// The distributed center inside a private network, so that no other test
// hears these datagrams: between two processes, to its own sender, and the
// datagrams a receiver must drop.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_errors.h"
#include "core/log/log_utils.h"
#include "core/loop/notify_center.h"
#include "core/loop/run_loop.h"
#include "platform/msg/msg_queue.h"
#include "tests/support/private_network.h"

extern char **environ;

namespace {

constexpr const char *kHelperVariable = "WD_NOTIFY_HELPER";
constexpr int kPumpBoundMs = 10000;

KVStringRef Str(const std::string &text) {
  return KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8);
}

std::string Text(KVTypeRef string) {
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  return text ? text : "";
}

// Runs the run loop's messages until done() holds; false when nothing came
// for the bound.
bool PumpUntil(const std::function<bool()> &done) {
  while (!done()) {
    struct pollfd wake = {GetMessageWakeFd(), POLLIN, 0};
    if (poll(&wake, 1, kPumpBoundMs) <= 0) return false;
    ProcessPendingMessages(nullptr);
  }
  return true;
}

struct Received {
  std::string name;
  std::string object;  // "" when none
  KVTypeRef userInfo = nullptr;
};

struct Recorder {
  std::vector<Received> seen;
  ~Recorder() {
    for (Received &r : seen) KVRelease(r.userInfo);
  }
  static void Callback(NotifyCenterRef, void *context, KVStringRef name, KVTypeRef object,
                       KVTypeRef userInfo) {
    auto *self = static_cast<Recorder *>(context);
    self->seen.push_back({Text(name), object ? Text(object) : "", userInfo ? KVRetain(userInfo) : nullptr});
  }
  bool Has(const std::string &name) const {
    for (const Received &r : seen) {
      if (r.name == name) return true;
    }
    return false;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Received &r : seen) names.push_back(r.name);
    return names;
  }
};

// The KVB0 bytes of an object.
std::string Encode(KVTypeRef object) {
  KVDataRef data = nullptr;
  EXPECT_EQ(KVBinaryWrite(nullptr, object, &data), kNoErr);
  std::string bytes(reinterpret_cast<const char *>(KVDataGetBytePtr(data)), KVDataGetLength(data));
  KVRelease(data);
  return bytes;
}

// The datagram a distributed post of name with a user info {"pad": text}
// sends.
std::string NotificationBytes(const std::string &name, const std::string &pad) {
  KVDictionaryRef info = KVDictionaryCreateStandard();
  KVStringRef padText = Str(pad);
  KVDictionarySetValue(info, KVSTR("pad"), padText);
  KVDictionaryRef message = KVDictionaryCreateStandard();
  KVStringRef nameText = Str(name);
  KVDictionarySetValue(message, KVSTR("name"), nameText);
  KVDictionarySetValue(message, KVSTR("userInfo"), info);
  std::string bytes = Encode(message);
  KVRelease(message);
  KVRelease(nameText);
  KVRelease(info);
  KVRelease(padText);
  return bytes;
}

// Sends bytes to the center's group and port from a socket of our own: its
// source address is bound to source, and it leaves through the interface
// with the address outAddress.
bool SendRaw(const std::string &bytes, const char *source = "127.0.0.1",
             const char *outAddress = "127.0.0.1") {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  struct sockaddr_in from = {};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  struct in_addr out = {};
  inet_pton(AF_INET, outAddress, &out);
  struct sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_port = htons(3721);
  inet_pton(AF_INET, "232.5.15.73", &to.sin_addr);
  int sendBuffer = 1 << 20;
  bool ok = bind(s, reinterpret_cast<struct sockaddr *>(&from), sizeof from) == 0 &&
            setsockopt(s, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer) == 0 &&
            setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof out) == 0 &&
            sendto(s, bytes.data(), bytes.size(), 0, reinterpret_cast<struct sockaddr *>(&to), sizeof to) ==
                static_cast<ssize_t>(bytes.size());
  close(s);
  return ok;
}

// Enters the private network (once per program) with loopback multicast,
// and sets the run loop up on the test's thread.
class DistributedCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    static bool linkReady = RunIp("link set lo up multicast on");
    ASSERT_TRUE(linkReady);
    ASSERT_EQ(RunLoop_Initialize(), kNoErr);
    center_ = NotifyCenter_GetDistributedCenter();
    ASSERT_NE(center_, nullptr);
    NotifyCenter_AddObserver(center_, &recorder_, Recorder::Callback, nullptr, nullptr);
  }
  void TearDown() override {
    NotifyCenter_Shutdown();
    // Nothing queued for the closed center may reach a later test.
    ProcessPendingMessages(nullptr);
  }

  // Posts the marker and runs the run loop until it arrived: every datagram
  // sent before it has been handled by then.
  void Settle() {
    ASSERT_EQ(NotifyCenter_PostNotification(center_, KVSTR("marker"), nullptr, nullptr), kNoErr);
    ASSERT_TRUE(PumpUntil([this] { return recorder_.Has("marker"); }));
  }

  NotifyCenterRef center_ = nullptr;
  Recorder recorder_;
};

TEST_F(DistributedCenterTest, OwnPostArrivesThroughTheRunLoopWithItsFields) {
  KVDictionaryRef info = KVDictionaryCreateStandard();
  KVStringRef value = Str("7");
  KVDictionarySetValue(info, KVSTR("n"), value);
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("hello"), KVSTR("obj"), info), kNoErr);
  EXPECT_TRUE(recorder_.seen.empty());  // not inside the post
  ASSERT_TRUE(PumpUntil([this] { return !recorder_.seen.empty(); }));
  ASSERT_EQ(recorder_.seen.size(), 1u);
  EXPECT_EQ(recorder_.seen[0].name, "hello");
  EXPECT_EQ(recorder_.seen[0].object, "obj");
  EXPECT_TRUE(KVEqual(recorder_.seen[0].userInfo, info));
  KVRelease(info);
  KVRelease(value);
}

TEST_F(DistributedCenterTest, ObjectFilterComparesStringsAndNameFilterIsExact) {
  Recorder filtered;
  KVStringRef filter = Str("base-1");
  NotifyCenter_AddObserver(center_, &filtered, Recorder::Callback, KVSTR("A"), filter);
  KVRelease(filter);  // the center keeps its own reference
  Recorder notString;
  NotifyCenter_AddObserver(center_, &notString, Recorder::Callback, nullptr, kKVBooleanTrue);  // refused
  struct {
    const char *name;
    const char *object;
  } posts[] = {{"A", "base-1"}, {"a", "base-1"}, {"A", "base-2"}, {"A", nullptr}};
  for (const auto &post : posts) {
    KVStringRef name = Str(post.name);
    KVStringRef object = post.object ? Str(post.object) : nullptr;
    EXPECT_EQ(NotifyCenter_PostNotification(center_, name, object, nullptr), kNoErr);
    KVRelease(name);
    KVRelease(object);
  }
  Settle();
  EXPECT_EQ(filtered.Names(), std::vector<std::string>{"A"});
  EXPECT_TRUE(notString.seen.empty());
}

TEST_F(DistributedCenterTest, PostsThatNoReceiverWouldTakeAreRefusedAndSendNothing) {
  KVDictionaryRef info = KVDictionaryCreateStandard();
  int32_t fortyTwo = 42;
  KVTypeRef number = KVNumberCreate(nullptr, kKVNumberSInt32Type, &fortyTwo);
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("n"), number, nullptr), kTypeErr);
  EXPECT_EQ(NotifyCenter_PostNotification(center_, nullptr, nullptr, nullptr), kTypeErr);
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("n"), nullptr, number), kTypeErr);
  KVStringRef big = Str(std::string(40000, 'x'));
  KVDictionarySetValue(info, KVSTR("big"), big);
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("n"), nullptr, info), kOverflowErr);
  Settle();
  EXPECT_EQ(recorder_.Names(), std::vector<std::string>{"marker"});
  KVRelease(big);
  KVRelease(number);
  KVRelease(info);
}

TEST_F(DistributedCenterTest, DatagramsUpTo32768BytesAreTakenLongerOnesDropped) {
  std::string base = NotificationBytes("fits", "");
  std::string pad(32768 - base.size(), 'p');
  std::string fits = NotificationBytes("fits", pad);
  // The pad's length field grows with the pad: trim to exactly the limit.
  pad.resize(pad.size() - (fits.size() - 32768));
  fits = NotificationBytes("fits", pad);
  ASSERT_EQ(fits.size(), 32768u);
  std::string over = NotificationBytes("over", pad + "p");
  ASSERT_EQ(over.size(), 32769u);
  ASSERT_TRUE(SendRaw(over));
  ASSERT_TRUE(SendRaw(fits));
  Settle();
  EXPECT_EQ(recorder_.Names(), (std::vector<std::string>{"fits", "marker"}));
}

TEST_F(DistributedCenterTest, DatagramsThatAreNotNotificationsAreDropped) {
  KVStringRef text = Str("just a string");
  KVDictionaryRef numberName = KVDictionaryCreateStandard();
  KVDictionarySetValue(numberName, KVSTR("name"), kKVBooleanTrue);
  KVDictionaryRef badObject = KVDictionaryCreateStandard();
  KVDictionarySetValue(badObject, KVSTR("name"), KVSTR("bad-object"));
  KVDictionarySetValue(badObject, KVSTR("object"), kKVBooleanTrue);
  KVDictionaryRef badInfo = KVDictionaryCreateStandard();
  KVDictionarySetValue(badInfo, KVSTR("name"), KVSTR("bad-info"));
  KVDictionarySetValue(badInfo, KVSTR("userInfo"), KVSTR("not a dictionary"));
  const std::string datagrams[] = {
      Encode(text),  Encode(numberName), Encode(badObject), Encode(badInfo), std::string("KVB0 not really"),
      std::string(),
  };
  for (const std::string &bytes : datagrams) EXPECT_TRUE(SendRaw(bytes));
  Settle();
  EXPECT_EQ(recorder_.Names(), std::vector<std::string>{"marker"});
  KVRelease(text);
  KVRelease(numberName);
  KVRelease(badObject);
  KVRelease(badInfo);
}

TEST_F(DistributedCenterTest, DatagramsFromOtherSendersAreIgnored) {
  static bool pairReady = RunIp("link add wdn0 type veth peer name wdn1") &&
                          RunIp("addr add 10.77.0.1/24 dev wdn0") && RunIp("link set wdn1 up") &&
                          RunIp("link set wdn0 up multicast on");
  ASSERT_TRUE(pairReady);
  ASSERT_TRUE(WaitForLinkRunning("wdn0", true));
  // A member of the group on the other interface, so that datagrams sent
  // there loop back to this host.
  int member = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(member, 0);
  struct ip_mreq membership = {};
  inet_pton(AF_INET, "232.5.15.73", &membership.imr_multiaddr);
  inet_pton(AF_INET, "10.77.0.1", &membership.imr_interface);
  ASSERT_EQ(setsockopt(member, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership), 0);

  EXPECT_TRUE(SendRaw(NotificationBytes("from-other-address", ""), "10.77.0.1", "127.0.0.1"));
  EXPECT_TRUE(SendRaw(NotificationBytes("through-other-interface", ""), "10.77.0.1", "10.77.0.1"));
  EXPECT_TRUE(SendRaw(NotificationBytes("loopback", "")));
  Settle();
  EXPECT_EQ(recorder_.Names(), (std::vector<std::string>{"loopback", "marker"}));
  close(member);
}

TEST_F(DistributedCenterTest, LogUtilsAppliesAConfigurationChangeItReceives) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "NotifyNetnsProbe"};
  // The set-up observes the center open now (each test runs in a process of
  // its own under ctest, and no earlier test here logs).
  LogUtils_Initialize();
  ASSERT_FALSE(LogUtils_IsEnabled(&category, kLogLevelVerbose));
  KVDictionaryRef info = KVDictionaryCreateStandard();
  KVDictionarySetValue(info, KVSTR("LogUtils.config"), KVSTR("^NotifyNetnsProbe$:level=verbose"));
  ASSERT_TRUE(SendRaw([&] {
    KVDictionaryRef message = KVDictionaryCreateStandard();
    KVDictionarySetValue(message, KVSTR("name"), KVSTR("LogUtils.configChanged"));
    KVDictionarySetValue(message, KVSTR("userInfo"), info);
    std::string bytes = Encode(message);
    KVRelease(message);
    return bytes;
  }()));
  Settle();
  EXPECT_TRUE(LogUtils_IsEnabled(&category, kLogLevelVerbose));
  LogUtils_ApplyConfig(nullptr);
  KVRelease(info);
}

TEST_F(DistributedCenterTest, ANotificationPassesBetweenTwoProcesses) {
  std::string self = "/proc/self/exe";
  char *argv[] = {self.data(), nullptr};
  std::vector<std::string> environment;
  for (char **e = environ; *e; e++) environment.emplace_back(*e);
  environment.push_back(std::string(kHelperVariable) + "=1");
  std::vector<char *> envp;
  for (std::string &e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);

  ASSERT_TRUE(PumpUntil([this] { return recorder_.Has("helper.ready"); }));
  KVDictionaryRef info = KVDictionaryCreateStandard();
  KVDictionarySetValue(info, KVSTR("token"), KVSTR("a1b2"));
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("helper.ping"), KVSTR("parent"), info), kNoErr);
  ASSERT_TRUE(PumpUntil([this] { return recorder_.Has("helper.pong"); }));
  for (const Received &r : recorder_.seen) {
    if (r.name != "helper.pong") continue;
    EXPECT_EQ(r.object, "parent");
    EXPECT_TRUE(KVEqual(r.userInfo, info));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  KVRelease(info);
}

// The second process, started by the test above in its private network:
// announces itself, answers one "helper.ping" with a "helper.pong" carrying its
// object and user info, and ends. It runs from main, so it is no test of its own.
int RunEchoHelper() {
  if (RunLoop_Initialize() != kNoErr) return 1;
  NotifyCenterRef center = NotifyCenter_GetDistributedCenter();
  if (center == nullptr) return 1;
  struct Echo {
    bool answered = false;
    int32_t err = kNoErr;
  } echo;
  NotifyCenter_AddObserver(
      center, &echo,
      [](NotifyCenterRef center, void *context, KVStringRef, KVTypeRef object, KVTypeRef userInfo) {
        auto *echo = static_cast<Echo *>(context);
        echo->err = NotifyCenter_PostNotification(center, KVSTR("helper.pong"), object, userInfo);
        echo->answered = true;
      },
      KVSTR("helper.ping"), nullptr);
  bool done = NotifyCenter_PostNotification(center, KVSTR("helper.ready"), nullptr, nullptr) == kNoErr &&
              PumpUntil([&echo] { return echo.answered; }) && echo.err == kNoErr;
  NotifyCenter_Shutdown();
  return done ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (getenv(kHelperVariable)) return RunEchoHelper();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
