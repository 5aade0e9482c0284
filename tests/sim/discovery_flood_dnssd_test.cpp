// Discovery while one host floods the private DNS-SD test network
// (scripts/dnssd-netns) with 600 station names, under the usual limit of
// 1024 open files: it stays up, keeps its descriptors and threads under a
// bound, lists and opens a real station announced meanwhile, and gives
// everything back once the names are withdrawn.
#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "station/discovery/discovery.h"
#include "station/wcp/wcp_commands.h"
#include "station/wcp/wcp_session.h"
#include "tests/sim/wcpsim_launch.h"
#include "tests/support/avahi_flood.h"
#include "tests/support/fake_dnssd.h"
#include "tests/support/helper_process.h"
#include "tests/support/process_counts.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/temp_folder.h"

using four_char_codes::C;

namespace {

// More names than TXT queries may run, each on two interfaces: without the
// bounds, 2400 descriptors of queries alone. Not more: avahi-daemon's work
// for each name it announces grows with the names it holds, and with a few
// thousand it drops packets and answers its clients too late.
constexpr int kFloodNames = 600;
constexpr int kStepMs = 120000;
constexpr rlim_t kOpenFiles = 1024;

// The bound this test holds discovery to while the flood lasts, above what
// it held before: 256 TXT queries of two descriptors each, four resolves of
// a dozen each, and some for the daemon connection; four resolve workers,
// four threads connecting TXT queries, and the library's own.
constexpr int kDescriptorBound = 640;
constexpr int kThreadBound = 16;

// Resident memory in KiB, for the record.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return -1;
}

const bool kFloodRole = RunHelperRoleIfAsked("WD_DISCOVERY_FLOOD", PublishAvahiFlood);

std::string Text(BaseStation *station, const char (&code)[5]) {
  std::string text;
  station->GetStringProperty(C(code), &text, kModeDevice);
  return text;
}

class DiscoveryFloodTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char *inNetwork = getenv("WD_IN_DNSSD_NETNS");
    if (!inNetwork || std::string(inNetwork) != "1") GTEST_SKIP() << "needs scripts/dnssd-netns";
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = std::min(limit.rlim_max, kOpenFiles);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    ASSERT_EQ(discovery.StartBrowsing(), 0);
    discovery.AddObserver(window.hwnd(), kAll, 0xF);
    ASSERT_EQ(discovery.Start(), 0);
  }
  void TearDown() override {
    discovery.Stop();
    PumpPending();
    ForgetMessages();
  }

  void ForgetMessages() {
    for (const RecordedMessage &message : window.Messages()) delete reinterpret_cast<BaseStation *>(message.lParam);
    window.Clear();
  }

  // Waits while sampling the process's descriptors and threads.
  bool PumpUntil(const std::function<bool()> &done) {
    return PumpMainQueueUntil(
        [&] {
          peakDescriptors = std::max(peakDescriptors, OpenDescriptorCount());
          peakThreads = std::max(peakThreads, ThreadCount());
          peakResident = std::max(peakResident, ResidentKiB());
          return done();
        },
        kStepMs);
  }

  long Listed(const std::string &prefix) {
    std::vector<std::string> names = discovery.ListedNames();
    return std::count_if(names.begin(), names.end(), [&](const std::string &name) { return name.starts_with(prefix); });
  }

  BaseStation *Added(const std::string &name) {
    for (const RecordedMessage &message : window.Messages()) {
      auto *station = reinterpret_cast<BaseStation *>(message.lParam);
      if (message.message == WM_WD_DEVICE_ADDED && station && Text(station, "syNm") == name) return station;
    }
    return nullptr;
  }

  static constexpr uint8_t kAll[6] = {};
  BaseDiscovery discovery;
  RecordingWindow window;
  int peakDescriptors = 0;
  int peakThreads = 0;
  long peakResident = 0;
};

TEST_F(DiscoveryFloodTest, SixHundredNamesFromOneHostAreListedWithBoundedResources) {
  TempFolder folder;
  const std::string stationFile = folder.File("porch.plist");
  std::ofstream(stationFile, std::ios::binary)
      << "<plist version=\"1.0\"><dict><key>syNm</key><string>Porch</string>"
         "<key>waMA</key><string>00:11:24:0C:0D:0E</string><key>raMA</key><string>00:11:24:0C:0D:0F</string>"
         "<key>syWD</key><integer>113</integer><key>syFl</key><integer>9</integer>"
         "<key>syVs</key><string>7.9.1</string></dict></plist>";
  // The station that is there before the flood: what discovery holds once it
  // has listed one is the baseline.
  {
    FILE *output = nullptr;
    pid_t warmup = LaunchWcpsim({"--listen", "127.0.0.1:0", "--station", stationFile, "--advertise", "on"}, &output);
    ASSERT_GT(warmup, 0);
    ASSERT_TRUE(PumpUntil([&] { return Added("Porch") != nullptr; }));
    kill(warmup, SIGTERM);
    waitpid(warmup, nullptr, 0);
    if (output) fclose(output);
    ASSERT_TRUE(PumpUntil([&] { return Listed("Porch") == 0 && discovery.RunningJobCount() == 0; }));
  }
  const int baseDescriptors = OpenDescriptorCount();
  const int baseThreads = ThreadCount();
  const long baseResident = ResidentKiB();
  peakDescriptors = peakThreads = 0;
  ForgetMessages();

  // The daemon takes the names over some seconds, while discovery lists
  // them; some are listed before the real station comes.
  auto flood = std::make_unique<HelperProcess>("WD_DISCOVERY_FLOOD", AvahiFloodRole("_wendock._tcp", kFloodNames));
  ASSERT_TRUE(PumpUntil([&] { return Listed("Flood-") >= 100; }));

  FILE *output = nullptr;
  pid_t porch = LaunchWcpsim({"--listen", "0.0.0.0:5009", "--station", stationFile, "--password", "secret",
                              "--advertise", "on"},
                             &output);
  ASSERT_GT(porch, 0);
  ASSERT_TRUE(PumpUntil([&] { return Added("Porch") != nullptr; })) << Listed("Flood-") << " flood names listed";
  // It opens at the IPv4 address discovery found ("host:port", among others).
  std::string addresses = Added("Porch")->AddressText();
  size_t start = addresses.find("192.0.2.");
  ASSERT_NE(start, std::string::npos) << addresses;
  std::string address = addresses.substr(start, addresses.find(',', start) - start);
  WCPSession *session = nullptr;
  ASSERT_EQ(WCPSession_Create(kWCPSessionKind, 0, &session), 0);
  uint8_t *value = nullptr;
  size_t size = 0;
  EXPECT_EQ(WCPSession_GetProperty(session, 0, kStepMs, address.c_str(), "secret", C("syNm"), &value,
                                   &size),
            0)
      << address;
  EXPECT_EQ(std::string(reinterpret_cast<char *>(value), size), "Porch");
  free(value);
  EXPECT_EQ(WCPSession_Free(session), 0);

  // Every name is listed in the end.
  EXPECT_EQ(flood->Line(), "published");
  EXPECT_TRUE(PumpUntil([&] { return Listed("Flood-") == kFloodNames; })) << Listed("Flood-") << " listed";
  EXPECT_LE(peakDescriptors - baseDescriptors, kDescriptorBound);
  EXPECT_LE(peakThreads - baseThreads, kThreadBound);

  // Withdrawn: descriptors and threads come back to where they were.
  flood->Signal(SIGTERM);
  EXPECT_EQ(flood->Line(), "withdrawn");
  EXPECT_EQ(flood->Wait(), 0);
  flood.reset();
  kill(porch, SIGTERM);
  waitpid(porch, nullptr, 0);
  if (output) fclose(output);
  EXPECT_TRUE(PumpUntil([&] { return Listed("Flood-") == 0 && Listed("Porch") == 0; })) << Listed("Flood-");
  EXPECT_TRUE(PumpUntil([&] { return OpenDescriptorCount() <= baseDescriptors && ThreadCount() <= baseThreads; }))
      << OpenDescriptorCount() << " descriptors (" << baseDescriptors << " before), " << ThreadCount() << " threads ("
      << baseThreads << " before)";
  // The stations the window was sent are the test's; then what is still in
  // use, not what malloc keeps.
  ForgetMessages();
  malloc_trim(0);
  printf("descriptors %d, at most %d, after %d; threads %d, at most %d, after %d; resident KiB %ld, at most %ld, "
         "after %ld\n",
         baseDescriptors, peakDescriptors, OpenDescriptorCount(), baseThreads, peakThreads, ThreadCount(), baseResident,
         peakResident, ResidentKiB());
}

// With more names than TXT queries may run, the followed services take
// turns: a change of every name is reported, not only of those followed.
TEST_F(DiscoveryFloodTest, ChangesOfMoreNamesThanTXTQueriesAreAllReported) {
  constexpr int kNames = 300;
  auto flood = std::make_unique<HelperProcess>("WD_DISCOVERY_FLOOD", AvahiFloodRole("_wendock._tcp", kNames));
  EXPECT_EQ(flood->Line(), "published");
  ASSERT_TRUE(PumpUntil([&] { return Listed("Flood-") == kNames; })) << Listed("Flood-") << " listed";

  ForgetMessages();
  flood->Signal(SIGUSR1);
  EXPECT_EQ(flood->Line(), "updated");
  std::set<std::string> updated;
  EXPECT_TRUE(PumpUntil([&] {
    for (const RecordedMessage &message : window.Messages()) {
      auto *station = reinterpret_cast<BaseStation *>(message.lParam);
      if (message.message == WM_WD_DEVICE_UPDATED && station && Text(station, "syVs") == "7.9.2") {
        updated.insert(Text(station, "syNm"));
      }
    }
    return updated.size() == kNames;
  })) << updated.size() << " of " << kNames << " names updated";

  flood->Signal(SIGTERM);
  EXPECT_EQ(flood->Line(), "withdrawn");
  EXPECT_EQ(flood->Wait(), 0);
  ASSERT_TRUE(PumpUntil([&] { return Listed("Flood-") == 0 && discovery.RunningJobCount() == 0; }));
}

}  // namespace
