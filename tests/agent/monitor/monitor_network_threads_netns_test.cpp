// The monitor in a network of the test's own: an unconfigured station
// passes the empty filter only when it was seen on an interface whose first
// address is private; and on the maker's internal network the internal
// catalogue is merged in when the administration program asks for it.
#include <gtest/gtest.h>
#include <net/if.h>

#include <string>

#include "core/net/net_helpers.h"
#include "tests/agent/monitor/monitor_update_fixture.h"
#include "tests/support/private_network.h"

namespace {

// wd0: private address and the default route; wd2: a public address.
bool MakeNetwork() {
  return RunIp("link set lo up") && RunIp("link add wd0 type veth peer name wd1") &&
         RunIp("addr add 192.168.7.1/24 dev wd0") && RunIp("link set wd0 up") && RunIp("link set wd1 up") &&
         RunIp("link add wd2 type veth peer name wd3") && RunIp("addr add 198.51.100.1/24 dev wd2") &&
         RunIp("link set wd2 up") && RunIp("link set wd3 up") && WaitForLinkRunning("wd0", true) &&
         RunIp("route add default via 192.168.7.2") &&
         ReplaceSystemFile("/etc/nsswitch.conf", "hosts: files\n") &&
         ReplaceSystemFile("/etc/hosts",
                           std::string("127.0.0.1 localhost\n10.1.2.3 ") + kInternalNetworkTestHost + "\n");
}

class MonitorNetworkTest : public MonitorUpdateTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!EnterPrivateNetwork(&reason)) GTEST_SKIP() << reason;
    static bool made = MakeNetwork();
    ASSERT_TRUE(made);
    MonitorUpdateTest::SetUp();
  }
};

TEST_F(MonitorNetworkTest, TheEmptyFilterAdmitsUnconfiguredStationsOnPrivateInterfaces) {
  Start();  // no preferences: the empty filter
  const int privateIndex = static_cast<int>(if_nametoindex("wd0"));
  const int publicIndex = static_cast<int>(if_nametoindex("wd2"));
  ASSERT_NE(privateIndex, 0);
  Report({"Public", "00:11:24:00:00:61", 0x60, 106, "7.4.1", nullptr, "public.local.", publicIndex});
  Report({"Configured", "00:11:24:00:00:21", 0x20, 106, "7.4.1", nullptr, "configured.local.", privateIndex});
  ui::test::AdvanceClock(kProblemNoticeDelaySeconds * kSecondMs);
  EXPECT_TRUE(NothingOpened());

  KVTypeRef reachable =
      Report({"Private", "00:11:24:00:00:60", 0x60, 106, "7.4.1", nullptr, "private.local.", privateIndex});
  ui::test::AdvanceClock(kProblemNoticeDelaySeconds * kSecondMs);
  std::string url;
  ASSERT_EQ(BuildProblemURL(reachable, &url), 0);
  EXPECT_EQ(NextOpened(), url);
  EXPECT_TRUE(NothingOpened());

  // filterUnconfigured keeps them out as well.
  SetAgentBoolean(kPrefFilterUnconfigured, true);
  ASSERT_EQ(Monitor_ReloadPreferences(), 0);
  Report({"Private 2", "00:11:24:00:00:62", 0x60, 106, "7.4.1", nullptr, "private2.local.", privateIndex});
  ui::test::AdvanceClock(kProblemNoticeDelaySeconds * kSecondMs);
  EXPECT_TRUE(NothingOpened());
}

// Entries only the internal catalogue has count when useWDFWUpdatePlist is
// set; its catalogue is signed with the quality-assurance key.
TEST_F(MonitorNetworkTest, TheInternalCatalogueIsMergedWhenAskedFor) {
  ASSERT_TRUE(IsOnInternalNetwork());
  Serve(
      "<plist version=\"1.0\"><dict><key>firmwareUpdates</key><array>"
      "<dict><key>productID</key><integer>107</integer><key>version</key><string>7.9</string>"
      "<key>location</key><string>http://example.invalid/fw</string></dict></array></dict></plist>",
      2, "/internal.xml");
  Start();
  Report({"Attic", "00:11:24:00:00:07", 0, 107, "7.4.1"});
  int64_t jitter = StartUpdates(600, WallSeconds());
  Advance((600 + jitter) * kSecondMs);
  EXPECT_EQ(Checks(), 1);
  EXPECT_EQ(server_->Requests("/internal.xml"), 0) << "not asked for";
  EXPECT_TRUE(NothingOpened());

  ASSERT_EQ(Prefs_SetAppValue(kPrefUseWDFWUpdatePlist, kKVBooleanTrue, kUtilityPrefsDomain), 0);
  jitter = StartUpdates(600, WallSeconds());
  Advance((600 + jitter) * kSecondMs);
  EXPECT_EQ(Checks(), 2);
  EXPECT_EQ(server_->Requests("/internal.xml"), 1);
  EXPECT_EQ(NextOpened(), "wdupdate://update");
}

}  // namespace
