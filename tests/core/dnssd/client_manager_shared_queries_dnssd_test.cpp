// Stations advertised on one host, resolved all at once against avahi-daemon in
// the private test network (scripts/dnssd-netns): every one gets the host's
// addresses, and a change of the host's address reaches every one.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "core/dnssd/client_manager.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/support/fake_dnssd.h"

extern char **environ;

namespace {

constexpr int kStations = 4;
// Real time the daemon gets for each step.
constexpr int kStepMs = 20000;
// The test network's first end and its address (scripts/dnssd-netns).
const char kInterface[] = "wd0";
const char kAddress[] = "192.0.2.1/24";
const char kNewAddress[] = "192.0.2.9/24";

bool RunIP(std::vector<std::string> args) {
  args.insert(args.begin(), "ip");
  std::vector<char *> argv;
  for (std::string &arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  return posix_spawnp(&pid, "ip", nullptr, nullptr, argv.data(), environ) == 0 && waitpid(pid, &status, 0) == pid &&
         WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The IPv4 addresses of a list, sorted.
std::vector<std::string> IPv4Addresses(const TallyhoAddressEntry *list) {
  std::vector<std::string> out;
  for (; list; list = list->next) {
    if (!list->address || list->address->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(list->address)->sin_addr, text, sizeof text);
    out.push_back(text);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class SharedQueriesDNSSDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    ASSERT_EQ(TallyhoManager_Create(&manager_), kNoErr);
    ASSERT_EQ(TallyhoManager_SetEventCallback(manager_, Record, this), kNoErr);
    ASSERT_EQ(TallyhoManager_StartBrowse(manager_, "_wendock._tcp", nullptr), kNoErr);
    const std::vector<uint8_t> txt = FakeDNSSD::TXT({"name=Shared"});
    for (int i = 0; i < kStations; ++i) {
      DNSServiceRef ref = nullptr;
      std::string name = "Shared " + std::to_string(i);
      ASSERT_EQ(DNSServiceRegister(&ref, 0, 0, name.c_str(), "_wendock._tcp", nullptr, nullptr, htons(5009),
                                   static_cast<uint16_t>(txt.size()), txt.data(), Registered, this),
                kDNSServiceErr_NoError);
      registrations_.push_back(ref);
    }
    // The daemon never completes a registration whose names are still being
    // probed when the host's address changes: their SRV and TXT records then
    // go unanswered for good. The steps start from completed registrations.
    ASSERT_TRUE(PumpMainQueueUntil(
        [&] {
          ServeRegistrations();
          return registrationReplies_.size() == kStations && stations_.size() == kStations;
        },
        kStepMs))
        << registrationReplies_.size() << " registrations completed, " << stations_.size() << " stations found";
    EXPECT_EQ(registrationReplies_, std::vector<DNSServiceErrorType>(kStations, kDNSServiceErr_NoError));
  }

  void TearDown() override {
    for (DNSServiceRef ref : registrations_) DNSServiceRefDeallocate(ref);
    if (manager_) TallyhoManager_Delete(manager_);
    for (auto &[key, record] : stations_) KVRelease(record);
  }

  static void Registered(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType error, const char *, const char *,
                         const char *, void *context) {
    static_cast<SharedQueriesDNSSDTest *>(context)->registrationReplies_.push_back(error);
  }

  // Hands the daemon's replies waiting for the registrations to Registered.
  void ServeRegistrations() {
    for (DNSServiceRef ref : registrations_) {
      pollfd ready{DNSServiceRefSockFD(ref), POLLIN, 0};
      if (poll(&ready, 1, 0) > 0) DNSServiceProcessResult(ref);
    }
  }

  static void Record(TallyhoManagerRef, KVStringRef name, KVDictionaryRef record, void *context) {
    auto *self = static_cast<SharedQueriesDNSSDTest *>(context);
    if (name == kTallyhoManagerEvent_DeviceUpdated && KVDictionaryGetValue(record, KVSTR("add"))) {
      char *key = nullptr;
      if (KVExtractFormatted(record, &key, "key:utf8") != kNoErr) return;
      // A station that comes back replaces its earlier record.
      KVTypeRef &kept = self->stations_[key];
      free(key);
      if (kept) KVRelease(kept);
      kept = KVRetain(record);
    }
  }

  // Resolves every station at once on workers, while the main queue goes on
  // serving the browse; the IPv4 addresses of each, or the error.
  std::vector<std::vector<std::string>> ResolveAll() {
    std::vector<std::future<std::vector<std::string>>> resolves;
    for (auto &[key, kept] : stations_) {
      // Held by the worker: the station may come back meanwhile.
      resolves.push_back(std::async(std::launch::async, [this, record = KVRetain(kept)] {
        TallyhoAddressEntry *list = nullptr;
        int32_t error =
            TallyhoManager_Resolve(manager_, record, kTallyhoResolveAllDomains | kTallyhoResolveNoIPv6, &list);
        KVRelease(record);
        std::vector<std::string> addresses = IPv4Addresses(list);
        TallyhoManager_FreeAddressList(list);
        if (error != kNoErr) return std::vector<std::string>{"error " + std::to_string(error)};
        return addresses;
      }));
    }
    EXPECT_TRUE(PumpMainQueueUntil(
        [&] {
          return std::all_of(resolves.begin(), resolves.end(), [](auto &resolve) {
            return resolve.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
          });
        },
        kStepMs));
    std::vector<std::vector<std::string>> lists;
    for (auto &resolve : resolves) lists.push_back(resolve.get());
    return lists;
  }

  // Resolves every station at once until each gives the addresses, for at
  // most a step; the last lists.
  std::vector<std::vector<std::string>> ResolveAllUntil(const std::vector<std::string> &addresses) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStepMs);
    std::vector<std::vector<std::string>> lists;
    do {
      lists = ResolveAll();
      if (std::all_of(lists.begin(), lists.end(), [&](const auto &list) { return list == addresses; })) break;
    } while (std::chrono::steady_clock::now() < end);
    return lists;
  }

  TallyhoManagerRef manager_ = nullptr;
  std::vector<DNSServiceRef> registrations_;
  std::vector<DNSServiceErrorType> registrationReplies_;
  std::map<std::string, KVTypeRef> stations_;  // by device key
};

TEST_F(SharedQueriesDNSSDTest, EveryStationOfTheHostGetsItsAddressesAndTheirChange) {
  // The daemon may still be announcing an address an earlier test put back.
  const std::vector<std::string> before = {"192.0.2.1", "192.0.2.2"};
  EXPECT_EQ(ResolveAllUntil(before), std::vector<std::vector<std::string>>(kStations, before));

  ASSERT_TRUE(RunIP({"addr", "del", kAddress, "dev", kInterface}));
  ASSERT_TRUE(RunIP({"addr", "add", kNewAddress, "dev", kInterface}));
  const std::vector<std::string> after = {"192.0.2.2", "192.0.2.9"};
  EXPECT_EQ(ResolveAllUntil(after), std::vector<std::vector<std::string>>(kStations, after));

  EXPECT_TRUE(RunIP({"addr", "del", kNewAddress, "dev", kInterface}));
  EXPECT_TRUE(RunIP({"addr", "add", kAddress, "dev", kInterface}));
  EXPECT_EQ(ResolveAllUntil(before), std::vector<std::vector<std::string>>(kStations, before));
}

}  // namespace
