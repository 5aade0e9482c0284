// The main window's device list: order, duplicates, renames, removal and the
// sources of its entries, driven by the discovery messages.
#include <gtest/gtest.h>

#include <functional>

#include "app/prefs/program_preferences.h"
#include "core/kv/kv_scalars.h"
#include "core/stores/prefs.h"
#include "manual/config_dialog/config_dialog.h"
#include "station/discovery/discovery.h"
#include "platform/ui/ui_test_controls.h"
#include "station/wcp/wcp_products.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

// These are the control IDs that Enabled looks up with GetDlgItem, so they must stay equal to the
// IDs the main window gives the two buttons.
constexpr UINT IDC_CONTINUE = 1430;
constexpr UINT IDC_MORE_INFO = 1337;

// The strings are borrowed, not copied, so they must outlive the call the spec is passed to. An
// empty wanMAC means the property is never set, and discovered false gives a station that did not
// come from discovery.
struct StationSpec {
  const char *name;
  const char *radioMAC;
  const char *wanMAC = "";
  int32_t flags = 0;
  bool discovered = true;
};

// Builds a station on the heap and hands the bare pointer to the caller. Tests that send it in a
// discovery message do not touch ownership again, while tests that use it directly wrap it in a
// unique_ptr.
BaseStation *MakeStation(const StationSpec &spec) {
  auto *station = new BaseStation();
  station->SetStringProperty(C("syNm"), spec.name, kModeDevice);
  station->SetStringProperty(C("raMA"), spec.radioMAC, kModeDevice);
  if (*spec.wanMAC) station->SetStringProperty(C("waMA"), spec.wanMAC, kModeDevice);
  station->SetIntProperty(C("syFl"), spec.flags, kModeDevice);
  // The source flags decide what a clearing of the discovered stations takes: an entry with 0 here
  // stays listed through WM_WD_DEVICES_CLEARED.
  station->sourceFlags = spec.discovered ? kStationSourceDiscovery : 0;
  return station;
}

// Each test feeds stations in through the window's discovery messages and then reads the result
// from both sides: the list control's items and the window's own devices and selectedDevice. The
// two must agree after every change.
class MainWindowDeviceListTest : public MainWindowTest {
 protected:
  // SendMessage returns after the window has handled the message, so a test can check the list on
  // the next line. Every call makes a new BaseStation, so a station posted twice can be recognised
  // by its properties but not by its pointer.
  void Post(UINT message, const StationSpec &spec) {
    window_->SendMessage(message, TRUE, reinterpret_cast<LPARAM>(MakeStation(spec)));
  }
  void Added(const StationSpec &spec) { Post(WM_WD_DEVICE_ADDED, spec); }

  std::vector<std::string> Items() const {
    std::vector<std::string> texts;
    for (int item = 0; item < window_->deviceList.GetItemCount(); ++item) {
      texts.push_back(window_->deviceList.GetItemText(item, 0).ToUtf8());
    }
    return texts;
  }
  // The items mirror the entries, one for one and in the same order.
  void ExpectItemsMirrorEntries() const {
    // The sizes are asserted first because the loop indexes devices by item number. A failure here
    // leaves this helper but not the test that called it.
    ASSERT_EQ(static_cast<size_t>(window_->deviceList.GetItemCount()), window_->devices.size());
    for (size_t index = 0; index < window_->devices.size(); ++index) {
      EXPECT_EQ(reinterpret_cast<BaseStation *>(window_->deviceList.GetItemData(static_cast<int>(index))),
                window_->devices[index])
          << index;
    }
  }
  // Starting from -1 searches from the first item, and -1 comes back when nothing is selected.
  int Selected() const { return window_->deviceList.GetNextItem(-1, LVNI_SELECTED); }
  bool Enabled(UINT id) const { return window_->GetDlgItem(id)->IsWindowEnabled(); }
  // A list view keeps the one-based state image number in bits 12 to 15 of the item state. For
  // example, a masked state of 0x2000 gives image 2, and 0 means no image.
  UINT StatusImage(int item) const { return window_->deviceList.GetItemState(item, 0xF000) >> 12; }
};

TEST_F(MainWindowDeviceListTest, NamesSortCaseInsensitivelyAndAStationAddedTwiceIsListedOnce) {
  Added({"Office", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  Added({"office", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  Added({"Attic", "02:00:00:00:00:03", "02:00:00:00:10:03"});
  std::vector<std::string> items = Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], "Attic");
  // The two names are equal when case is ignored, so either order of them is accepted.
  EXPECT_TRUE((items[1] == "Office" && items[2] == "office") || (items[1] == "office" && items[2] == "Office"));

  // The same radio reported again updates the entry it has.
  Added({"Office", "02:00:00:00:00:01", "02:00:00:00:10:01", 0x20});
  EXPECT_EQ(window_->deviceList.GetItemCount(), 3);
  // The place of Office depends on how the tie with office fell, so its entry is picked by the
  // text read earlier and then turned back into an item index.
  int office = window_->FindDeviceListIndex(window_->devices[items[1] == "Office" ? 1 : 2], false);
  EXPECT_EQ(StatusImage(office), 1u);
  ExpectItemsMirrorEntries();
  ui::test::Pump();
  ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_device_list.png")));
}

TEST_F(MainWindowDeviceListTest, TheAssistantPaneLeavesTheListUncovered) {
  CRect list = ControlRectInParent(&window_->deviceList);
  CRect pane = ControlRectInParent(&window_->assistant);
  // The right edge of a rectangle is exclusive, so a pane that starts exactly where the list ends
  // still leaves it uncovered.
  EXPECT_GE(pane.left, list.right);
  EXPECT_GT(pane.Width(), 0);
}

TEST_F(MainWindowDeviceListTest, ARenamedStationMovesToItsNewPlaceAndStaysSelected) {
  // The 0x20 flag is what gets Attic selected on arrival; stations added with no flags to a fresh
  // window leave the selection empty.
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01", 0x20});
  Added({"Mango", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  ASSERT_EQ(Selected(), 0);
  // The MACs are those of Attic, so this is a rename and not a new station. Zebra sorts after
  // Mango, which moves the entry from index 0 to index 1.
  Post(WM_WD_DEVICE_UPDATED, {"Zebra", "02:00:00:00:00:01", "02:00:00:00:10:01", 0x20});
  EXPECT_EQ(Items(), (std::vector<std::string>{"Mango", "Zebra"}));
  ExpectItemsMirrorEntries();
  // The selection must follow the station and not the index: had it stayed at 0, Mango would now
  // be selected.
  EXPECT_EQ(Selected(), 1);
  ASSERT_NE(window_->selectedDevice, nullptr);
  std::string name;
  window_->selectedDevice->GetStringProperty(C("syNm"), &name, kModeCurrent);
  EXPECT_EQ(name, "Zebra");
  // An update of a station not listed changes nothing.
  Post(WM_WD_DEVICE_UPDATED, {"Yak", "02:00:00:00:00:09", "02:00:00:00:10:09"});
  EXPECT_EQ(Items(), (std::vector<std::string>{"Mango", "Zebra"}));
}

// A station renamed across a restart may be advertised under its new name
// before its old advertisement goes: the old one's removal carries the
// station's MACs, yet takes nothing listed under the new name.
TEST_F(MainWindowDeviceListTest, AStationBackUnderANewNameOutlivesItsOldAdvertisement) {
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  Added({"Kitchen", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  Added({"Loft", "02:00:00:00:00:03", "02:00:00:00:10:03"});
  // None of the three has a flag that would select it on arrival, so Kitchen is selected
  // explicitly.
  window_->SelectDevice(window_->devices[1]);
  // An added message with the MACs of a listed station and another name renames the entry in place
  // of adding a fourth one.
  Added({"Kitchen Hub", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  EXPECT_EQ(Items(), (std::vector<std::string>{"Attic", "Kitchen Hub", "Loft"}));
  // Matching by MAC alone would remove Kitchen Hub here. The name in the removal has to match the
  // listed one as well.
  Post(WM_WD_DEVICE_REMOVED, {"Kitchen", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  EXPECT_EQ(Items(), (std::vector<std::string>{"Attic", "Kitchen Hub", "Loft"}));
  ExpectItemsMirrorEntries();
  EXPECT_EQ(Selected(), 1);
  ASSERT_NE(window_->selectedDevice, nullptr) << "the renamed station stays the selected one";
  std::string name;
  window_->selectedDevice->GetStringProperty(C("syNm"), &name, kModeCurrent);
  EXPECT_EQ(name, "Kitchen Hub");
  // Its own removal, under the name it has, takes it.
  Post(WM_WD_DEVICE_REMOVED, {"Kitchen Hub", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  EXPECT_EQ(Items(), (std::vector<std::string>{"Attic", "Loft"}));
}

TEST_F(MainWindowDeviceListTest, RemovingTheLastStationDisablesTheButtonsAndTheNextAddedIsSelected) {
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  Added({"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  Post(WM_WD_DEVICE_REMOVED, {"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  EXPECT_EQ(Items(), (std::vector<std::string>{"Cellar"}));
  Post(WM_WD_DEVICE_REMOVED, {"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  EXPECT_TRUE(window_->devices.empty());
  EXPECT_EQ(window_->selectedDevice, nullptr);
  EXPECT_FALSE(Enabled(IDC_CONTINUE));
  EXPECT_FALSE(Enabled(IDC_MORE_INFO));

  Added({"Den", "02:00:00:00:00:03", "02:00:00:00:10:03"});
  // Den carries no flag, and in a fresh window such a station would not be selected on arrival. It
  // is selected here because the removals emptied the list.
  EXPECT_EQ(Selected(), 0);
  ASSERT_NE(window_->selectedDevice, nullptr);
  std::string name;
  window_->selectedDevice->GetStringProperty(C("syNm"), &name, kModeCurrent);
  EXPECT_EQ(name, "Den");
}

TEST_F(MainWindowDeviceListTest, AStationNeedingAttentionIsSelectedWhenNothingIs) {
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  EXPECT_EQ(Selected(), -1);
  // Nothing is selected when Cellar arrives with flag 0x40, so it takes the selection. It sorts
  // after Attic, hence index 1.
  Added({"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02", 0x40});
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(StatusImage(1), 1u);
  EXPECT_EQ(StatusImage(0), 2u);
}

// The notification is sent by hand, so the list itself is not changing anything: a selection seen
// afterwards was made by the window's handler. The handler refuses the change the list proposed
// and selects the item itself.
TEST_F(MainWindowDeviceListTest, WithNothingSelectedAnItemGainingFocusAndSelectionIsSelectedAtOnce) {
  struct Case {
    const char *name;
    UINT newState;
    bool refused;
    int selectedAfter;
  };
  const Case cases[] = {
      {"focus and selection", LVIS_SELECTED | LVIS_FOCUSED, true, 1},
      {"focus only", LVIS_FOCUSED, false, -1},
      {"selection only", LVIS_SELECTED, false, -1},
  };
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  Added({"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left item 1 selected, and the behaviour tested applies only when
    // nothing is.
    for (int item = 0; item < window_->deviceList.GetItemCount(); ++item) {
      window_->deviceList.SetItemState(item, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    ASSERT_EQ(Selected(), -1);
    NMLISTVIEW change{};
    // The notification codes are negative numbers while the header field is unsigned, so the cast
    // is needed to avoid a narrowing error in the braces.
    change.hdr = {window_->deviceList.GetSafeHwnd(), 1038, static_cast<UINT>(LVN_ITEMCHANGING)};
    change.iItem = 1;
    // The old state stays zero from the initialisation, so the item is seen as gaining whatever
    // bits uNewState holds.
    change.uChanged = LVIF_STATE;
    change.uNewState = c.newState;
    // For LVN_ITEMCHANGING a nonzero result tells the list view to drop the change, and zero lets
    // it go ahead.
    LRESULT result = window_->SendMessage(WM_NOTIFY, 1038, reinterpret_cast<LPARAM>(&change));
    EXPECT_EQ(result != 0, c.refused);
    EXPECT_EQ(Selected(), c.selectedAfter);
    // The count catches a second selected item, which Selected would miss because it reports the
    // first one it finds.
    EXPECT_EQ(window_->deviceList.GetSelectedCount(), c.selectedAfter >= 0 ? 1u : 0u);
    if (c.selectedAfter >= 0) {
      EXPECT_TRUE(Enabled(IDC_CONTINUE));
    }
  }
}

// No station open and nothing selected: a click or the Down arrow selects
// at once, with no question, and Continue is enabled.
TEST_F(MainWindowDeviceListTest, WithNoStationOpenAClickOrTheDownArrowSelectsAtOnce) {
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  Added({"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  ASSERT_FALSE(window_->manualMode || window_->summaryMode);
  for (bool arrowKey : {false, true}) {
    SCOPED_TRACE(arrowKey ? "the Down arrow" : "a click");
    // The first pass leaves a station selected, so the selection and focus are cleared for the
    // arrow key to start from the same state as the click.
    for (int item = 0; item < window_->deviceList.GetItemCount(); ++item) {
      window_->deviceList.SetItemState(item, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    ui::test::Pump();
    ASSERT_EQ(Selected(), -1);
    window_->deviceList.SetFocus();
    if (arrowKey) {
      ui::test::PressKey(&window_->deviceList, VK_DOWN);
    } else {
      ui::test::ClickListItem(&window_->deviceList, 1);
    }
    ui::test::Pump();
    // Which item the arrow lands on is left open; the test asks that one is selected, and the next
    // check that it is exactly one.
    EXPECT_GE(Selected(), 0);
    EXPECT_EQ(window_->deviceList.GetSelectedCount(), 1u);
    EXPECT_TRUE(Enabled(IDC_CONTINUE));
  }
}

TEST_F(MainWindowDeviceListTest, AScannedStationSurvivesTheClearingOfDiscoveredOnes) {
  // With discovered false the station has no discovery source. The test keeps ownership, and the
  // object outlives its list entry, which is removed before the end of the test.
  std::unique_ptr<BaseStation> scanned(MakeStation({"Garden", "02:00:00:00:00:07", "", 0x20, false}));
  window_->AddListedDevice(scanned.get());
  // Adding the same station again must not list it twice; the items checked below hold a single
  // Garden.
  window_->AddListedDevice(scanned.get());
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  ASSERT_EQ(Items(), (std::vector<std::string>{"Attic", "Garden"}));
  window_->SendMessage(WM_WD_DEVICES_CLEARED, 0, 0);
  EXPECT_EQ(Items(), (std::vector<std::string>{"Garden"}));
  ExpectItemsMirrorEntries();
  // Garden survived the clearing message, but these arguments take it off. Passing true for both,
  // as the auto-selection test does, empties the list of discovered stations too.
  window_->RemoveListedDevices(true, false);
  EXPECT_TRUE(window_->devices.empty());
}

TEST_F(MainWindowDeviceListTest, ClearingEveryStationEmptiesThePaneAndTheNextAddedIsSelected) {
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  Added({"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  window_->deviceList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ui::test::Pump();
  // Finding the name first gives the later check its meaning: its absence then shows that the pane
  // was emptied, not that it never showed the station.
  ASSERT_NE(ui::test::Dump(&window_->assistant).find("Attic"), std::string::npos) << "the pane shows the station";
  // The DNS-SD daemon went away: every discovered station goes at once.
  window_->SendMessage(WM_WD_DEVICES_CLEARED, 0, 0);
  // The clock is moved on so that work the clearing left to timers can run before the pane is
  // read.
  ui::test::AdvanceClock(1000);
  EXPECT_TRUE(window_->devices.empty());
  EXPECT_EQ(window_->selectedDevice, nullptr);
  EXPECT_FALSE(Enabled(IDC_CONTINUE));
  EXPECT_FALSE(Enabled(IDC_MORE_INFO));
  EXPECT_EQ(ui::test::Dump(&window_->assistant).find("Attic"), std::string::npos)
      << "the pane still shows the station that went";
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotFile("main-window-list-cleared")));

  Added({"Den", "02:00:00:00:00:03", "02:00:00:00:10:03"});
  EXPECT_EQ(Selected(), 0);
  EXPECT_TRUE(Enabled(IDC_CONTINUE));
}

TEST_F(MainWindowDeviceListTest, AnyOfTheStationsMACsFindsIt) {
  // The four MACs differ only in their fifth byte: 00 for raMA, 10 for waMA, 20 for laMA and 30
  // for raM2. The station is sent directly and not through Post because the last two must be set
  // before the window sees it.
  BaseStation *station = MakeStation({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  station->SetStringProperty(C("laMA"), "02:00:00:00:20:01", kModeDevice);
  station->SetStringProperty(C("raM2"), "02:00:00:00:30:01", kModeDevice);
  window_->SendMessage(WM_WD_DEVICE_ADDED, TRUE, reinterpret_cast<LPARAM>(station));
  ASSERT_EQ(window_->devices.size(), 1u);
  for (const uint8_t last : {0x00, 0x10, 0x20, 0x30}) {
    // For example, 0x20 gives 02:00:00:00:20:01, the laMA value. Each of the four must lead to the
    // same entry.
    const uint8_t mac[6] = {0x02, 0, 0, 0, last, 0x01};
    EXPECT_EQ(window_->FindListedDeviceByMAC(mac), window_->devices[0]) << int(last);
  }
  const uint8_t other[6] = {0x02, 0, 0, 0, 0x40, 0x01};
  EXPECT_EQ(window_->FindListedDeviceByMAC(other), nullptr);
}

TEST_F(MainWindowDeviceListTest, TheColumnLeavesRoomForTheScrollBarFromFiveItems) {
  CRect list;
  // The width is measured while the list is empty, before a scroll bar could take part of the
  // client area. That is why the expected width below subtracts the scroll bar itself.
  window_->deviceList.GetClientRect(&list);
  for (int index = 0; index < 5; ++index) {
    std::string name = "Station " + std::to_string(index);
    std::string mac = "02:00:00:00:00:0" + std::to_string(index);
    Added({name.c_str(), mac.c_str()});
    // Index 4 is the fifth station. With a client width of 200 and a scroll bar 17 wide, the
    // column would be 196 for one to four stations and 179 from the fifth on.
    int expected = list.Width() - 4 - (index >= 4 ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    EXPECT_EQ(window_->deviceList.GetColumnWidth(0), expected) << index;
  }
}

TEST_F(MainWindowDeviceListTest, AutoSelectionFallsBackToTheLastOpenedStationThenTheFirst) {
  struct Case {
    const char *name;
    KVTypeRef preferLastOpened;  // null: not stored
    bool lastOpenedKnown;
    int selectedAfterTwoTries;   // the retry timers 4661 and 4662
    int selectedAtTheEnd;        // after 4664, which selects the first
  } cases[] = {
      {"last opened, preference false", kKVBooleanFalse, true, 1, 1},
      {"last opened, preference true", kKVBooleanTrue, true, 1, 1},
      {"none opened", nullptr, false, -1, 0},
  };
  // With the first-scan timer stopped, the Rescan call in each case sets when auto-selection
  // starts.
  window_->KillTimer(kTimerFirstScan);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window_->RemoveListedDevices(true, true);
    if (c.preferLastOpened) {
      ASSERT_EQ(Prefs_SetAppValue(kPrefAutoselectLastOpened, c.preferLastOpened, kProgramPrefsDomain), 0);
    }
    // Ending in 02 this is Cellar's radio MAC, and ending in 09 it belongs to no listed station.
    // The casts keep the conditional a uint8_t, since an int chosen at run time would not be
    // allowed in the braces.
    const uint8_t cellar[6] = {0x02, 0, 0, 0, 0, c.lastOpenedKnown ? uint8_t(0x02) : uint8_t(0x09)};
    ASSERT_EQ(SaveLastOpenedBaseStation(cellar), 0);
    Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
    Added({"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02"});
    // Unlike the clearing message, emptying the list by a direct call does not make the next added
    // station selected, so each case starts with no selection.
    ASSERT_EQ(Selected(), -1);
    window_->Rescan();
    ui::test::AdvanceClock(1000);
    ui::test::AdvanceClock(500);
    // At 1500 in all, a known last-opened station is already selected: Cellar, index 1. With none
    // known the selection is still empty, because the fallback to the first station has not come
    // yet.
    EXPECT_EQ(Selected(), c.selectedAfterTwoTries);
    ui::test::AdvanceClock(500);
    // At 2000 the fallback has run. It selects Attic, index 0, when nothing was selected, and
    // leaves Cellar alone when it was.
    EXPECT_EQ(Selected(), c.selectedAtTheEnd);
    EXPECT_FALSE(window_->autoSelectPending);
    if (c.selectedAtTheEnd >= 0) {
      EXPECT_TRUE(Enabled(IDC_CONTINUE));
    }
  }
}

TEST_F(MainWindowDeviceListTest, AClickWhileAutoSelectionIsPendingStopsIt) {
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  window_->KillTimer(kTimerFirstScan);
  window_->Rescan();
  ASSERT_TRUE(window_->autoSelectPending);
  // Only the notification is sent, with no real click, so no item gets selected by it and the test
  // sees just its effect on the pending auto-selection.
  NMHDR click{window_->deviceList.GetSafeHwnd(), 1038, static_cast<UINT>(NM_CLICK)};
  window_->SendMessage(WM_NOTIFY, 1038, reinterpret_cast<LPARAM>(&click));
  EXPECT_FALSE(window_->autoSelectPending);
  // This goes well past the 2000 after which an undisturbed auto-selection would have taken the
  // first station.
  ui::test::AdvanceClock(5000);
  EXPECT_EQ(Selected(), -1);
}

// A station chosen with a key is the user's choice as a clicked one is: no
// station that needs attention takes the selection from it later.
TEST_F(MainWindowDeviceListTest, AStationChosenWithAKeyWhileAutoSelectionIsPendingStaysChosen) {
  constexpr int32_t kUnconfigured = 0x40;
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01", kUnconfigured});
  Added({"Cellar", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  window_->KillTimer(kTimerFirstScan);
  window_->Rescan();
  ASSERT_TRUE(window_->autoSelectPending);
  // End moves to the last item, so the choice falls on Cellar, the station without the flag, and
  // Attic remains a candidate that could take the selection back.
  ui::test::PressKey(&window_->deviceList, VK_END);
  ASSERT_EQ(Selected(), 1);
  ui::test::AdvanceClock(5000);
  EXPECT_EQ(Selected(), 1) << "the key's choice was replaced";
  EXPECT_FALSE(window_->autoSelectPending);
}

TEST_F(MainWindowDeviceListTest, TheTipNamesTheStationAndItsRadioUnlessTheMACIsZero) {
  struct Case {
    StationSpec spec;
    bool macLine;
  } cases[] = {
      {{"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"}, true},
      {{"Attic", "00:00:00:00:00:00", "02:00:00:00:10:01"}, false},
      {{"Garden", "02:00:00:00:00:07", "", 0x20, false}, true},
  };
  for (const Case &c : cases) {
    std::unique_ptr<BaseStation> station(MakeStation(c.spec));
    std::string mac;
    station->GetStringProperty(C("raMA"), &mac, kModeCurrent);
    // The tip is made from the station alone, so the station need not be listed in the window.
    std::string tip = WendockUtilityWindow::DeviceTipText(station.get()).ToUtf8();
    SCOPED_TRACE("raMA read back as '" + mac + "'");
    // The MAC stands on a second line, so the line break and the address must appear together or,
    // for an all-zero MAC, both be missing.
    EXPECT_EQ(tip.find("\r\n") != std::string::npos, c.macLine) << tip;
    EXPECT_EQ(tip.find(c.spec.radioMAC) != std::string::npos, c.macLine) << tip;
    if (c.spec.discovered) {
      EXPECT_NE(tip.find(c.spec.name), std::string::npos) << tip;
    }
  }
}

TEST_F(MainWindowDeviceListTest, ADoubleClickOpensOneWindowPerStationButNotForTheStationOpenHere) {
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  // This radio MAC is the one of the session opened below, which is how the window can tell that
  // the station is already open in it.
  Added({"Open", "02:00:00:AB:CD:EF", "02:00:00:00:10:02"});
  // Selects the item first, as the first click of a real double-click would, and then sends the
  // notification. An item already selected is left as it is.
  auto doubleClick = [&](int item) {
    if (Selected() != item) {
      window_->deviceList.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    NMHDR header{window_->deviceList.GetSafeHwnd(), 1038, static_cast<UINT>(NM_DBLCLK)};
    window_->SendMessage(WM_NOTIFY, 1038, reinterpret_cast<LPARAM>(&header));
  };
  ASSERT_EQ(Items(), (std::vector<std::string>{"Attic", "Open"}));
  // The selected station is read and shown in the window.
  window_->deviceList.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  OpenSession();  // radio 02:00:00:AB:CD:EF
  // The mode is set by hand so that the window counts as showing the open station.
  window_->summaryMode = true;

  doubleClick(1);
  EXPECT_TRUE(window_->openWindows.empty());
  EXPECT_TRUE(window_->launchTracking.userActed);

  // The second double-click must find the window the first one opened, so the count stays at one.
  doubleClick(0);
  doubleClick(0);
  ASSERT_EQ(window_->openWindows.size(), 1u);
  ConfigDialog *dialog = window_->openWindows[0];
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_TRUE(dialog->ShowsStation());
  const uint8_t attic[6] = {0x02, 0, 0, 0, 0, 0x01};
  EXPECT_EQ(window_->FindConfigDialogByMAC(attic), dialog);

  // Closing it takes it off the list.
  dialog->SendMessage(WM_CLOSE, 0, 0);
  ui::test::Pump();
  EXPECT_TRUE(window_->openWindows.empty());
  EXPECT_EQ(window_->FindConfigDialogByMAC(attic), nullptr);
  // Once closed, the station can be opened again, which would fail if the old window were still
  // remembered.
  doubleClick(0);
  EXPECT_EQ(window_->openWindows.size(), 1u);
}

TEST_F(MainWindowDeviceListTest, ARightClickSelectsTheClickedStationAndItsMenuActsOnIt) {
  Added({"Den", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  Added({"Station 29", "02:00:00:00:00:02", "02:00:00:00:10:02"});
  ASSERT_EQ(Items(), (std::vector<std::string>{"Den", "Station 29"}));
  window_->deviceList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ASSERT_EQ(Selected(), 0);
  // The station the menu's commands act on.
  auto actedOnName = [&] {
    std::string name;
    if (window_->selectedDevice) window_->selectedDevice->GetStringProperty(C("syNm"), &name, kModeCurrent);
    return name;
  };

  // While leaving Den is refused, the click selects nothing and no menu
  // offers commands for a station other than the one clicked.
  window_->selectionGuard = true;
  // The handler is queued for the next menu and returns 0, so no command is chosen. If no menu
  // opens it stays queued, which is what the count of 1 below shows.
  ui::test::OnNextPopupMenu([](CMenu *) { return 0u; });
  ui::test::RightClickListItem(&window_->deviceList, 1);
  EXPECT_EQ(ui::test::PendingPopupMenus(), 1u) << "a menu for Den opened on Station 29";
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(actedOnName(), "Den");
  window_->selectionGuard = false;

  // On the selected station the menu opens as before.
  ui::test::RightClickListItem(&window_->deviceList, 0);
  // This menu used up the handler left over from the refused click, so none was queued for it.
  EXPECT_EQ(ui::test::PendingPopupMenus(), 0u);
  EXPECT_EQ(Selected(), 0);

  // On another one, that station is selected before its menu opens.
  std::string actedOn;
  // The value -1 would remain if the menu never opened, so the check for 1 also proves that the
  // handler ran.
  int selectedAtMenu = -1;
  // The station and the selection are recorded while the menu is opening. Reading them after the
  // click would not show that the selection came first.
  ui::test::OnNextPopupMenu([&](CMenu *) {
    actedOn = actedOnName();
    selectedAtMenu = Selected();
    return 0u;
  });
  ui::test::RightClickListItem(&window_->deviceList, 1);
  EXPECT_EQ(selectedAtMenu, 1);
  EXPECT_EQ(actedOn, "Station 29");
  EXPECT_TRUE(window_->launchTracking.userActed);
}

TEST_F(MainWindowDeviceListTest, EveryWayAStationWindowClosesTakesItOffTheOpenWindows) {
  struct Case {
    const char *name;
    std::function<void(ConfigDialog *)> close;
  };
  const Case cases[] = {
      {"Close Window", [](ConfigDialog *dialog) { dialog->SendMessage(WM_COMMAND, 57602); }},
      {"Escape", [](ConfigDialog *dialog) { ui::test::PressKey(dialog, VK_ESCAPE); }},
      {"Cancel", [](ConfigDialog *dialog) { dialog->SendMessage(WM_COMMAND, IDCANCEL); }},
      {"close box", [](ConfigDialog *dialog) { dialog->SendMessage(WM_CLOSE); }},
  };
  Added({"Attic", "02:00:00:00:00:01", "02:00:00:00:10:01"});
  window_->deviceList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    window_->OpenSelectedInNewWindow();
    ASSERT_EQ(window_->openWindows.size(), 1u);
    ConfigDialog *dialog = window_->openWindows[0];
    ASSERT_TRUE(dialog->IsWindowVisible());
    c.close(dialog);
    ui::test::Pump();
    EXPECT_TRUE(window_->openWindows.empty());
    // With no window open, quitting asks nothing.
    EXPECT_TRUE(window_->ConfirmQuitWithOpenWindows());
    // After a failed check this closes what is left, so that the next case starts with no window.
    // It walks a copy because closing a window takes it out of openWindows, which would upset a
    // loop over the vector itself.
    for (ConfigDialog *left : std::vector<ConfigDialog *>(window_->openWindows)) left->DestroyWindow();
  }
}

// No window is needed, since the image index is worked out from the station's syWD property alone.
TEST(DeviceListImages, ProductImageIsTheGenerationFromThreeToSixElseSeven) {
  BaseStation station;
  // A station with no product set gets the fallback image.
  EXPECT_EQ(WendockUtilityWindow::GetProductImageIndex(&station), 7);
  for (size_t row = 0; row < kWCPProductCount; ++row) {
    station.SetIntProperty(C("syWD"), static_cast<int32_t>(kWCPProducts[row].productId), kModeDevice);
    uint32_t generation = kWCPProducts[row].generation;
    // Generations 3 and 6 give images 3 and 6, while 2 or 7 falls outside the range and gives 7.
    int expected = generation >= 3 && generation <= 6 ? static_cast<int>(generation) : 7;
    EXPECT_EQ(WendockUtilityWindow::GetProductImageIndex(&station), expected) << kWCPProducts[row].productId;
  }
  // A product ID that the table does not hold must end at the same fallback.
  station.SetIntProperty(C("syWD"), 9999, kModeDevice);
  EXPECT_EQ(WendockUtilityWindow::GetProductImageIndex(&station), 7);
}

}  // namespace
