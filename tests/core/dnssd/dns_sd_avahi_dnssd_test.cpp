// The dns_sd calls over one daemon connection, against avahi-daemon in the
// private test network (scripts/dnssd-netns).
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/dnssd/client_manager.h"
#include "core/dnssd/dns_sd_calls.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/support/avahi_daemon.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/program_run.h"

namespace {

// Real time the daemon gets for each step.
constexpr int kStepMs = 20000;

// The method name is joined to the interface prefix, so "ListNames" is sent as
// org.freedesktop.DBus.ListNames. Arguments must already carry the type prefix that dbus-send
// expects, as in "string::1.5". The result is the printed reply, which callers search as text.
std::string BusCall(const std::string &method, const std::vector<std::string> &arguments = {}) {
  std::vector<std::string> call = {"--system", "--print-reply", "--dest=org.freedesktop.DBus",
                                   "/org/freedesktop/DBus", "org.freedesktop.DBus." + method};
  call.insert(call.end(), arguments.begin(), arguments.end());
  int status = 0;
  return RunProgramToEnd("/usr/bin/dbus-send", call, {}, {}, &status);
}

// The connections to the system bus that this process holds.
int BusConnectionsOfThisProcess() {
  const std::string names = BusCall("ListNames");
  // Matches unique names such as ":1.5" and skips well-known ones, so a connection that also owns
  // a well-known name is counted once.
  const std::regex unique("string \"(:[0-9.]+)\"");
  // The type in front and the newline behind pin the whole number: for process 123, a reply ending
  // in "uint32 4123" does not match.
  const std::string self = "uint32 " + std::to_string(getpid()) + "\n";
  int count = 0;
  for (std::sregex_iterator it(names.begin(), names.end(), unique), end; it != end; ++it) {
    // Each dbus-send opens a bus connection too, but under its own process id, so the measuring
    // does not add to the count.
    if (BusCall("GetConnectionUnixProcessID", {"string:" + (*it)[1].str()}).ends_with(self)) ++count;
  }
  return count;
}

// An unset variable gives null, which has to be ruled out before a std::string is built from it.
// Any value other than "1" also counts as outside.
bool InTestNetwork() {
  const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
  return inNetwork && std::string(inNetwork) == "1";
}

TEST(DNSSDAvahiTest, EveryQueryOfTheProcessSharesOneDaemonConnection) {
  if (!InTestNetwork()) GTEST_SKIP() << "needs scripts/dnssd-netns";
  constexpr int kStations = 3;
  // Holds the publishers until the test returns, so the stations stay announced while the
  // connections are counted.
  std::vector<std::unique_ptr<AvahiPublisher>> publishers;
  for (int i = 0; i < kStations; ++i) {
    publishers.push_back(std::make_unique<AvahiPublisher>(std::vector<std::string>{
        "-s", "Shared link " + std::to_string(i), "_wendock._tcp", "5009", "name=Link"}));
  }
  TallyhoManagerRef manager = nullptr;
  ASSERT_EQ(TallyhoManager_Create(&manager), kNoErr);
  std::set<std::string> updated;
  // The callback writes into a set because a station may be reported more than once, and repeats
  // must not raise the count.
  ASSERT_EQ(TallyhoManager_SetEventCallback(
                manager,
                [](TallyhoManagerRef, KVStringRef name, KVDictionaryRef record, void *context) {
                  char *text = nullptr;
                  // The event is checked first, so text is extracted from update records only. The
                  // extracted text belongs to the callback, which copies it into the set and then
                  // frees it.
                  if (name != kTallyhoManagerEvent_DeviceUpdated ||
                      KVExtractFormatted(record, &text, "name:utf8") != kNoErr) {
                    return;
                  }
                  static_cast<std::set<std::string> *>(context)->insert(text);
                  free(text);
                },
                &updated),
            kNoErr);
  ASSERT_EQ(TallyhoManager_StartBrowse(manager, "_wendock._tcp", nullptr), kNoErr);
  // Every station found has its TXT query running beside the browse.
  EXPECT_TRUE(PumpMainQueueUntil(
      [&] {
        // The prefix keeps other _wendock._tcp services on the network from being counted as one
        // of the three stations.
        return std::count_if(updated.begin(), updated.end(),
                             [](const std::string &name) { return name.starts_with("Shared link "); }) == kStations;
      },
      kStepMs));
  // Counted before the manager is deleted, while one browse and the TXT queries of three stations
  // share the process. A connection per query would give more than 1.
  EXPECT_EQ(BusConnectionsOfThisProcess(), 1);
  TallyhoManager_Delete(manager);
}

struct Browsed {
  std::vector<std::string> names;  // "name|type|domain" of each add
  // Entries must match in full, including the trailing dots of type and domain, as in "Before
  // restart|_wendock._tcp.|local.".
  bool Has(const std::string &entry) const { return std::find(names.begin(), names.end(), entry) != names.end(); }
};

void BrowseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t, DNSServiceErrorType error, const char *name,
                 const char *type, const char *domain, void *context) {
  // Removals arrive without the add flag and are ignored, so a name stays in the list after its
  // service has gone.
  if (error == kDNSServiceErr_NoError && (flags & kDNSServiceFlagsAdd)) {
    static_cast<Browsed *>(context)->names.push_back(std::string(name) + "|" + type + "|" + domain);
  }
}

// The query using this callback serves only as a second running reference when the daemon stops;
// its answers do not matter.
void IgnoreRecord(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType, const char *, uint16_t, uint16_t,
                  uint16_t, const void *, uint32_t, void *) {}

// ProcessUntil when no reply came within a step.
constexpr DNSServiceErrorType kNoReply = 1;

// Hands the reference's replies to its callback until done() or it fails;
// its error, or 0 once done.
DNSServiceErrorType ProcessUntil(DNSServiceRef ref, const std::function<bool()> &done) {
  const TallyhoDNSSDFunctions *dnssd = TallyhoDNSSD();
  // done() is checked before any wait, so a condition that already holds returns 0 without
  // touching the reference. The time limit applies to each wait for a reply, not to the whole
  // loop.
  while (!done()) {
    pollfd ready{dnssd->refSockFD(ref), POLLIN, 0};
    // A timeout (0) and a failed poll (-1) both end here. The positive kNoReply cannot be mistaken
    // for a dns_sd error, since those are negative.
    if (poll(&ready, 1, kStepMs) != 1) return kNoReply;
    DNSServiceErrorType error = dnssd->processResult(ref);
    if (error != kDNSServiceErr_NoError) return error;
  }
  return kDNSServiceErr_NoError;
}

// A daemon that goes away fails the running references cleanly; once it is
// back the next call connects again. The daemon is left running.
TEST(DNSSDAvahiTest, DaemonRestartFailsTheReferencesAndTheNextCallConnectsAgain) {
  if (!InTestNetwork()) GTEST_SKIP() << "needs scripts/dnssd-netns";
  const TallyhoDNSSDFunctions *dnssd = TallyhoDNSSD();
  Browsed browsed;
  DNSServiceRef browse = nullptr;
  DNSServiceRef query = nullptr;
  {
    AvahiPublisher publisher({"-s", "Before restart", "_wendock._tcp", "5009"});
    ASSERT_EQ(dnssd->browse(&browse, 0, 0, "_wendock._tcp", nullptr, BrowseReply, &browsed), kDNSServiceErr_NoError);
    // Type 16 is TXT and class 1 is IN. The space in the instance name is written as the decimal
    // escape \032.
    ASSERT_EQ(dnssd->queryRecord(&query, 0, 0, "Before\\032restart._wendock._tcp.local", 16, 1, IgnoreRecord,
                                 nullptr),
              kDNSServiceErr_NoError);
    // Waiting for the first add proves that the browse works before the daemon is stopped, so the
    // later error can only come from the stop.
    ASSERT_EQ(ProcessUntil(browse, [&] { return browsed.Has("Before restart|_wendock._tcp.|local."); }),
              kDNSServiceErr_NoError);
    ASSERT_TRUE(AvahiDaemon_Stop());
  }
  for (DNSServiceRef ref : {browse, query}) {
    // The condition never holds, so the loop hands out replies that are still queued and ends only
    // with an error or a timeout. A timeout gives kNoReply and fails the check.
    EXPECT_EQ(ProcessUntil(ref, [] { return false; }), kDNSServiceErr_Unknown);
    // A failed reference stays failed, and readable.
    pollfd ready{dnssd->refSockFD(ref), POLLIN, 0};
    EXPECT_EQ(poll(&ready, 1, 0), 1);
    EXPECT_EQ(dnssd->processResult(ref), kDNSServiceErr_Unknown);
    dnssd->refDeallocate(ref);
  }
  DNSServiceRef refused = nullptr;
  // With the daemon down, new calls must fail at once instead of returning a reference that fails
  // later.
  EXPECT_EQ(dnssd->browse(&refused, 0, 0, "_wendock._tcp", nullptr, BrowseReply, &browsed), kDNSServiceErr_Unknown);
  EXPECT_EQ(dnssd->queryRecord(&refused, 0, 0, "Before\\032restart._wendock._tcp.local", 16, 1, IgnoreRecord, nullptr),
            kDNSServiceErr_Unknown);

  // The daemon has to run again before the publisher can register the second name.
  ASSERT_TRUE(AvahiDaemon_Start());
  AvahiPublisher publisher({"-s", "After restart", "_wendock._tcp", "5009"});
  browsed.names.clear();
  // The old reference was released in the loop above, so the variable can be reused here.
  ASSERT_EQ(dnssd->browse(&browse, 0, 0, "_wendock._tcp", nullptr, BrowseReply, &browsed), kDNSServiceErr_NoError);
  EXPECT_EQ(ProcessUntil(browse, [&] { return browsed.Has("After restart|_wendock._tcp.|local."); }),
            kDNSServiceErr_NoError);
  dnssd->refDeallocate(browse);
}

}  // namespace
