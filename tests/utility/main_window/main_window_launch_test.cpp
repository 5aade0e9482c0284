// Arguments of the main window: wdconfig: URLs select their station, from
// the command line or forwarded by a second start as an atom; a program
// started for a station's problem leaves once the problem is gone.
#include <gtest/gtest.h>

#include <string>

#include "platform/msg/msg_atom.h"
#include "platform/msg/msg_broadcast.h"
#include "station/discovery/discovery.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

constexpr const char *kAtticURL =
    "wdconfig://basestation?address=192.0.2.7&macaddr=02:00:00:00:10:01&name=Attic&wdid=108&flags=64";

BaseStation *MakeStation(const char *name, const char *radioMAC, const char *wanMAC, int32_t flags) {
  auto *station = new BaseStation();
  station->SetStringProperty(C("syNm"), name, kModeDevice);
  station->SetStringProperty(C("raMA"), radioMAC, kModeDevice);
  station->SetStringProperty(C("waMA"), wanMAC, kModeDevice);
  station->SetIntProperty(C("syFl"), flags, kModeDevice);
  station->sourceFlags = kStationSourceDiscovery;
  return station;
}

class MainWindowLaunchTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    window_->forwardMessage = RegisterWindowMessageW(u"com.corva.wendock.wdutil");
    Send(WM_WD_DEVICE_ADDED, "Attic", "02:00:00:00:00:01", "02:00:00:00:10:01", 0x40);
    Send(WM_WD_DEVICE_ADDED, "Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02", 0);
    SelectItem(1);
  }
  void Send(UINT message, const char *name, const char *radioMAC, const char *wanMAC, int32_t flags) {
    window_->SendMessage(message, TRUE, reinterpret_cast<LPARAM>(MakeStation(name, radioMAC, wanMAC, flags)));
  }
  void AtticReports(int32_t flags) {
    Send(WM_WD_DEVICE_UPDATED, "Attic", "02:00:00:00:00:01", "02:00:00:00:10:01", flags);
  }
  void SelectItem(int item) {
    window_->SelectDevice(reinterpret_cast<BaseStation *>(window_->deviceList.GetItemData(item)));
  }
  int Selected() const { return window_->deviceList.GetNextItem(-1, LVNI_SELECTED); }
  // Lets the virtual clock run past the quit delay.
  void PassQuitDelay() {
    SyncClock_Advance(2000);
    ui::test::Pump();
  }
};

TEST_F(MainWindowLaunchTest, AConfigURLSelectsItsStationUnlessAStationIsOpen) {
  struct Case {
    const char *label;
    bool manual, summary;
    int expectedSelection;
  } cases[] = {
      {"list mode", false, false, 0},
      {"manual mode", true, false, 1},
      {"summary mode", false, true, 1},
  };
  for (const Case &c : cases) {
    SelectItem(1);
    window_->manualMode = c.manual;
    window_->summaryMode = c.summary;
    window_->HandleLaunchArgument(CString(kAtticURL), false);
    EXPECT_EQ(Selected(), c.expectedSelection) << c.label;
  }
  window_->manualMode = window_->summaryMode = false;
  // A second start's URL is not the program's own reason to run.
  EXPECT_FALSE(window_->launchTracking.launchedFromURL);
  EXPECT_TRUE(window_->launchTracking.pendingLaunchMACs.empty());
}

// A text in the program's own schemes that does not parse is a bad link:
// an alert says so, and nothing is opened as a file of that name.
TEST_F(MainWindowLaunchTest, ABadLinkIsNeverOpenedAsAFile) {
  const char *const links[] = {"wdconfig:", "wdconfig://?address=192.0.2.7", "WDUPDATE:x", "wdupdate:%zz",
                               "wdconfig:../../etc/passwd"};
  for (const char *link : links) {
    SCOPED_TRACE(link);
    std::string shown;
    ui::test::OnNextModal([&shown](CDialog *alert) {
      shown = ui::test::Dump(alert);
      alert->EndDialog(IDOK);
    });
    window_->HandleLaunchArgument(CString(link), true);
    EXPECT_NE(shown.find("not a valid Wendock Utility link"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("configuration file"), std::string::npos) << shown;
    EXPECT_TRUE(window_->openWindows.empty());
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
}

TEST_F(MainWindowLaunchTest, AForwardedArgumentIsReadAndItsAtomDeleted) {
  std::u16string url = Utf8ToUtf16(kAtticURL);
  ATOM atom = GlobalAddAtomW(url.c_str());
  ASSERT_NE(atom, 0);
  window_->SendMessage(window_->forwardMessage, 0, atom);
  EXPECT_EQ(Selected(), 0);
  WCHAR name[8];
  EXPECT_EQ(GlobalGetAtomNameW(atom, name, 8), 0u) << "the atom is deleted";

  // An unknown atom is ignored; other messages' lParams are not atoms.
  window_->SendMessage(window_->forwardMessage, 0, atom);
  EXPECT_EQ(Selected(), 0);
}

TEST_F(MainWindowLaunchTest, StartedForAProblemTheProgramQuitsOnceTheStationReportsItGone) {
  window_->HandleLaunchArgument(CString(kAtticURL), true);
  ASSERT_EQ(Selected(), 0);
  EXPECT_EQ(window_->launchTracking.pendingLaunchMACs.size(), 1u);

  // Still reporting one of the problem bits: the program stays.
  AtticReports(0x20);
  PassQuitDelay();
  ASSERT_NE(WendockUtilityWindow::GetInstance(), nullptr);
  // Another station's report changes nothing.
  Send(WM_WD_DEVICE_UPDATED, "Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02", 0);
  PassQuitDelay();
  ASSERT_NE(WendockUtilityWindow::GetInstance(), nullptr);

  AtticReports(0);
  SyncClock_Advance(1999);
  ui::test::Pump();
  ASSERT_NE(WendockUtilityWindow::GetInstance(), nullptr);
  SyncClock_Advance(1);
  ui::test::Pump();
  EXPECT_EQ(WendockUtilityWindow::GetInstance(), nullptr);
}

TEST_F(MainWindowLaunchTest, AUserWhoActedKeepsTheProgramOpen) {
  window_->HandleLaunchArgument(CString(kAtticURL), true);
  window_->launchTracking.userActed = true;
  AtticReports(0);
  PassQuitDelay();
  EXPECT_NE(WendockUtilityWindow::GetInstance(), nullptr);
}

TEST(AutomaticUpdateCheckDue, RunsOnlyStrictlyAfterTheIntervalAndNeverOverflows) {
  constexpr int64_t kNow = 1800000000;
  constexpr int64_t kMax = INT64_MAX;
  struct Case {
    int64_t last, interval;
    bool due;
  } cases[] = {
      {0, 0, true},                     // the defaults: every start
      {kNow - 3600, 3600, false},       // exactly due is not enough
      {kNow - 3601, 3600, true},
      {kNow - 10, 3600, false},
      {kNow + 60, 0, true},             // a last check in the future
      {kNow - 1, kMax, false},          // the sum overflows
      {INT64_MIN, -1, false},           // below the range too
      {kNow - 10, -100, true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(AutomaticUpdateCheckDue(c.last, c.interval, kNow), c.due) << c.last << " + " << c.interval;
  }
}

}  // namespace
