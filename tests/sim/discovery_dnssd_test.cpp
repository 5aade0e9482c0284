// Discovery of simulated stations advertised in the private DNS-SD test
// network (scripts/dnssd-netns).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "core/loop/notify_center.h"
#include "station/discovery/discovery.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_session.h"
#include "tests/sim/station/sim_advertise.h"
#include "tests/sim/station/sim_station.h"
#include "tests/sim/wcpsim_launch.h"
#include "tests/support/avahi_daemon.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/temp_folder.h"

using four_char_codes::C;

namespace {

// Runs a real BaseDiscovery against stations advertised by an in-process SimAdvertiser or by a
// wcpsim child process, and checks which messages reach an observer window. RecordingWindow keeps
// the messages, whose lParam may hold a BaseStation pointer, and WaitFor pumps the main queue
// until a matching one is there. A test notes the message count before it causes a change and
// passes it as the start index, so an older message of the same kind cannot satisfy the wait. The
// recorded stations are deleted only in TearDown, so a pointer from WaitFor stays usable through
// the whole test body.
constexpr int kStepMs = 30000;

// The version goes in twice: "7.9.1" gives syVs "7.9.1" and syDs "Corva Base Station V7.9.1". Both
// MAC addresses are fixed, so stations built here differ by name, not by address.
SimTXTPairs StationPairs(const std::string &name, const std::string &version) {
  return {{"syNm", name},         {"waMA", "00:11:24:0A:0B:0C"}, {"raMA", "00:11:24:0A:0B:0D"},
          {"syWD", "113"},        {"syFl", "9"},                 {"syVs", version},
          {"syDs", "Corva Base Station V" + version}};
}

// The array reference takes exactly four characters and the NUL, so a code of another length does
// not compile. The status is dropped: a read that leaves the text untouched returns an empty
// string and fails the caller's comparison.
std::string Text(BaseStation *station, const char (&code)[5]) {
  std::string text;
  station->GetStringProperty(C(code), &text, kModeDevice);
  return text;
}

// wcpsim as a child process, ended by SIGTERM (its advertisement goes with it).
class WcpsimProcess {
 public:
  // A station named Porch, or the one of stationFile when given.
  explicit WcpsimProcess(const std::string &advertise, std::string stationFile = "") {
    if (stationFile.empty()) {
      stationFile = folder_.File("advertised_station.plist");
      // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
      // and closed before wcpsim is launched on it.
      std::ofstream(stationFile, std::ios::binary)
          << "<plist version=\"1.0\"><dict><key>syNm</key><string>Porch</string>"
             "<key>waMA</key><string>00:11:24:0C:0D:0E</string><key>raMA</key><string>00:11:24:0C:0D:0F</"
             "string>"
             "<key>syWD</key><integer>113</integer><key>syFl</key><integer>9</integer>"
             "<key>syVs</key><string>7.9.1</string></dict></plist>";
    }
    // Port 0 lets the system pick a free port, so two of these processes can run side by side.
    pid_ = LaunchWcpsim({"--listen", "127.0.0.1:0", "--station", stationFile, "--advertise", advertise},
                        &output_);
    // The poll bounds the wait: a wcpsim that prints nothing leaves listening_ false after 30
    // seconds, where fgets alone would block. One that exits early makes poll return too, and
    // fgets then fails. A constructor cannot use ASSERT, so tests check listening().
    pollfd ready{output_ ? fileno(output_) : -1, POLLIN, 0};
    char line[128] = {};
    listening_ = output_ && poll(&ready, 1, kStepMs) == 1 && fgets(line, sizeof line, output_) &&
                 std::string(line).starts_with("listening on ");
  }
  ~WcpsimProcess() { End(); }
  // A wcpsim that does not end on SIGTERM within the step is a failure,
  // then killed.
  void End() {
    // End runs again from the destructor after an explicit call, and pid_ is 0 by then. Without
    // this return, kill(0, SIGTERM) would signal the test's own process group.
    if (pid_ <= 0) return;
    // A pidfd turns readable when its process ends, which gives the wait a time limit that waitpid
    // lacks. Where it cannot be opened, the poll is skipped and waitpid alone does the waiting.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    kill(pid_, SIGTERM);
    pollfd gone{process, POLLIN, 0};
    if (process >= 0 && poll(&gone, 1, kStepMs) != 1) {
      // Not an ASSERT, which would return here and leave the child neither killed nor reaped.
      ADD_FAILURE() << "wcpsim did not end on SIGTERM";
      kill(pid_, SIGKILL);
    }
    if (process >= 0) close(process);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
    if (output_) fclose(output_);
    output_ = nullptr;
  }
  bool listening() const { return listening_; }

 private:
  TempFolder folder_;
  pid_t pid_ = 0;
  FILE *output_ = nullptr;
  bool listening_ = false;
};

class DiscoveryDNSSDTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    // The skip leaves SetUp, but TearDown still runs, so Stop is then called on a discovery that
    // was never started.
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    ASSERT_EQ(discovery.StartBrowsing(), 0);
    discovery.AddObserver(window.hwnd(), kAll, 0xF);
    ASSERT_EQ(discovery.Start(), 0);
  }
  void TearDown() override {
    // Stop comes first, then the pump records messages still queued, so the loop below deletes
    // their stations as well. A message without a station has a null lParam, which delete accepts.
    discovery.Stop();
    PumpPending();
    for (const RecordedMessage &message : window.Messages()) delete reinterpret_cast<BaseStation *>(message.lParam);
  }

  // The first message of that kind from index `from` on whose station has
  // the name (and the syVs, when given).
  BaseStation *WaitFor(UINT kind, const std::string &name, size_t from = 0, const std::string &version = "") {
    BaseStation *found = nullptr;
    // Each check scans again from `from`, so with three messages recorded and `from` at 3 only the
    // fourth and later ones count. When kStepMs runs out the result is null, which callers must
    // assert on before using it.
    PumpMainQueueUntil(
        [&] {
          std::vector<RecordedMessage> messages = window.Messages();
          for (size_t i = from; i < messages.size() && !found; ++i) {
            auto *station = reinterpret_cast<BaseStation *>(messages[i].lParam);
            // The null test comes before Text, which dereferences the station.
            if (messages[i].message == kind && station && Text(station, "syNm") == name &&
                (version.empty() || Text(station, "syVs") == version)) {
              found = station;
            }
          }
          return found != nullptr;
        },
        kStepMs);
    return found;
  }

  // Listed entries of that name (the daemon may still hold stations of earlier tests).
  long ListedCount(const std::string &name) {
    // Counting, not just finding, lets a test notice a station listed twice.
    std::vector<std::string> listed = discovery.ListedNames();
    return std::count(listed.begin(), listed.end(), name);
  }

  static constexpr uint8_t kAll[6] = {};
  BaseDiscovery discovery;
  RecordingWindow window;
};

TEST_F(DiscoveryDNSSDTest, AdvertisedStationIsAddedUpdatedAndRemoved) {
  SimAdvertiser advertiser;
  ASSERT_EQ(advertiser.Advertise("Lab", 5009, StationPairs("Lab", "7.9.1")), 0);
  BaseStation *added = WaitFor(WM_WD_DEVICE_ADDED, "Lab");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->sourceFlags, kStationSourceDiscovery);
  EXPECT_EQ(Text(added, "waMA"), "00:11:24:0A:0B:0C");
  // The identifier is the raMA address, not waMA; the two differ in the last byte so that a mix-up
  // shows.
  EXPECT_EQ(added->identifier, "00:11:24:0A:0B:0D");
  EXPECT_EQ(Text(added, "syVs"), "7.9.1");
  int32_t value = 0;
  EXPECT_EQ(added->GetIntProperty(C("syWD"), &value, kModeDevice), 0);
  EXPECT_EQ(value, 113);
  // `value` still holds 113 here, so a read that reports success without storing anything fails
  // the check for 9.
  EXPECT_EQ(added->GetIntProperty(C("syFl"), &value, kModeDevice), 0);
  EXPECT_EQ(value, 9);
  EXPECT_NE(added->AddressText().find("192.0.2."), std::string::npos) << added->AddressText();
  EXPECT_NE(added->interfaceIndex, 0u);

  size_t before = window.Messages().size();
  ASSERT_EQ(advertiser.UpdateTXT(StationPairs("Lab", "7.9.2")), 0);
  // The version is part of the match: an update that still carries 7.9.1 is passed over and the
  // wait goes on.
  ASSERT_NE(WaitFor(WM_WD_DEVICE_UPDATED, "Lab", before, "7.9.2"), nullptr);

  before = window.Messages().size();
  advertiser.Withdraw();
  ASSERT_NE(WaitFor(WM_WD_DEVICE_REMOVED, "Lab", before), nullptr);
  EXPECT_TRUE(discovery.ListedNames().empty());
}

TEST_F(DiscoveryDNSSDTest, WcpsimStationAppearsAndLeaves) {
  WcpsimProcess station("on");
  ASSERT_TRUE(station.listening());
  BaseStation *added = WaitFor(WM_WD_DEVICE_ADDED, "Porch");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Text(added, "waMA"), "00:11:24:0C:0D:0E");
  EXPECT_EQ(added->identifier, "00:11:24:0C:0D:0F");
  EXPECT_EQ(Text(added, "syVs"), "7.9.1");
  EXPECT_NE(added->AddressText().find("192.0.2."), std::string::npos) << added->AddressText();

  // Browsing restarted with a fresh manager reports the station again, as an
  // update of its entry, whichever of the station's interfaces it finds first.
  size_t before = window.Messages().size();
  ASSERT_EQ(discovery.Start(), 0);
  ASSERT_NE(WaitFor(WM_WD_DEVICE_UPDATED, "Porch", before), nullptr);
  EXPECT_EQ(ListedCount("Porch"), 1);

  before = window.Messages().size();
  // Ends the child in mid-test, while discovery still browses, so that the removal can be
  // observed.
  station.End();
  ASSERT_NE(WaitFor(WM_WD_DEVICE_REMOVED, "Porch", before), nullptr);
  EXPECT_EQ(ListedCount("Porch"), 0);
}

// avahi-daemon restarting (a package upgrade does this) ends the browse: the
// list is cleared, and once the daemon is back discovery browses again by
// itself and lists the station advertised then.
TEST_F(DiscoveryDNSSDTest, DaemonRestartRefillsTheListWithoutARescan) {
  auto station = std::make_unique<WcpsimProcess>("on");
  ASSERT_TRUE(station->listening());
  ASSERT_NE(WaitFor(WM_WD_DEVICE_ADDED, "Porch"), nullptr);

  size_t before = window.Messages().size();
  ASSERT_TRUE(AvahiDaemon_Stop());
  ASSERT_TRUE(PumpMainQueueUntil(
      [&] {
        std::vector<RecordedMessage> messages = window.Messages();
        // Matched by kind alone, since WaitFor would require a station with a name.
        return std::any_of(messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end(),
                           [](const RecordedMessage &m) { return m.message == WM_WD_DEVICES_CLEARED; });
      },
      kStepMs));
  EXPECT_TRUE(discovery.ListedNames().empty());

  // The station's registration went with the daemon: it advertises again
  // once the daemon is back.
  station.reset();
  ASSERT_TRUE(AvahiDaemon_Start());
  // Marked anew, because the Porch message from before the daemon stopped would satisfy the next
  // wait at once.
  before = window.Messages().size();
  station = std::make_unique<WcpsimProcess>("on");
  ASSERT_TRUE(station->listening());
  ASSERT_NE(WaitFor(WM_WD_DEVICE_ADDED, "Porch", before), nullptr);
  EXPECT_EQ(discovery.ListedNames(), std::vector<std::string>{"Porch"});
}

// The station file the README starts wcpsim with, twice: the second station
// finds the name taken and advertises as "Office (2)".
TEST_F(DiscoveryDNSSDTest, TheReadmeStationIsListedAndASecondOneRenamesItself) {
  const char *root = getenv("WD_SOURCE_DIR");
  const std::string file = std::string(root ? root : ".") + "/tests/station/fixtures/config_station.plist";
  WcpsimProcess first("on", file);
  ASSERT_TRUE(first.listening());
  // The first station must be listed before the second starts; otherwise the two would race for
  // the plain name.
  BaseStation *added = WaitFor(WM_WD_DEVICE_ADDED, "Office");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->identifier, "00:11:24:00:00:02");
  EXPECT_EQ(Text(added, "waMA"), "00:11:24:00:00:01");

  WcpsimProcess second("on", file);
  ASSERT_TRUE(second.listening()) << "the second station gave up on its name";
  ASSERT_NE(WaitFor(WM_WD_DEVICE_ADDED, "Office (2)"), nullptr);
  // ListedCount compares whole names, so "Office (2)" does not count as "Office".
  EXPECT_EQ(ListedCount("Office"), 1);
  EXPECT_EQ(ListedCount("Office (2)"), 1);
}

TEST_F(DiscoveryDNSSDTest, StationWithoutFlagsIsNotListed) {
  SimAdvertiser complete;
  SimAdvertiser incomplete;
  SimAdvertiseKnobs knobs;
  knobs.omitFlags = true;
  knobs.reverseKeys = true;
  ASSERT_EQ(incomplete.Advertise("NoFlags", 5009, SimAdvertise_ApplyKnobs(StationPairs("NoFlags", "7.9.1"), knobs)),
            0);
  ASSERT_EQ(complete.Advertise("Full", 5010, StationPairs("Full", "7.9.1")), 0);
  // An absence cannot be waited for. The complete station, advertised second, shows that discovery
  // is delivering stations before the list is checked for the other one.
  ASSERT_NE(WaitFor(WM_WD_DEVICE_ADDED, "Full"), nullptr);
  EXPECT_EQ(ListedCount("Full"), 1);
  EXPECT_EQ(ListedCount("NoFlags"), 0);
}

// The notification follows the window's message, from the worker that
// resolved the station: the test waits for it as for the message.
TEST_F(DiscoveryDNSSDTest, RestartedStationIsRemovedThenAddedUnderItsNewName) {
  // The observer below is a plain function pointer and cannot capture, so the counter is static;
  // it is atomic because a worker thread raises it. A static is initialized only once, hence the
  // assignment that follows for repeated runs in one process.
  static std::atomic<int> added;
  added = 0;
  KVOwned addedName(
      KVStringCreateWithCString(nullptr, "com.corva.discovery.baseadded", kKVStringEncodingUTF8));
  NotifyCenter_AddObserver(
      NotifyCenter_GetLocalCenter(), nullptr,
      [](NotifyCenterRef, void *, KVStringRef, KVTypeRef, KVTypeRef) { ++added; },
      static_cast<KVStringRef>(addedName.get()), nullptr);

  // Declared before the station, so it is destroyed after it; SimAdvertise_FollowRestarts ties the
  // two together.
  SimAdvertiser advertiser;
  SimStation station;
  station.SetPassword(std::string("secret"));
  for (const auto &[key, value] : StationPairs("Shed", "7.9.1")) {
    uint32_t code = C({key[0], key[1], key[2], key[3], 0});
    // Zero marks a string property: "113" becomes the number 113, while a name leaves 0 and is
    // stored as text.
    int32_t number = key == "syWD" || key == "syFl" ? std::stoi(value) : 0;
    KVOwned object(number ? static_cast<KVTypeRef>(KVNumberCreate(nullptr, kKVNumberSInt32Type, &number))
                          : KVStringCreateWithCString(nullptr, value.c_str(), kKVStringEncodingUTF8));
    ASSERT_EQ(station.SetProperty(code, object.get()), 0) << key;
  }
  SimAdvertise_FollowRestarts(&station, &advertiser, SimAdvertiseKnobs());
  ASSERT_EQ(station.Start("127.0.0.1", 0), 0);
  // Advertised only after Start, because the station listens on port 0 and its real port is known
  // from then on.
  ASSERT_EQ(advertiser.Advertise("Shed", station.port(), StationPairs("Shed", "7.9.1")), 0);
  ASSERT_NE(WaitFor(WM_WD_DEVICE_ADDED, "Shed"), nullptr);
  EXPECT_TRUE(PumpMainQueueUntil([] { return added >= 1; }, kStepMs));
  const int addedBefore = added;

  // The new name is applied by the restart.
  station.SetRestartDowntime(60000);
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  std::string entry = station.Entry();
  ASSERT_EQ(WCPSession_SetProperty(session, 0, kStepMs, entry.c_str(), "secret", C("syNm"), "Barn", 4), 0);
  size_t before = window.Messages().size();
  WCPPropertyElement restart{C("acRB"), 0, 0};
  ASSERT_EQ(WCPSession_SendCommands(session, 0, kStepMs, entry.c_str(), "secret", 1, &restart), 0);
  EXPECT_EQ(WCPSession_Free(session), 0);
  ASSERT_TRUE(station.WaitForDown());
  ASSERT_NE(WaitFor(WM_WD_DEVICE_REMOVED, "Shed", before), nullptr);

  before = window.Messages().size();
  station.EndDowntime();
  ASSERT_TRUE(station.WaitForRestarts(1));
  ASSERT_NE(WaitFor(WM_WD_DEVICE_ADDED, "Barn", before), nullptr);
  EXPECT_EQ(discovery.ListedNames(), std::vector<std::string>{"Barn"});
  // The counter already includes Shed, so only a rise above addedBefore proves a notification for
  // Barn.
  EXPECT_TRUE(PumpMainQueueUntil([&] { return added > addedBefore; }, kStepMs));
}

}  // namespace
