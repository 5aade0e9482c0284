// The main window's menu bar as it opens in each mode and for what the open
// station offers, and the device list's context menu.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "platform/ui/ui_test_controls.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

// The values are the entries' positions in the menu bar, counted from 0, and go straight to
// ClickMenuBar and SaveMenuPicture, so they must follow the bar's order.
enum Popup { kFile = 0, kBaseStation = 1, kSettings = 2 };

// What OpenStation strips from a station before adding a case's own capabilities. One that a case
// uses has to be listed here too, or a station that already has it would offer it in cases that
// leave it out.
constexpr uint32_t kMenuCapabilities[] = {C("WSC-"), C("Prof"), C("RePr"), C("MSto"), C("bpli"), C("FUSB"), C("LEDI"),
                                     C("GstN")};
// In the manual mode cases below, the Equivalent Network Password item is enabled with this mode
// and grayed with kNoSecurity.
constexpr int32_t kWPA2Personal = 6;
// A mode with no network password.
constexpr int32_t kNoSecurity = 1;

// Menus are checked by opening them and reading their text, so a test sees the state they have at
// that moment. The tests set the window's mode flags directly instead of going through the steps
// that enter a mode.
class MainWindowMenusTest : public MainWindowTest {
 protected:
  void CloseMenu() {
    // With no popup open Qt returns null here, and only the events are pumped.
    if (QWidget *popup = QApplication::activePopupWidget()) popup->close();
    ui::test::Pump();
  }
  // The popup is closed again before returning, so that the next call starts from a closed bar. A
  // failed click is only an EXPECT, because a function that returns a value cannot use ASSERT.
  std::string Shown(Popup popup) {
    EXPECT_TRUE(ui::test::ClickMenuBar(window_, popup));
    std::string text = ui::test::OpenMenuText(window_);
    CloseMenu();
    return text;
  }
  // A station offering exactly the capabilities given, selected and read
  // into the session.
  void OpenStation(std::vector<uint32_t> capabilities, bool music, int32_t securityMode) {
    std::unique_ptr<BaseStation> selected;
    OpenSession([&](BaseStation &station) {
      // Removal comes first: done after the additions, it would take away the capabilities the
      // case asked for.
      for (uint32_t code : kMenuCapabilities) station.RemoveCapability(code);
      for (uint32_t code : capabilities) ASSERT_EQ(station.AddCapability(code), 0);
      ASSERT_EQ(station.SetBoolProperty(C("auPr"), music, kModeDevice), 0);
      // Copied only once the capabilities and auPr are set, so that the device selected below
      // offers the same as the one the session was opened with.
      selected = std::make_unique<BaseStation>(station);
    });
    // The mode is changed in the session, not on the station, and so has to wait until OpenSession
    // has filled it. Reading it back proves that the path leads to a held value; -1 is neither of
    // the modes used here.
    ASSERT_EQ(window_->session.SetIntAtPath("WiFi.radios.[0].bsSM", securityMode), 0);
    int32_t readBack = -1;
    ASSERT_EQ(window_->session.GetIntAtPath("WiFi.radios.[0].bsSM", &readBack), 0);
    ASSERT_EQ(readBack, securityMode);
    window_->SetSelectedDevice(selected.get());
  }
};

// Items are joined by "|", a lone "-" is a separator, "&" precedes the item's letter, a tab
// precedes the shortcut, and " (grayed)" follows a disabled item.
const char kFileInManual[] =
    "&Open Configuration File...\tCtrl+O|&Import Configuration File...\tCtrl+I|&Save Configuration File...|"
    "&Revert...|-|Configure O&ther...\tCtrl+Shift+O|Res&can\tCtrl+R|-|Check for &Updates...|Pr&eferences...|-|"
    "E&xit";
// Differs from kFileInManual in three items only: Import, Save and Revert are grayed.
const char kFileOutsideManual[] =
    "&Open Configuration File...\tCtrl+O|&Import Configuration File...\tCtrl+I (grayed)|"
    "&Save Configuration File... (grayed)|&Revert... (grayed)|-|Configure O&ther...\tCtrl+Shift+O|"
    "Res&can\tCtrl+R|-|Check for &Updates...|Pr&eferences...|-|E&xit";

// The cases share one window and session. The one with nothing selected comes first, before any
// station has been opened; each later case opens its own.
TEST_F(MainWindowMenusTest, MenusFollowTheModeAndTheOpenStation) {
  // All of kMenuCapabilities except GstN.
  const std::vector<uint32_t> everything = {C("WSC-"), C("Prof"), C("RePr"), C("MSto"), C("bpli"), C("FUSB"),
                                            C("LEDI")};
  // The cases vary titles as well as graying. The printers entry reads "USB Sharing" with
  // everything offered, "Printers" with RePr but not FUSB, and is grayed with neither. The logs
  // item is "Logs and Statistics" or "Log Messages". WSC- with kNoSecurity still leaves Add
  // Wireless Clients grayed, so the capability alone is not enough.
  struct Case {
    const char *name;
    // Without open, the capabilities, music and securityMode of the case are not used.
    bool open, manual, summary, sectionsDisabled;
    std::vector<uint32_t> capabilities;
    bool music;
    int32_t securityMode;
    const char *file, *station, *settings;
  } cases[] = {
      {"nothing selected", false, false, false, false, {}, false, kNoSecurity, kFileOutsideManual,
       "&Assist Me... (grayed)|&Manual Setup... (grayed)|-|&Identify... (grayed)|&Restart... (grayed)|"
       "&Upload Firmware... (grayed)|Upload &Newest Firmware|Restore &Default Settings... (grayed)|-|"
       "Manage &Profiles... (grayed)|&Status (grayed)|&Log Messages (grayed)|"
       "&Equivalent Network Password... (grayed)|Add Wireless &Clients... (grayed)",
       "&Summary (grayed)|&Wendock (grayed)|&Internet (grayed)|&Music (grayed)|&Printers (grayed)|"
       "&Disks (grayed)|Ad&vanced (grayed)"},
      {"list mode, a station selected", true, false, false, false, everything, true, kWPA2Personal,
       kFileOutsideManual,
       "&Assist Me...|&Manual Setup...|-|&Identify...|&Restart...|&Upload Firmware...|Upload &Newest Firmware|"
       "Restore &Default Settings...|-|Manage &Profiles... (grayed)|&Status (grayed)|&Log Messages (grayed)|"
       "&Equivalent Network Password... (grayed)|Add Wireless &Clients... (grayed)",
       "&Summary (grayed)|&Wendock (grayed)|&Internet (grayed)|&Music (grayed)|&Printers (grayed)|"
       "&Disks (grayed)|Ad&vanced (grayed)"},
      {"summary mode", true, false, true, false, {C("LEDI")}, false, kWPA2Personal, kFileOutsideManual,
       "&Assist Me... (grayed)|&Manual Setup...|-|&Identify...|&Restart... (grayed)|"
       "&Upload Firmware... (grayed)|Upload &Newest Firmware|Restore &Default Settings... (grayed)|-|"
       "Manage &Profiles... (grayed)|&Status (grayed)|&Log Messages (grayed)|"
       "&Equivalent Network Password... (grayed)|Add Wireless &Clients... (grayed)",
       "&Summary (grayed)|&Wendock (grayed)|&Internet (grayed)|&Music (grayed)|&Printers (grayed)|"
       "&Disks (grayed)|Ad&vanced (grayed)"},
      {"manual mode, everything offered", true, true, false, false, everything, true, kWPA2Personal,
       kFileInManual,
       "&Assist Me...|&Manual Setup... (grayed)|-|&Identify...|&Restart...|&Upload Firmware...|"
       "Upload &Newest Firmware|Restore &Default Settings...|-|Manage &Profiles...|&Status|"
       "&Logs and Statistics|&Equivalent Network Password...|Add Wireless &Clients...",
       "&Summary|&Wendock|&Internet|&Music|USB Sharing|&Disks|Ad&vanced"},
      {"manual mode, nothing offered", true, true, false, false, {}, false, kNoSecurity, kFileInManual,
       "&Assist Me...|&Manual Setup... (grayed)|-|&Identify...|&Restart...|&Upload Firmware...|"
       "Upload &Newest Firmware|Restore &Default Settings...|-|Manage &Profiles... (grayed)|&Status|"
       "&Log Messages|&Equivalent Network Password... (grayed)|Add Wireless &Clients... (grayed)",
       "&Summary|&Wendock|&Internet|&Music (grayed)|&Printers (grayed)|&Disks (grayed)|Ad&vanced"},
      {"manual mode, printers without USB, clients without WPA", true, true, false, false,
       {C("RePr"), C("WSC-")}, false, kNoSecurity, kFileInManual,
       "&Assist Me...|&Manual Setup... (grayed)|-|&Identify...|&Restart...|&Upload Firmware...|"
       "Upload &Newest Firmware|Restore &Default Settings...|-|Manage &Profiles... (grayed)|&Status|"
       "&Log Messages|&Equivalent Network Password... (grayed)|Add Wireless &Clients... (grayed)",
       "&Summary|&Wendock|&Internet|&Music (grayed)|&Printers|&Disks (grayed)|Ad&vanced"},
      {"manual mode, sections disabled", true, true, false, true, everything, true, kWPA2Personal, kFileInManual,
       "&Assist Me... (grayed)|&Manual Setup... (grayed)|-|&Identify... (grayed)|&Restart... (grayed)|"
       "&Upload Firmware... (grayed)|Upload &Newest Firmware|Restore &Default Settings... (grayed)|-|"
       "Manage &Profiles... (grayed)|&Status (grayed)|&Log Messages (grayed)|&Equivalent Network Password...|"
       "Add Wireless &Clients... (grayed)",
       "&Summary (grayed)|&Wendock (grayed)|&Internet (grayed)|&Music (grayed)|USB Sharing (grayed)|"
       "&Disks (grayed)|Ad&vanced (grayed)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the previous case's station, so that a case that opens none really has none selected.
    window_->SetSelectedDevice(nullptr);
    if (c.open) OpenStation(c.capabilities, c.music, c.securityMode);
    // All three flags are assigned in every round, since the window keeps them from one case to
    // the next.
    window_->manualMode = c.manual;
    window_->summaryMode = c.summary;
    window_->sectionsDisabled = c.sectionsDisabled;
    EXPECT_EQ(Shown(kFile), c.file);
    EXPECT_EQ(Shown(kBaseStation), c.station);
    EXPECT_EQ(Shown(kSettings), c.settings);
  }
}

TEST_F(MainWindowMenusTest, MenusInManualModeAsPictures) {
  OpenStation({C("WSC-"), C("Prof"), C("MSto"), C("bpli"), C("FUSB"), C("LEDI")}, false, kWPA2Personal);
  window_->manualMode = true;
  for (auto [popup, name] : {std::pair{kFile, "main_menu_file.png"}, std::pair{kBaseStation, "main_menu_station.png"},
                             std::pair{kSettings, "main_menu_settings.png"}}) {
    // An EXPECT, so that one failed picture does not keep the others from being made.
    EXPECT_TRUE(ui::test::SaveMenuPicture(window_, popup, ScreenshotPath(name))) << name;
    CloseMenu();
  }
}

// Only the flag is set and no check is started; the popup is opened anew after each change of it.
TEST_F(MainWindowMenusTest, CheckForUpdatesIsGrayedWhileACheckRuns) {
  window_->updateCheckRunning = true;
  EXPECT_NE(Shown(kFile).find("Check for &Updates... (grayed)"), std::string::npos);
  window_->updateCheckRunning = false;
  // Looks for the mark directly before Preferences, the item that follows Check for Updates. A
  // search for "(grayed)" alone would also find other items, such as Revert outside manual mode.
  EXPECT_EQ(Shown(kFile).find("(grayed)|Pr&eferences"), std::string::npos);
}

TEST_F(MainWindowMenusTest, TheListsContextMenuOpensOnlyOnAnItem) {
  OpenStation({C("LEDI")}, false, kNoSecurity);
  window_->summaryMode = true;
  window_->deviceList.InsertItem(0, u"Station");
  CRect item;
  // The rectangle comes in the list's client coordinates, while WM_CONTEXTMENU carries a screen
  // position, hence the conversion.
  ASSERT_TRUE(window_->deviceList.GetItemRect(0, &item, LVIR_BOUNDS));
  window_->deviceList.ClientToScreen(&item);
  CRect list;
  window_->deviceList.GetClientRect(&list);
  window_->deviceList.ClientToScreen(&list);

  std::string shown;
  // Queued once for both clicks: the first must leave it waiting and the second must use it up.
  ui::test::OnNextPopupMenu([&](CMenu *menu) {
    std::string text;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
      UINT id = menu->GetMenuItemID(i);
      // Separators have the id 0 and are left out of the text.
      if (id == 0) continue;
      // An enabled item adds its id alone and a grayed one adds the word too, as in "32843 grayed
      // 32839 ".
      text += std::to_string(id) + ((menu->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) ? " grayed " : " ");
    }
    shown = text;
    return 0u;
  });
  // Sent to the main window with the list's handle as WPARAM, the way Windows passes a child's
  // right click up to its parent. SendMessage returns only when the message has been handled, so
  // the results can be checked at once.
  auto rightClick = [&](CPoint at) {
    window_->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window_->deviceList.GetSafeHwnd()),
                         MAKELPARAM(at.x, at.y));
  };
  // Two pixels inside the list's lower left corner, below its single item.
  rightClick(CPoint(list.left + 2, list.bottom - 2));
  EXPECT_EQ(ui::test::PendingPopupMenus(), 1u) << "a click off the items shows no menu";
  // A click that shows no menu does not count as the user having acted. This has to be checked
  // before the next click, which sets the flag.
  EXPECT_FALSE(window_->launchTracking.userActed);

  rightClick(item.CenterPoint());
  EXPECT_EQ(ui::test::PendingPopupMenus(), 0u);
  EXPECT_TRUE(window_->launchTracking.userActed);
  // Summary mode: only Manual Setup and Identify.
  EXPECT_EQ(shown, "32843 grayed 32839 32826 32788 grayed 32878 grayed 32879 grayed ");
}

}  // namespace
