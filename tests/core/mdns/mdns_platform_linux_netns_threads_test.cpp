// The Linux platform layer on real interfaces of a private network: which
// addresses carry multicast DNS, the unicast pair's ports, and the changes of
// interfaces and names it notices. Each test runs in its own process and
// network namespace (label netns); the worker thread runs beside the test
// thread (label threads).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_platform_linux.h"
#include "core/mdns/mdns_questions.h"
#include "platform/net/net_errors.h"
#include "platform/sync/sync_clock.h"
#include "tests/core/mdns/mdns_test_names.h"
#include "tests/core/mdns/mdns_test_private_links.h"
#include "tests/support/private_network.h"

namespace {

// Real time allowed for a change to be noticed (it settles for 2 s first).
constexpr auto kChangeWait = std::chrono::seconds(20);

// Any type other than IPv6 is printed as IPv4.
std::string AddressText(const MDNSAddress &a) {
  char text[INET6_ADDRSTRLEN] = "";
  inet_ntop(a.type == kMDNSAddressIPv6 ? AF_INET6 : AF_INET, a.ip, text, sizeof text);
  return text;
}

std::string LabelText(const MDNSLabel &label) {
  return std::string(reinterpret_cast<const char *>(label.bytes + 1), label.bytes[0]);
}

// Each test lays out its links and addresses first and then calls Start, which brings up the stack
// with this fixture as its status context. From then on the worker reports through Status, which
// stores a snapshot in changes_, and the test thread waits for a matching snapshot with
// WaitForChange. Tests that expect several changes in turn search on from the index after the last
// match.
class LinuxPlatform : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    // The skip returns from SetUp, but TearDown still runs; started_ is then false, so no stack is
    // closed.
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    // An own UTS namespace has to come before sethostname, which would otherwise rename the whole
    // machine.
    ASSERT_EQ(unshare(CLONE_NEWUTS), 0);
    ASSERT_EQ(sethostname("wdhost", 6), 0);
    // Addresses without duplicate detection are usable at once.
    ASSERT_TRUE(WriteSysctl("net/ipv6/conf/default/accept_dad", "0"));
    // The kernel uses the larger of the value under all and the interface's own, so both must be
    // 0. New interfaces copy theirs from default, so this has to come before any pair is added.
    ASSERT_TRUE(WriteSysctl("net/ipv6/conf/all/accept_dad", "0"));
    // mkdtemp writes the folder's real name over the X characters in configFolder_, and later uses
    // read it from there.
    ASSERT_NE(mkdtemp(configFolder_), nullptr);
  }

  void TearDown() override {
    // The stack closes while the virtual clock is still installed, since its worker may be waiting
    // on that clock.
    if (started_) mDNS_Close(m_.get());
    if (virtualClock_) SyncClock_RemoveVirtual();
    std::string machineInfo = std::string(configFolder_) + "/machine-info";
    unlink(machineInfo.c_str());
    rmdir(configFolder_);
  }

  void Start() {
    mDNSPlatformLinux_Init(&layer_);
    // Set between the two calls: the layer must be initialized first, and the core's start already
    // reads the names from this folder.
    layer_.configDirectory = configFolder_;
    // An assertion in this helper leaves Start and not the test, and started_ then stays false, so
    // TearDown closes only a stack that came up.
    ASSERT_EQ(mDNSCore_Initialize(m_.get(), &layer_.platform, cache_.data(),
                                  static_cast<uint32_t>(cache_.size()), Status, this),
              kMDNSNoErr);
    started_ = true;
  }

  // What the core's status callback saw: the registered IPv4 entries, the
  // gap to the test question's next query, the platform's nice name and host
  // label, and the core's host name.
  struct Change {
    int32_t status;
    std::set<std::string> ipv4;
    // Stays 0 while no question is active.
    int32_t gap;
    std::string niceName;
    std::string hostLabel;
    std::string hostName;
  };
  using ChangeMatch = std::function<bool(const Change &)>;

  // On the worker with the core's lock held (and once from Start).
  static void Status(mDNS *m, int32_t status) {
    auto *self = static_cast<LinuxPlatform *>(m->statusContext);
    // RegisteredIPv4 takes the core's lock again although the callback already holds it, so that
    // lock has to allow nesting on one thread.
    Change change{status, self->RegisteredIPv4(), 0, "", "", NameToText(m->multicastHostname)};
    if (self->question_.active) {
      // Subtracting as unsigned keeps the gap right when the clock wraps: from 0x7FFFFFFF to
      // 0x80000001 it is 2, where a signed subtraction would overflow.
      change.gap = static_cast<int32_t>(static_cast<uint32_t>(self->question_.nextQueryTime) -
                                        static_cast<uint32_t>(m->timeNow));
    }
    MDNSLabel nice;
    MDNSLabel host;
    mDNSPlatformNames(m, &nice, &host);
    change.niceName = LabelText(nice);
    change.hostLabel = LabelText(host);
    // Taken last, after the calls into the core. The order is the core's lock, then mutex_; code
    // that holds mutex_ must not take the core's lock, or the two threads can block each other.
    std::lock_guard<std::mutex> hold(self->mutex_);
    self->changes_.push_back(change);
    self->changed_.notify_all();
  }

  // The index of the first change from `from` on that matches, waiting at
  // most `wait` of real time; -1 when none came.
  int WaitForChange(size_t from, const ChangeMatch &match, std::chrono::milliseconds wait = kChangeWait) {
    std::unique_lock<std::mutex> hold(mutex_);
    int found = -1;
    // The condition is tested before the first sleep, so a change recorded earlier is found at
    // once. It runs with mutex_ held, so a matcher must look only at the snapshot it is given.
    changed_.wait_for(hold, wait, [&] {
      for (size_t i = from; i < changes_.size() && found < 0; i++) {
        if (match(changes_[i])) found = static_cast<int>(i);
      }
      return found >= 0;
    });
    return found;
  }

  Change ChangeAt(int index) {
    std::lock_guard<std::mutex> hold(mutex_);
    // Returns a copy, because the worker may append and move the vector's contents. An index of -1
    // would make at throw, so callers assert the result of WaitForChange first.
    return changes_.at(static_cast<size_t>(index));
  }

  std::vector<Change> Changes() {
    std::lock_guard<std::mutex> hold(mutex_);
    // A copy again, so the caller can walk it without the mutex.
    return changes_;
  }

  static ChangeMatch InterfacesAre(std::set<std::string> ipv4) {
    // The set is captured by value because the matcher outlives this call. The whole set must be
    // equal, so an extra address is no match.
    return [ipv4](const Change &c) { return c.status == kMDNSStatusInterfacesChanged && c.ipv4 == ipv4; };
  }

  static ChangeMatch NiceNameIs(std::string name) {
    return [name](const Change &c) { return c.status == kMDNSStatusNamesChanged && c.niceName == name; };
  }

  // "name address" of every interface entry registered with the core.
  std::set<std::string> Registered() {
    std::set<std::string> entries;
    // The list belongs to the core and the worker changes it, so it is walked under the lock.
    mDNS_Lock(m_.get());
    for (NetworkInterfaceInfo *i = m_->interfaces; i != nullptr; i = i->next) {
      // The result of the lookup isn't checked; the question mark stands in the entry if no name
      // is written.
      char name[kMDNSInterfaceNameSize] = "?";
      MDNSAddress unused;
      mDNSPlatformInterfaceInfoFromID(m_.get(), i->interfaceID, name, &unused);
      entries.insert(std::string(name) + " " + AddressText(i->address));
    }
    mDNS_Unlock(m_.get());
    return entries;
  }

  std::set<std::string> RegisteredIPv4() {
    std::set<std::string> entries;
    for (const std::string &e : Registered()) {
      // The adapter names used here have no colon, so one in the entry marks an IPv6 address.
      if (e.find(':') == std::string::npos) entries.insert(e);
    }
    return entries;
  }

  // The status callback reads the question on the worker: set under the lock.
  void AskForPTR(const char *name) {
    mDNS_Lock(m_.get());
    // A member and not a local, since the core and the status callback go on using it after this
    // call returns.
    question_ = CoreQuestion{};
    question_.qname = NameFromText(name);
    question_.qtype = kRRTypePTR;
    question_.qclass = kRRClassIN;
    EXPECT_EQ(mDNS_StartQuery(m_.get(), &question_), kMDNSNoErr);
    mDNS_Unlock(m_.get());
  }

  char configFolder_[32] = "/tmp/wd-mdns-config.XXXXXX";
  std::unique_ptr<mDNS> m_ = std::make_unique<mDNS>();
  MDNSLinuxPlatform layer_{};
  // Start gives the core a raw pointer to this storage, so it must not be resized while the stack
  // runs.
  std::vector<CacheUnit> cache_ = std::vector<CacheUnit>(64);
  bool started_ = false;
  bool virtualClock_ = false;
  CoreQuestion question_{};
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_. Entries are only appended, so an index from WaitForChange stays valid.
  std::vector<Change> changes_;
};

TEST_F(LinuxPlatform, LinkLocalBesideARoutableAddressIsNotUsed) {
  AddPair("wd0", "wd1");
  Ip("addr add 169.254.5.5/16 dev wd0");
  Ip("addr add 10.5.0.1/24 dev wd0");
  Ip("addr add 169.254.6.6/16 dev wd1");
  Start();
  // The link-local address gives way on wd0, where a routable one stands beside it, but on wd1 it
  // is the only IPv4 address and is used.
  EXPECT_EQ(RegisteredIPv4(), (std::set<std::string>{"wd0 10.5.0.1", "wd1 169.254.6.6"}));
}

TEST_F(LinuxPlatform, LoopbackIsUsedWhenNothingElseIsUp) {
  Ip("link set lo up");
  AddPair("wd0", "wd1");
  Ip("link set wd1 down");  // wd0 loses its carrier too
  // The carrier loss reaches wd0 a little later. Starting before that could still find wd0 usable
  // and leave loopback out.
  WaitForLinkRunning("wd0", false);
  Ip("addr add 10.5.0.1/24 dev wd0");
  Start();
  // wd0 has a routable address but no carrier, so it doesn't count.
  EXPECT_EQ(Registered(), (std::set<std::string>{"lo 127.0.0.1", "lo ::1"}));
}

TEST_F(LinuxPlatform, AllAddressesOfAnAdapterShareOneInterfaceID) {
  AddPair("wd0", "wd1");
  Ip("addr add 10.5.0.1/24 dev wd0");
  Ip("addr add 10.6.0.1/24 dev wd0");
  Start();
  std::set<MDNSInterfaceID> ids;
  mDNS_Lock(m_.get());
  for (NetworkInterfaceInfo *i = m_->interfaces; i != nullptr; i = i->next) {
    if (mDNSPlatformInterfaceIndexFromID(m_.get(), i->interfaceID) ==
        static_cast<int32_t>(if_nametoindex("wd0"))) {
      ids.insert(i->interfaceID);
    }
  }
  MDNSInterfaceID byName = nullptr;
  EXPECT_EQ(mDNSPlatformInterfaceIDFromName(m_.get(), "wd0", &byName), kMDNSNoErr);
  EXPECT_EQ(mDNSPlatformInterfaceIDFromName(m_.get(), "nonesuch", &byName), kMDNSNoSuchNameErr);
  // The two special IDs have fixed answers: -1 for local-only and 0 for no particular interface.
  EXPECT_EQ(mDNSPlatformInterfaceIndexFromID(m_.get(), kMDNSInterfaceLocalOnly), -1);
  EXPECT_EQ(mDNSPlatformInterfaceIndexFromID(m_.get(), nullptr), 0);
  mDNS_Unlock(m_.get());
  // Asserted after the unlock, because a failing assertion returns at once and would leave the
  // core locked.
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(*ids.begin(), byName);
}

// Sources of the multicast DNS datagrams that reach a socket joined to both
// groups on the interface.
class GroupListener {
 public:
  explicit GroupListener(const char *interface) : index_(if_nametoindex(interface)) {
    v4_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    v6_ = socket(AF_INET6, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    int one = 1;
    // Must be set before bind: the port is shared with the stack's own sockets, and Linux allows
    // that only if each of them has the option.
    setsockopt(v4_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    setsockopt(v6_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Keeps the IPv6 socket from claiming the IPv4 side of the same port, which v4_ holds.
    setsockopt(v6_, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_port = htons(kMDNSPort);
    EXPECT_EQ(bind(v4_, reinterpret_cast<sockaddr *>(&any4), sizeof any4), 0);
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_port = htons(kMDNSPort);
    EXPECT_EQ(bind(v6_, reinterpret_cast<sockaddr *>(&any6), sizeof any6), 0);
    ip_mreqn join4{};
    memcpy(&join4.imr_multiaddr, kMDNSGroupIPv4, 4);
    // Joined by index and not by local address, which also works on an adapter without any IPv4
    // address.
    join4.imr_ifindex = static_cast<int>(index_);
    EXPECT_EQ(setsockopt(v4_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &join4, sizeof join4), 0);
    ipv6_mreq join6{};
    memcpy(&join6.ipv6mr_multiaddr, kMDNSGroupIPv6, 16);
    join6.ipv6mr_interface = index_;
    EXPECT_EQ(setsockopt(v6_, IPPROTO_IPV6, IPV6_JOIN_GROUP, &join6, sizeof join6), 0);
  }
  ~GroupListener() {
    close(v4_);
    close(v6_);
  }

  // Collects for the given real time.
  std::set<std::string> Sources(std::chrono::milliseconds span) {
    std::set<std::string> sources;
    auto end = std::chrono::steady_clock::now() + span;
    // The sockets don't block, so each round drains both and then sleeps 20 ms until the time is
    // up.
    while (std::chrono::steady_clock::now() < end) {
      for (int s : {v4_, v6_}) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        uint8_t buffer[9000];
        while (recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from), &length) > 0) {
          char text[INET6_ADDRSTRLEN] = "";
          if (from.ss_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in &>(from).sin_addr, text, sizeof text);
          } else {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 &>(from).sin6_addr, text, sizeof text);
          }
          sources.insert(text);
          // recvfrom sets length to the size of the sender's address, so the full size is restored
          // before the next call.
          length = sizeof from;
        }
      }
      usleep(20000);
    }
    return sources;
  }

 private:
  uint32_t index_;
  int v4_;
  int v6_;
};

TEST_F(LinuxPlatform, DualStackAdapterUsesIPv4OnlyAndIPv6OnlyAdapterIPv6) {
  AddPair("wd0", "wd1");
  Ip("addr add 10.5.0.1/24 dev wd0");  // wd0: IPv4 and link-local IPv6; wd1: IPv6 only
  std::string wd0 = LinkLocalOf("wd0");
  std::string wd1 = LinkLocalOf("wd1");
  ASSERT_FALSE(wd0.empty());
  ASSERT_FALSE(wd1.empty());
  // The listeners join before Start, so the first queries wait in their socket buffers and aren't
  // missed.
  GroupListener onWd0("wd0");
  GroupListener onWd1("wd1");
  Start();
  AskForPTR("_wdtest._tcp.local.");
  // What one end of the pair sends arrives at the other, so the listener on wd1 hears wd0. Queries
  // from wd1 queue up at the other listener meanwhile, and a short read collects them afterwards.
  std::set<std::string> sources = onWd1.Sources(std::chrono::milliseconds(2500));
  std::set<std::string> wd0Sources = onWd0.Sources(std::chrono::milliseconds(100));
  sources.insert(wd0Sources.begin(), wd0Sources.end());
  // wd0 has a link-local IPv6 address as well, as asserted above, yet sends from IPv4 alone.
  EXPECT_EQ(sources, (std::set<std::string>{"10.5.0.1", wd1}));
}

TEST_F(LinuxPlatform, SendPicksTheSocketAndNamesTheFailure) {
  AddPair("wd0", "wd1");
  Ip("addr add 10.5.0.1/24 dev wd0");  // wd0 dual-stack, wd1 IPv6 only
  Start();
  MDNSInterfaceID wd0 = nullptr;
  MDNSInterfaceID wd1 = nullptr;
  ASSERT_EQ(mDNSPlatformInterfaceIDFromName(m_.get(), "wd0", &wd0), kMDNSNoErr);
  ASSERT_EQ(mDNSPlatformInterfaceIDFromName(m_.get(), "wd1", &wd1), kMDNSNoErr);
  // With an interface given, send uses that interface's socket and fails if it has none of the
  // destination's family. Without one it uses the unicast pair. An unreachable network counts as
  // transient for a unicast address, while for the group the network error itself comes back.
  struct Case {
    const char *what;
    MDNSInterfaceID interface;
    const char *destination;  // null: no address
    int32_t expected;
  } cases[] = {
      {"group over the interface's IPv4 socket", wd0, "224.0.0.251", kMDNSNoErr},
      {"group over the interface's IPv6 socket", wd1, "ff02::fb", kMDNSNoErr},
      {"no IPv6 socket on a dual-stack adapter", wd0, "ff02::fb", kMDNSInvalidErr},
      {"no IPv4 socket on an IPv6-only adapter", wd1, "224.0.0.251", kMDNSInvalidErr},
      {"unreachable unicast destination is transient", nullptr, "10.99.0.1", kMDNSTransientErr},
      {"unreachable group is not", nullptr, "224.0.0.251", WSAENETUNREACH},
      {"unicast over the unicast pair", nullptr, "10.5.0.1", kMDNSNoErr},
      {"no address", nullptr, nullptr, kMDNSFamilyNotSupportedErr},
  };
  MDNSMessage msg;
  MDNSMessage_Init(&msg.h, 0, 0, 0);
  // Ports are kept in network byte order: 5353 is 0x14E9, so the bytes are 0x14 and 0xE9.
  MDNSPort port{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  for (const Case &c : cases) {
    // A default address has no type, which gives the family error.
    MDNSAddress destination = c.destination != nullptr ? AddressFromText(c.destination) : MDNSAddress{};
    mDNS_Lock(m_.get());
    // The end pointer is the start of the body, so the message is a bare header. The lock is held
    // as it is when the core itself sends.
    int32_t status = layer_.platform.send(m_.get(), &msg, msg.data, c.interface, &destination, port);
    mDNS_Unlock(m_.get());
    EXPECT_EQ(status, c.expected) << c.what;
  }
}

TEST_F(LinuxPlatform, UnicastPairUsesPort5353OnlyWhenNobodyHoldsItExclusively) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "free");
    Ip("link set lo up");
    int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(kMDNSPort);
    if (held) {
      // Bound without SO_REUSEADDR, so no other IPv4 socket can share the port, whatever options
      // it sets.
      ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr *>(&any), sizeof any), 0);
    }
    Start();
    uint16_t v4 = 0;
    uint16_t v6 = 0;
    mDNSPlatformUnicastPorts(m_.get(), &v4, &v6);
    EXPECT_EQ(layer_.platform.unicastRepliesPossible, !held);
    if (held) {
      EXPECT_NE(v4, kMDNSPort);
      EXPECT_NE(v4, 0);
      // The holder occupies the port for IPv4 only, yet the IPv6 socket leaves 5353 too: the pair
      // shares the port in both families or in neither.
      EXPECT_NE(v6, kMDNSPort);
    } else {
      EXPECT_EQ(v4, kMDNSPort);
      EXPECT_EQ(v6, kMDNSPort);
    }
    mDNS_Close(m_.get());
    // The next round starts the same core again, and TearDown must not close it a second time.
    started_ = false;
    close(holder);
  }
}

TEST_F(LinuxPlatform, AddedAndRemovedAddressesAreNoticed) {
  AddPair("wd0", "wd1");
  Ip("addr add 10.5.0.1/24 dev wd0");
  Start();
  EXPECT_EQ(RegisteredIPv4(), (std::set<std::string>{"wd0 10.5.0.1"}));
  Ip("addr add 10.5.0.9/24 dev wd1");
  int added = WaitForChange(0, InterfacesAre({"wd0 10.5.0.1", "wd1 10.5.0.9"}));
  ASSERT_GE(added, 0);
  Ip("addr del 10.5.0.9/24 dev wd1");
  // The search starts after the change that added the address, so an older report with the same
  // set can't pass for the removal.
  EXPECT_GE(WaitForChange(static_cast<size_t>(added) + 1, InterfacesAre({"wd0 10.5.0.1"})), 0);
}

TEST_F(LinuxPlatform, InterfaceBackWithinAMinuteRestartsQuestionsLater) {
  AddPair("wd0", "wd1");
  Ip("addr add 10.5.0.1/24 dev wd0");
  Start();
  AskForPTR("_wdtest._tcp.local.");
  Ip("link set wd1 down");
  // Taking wd1 down also removes the carrier of wd0, so no IPv4 entry is left.
  int gone = WaitForChange(0, InterfacesAre({}));
  ASSERT_GE(gone, 0);
  Ip("link set wd1 up");
  int back = WaitForChange(static_cast<size_t>(gone) + 1, InterfacesAre({"wd0 10.5.0.1"}));
  ASSERT_GE(back, 0);
  // An interface that returns soon delays the next query beyond the initial interval, so a link
  // that goes up and down doesn't cause a burst of queries.
  EXPECT_GT(ChangeAt(back).gap, kInitialQuestionInterval);  // flapping
  // A new adapter, never registered before, restarts them at once.
  AddPair("wd2", "wd3");
  Ip("addr add 10.7.0.1/24 dev wd2");
  int added = WaitForChange(static_cast<size_t>(back) + 1, InterfacesAre({"wd0 10.5.0.1", "wd2 10.7.0.1"}));
  ASSERT_GE(added, 0);
  // Half the interval keeps a clear distance from the delayed case above, which lies beyond a
  // whole one.
  EXPECT_LE(ChangeAt(added).gap, kInitialQuestionInterval / 2);
}

// On virtual time: the settle of each change and the minute the record of a
// vanished interface is kept pass as the test advances them.
TEST_F(LinuxPlatform, InterfaceBackAfterAMinuteIsNew) {
  AddPair("wd0", "wd1");
  Ip("addr add 10.5.0.1/24 dev wd0");
  // Installed before Start so that the worker's waits run on virtual time from the beginning.
  SyncClock_InstallVirtual();
  virtualClock_ = true;
  Start();
  AskForPTR("_wdtest._tcp.local.");
  // Advances in steps until the change comes: the worker notices the kernel's
  // message in real time and then settles on virtual time.
  auto advanceUntil = [&](size_t from, const ChangeMatch &match) {
    int found = -1;
    for (int step = 0; step < 200 && found < 0; step++) {
      // Time moves only once the worker is waiting; an advance made earlier would pass before its
      // wait begins and not count towards it.
      if (!SyncClock_WaitForWaiters(1, 10000)) break;
      // Half a second a step: the 2 s settle takes at least four steps, and 200 steps limit the
      // search to 100 s of virtual time.
      SyncClock_Advance(500);
      // A short real wait gives the worker time to report before the next step.
      found = WaitForChange(from, match, std::chrono::milliseconds(50));
    }
    return found;
  };
  Ip("link set wd1 down");
  int gone = advanceUntil(0, InterfacesAre({}));
  ASSERT_GE(gone, 0);
  ASSERT_TRUE(SyncClock_WaitForWaiters(1, 10000));
  // 61 s is just over the minute for which the vanished interface is remembered, and it has to
  // pass before the link comes up again.
  SyncClock_Advance(61 * 1000);
  Ip("link set wd1 up");
  int back = advanceUntil(static_cast<size_t>(gone) + 1, InterfacesAre({"wd0 10.5.0.1"}));
  ASSERT_GE(back, 0);
  // With the record gone the interface counts as new, and the question restarts at once instead of
  // being delayed.
  EXPECT_LE(ChangeAt(back).gap, kInitialQuestionInterval / 2);
}

TEST_F(LinuxPlatform, NameChangesAreNoticedAndGivenToTheCore) {
  Ip("link set lo up");
  Start();
  // The first snapshot comes from Start itself, so it is there without waiting.
  Change started = ChangeAt(0);
  EXPECT_EQ(started.status, kMDNSNoErr);
  EXPECT_EQ(started.niceName, "wdhost");
  EXPECT_EQ(started.hostName, "wdhost.local.");
  // machine-info is written elsewhere and renamed into place.
  std::string temporary = std::string(configFolder_) + "/.machine-info.new";
  FILE *file = fopen(temporary.c_str(), "w");
  ASSERT_NE(file, nullptr);
  fputs("PRETTY_HOSTNAME=\"Garden Shed\"\n", file);
  fclose(file);
  // A rename within one folder puts the complete file in place in one step, so a half-written one
  // can't be read.
  ASSERT_EQ(rename(temporary.c_str(), (std::string(configFolder_) + "/machine-info").c_str()), 0);
  int pretty = WaitForChange(0, NiceNameIs("Garden Shed"));
  ASSERT_GE(pretty, 0);
  EXPECT_EQ(ChangeAt(pretty).hostLabel, "Garden-Shed");
  EXPECT_EQ(ChangeAt(pretty).hostName, "Garden-Shed.local.");
  ASSERT_EQ(unlink((std::string(configFolder_) + "/machine-info").c_str()), 0);
  // Without machine-info the nice name falls back to the kernel's host name.
  int plain = WaitForChange(static_cast<size_t>(pretty) + 1, NiceNameIs("wdhost"));
  ASSERT_GE(plain, 0);
  EXPECT_EQ(ChangeAt(plain).hostName, "wdhost.local.");
  // The kernel's host name changes without any file.
  ASSERT_EQ(sethostname("potting-bench", 13), 0);
  int kernel = WaitForChange(static_cast<size_t>(plain) + 1, NiceNameIs("potting-bench"));
  ASSERT_GE(kernel, 0);
  EXPECT_EQ(ChangeAt(kernel).hostName, "potting-bench.local.");
}

// The kernel wakes every watcher of its host name when a host name is set in
// any UTS namespace (a container's, another test's).
TEST_F(LinuxPlatform, HostNameSetInAnotherNamespaceIsNoChange) {
  AddPair("wd0", "wd1");
  Start();
  // unshare moves only the calling thread into the new UTS namespace, so the name set there leaves
  // the one seen by the test and the worker alone.
  std::thread elsewhere([] {
    EXPECT_EQ(unshare(CLONE_NEWUTS), 0);
    EXPECT_EQ(sethostname("elsewhere", 9), 0);
  });
  // Joined first, so the foreign name is set before the address changes that follow.
  elsewhere.join();
  // A name change noticed with the first address is reported by the time the
  // second address change is.
  Ip("addr add 10.5.0.1/24 dev wd0");
  int added = WaitForChange(0, InterfacesAre({"wd0 10.5.0.1"}));
  ASSERT_GE(added, 0);
  Ip("addr del 10.5.0.1/24 dev wd0");
  ASSERT_GE(WaitForChange(static_cast<size_t>(added) + 1, InterfacesAre({})), 0);
  // Looks through every snapshot, since a false name change could have come before, between or
  // after the two address changes.
  for (const Change &c : Changes()) EXPECT_NE(c.status, kMDNSStatusNamesChanged) << c.niceName;
}

}  // namespace
