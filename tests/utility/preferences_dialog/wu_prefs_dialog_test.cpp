// The preferences dialog: boxes loaded from the stored preferences, each
// change stored and announced to the agent once, the first-time copy of the
// configured stations into the agent's filter, and the remembered passwords.
#include "utility/preferences_dialog/wu_prefs_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/prefs/program_preferences.h"
#include "app/prefs/saved_passwords.h"
#include "utility/startup/admin_app.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/recording_opener.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

// Opens the preferences dialog on temporary user folders, works its controls as a user would, and
// reads the outcome back from the preference store, the saved passwords and a window that records
// broadcasts. PrefsDialogTest holds one modeless dialog between Open and Close, and Open clears
// the recorder, so Broadcasts counts what happened since. Values have to be stored before Open,
// because the dialog loads them when it is created. The table tests give each row its own folders,
// so nothing stored by one row reaches the next.
struct Station {
  uint8_t mac[6];
  const char *name;
  const char *macText;
};
// mac and macText must be the same address in two forms: passwords are saved with the first and
// compared with the second. The list test expects its rows in this order, which is that of the
// addresses but not of the names.
const Station kStations[] = {
    {{0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC}, "Office", "00:11:22:AA:BB:CC"},
    {{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, "Den", "02:00:00:00:00:01"},
    {{0x02, 0x00, 0x00, 0x00, 0x00, 0x02}, "Attic", "02:00:00:00:00:02"},
};

// A failed ASSERT returns from this helper, not from the test that called it.
void StoreBoolean(KVStringRef key, KVStringRef domain, bool value) {
  ASSERT_EQ(Prefs_SetAppValue(key, value ? kKVBooleanTrue : kKVBooleanFalse, domain), 0);
}

// "true", "false", a number, or "-" when nothing of those is stored.
std::string Stored(KVStringRef key, KVStringRef domain) {
  // The boolean reading comes first, so a stored 0 comes out as "0" only because a number is not
  // valid as a boolean.
  bool valid = false;
  const bool flag = Prefs_GetAppBooleanValue(key, domain, &valid);
  if (valid) return flag ? "true" : "false";
  const int32_t number = Prefs_GetAppIntegerValue(key, domain, &valid);
  return valid ? std::to_string(number) : "-";
}

// The stations share one password, as the tests tell the items apart by label and account.
void SavePassword(const Station &station) {
  KVDictionaryRef item = nullptr;
  ASSERT_EQ(MakeBaseStationPasswordItem(station.mac, station.name, &item), 0);
  KVOwned owned(item);
  KVOwned password(KVStringCreateWithCString(nullptr, "walnut", kKVStringEncodingUTF8));
  ASSERT_EQ(AddSavedPassword(item, password.get()), 0);
}

// Reads the field named by code as UTF-8 text. The extractor allocates the C string, so it is
// copied and then freed; a field that can't be read gives "?".
std::string ItemText(KVTypeRef item, uint32_t code) {
  char *text = nullptr;
  if (KVExtractFormatted(item, &text, "%kC:utf8", code) != kNoErr) return "?";
  std::string result(text);
  free(text);
  return result;
}

// "<labl>/<acct>" of every saved station password.
std::string SavedPasswords() {
  KVArrayRef items = nullptr;
  EXPECT_EQ(ListSavedPasswords(KVSTR("Wendock Base Station"), &items), 0);
  KVOwned owned(items);
  std::string out;
  // Items are joined by one space, with none in front of the first. They are read while owned
  // still holds the array.
  for (int32_t i = 0; i < KVArrayGetCount(items); ++i) {
    KVTypeRef item = KVArrayGetValueAtIndex(items, i);
    out += (out.empty() ? "" : " ") + ItemText(item, C("labl")) + "/" + ItemText(item, C("acct"));
  }
  return out;
}

// Screen coordinates become the dialog's client coordinates, so that controls can be compared with
// one another and with the client rectangle, which starts at 0,0.
CRect RectIn(CWnd *dialog, CWnd *control) {
  CRect rect;
  control->GetWindowRect(&rect);
  dialog->ScreenToClient(&rect);
  return rect;
}

class PrefsDialogTest : public UiTest {
 protected:
  // Runs once, before the first test's fixture and its recording window are constructed.
  static void SetUpTestSuite() { UsePrivateRuntimeFolder(); }

  // Also closes the dialog of a test that left it open or ended early at an ASSERT, while the UI
  // fixture is still up.
  void TearDown() override {
    Close();
    UiTest::TearDown();
  }

  void Open() {
    dialog_ = std::make_unique<WUPrefsDialog>();
    ASSERT_TRUE(dialog_->Create(kPrefsDialogTemplate));
    dialog_->ShowWindow(SW_SHOW);
    ui::test::Pump();
    // Opening the dialog can itself store values. The pump before this line delivers what that
    // sent, and clearing afterwards keeps it out of the test's count.
    agentBroadcasts_.Clear();
  }
  // Can be called repeatedly: without a dialog it does nothing, and a window that is already gone
  // is not destroyed again.
  void Close() {
    if (dialog_ && dialog_->m_hWnd) dialog_->DestroyWindow();
    dialog_.reset();
  }

  CWnd *Item(UINT id) const { return dialog_->GetDlgItem(id); }
  bool Checked(UINT id) const { return dialog_->IsDlgButtonChecked(id) == BST_CHECKED; }
  // A control that does not exist counts as disabled.
  bool Enabled(UINT id) const { return Item(id) != nullptr && Item(id)->IsWindowEnabled(); }
  // The pump lets messages posted by the click run before the caller looks at the result.
  void Click(UINT id) {
    ASSERT_NE(Item(id), nullptr);
    ASSERT_TRUE(ui::test::Click(Item(id)));
    ui::test::Pump();
  }
  // The cast gives null for a missing control, which is how tests see that the password list is
  // absent.
  CComboBox *Popup() const { return dynamic_cast<CComboBox *>(Item(kUpdateIntervalPopupId)); }
  CListCtrl *List() const { return dynamic_cast<CListCtrl *>(Item(kSavedPasswordsListId)); }
  // The popup's items carry their interval in seconds as item data: 86400 is a day, 604800 seven
  // days, 2592000 thirty. Without a selection the result is -1, which is no item's value.
  int32_t SelectedInterval() const {
    const int index = Popup()->GetCurSel();
    return index < 0 ? -1 : static_cast<int32_t>(Popup()->GetItemData(index));
  }
  // Pumps first so that waiting messages are recorded. The count is a running total since Open,
  // not since the last call.
  size_t Broadcasts() {
    ui::test::Pump();
    return agentBroadcasts_.Count(RegisterWindowMessageW(kAgentPrefsMessageName));
  }
  void Screenshot(const std::string &name) {
    EXPECT_TRUE(ui::test::Screenshot(dialog_.get(), ScreenshotFile(name)));
  }

  // Members are destroyed in reverse order, so the dialog goes before the recorder and the folders
  // it uses.
  TempUserFolders folders_;
  RecordingWindow agentBroadcasts_;  // a top-level window of this process
  std::unique_ptr<WUPrefsDialog> dialog_;
};

TEST_F(PrefsDialogTest, TheBoxesShowTheStoredPreferences) {
  struct Case {
    const char *name;
    std::function<void()> store;
    bool autoCheck, background, problems, mine, wideArea;
    int32_t interval;
  };
  // The first row gives the defaults that the others depart from. An interval the popup doesn't
  // offer falls back to the weekly one: 3600 is shown, and stored again, as 604800.
  const Case cases[] = {
      {"nothing stored", [] {}, true, true, true, true, false, 604800},
      {"everything the other way",
       [] {
         // This key and the wide-area one are negative, so true here means an unticked box, and
         // false for kPrefNoWideAreaBrowsing a ticked one.
         StoreBoolean(kPrefDontAutocheckForUpdates, kProgramPrefsDomain, true);
         StoreBoolean(kPrefMonitorUpdates, kAgentPrefsDomain, false);
         // The popup still shows this interval, though disabled, while opening the dialog replaces
         // the stored value with 0 because the background check is off.
         ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefMonitorUpdatesInterval, 2592000, kAgentPrefsDomain), 0);
         StoreBoolean(kPrefMonitorFiltered, kAgentPrefsDomain, false);
         StoreBoolean(kPrefNoWideAreaBrowsing, kAgentPrefsDomain, false);
       },
       false, false, true, false, true, 2592000},
      {"an interval of no choice",
       [] { ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefMonitorUpdatesInterval, 3600, kAgentPrefsDomain), 0); }, true,
       true, true, true, false, 604800},
      {"a daily check",
       [] { ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefMonitorUpdatesInterval, 86400, kAgentPrefsDomain), 0); }, true,
       true, true, true, false, 86400},
      {"monitoring off",
       [] {
         // Both dependent boxes appear unticked and disabled although wide-area browsing is
         // allowed here and the filter has its ticked default: monitoring that is off overrides
         // them.
         StoreBoolean(kPrefMonitorProblems, kAgentPrefsDomain, false);
         StoreBoolean(kPrefNoWideAreaBrowsing, kAgentPrefsDomain, false);
       },
       true, true, false, false, false, 604800},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Declared in the loop, so the row starts with nothing stored; Close at the end of the row
    // ends the dialog before these folders go.
    TempUserFolders folders;
    c.store();
    Open();
    EXPECT_EQ(Checked(kAutoCheckUpdatesBoxId), c.autoCheck);
    EXPECT_EQ(Checked(kBackgroundUpdatesBoxId), c.background);
    EXPECT_EQ(SelectedInterval(), c.interval);
    // The popup can be used just when the background check is ticked, and the two monitoring boxes
    // below just when problems are monitored.
    EXPECT_EQ(Enabled(kUpdateIntervalPopupId), c.background);
    EXPECT_EQ(Checked(kMonitorProblemsBoxId), c.problems);
    EXPECT_EQ(Checked(kMonitorMineBoxId), c.mine);
    EXPECT_EQ(Checked(kWideAreaMonitorBoxId), c.wideArea);
    EXPECT_EQ(Enabled(kMonitorMineBoxId), c.problems);
    EXPECT_EQ(Enabled(kWideAreaMonitorBoxId), c.problems);
    // The update rows were stored as shown; a check that is off has no interval.
    EXPECT_EQ(Stored(kPrefMonitorUpdatesInterval, kAgentPrefsDomain),
              std::to_string(c.background ? c.interval : 0));
    Close();
  }
}

TEST_F(PrefsDialogTest, EachChangeIsStoredAndAnAgentChangeBroadcastOnce) {
  struct Case {
    const char *name;
    std::function<void()> act;
    KVStringRef key;
    KVStringRef domain;
    const char *stored;
    size_t broadcasts;
  };
  // Each row acts once on a dialog showing the defaults. The start check is ticked, so a click
  // unticks it and stores "true" under its negative key; the wide-area box is unticked, so a click
  // ticks it and stores "false". In the popup item 0 is daily and item 1 weekly, the default, so
  // choosing item 1 changes nothing and sends nothing.
  const Case cases[] = {
      {"update check at start: no broadcast", [this] { Click(kAutoCheckUpdatesBoxId); },
       kPrefDontAutocheckForUpdates, kProgramPrefsDomain, "true", 0},
      {"background check off", [this] { Click(kBackgroundUpdatesBoxId); },
       kPrefMonitorUpdatesInterval, kAgentPrefsDomain, "0", 1},
      {"daily", [this] { ui::test::ChooseComboItem(Popup(), 0); }, kPrefMonitorUpdatesInterval,
       kAgentPrefsDomain, "86400", 1},
      {"weekly again: unchanged", [this] { ui::test::ChooseComboItem(Popup(), 1); },
       kPrefMonitorUpdatesInterval, kAgentPrefsDomain, "604800", 0},
      {"monitoring off", [this] { Click(kMonitorProblemsBoxId); }, kPrefMonitorProblems,
       kAgentPrefsDomain, "false", 1},
      {"all stations", [this] { Click(kMonitorMineBoxId); }, kPrefMonitorFiltered,
       kAgentPrefsDomain, "false", 1},
      {"over the Internet", [this] { Click(kWideAreaMonitorBoxId); }, kPrefNoWideAreaBrowsing,
       kAgentPrefsDomain, "false", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TempUserFolders folders;
    Open();
    c.act();
    EXPECT_EQ(Stored(c.key, c.domain), c.stored);
    EXPECT_EQ(Broadcasts(), c.broadcasts);
    Close();
  }
}

TEST_F(PrefsDialogTest, UntickingMonitoringUnticksAndDisablesItsTwoBoxes) {
  // The wide-area box is unticked by default; this lets both dependent boxes start ticked, so that
  // the click has something to clear.
  StoreBoolean(kPrefNoWideAreaBrowsing, kAgentPrefsDomain, false);
  Open();
  ASSERT_TRUE(Checked(kMonitorMineBoxId));
  ASSERT_TRUE(Checked(kWideAreaMonitorBoxId));
  Click(kMonitorProblemsBoxId);
  for (UINT id : {kMonitorMineBoxId, kWideAreaMonitorBoxId}) {
    EXPECT_FALSE(Checked(id)) << id;
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_EQ(Stored(kPrefMonitorProblems, kAgentPrefsDomain), "false");
  EXPECT_EQ(Stored(kPrefMonitorFiltered, kAgentPrefsDomain), "false");
  EXPECT_EQ(Stored(kPrefNoWideAreaBrowsing, kAgentPrefsDomain), "true");
  // One click changed three stored values, yet the agent hears of them in a single message.
  EXPECT_EQ(Broadcasts(), 1u);

  Click(kMonitorProblemsBoxId);
  EXPECT_TRUE(Enabled(kMonitorMineBoxId));
  EXPECT_TRUE(Enabled(kWideAreaMonitorBoxId));
  EXPECT_EQ(Stored(kPrefMonitorProblems, kAgentPrefsDomain), "true");
  // The total since Open: one for unticking, one for ticking again.
  EXPECT_EQ(Broadcasts(), 2u);
}

TEST_F(PrefsDialogTest, TickingMineTheFirstTimeCopiesTheConfiguredStationsIntoTheAgentsFilter) {
  // The configured list maps an address as text to a dictionary holding the station's name. The
  // third station is left out here so that it can be added later.
  KVOwned configured(KVDictionaryCreateStandard());
  for (const Station &station : {kStations[0], kStations[1]}) {
    KVOwned key(KVStringCreateWithCString(nullptr, station.macText, kKVStringEncodingUTF8));
    KVOwned entry(KVDictionaryCreateStandard());
    KVOwned name(KVStringCreateWithCString(nullptr, station.name, kKVStringEncodingUTF8));
    ASSERT_EQ(KVDictionarySetValue(entry.get(), kPrefDeviceName, name.get()), 0);
    ASSERT_EQ(KVDictionarySetValue(configured.get(), key.get(), entry.get()), 0);
  }
  ASSERT_EQ(Prefs_SetAppValue(kPrefConfiguredList, configured.get(), kProgramPrefsDomain), 0);
  // The box is ticked by default, so it has to be stored as off for the later click to be the
  // first tick.
  StoreBoolean(kPrefMonitorFiltered, kAgentPrefsDomain, false);
  Open();
  KVOwned before(Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain));
  EXPECT_EQ(before.get(), nullptr) << "opening the dialog with the box unticked copies nothing";

  Click(kMonitorMineBoxId);
  KVOwned copied(Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain));
  ASSERT_NE(copied.get(), nullptr);
  EXPECT_TRUE(KVEqual(copied.get(), configured.get()));
  EXPECT_EQ(Broadcasts(), 1u);

  // A filter of the agent's own is never replaced.
  AddConfiguredBaseStation(kStations[2].mac, kStations[2].name);
  // The reference is taken after the third station was added, so a new copy of the two-station
  // list made above would show up as a difference.
  KVOwned withThird(Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain));
  // The box is ticked at this point: the first click unticks it, the second ticks it again, which
  // is the step that must leave the filter alone.
  Click(kMonitorMineBoxId);
  Click(kMonitorMineBoxId);
  KVOwned after(Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain));
  EXPECT_TRUE(KVEqual(after.get(), withThird.get()));
}

TEST_F(PrefsDialogTest, WithoutSavedPasswordsThereIsNoListNoDeleteAndTheDialogIsShorter) {
  struct Layout {
    bool list;
    int32_t clientHeight;
  };
  // Opens the dialog, checks what holds with and without the list, and returns what differs. Each
  // call opens a new dialog, so passwords saved between two calls are seen by the second.
  auto look = [&](const char *screenshot) {
    Open();
    CWnd *help = Item(kPrefsHelpButtonId);
    const std::vector<LayoutEntry> &registry = dialog_->Layout().Registry();
    // The help button hangs 12 below the last registered control, and the dialog ends 12 below the
    // button. With that control ending at 300 and a button 20 high, the button spans 312 to 332
    // and the client area ends at 344.
    const CRect last = RectIn(dialog_.get(), registry.back().window);
    const CRect helpRect = RectIn(dialog_.get(), help);
    CRect client;
    dialog_->GetClientRect(&client);
    EXPECT_EQ(helpRect.top, last.bottom + 12);
    EXPECT_EQ(client.bottom, helpRect.bottom + 12);
    EXPECT_EQ(Item(kDeletePasswordsButtonId) != nullptr, List() != nullptr);
    Screenshot(screenshot);
    Layout seen{List() != nullptr, client.Height()};
    if (seen.list) {
      EXPECT_EQ(RectIn(dialog_.get(), Item(kDeletePasswordsButtonId)).left, RectIn(dialog_.get(), List()).left);
      // No row is selected yet, so there is nothing to delete.
      EXPECT_FALSE(Enabled(kDeletePasswordsButtonId));
    }
    Close();
    return seen;
  };
  // Has to be measured before any password is saved, as the saved ones are what brings in the
  // list.
  const Layout without = look("prefs_dialog_without_passwords.png");
  EXPECT_FALSE(without.list);
  for (const Station &station : kStations) SavePassword(station);
  const Layout with = look("prefs_dialog_with_passwords.png");
  EXPECT_TRUE(with.list);
  EXPECT_GT(with.clientHeight, without.clientHeight);
}

TEST_F(PrefsDialogTest, TheListShowsEachSavedPasswordsStationAndDeletesExactlyTheSelectedRows) {
  for (const Station &station : kStations) SavePassword(station);
  Open();
  ASSERT_NE(List(), nullptr);
  ASSERT_EQ(List()->GetItemCount(), 3);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(List()->GetItemText(row, 0).ToUtf8(), kStations[row].name);
    EXPECT_EQ(List()->GetItemText(row, 1).ToUtf8(), kStations[row].macText);
  }

  ui::test::ClickListItem(List(), 0);
  // The last argument adds the row to the selection instead of replacing it. Rows 0 and 2 leave a
  // gap: once row 0 is gone, the old row 2 sits at index 1, so deleting by outdated indexes would
  // hit the wrong station.
  ui::test::ClickListItem(List(), 2, 0, true);
  ui::test::Pump();
  EXPECT_EQ(List()->GetSelectedCount(), 2u);
  EXPECT_TRUE(Enabled(kDeletePasswordsButtonId));
  Click(kDeletePasswordsButtonId);

  ASSERT_EQ(List()->GetItemCount(), 1);
  EXPECT_EQ(List()->GetItemText(0, 0).ToUtf8(), "Den");
  // The store is checked besides the list, since a row could vanish while its password stayed.
  EXPECT_EQ(SavedPasswords(), "Den/02:00:00:00:00:01");
  EXPECT_FALSE(Enabled(kDeletePasswordsButtonId));
}

TEST_F(PrefsDialogTest, EnterStoresTheMainBoxesAgainAndCloses) {
  StoreBoolean(kPrefDontAutocheckForUpdates, kProgramPrefsDomain, false);
  auto dialog = std::make_unique<WUPrefsDialog>();
  // Queued before DoModal, which doesn't return until the dialog is closed; the handler is what
  // closes it.
  ui::test::OnNextModal([](CDialog *shown) {
    // Changed without a click: only Enter stores it.
    shown->CheckDlgButton(kAutoCheckUpdatesBoxId, BST_UNCHECKED);
    EXPECT_EQ(Stored(kPrefDontAutocheckForUpdates, kProgramPrefsDomain), "false");
    ui::test::PressKey(shown, VK_RETURN);
  });
  EXPECT_EQ(dialog->DoModal(), IDOK);
  // The unticked box is stored as true because the key is negative.
  EXPECT_EQ(Stored(kPrefDontAutocheckForUpdates, kProgramPrefsDomain), "true");
}

TEST_F(PrefsDialogTest, HelpOpensItsTopicThroughTheProgramsAssistantAndNothingWithoutOne) {
  RecordingOpener opener;
  AdminApp app;
  // The topic page is expected in the folder of this start page, so both files are written side by
  // side.
  app.helpFilePath = CString((folders_.root() + "/index.html").c_str());
  WriteFileText(folders_.root() + "/index.html", "start");
  WriteFileText(folders_.root() + "/2126.html", "preferences");
  Open();
  Click(kPrefsHelpButtonId);  // no assistant yet: no page, no alert
  {
    // Constructing the assistant makes it the current one, and it stays so for the click in this
    // block.
    WendockAssistant assistant;
    ASSERT_EQ(GetWendockAssistant(), &assistant);
    Click(kPrefsHelpButtonId);
  }
  const std::vector<std::string> start = opener.NextStart();
  ASSERT_EQ(start.size(), 2u);
  // The second part of the recorded start is the page opened: the dialog's own topic, not the
  // start page.
  EXPECT_EQ(start[1], folders_.root() + "/2126.html");
}

}  // namespace
