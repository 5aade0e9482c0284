// The join-or-extend page ('JoEx') and the choice of the station to extend
// ('ExtB') on a station read from the simulated station: the preselected
// choice and the modes each choice stores, the stations listed (over this
// computer's wireless interface only, never the station being set up), the
// buttons that follow the selection and Scan Again's refill.
#include <memory>
#include <string>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/join_or_extend_page.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/select_base_station_page.h"
#include "platform/res/res_table_ids.h"
#include "platform/sync/sync_clock.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/assistant/sheet/wlan_zero_answers.h"

namespace {

using four_char_codes::C;

// wdFl of a station that extends another's network by WDS.
constexpr int32_t kWDSRemoteFlag = 0x2;
constexpr int32_t kWDSMainFlag = 0x1;
constexpr int32_t kStateJoin = 1;
// Discovering a station under this address, in upper or lower case, stands for discovery reporting
// the very station being set up.
constexpr char kOwnMAC[] = "00:11:24:AB:CD:EF";  // the served station's raMA

class ExtendPagesTest : public AssistantPagesTest {
 protected:
  // The state and flags are given to the simulated station and not written as session edits. The
  // session thus starts with nothing unsaved, which the HasUnsavedChanges checks rely on.
  void ServeModes(int32_t state, int32_t wdsFlags) {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetNumber(sim, "raSt", state);
      SetNumber(sim, "wdFl", wdsFlags);
      // The WDS flags are read from stations that can take part in a WDS.
      SetCapabilities(sim, {"WDS-"});
    });
  }
  // Starting at -1 keeps a failed read from passing for mode 0, which is one of the expected
  // values.
  int32_t RadioInt(uint32_t code) {
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(AnyRadioPath(code).c_str(), &value), 0);
    return value;
  }
  // A station discovery reports on the interface.
  void Discover(const char *name, const char *mac, const char *interfaceName, bool identifies = false) {
    // The station is allocated here, handed to discovery and not deleted by this helper.
    auto *station = new BaseStation();
    station->SetStringProperty(C("syNm"), name, kModeDevice);
    // The one address is stored under both codes, so the station looks the same whichever of them
    // is read.
    station->SetStringProperty(C("raMA"), mac, kModeDevice);
    station->SetStringProperty(C("waMA"), mac, kModeDevice);
    if (identifies) station->AddCapability(C("LEDI"));
    station->interfaceName = interfaceName;
    station->sourceFlags = kStationSourceDiscovery;
    assistant().discovery()->AddOrUpdateDevice(station, true, nullptr);
    // Lets the messages raised by the report be handled before the test goes on, so the next step
    // finds discovery's list up to date.
    ui::test::Pump();
  }
  // The wireless answers and the role must be in place before Show, since the page lists the
  // stations and sets the assistant's flags as it opens. Tests of another role have to repeat
  // these steps, because the role is fixed here.
  AssistantSelectBaseStationPage *ShowStations() {
    assistant().SetWirelessAnswers(&wlan_);
    assistant().networkRole = kRoleExtend;
    return Show<AssistantSelectBaseStationPage>("ExtB");
  }
  // Joins the name and address columns of each row with a space, as in "Attic 00:11:24:00:00:02",
  // so that a whole list can be compared at once, order included.
  static std::vector<std::string> Rows(AssistantSelectBaseStationPage *page) {
    std::vector<std::string> rows;
    for (int i = 0; i < page->stationList.GetItemCount(); ++i) {
      rows.push_back(page->stationList.GetItemText(i, 0).ToUtf8() + " " +
                     page->stationList.GetItemText(i, 1).ToUtf8());
    }
    return rows;
  }
  bool ContinueEnabled() { return Enabled(window_->GetDlgItem(IDC_CONTINUE)); }
  // Loads the expected text from the string resources, so the tests check which message is shown
  // and do not depend on its wording.
  static std::string Numbered(UINT id) {
    CString text;
    text.LoadString(id);
    return text.ToUtf8();
  }

  // A member and not a local of ShowStations, because the assistant is given its address and goes
  // on using it after that function returns.
  WlanZero wlan_;
};

// ---- JoEx ----

struct ModeCase {
  const char *name;
  int32_t state;
  int32_t wdsFlags;
  bool extendTicked;
};

class JoinOrExtendPreselectTest : public ExtendPagesTest, public testing::WithParamInterface<ModeCase> {};

// The two choices are checked as opposites, so exactly one of them has to be ticked in every case.
TEST_P(JoinOrExtendPreselectTest, OnlyAStationExtendingByWDSHasExtendTicked) {
  const ModeCase &c = GetParam();
  ServeModes(c.state, c.wdsFlags);
  auto *page = Show<AssistantJoinOrExtendNetworkPage>("JoEx");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Ticked(Item(page, IDC_EXTEND_NETWORK)), c.extendTicked);
  EXPECT_EQ(Ticked(Item(page, IDC_JOIN_NETWORK)), !c.extendTicked);
  // Shown and left, the page records nothing.
  EXPECT_FALSE(session().HasUnsavedChanges());
}

// Only the remote flag ticks Extend. The main flag is also a WDS flag, yet it leaves Join ticked,
// as do a station in the join state and one with neither state nor flag.
INSTANTIATE_TEST_SUITE_P(Modes, JoinOrExtendPreselectTest,
                         testing::Values(ModeCase{"Create", 0, 0, false}, ModeCase{"Join", kStateJoin, 0, false},
                                         ModeCase{"WDSMain", 0, kWDSMainFlag, false},
                                         ModeCase{"WDSRemote", 0, kWDSRemoteFlag, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExtendPagesTest, JoinOrExtendStoresTheModesOfTheChoiceAndNamesItsPage) {
  struct Case {
    UINT choice;
    const char *next;
    int32_t mode;
    int32_t wdsMode;
  };
  ServeModes(0, 0);
  // Both choices run on one session, Extend first. The second round therefore finds 10 and 3
  // stored and must replace both: Join has to bring bsWM back to 0 as well as set bsNM to 1.
  for (const Case &c : {Case{IDC_EXTEND_NETWORK, "ExtN", 10, 3}, Case{IDC_JOIN_NETWORK, "Join", 1, 0}}) {
    SCOPED_TRACE(c.next);
    auto *page = Show<AssistantJoinOrExtendNetworkPage>("JoEx");
    ASSERT_NE(page, nullptr);
    Press(Item(page, c.choice));
    EXPECT_EQ(Next(page), c.next);
    EXPECT_EQ(RadioInt(C("bsNM")), c.mode);
    EXPECT_EQ(RadioInt(C("bsWM")), c.wdsMode);
    EXPECT_EQ(page->firstShow, 0);
  }
}

TEST_F(ExtendPagesTest, JoinOrExtendNamesTheProductInItsTexts) {
  ServeModes(0, 0);
  auto *page = Show<AssistantJoinOrExtendNetworkPage>("JoEx");
  ASSERT_NE(page, nullptr);
  const std::string dump = ui::test::Dump(page);
  // A "%s" left in the dump would mean that a text was shown without its product name filled in.
  EXPECT_EQ(dump.find("%s"), std::string::npos) << dump;
  EXPECT_NE(dump.find("extend the range of your wireless network."), std::string::npos) << dump;
  EXPECT_NE(dump.find(LocalizedText(kPageTitlesTable, "ClientWDS_JoinRadioTitle").ToUtf8()), std::string::npos);
  Shot("joex.png");
}

// ---- ExtB ----

TEST_F(ExtendPagesTest, OnlyOtherStationsSeenOverTheWirelessInterfaceAreListed) {
  ServeModes(kStateJoin, 0);
  Discover("Wired", "00:11:24:00:00:01", "eth0");
  Discover("Attic", "00:11:24:00:00:02", "wlan0");
  Discover("Itself", "00:11:24:ab:cd:ef", "wlan0");  // the station being set up, another spelling
  // A station without a name is still listed. Its row shows string 392 in place of the name, so
  // two of the four stations remain: "Wired" falls out by its interface and "Itself" by its
  // address, compared without regard to case.
  Discover("", "00:11:24:00:00:03", "wlan0");
  auto *page = ShowStations();
  ASSERT_NE(page, nullptr);
  // In the order of discovery's list.
  EXPECT_EQ(Rows(page), (std::vector<std::string>{Numbered(392) + " 00:11:24:00:00:03",
                                                  "Attic 00:11:24:00:00:02"}));
  EXPECT_EQ(TextOf(Item(page, IDC_SELECT_STATION_DESCRIPTION)), Numbered(396));
  // Each row's item data holds the pointer to its station. Nothing has been clicked yet, so this
  // also shows that the first row is selected when the page opens.
  EXPECT_EQ(page->GetSelectedBaseStation(), reinterpret_cast<BaseStation *>(page->stationList.GetItemData(0)));
  EXPECT_TRUE(ContinueEnabled());
  EXPECT_TRUE(assistant().extending);
  EXPECT_FALSE(assistant().wdsBridging);
  EXPECT_EQ(Next(page), "DWSM");
  EXPECT_FALSE(session().HasUnsavedChanges());
  // Nothing shown lies over the list, which takes the page's height.
  CRect list;
  page->stationList.GetWindowRect(&list);
  // Walks the page's direct children along the sibling chain. IntersectRect returns false when two
  // rectangles share no area, so each visible child except the list itself must give false.
  for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    CRect rect, overlap;
    child->GetWindowRect(&rect);
    if (child != &page->stationList && Shown(child)) {
      EXPECT_FALSE(overlap.IntersectRect(&rect, &list)) << TextOf(child);
    }
  }
  Shot("extb-full.png");
}

// Discovery knows two stations here, but neither may be listed. The description follows what
// discovery found and not the number of rows, so it stays at string 396; with nothing discovered
// at all it becomes 391.
TEST_F(ExtendPagesTest, WithNoneListedTheDescriptionStillAsksAndContinueStaysDisabled) {
  ServeModes(kStateJoin, 0);
  Discover("Wired", "00:11:24:00:00:01", "eth0");
  Discover("Itself", kOwnMAC, "wlan0");
  auto *page = ShowStations();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Rows(page).empty());
  EXPECT_EQ(TextOf(Item(page, IDC_SELECT_STATION_DESCRIPTION)), Numbered(396));
  EXPECT_EQ(page->GetSelectedBaseStation(), nullptr);
  EXPECT_FALSE(ContinueEnabled());
  EXPECT_FALSE(Enabled(Item(page, IDC_SELECT_STATION_IDENTIFY)));
  Shot("extb-empty.png");
}

TEST_F(ExtendPagesTest, WithNoStationDiscoveredTheDescriptionSaysNoneWasFound) {
  ServeModes(kStateJoin, 0);
  auto *page = ShowStations();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(Item(page, IDC_SELECT_STATION_DESCRIPTION)), Numbered(391));
  EXPECT_FALSE(ContinueEnabled());
}

TEST_F(ExtendPagesTest, IdentifyFollowsTheSelectedStationsLightCapability) {
  ServeModes(kStateJoin, 0);
  Discover("Blinks", "00:11:24:00:00:01", "wlan0", true);
  Discover("Dark", "00:11:24:00:00:02", "wlan0", false);
  auto *page = ShowStations();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Enabled(Item(page, IDC_SELECT_STATION_IDENTIFY)));
  ui::test::PressKey(&page->stationList, VK_DOWN);
  ui::test::Pump();
  // Asserted because the checks below are about the second station. If the key had not moved the
  // selection, they would be judging the first one.
  ASSERT_EQ(page->stationList.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_FALSE(Enabled(Item(page, IDC_SELECT_STATION_IDENTIFY)));
  EXPECT_TRUE(ContinueEnabled());
}

// The page stops watching discovery when the button is pressed, so the station that is still known
// cannot reappear early. The refill has to come from the page's own delay.
TEST_F(ExtendPagesTest, ScanAgainEmptiesTheListAtOnceAndRefillsItTwoSecondsLater) {
  ServeModes(kStateJoin, 0);
  Discover("Attic", "00:11:24:00:00:02", "wlan0");
  auto *page = ShowStations();
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(Rows(page).size(), 1u);
  Press(Item(page, IDC_SELECT_STATION_SCAN_AGAIN));
  EXPECT_FALSE(Watched(page->GetSafeHwnd())) << "the page takes no discovery report";
  EXPECT_TRUE(Rows(page).empty());
  EXPECT_FALSE(ContinueEnabled());
  const uint64_t pressed = SyncClock_Now();
  ASSERT_TRUE(AdvanceUntil([&] { return !Rows(page).empty(); }, 10000));
  // The clock is read after the press has been handled, and the list must stay empty for at least
  // 2'000'000'000 of its units from then, the two seconds in the test's name.
  EXPECT_GE(SyncClock_Now() - pressed, 2'000'000'000u);
  EXPECT_EQ(Rows(page), (std::vector<std::string>{"Attic 00:11:24:00:00:02"}));
  EXPECT_TRUE(ContinueEnabled());
}

// Sets the role itself because ShowStations fixes it to extending. The two flags come out the
// other way round, and the next page is 'WDSM', easily confused with the 'DWSM' of the extending
// role.
TEST_F(ExtendPagesTest, TheWDSRoleGoesOnToReadTheMainStationForWDS) {
  ServeModes(kStateJoin, 0);
  Discover("Attic", "00:11:24:00:00:02", "wlan0");
  assistant().SetWirelessAnswers(&wlan_);
  assistant().networkRole = kRoleWDS;
  auto *page = Show<AssistantSelectBaseStationPage>("ExtB");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(assistant().wdsBridging);
  EXPECT_FALSE(assistant().extending);
  EXPECT_EQ(Next(page), "WDSM");
}

}  // namespace
