// The disk preferences: the two switches, the list of remembered disks, the
// selected disk's action and the removal of its entry, and the single
// instance of the program.
#include "agent/diskprefs/disk_prefs_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/diskprefs/disk_prefs_app.h"
#include "agent/disks/disk_settings.h"
#include "app/controls/control_access.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/sync/sync_wait.h"
#include "platform/ui/ui_test_drawn_texts.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/platform/ui/paint_sweep.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_folder.h"

namespace {

using Lines = std::vector<std::string>;

std::string Text(CWnd *parent, UINT id) {
  std::string text;
  GetControlTextUTF8(parent, id, &text);
  return text;
}

// Gives null when the control under this id is not a CListCtrl; the helpers below use the result
// directly, so the dialog template must hold the list.
CListCtrl *DiskList(CDialog *dialog) { return dynamic_cast<CListCtrl *>(dialog->GetDlgItem(IDC_PREFS_DISK_LIST)); }

// Reads column 0 from the top row down, so the result has the list's own row order; a test that
// doesn't care about order sorts it first.
Lines ListedNames(CDialog *dialog) {
  Lines names;
  CListCtrl *list = DiskList(dialog);
  for (int i = 0; i < list->GetItemCount(); ++i) names.push_back(list->GetItemText(i, 0).ToUtf8());
  return names;
}

// Selects the item named name, as a click on it does.
void Select(CDialog *dialog, const std::string &name) {
  // Compares whole UTF-8 names and doesn't stop at the first match, so a test with two disks of
  // one name has to select by row instead.
  CListCtrl *list = DiskList(dialog);
  for (int i = 0; i < list->GetItemCount(); ++i) {
    if (list->GetItemText(i, 0).ToUtf8() == name) list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  // The dialog gets to handle what the selection left in the message queue before the test reads
  // its controls.
  ui::test::Pump();
}

// The MAC text of the selected item's disk; empty without a selection.
std::string SelectedMAC(CDialog *dialog) {
  CListCtrl *list = DiskList(dialog);
  // Searching from -1 starts at the first row; the result is negative when no row is selected.
  int item = list->GetNextItem(-1, LVNI_SELECTED);
  std::string mac;
  // Each row's item data holds its disk's settings entry. It is borrowed from the dialog here, so
  // it is not released.
  if (item >= 0) DiskMACText(reinterpret_cast<KVTypeRef>(list->GetItemData(item)), &mac);
  return mac;
}

// An empty string stands for no selection, which is how the tests check that nothing is selected.
std::string SelectedName(CDialog *dialog) {
  CListCtrl *list = DiskList(dialog);
  int item = list->GetNextItem(-1, LVNI_SELECTED);
  return item >= 0 ? list->GetItemText(item, 0).ToUtf8() : "";
}

// Passes valid through, so that a test can tell a stored false from a preference that holds no
// usable value.
bool Preference(KVStringRef key, bool *valid) {
  return Prefs_GetAppBooleanValue(key, kDiskAgentPrefsDomain, valid);
}

// A disk record named name with MAC byte macByte and two volumes of flags.
KVTypeRef NewNamedDisk(const char *name, uint8_t macByte, int32_t flags) {
  // Both volumes get the same flags, so the choices a disk offers don't depend on which volume is
  // looked at. The caller owns the record and puts it in a KVOwned.
  KVTypeRef disk = NewDiskRecord(macByte, "office.local.", {{"Music", flags, true}, {"Photos", flags, true}},
                                 {"192.0.2.5"});
  KVOwned text(KVStringCreateWithCString(nullptr, name, kKVStringEncodingUTF8));
  KVDictionarySetValue(disk, KVSTR("name"), text.get());
  return disk;
}

// The saved entry of MAC byte macByte; null when there is none.
KVTypeRef CopySavedEntry(uint8_t macByte) {
  KVOwned settings(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
  char key[] = "00:11:22:33:44:00";
  // Offset 15 is where the last pair of the 17 characters begins, and size 3 leaves room for two
  // digits and the ending null: macByte 3 gives 00:11:22:33:44:03.
  snprintf(key + 15, 3, "%02X", macByte);
  KVOwned text(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef entry = KVIsDictionary(settings.get()) ? KVDictionaryGetValue(settings.get(), text.get()) : nullptr;
  // The entry belongs to settings, which is released on return, so it gets a reference of its own.
  // The caller has to release it.
  return entry ? KVRetain(entry) : nullptr;
}

// Gives each test fresh user folders, so that the preferences and disk entries one test saves are
// not there for the next.
class DiskPrefsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    UsePrivateRuntimeFolder();
    folders_ = std::make_unique<TempUserFolders>();
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp: the folders go while the base fixture is still up.
    folders_.reset();
    UiTest::TearDown();
  }

  // Remembers disks as the agent saves them: Office (user, no guest),
  // Cellar (disk password and guest), Attic (guest).
  static void RememberThreeDisks() {
    // The flags differ by single bits: 0x6 is 0x2 with 0x4 added, and the two disks that have 0x4
    // are those expected to offer Guest. 0x16 adds 0x10 as well, and that disk's user button is
    // expected to read "Connect with Password".
    KVOwned office(NewNamedDisk("Office", 1, 0x2)), cellar(NewNamedDisk("Cellar", 2, 0x16)),
        attic(NewNamedDisk("Attic", 3, 0x6));
    // A failed ASSERT leaves this helper but not the test that called it, which then goes on with
    // fewer disks remembered.
    ASSERT_EQ(SaveDiskSettings(office.get(), kDiskActionUser, nullptr), kNoErr);
    ASSERT_EQ(SaveDiskSettings(cellar.get(), kDiskActionGuest, nullptr), kNoErr);
    ASSERT_EQ(SaveDiskSettings(attic.get(), kDiskActionIgnore, nullptr), kNoErr);
  }

  // The handler is queued first because DoModal returns no sooner than the dialog ends. It runs
  // inside the modal loop and has to end the dialog itself, or the test never gets past this call.
  static void Run(const ui::test::ModalHandler &handler) {
    ui::test::OnNextModal(handler);
    WDDiskPrefsDialog dialog;
    dialog.DoModal();
  }

  std::unique_ptr<TempUserFolders> folders_;
};

TEST_F(DiskPrefsTest, WithoutDiskSettingsTheListIsEmptyAndNothingIsSelected) {
  Run([&](CDialog *dialog) {
    EXPECT_TRUE(ListedNames(dialog).empty());
    EXPECT_TRUE(IsControlVisible(dialog, IDC_PREFS_NO_SELECTION));
    for (UINT id : {IDC_PREFS_NAME, IDC_PREFS_IGNORE, IDC_PREFS_GUEST, IDC_PREFS_USER}) {
      EXPECT_FALSE(IsControlVisible(dialog, id)) << id;
    }
    // Both switches default to on; discovery is written back.
    EXPECT_EQ(GetCheckState(dialog, IDC_PREFS_DISCOVER), BST_CHECKED);
    EXPECT_EQ(GetCheckState(dialog, IDC_PREFS_SHOW_ICON), BST_CHECKED);
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_PREFS_SHOW_ICON));
    // Starts as false, so the check below passes only if the read sets it.
    bool valid = false;
    EXPECT_TRUE(Preference(kPrefDiscoverDisks, &valid));
    EXPECT_TRUE(valid);
    ASSERT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("disk_prefs_no_selection.png")));
    dialog->EndDialog(IDCANCEL);
  });
}

TEST_F(DiskPrefsTest, DiscoveryOffTurnsTheIconOffAndDisablesItsBox) {
  Run([&](CDialog *dialog) {
    ui::test::Click(dialog->GetDlgItem(IDC_PREFS_DISCOVER));
    ui::test::Pump();
    EXPECT_EQ(GetCheckState(dialog, IDC_PREFS_SHOW_ICON), BST_UNCHECKED);
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_PREFS_SHOW_ICON));
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_PREFS_SHOW_ICON_NOTE));
    bool valid = false;
    EXPECT_FALSE(Preference(kPrefDiscoverDisks, &valid));
    EXPECT_TRUE(valid);
    // The icon's switch was never clicked, yet a false is stored for it too: turning discovery off
    // writes both preferences.
    EXPECT_FALSE(Preference(kPrefShowInMenuBar, &valid));
    EXPECT_TRUE(valid);
    // On again: the icon box comes back enabled but stays off.
    ui::test::Click(dialog->GetDlgItem(IDC_PREFS_DISCOVER));
    ui::test::Pump();
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_PREFS_SHOW_ICON));
    EXPECT_EQ(GetCheckState(dialog, IDC_PREFS_SHOW_ICON), BST_UNCHECKED);
    EXPECT_TRUE(Preference(kPrefDiscoverDisks, &valid));
    dialog->EndDialog(IDCANCEL);
  });
  // The next start reads what was written.
  Run([&](CDialog *dialog) {
    EXPECT_EQ(GetCheckState(dialog, IDC_PREFS_DISCOVER), BST_CHECKED);
    EXPECT_EQ(GetCheckState(dialog, IDC_PREFS_SHOW_ICON), BST_UNCHECKED);
    dialog->EndDialog(IDCANCEL);
  });
}

TEST_F(DiskPrefsTest, TheSelectedDiskShowsItsActionAndTheChoicesItOffers) {
  RememberThreeDisks();
  Run([&](CDialog *dialog) {
    Lines names = ListedNames(dialog);
    // Sorted, so the check holds whatever order the rows come in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Lines{"Attic", "Cellar", "Office"}));
    // Entries in the list don't cause one to be selected when the dialog opens.
    EXPECT_EQ(SelectedName(dialog), "");
    struct Case {
      const char *name;
      UINT checked;
      bool guest;
      const char *userButton;
    } cases[] = {
        {"Office", IDC_PREFS_USER, false, "Connect as User"},
        {"Cellar", IDC_PREFS_GUEST, true, "Connect with Password"},
        {"Attic", IDC_PREFS_IGNORE, true, "Connect as User"},
    };
    // The disks are selected one after another in the same dialog, so each step also shows that
    // the previous disk's button, name and choices were replaced. Cellar after Office, for
    // example, must bring the Guest button back.
    for (const Case &c : cases) {
      Select(dialog, c.name);
      EXPECT_EQ(Text(dialog, IDC_PREFS_NAME), c.name);
      EXPECT_FALSE(IsControlVisible(dialog, IDC_PREFS_NO_SELECTION));
      for (UINT id : {IDC_PREFS_IGNORE, IDC_PREFS_GUEST, IDC_PREFS_USER}) {
        // Checks the three buttons together: for Attic, Ignore must be checked and both Guest and
        // User unchecked.
        EXPECT_EQ(GetCheckState(dialog, id), id == c.checked ? BST_CHECKED : BST_UNCHECKED) << c.name << " " << id;
      }
      EXPECT_EQ(IsControlVisible(dialog, IDC_PREFS_GUEST), c.guest) << c.name;
      EXPECT_EQ(Text(dialog, IDC_PREFS_USER), c.userButton) << c.name;
      EXPECT_TRUE(ui::test::ShowsWholeText(dialog->GetDlgItem(IDC_PREFS_USER))) << c.name;
    }
    // The loop ends on Attic; Cellar is selected again so that the picture shows the three choices
    // and the password wording.
    Select(dialog, "Cellar");
    ASSERT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("disk_prefs_selection.png")));
    dialog->EndDialog(IDCANCEL);
  });
}

// The disk's name, as the disk announced it, is shown as it is beside the
// list: an '&' in it is a character, not the mark of a mnemonic.
TEST_F(DiskPrefsTest, TheSelectedDisksNameIsShownAsItIs) {
  // The bytes are the UTF-8 forms of two accented letters. The letters after them, r and m, are
  // not hex digits, so each escape ends where it should.
  const char kName[] = "Tom & J\xC3\xA9r\xC3\xB4me's R&D";
  KVOwned disk(NewNamedDisk(kName, 4, 0x6));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionGuest, nullptr), kNoErr);
  Run([&](CDialog *dialog) {
    Select(dialog, kName);
    const std::vector<std::u16string> drawn = ui::test::DrawnTexts(dialog);
    EXPECT_TRUE(ui::test::DrawnTextsHold(drawn, CString(kName).Str())) << "the name as it is";
    // Taken as a mnemonic mark, the '&' would vanish and leave the two spaces around it side by
    // side, which is the text looked for here.
    EXPECT_FALSE(ui::test::DrawnTextsHold(drawn, u"Tom  J")) << "no '&' dropped";
    dialog->EndDialog(IDCANCEL);
  });
}

TEST_F(DiskPrefsTest, AnActionChangeWritesEveryVolumeAndKeepsTheSelection) {
  RememberThreeDisks();
  Run([&](CDialog *dialog) {
    Select(dialog, "Attic");
    ui::test::Click(dialog->GetDlgItem(IDC_PREFS_GUEST));
    ui::test::Pump();
    EXPECT_EQ(SelectedName(dialog), "Attic");
    EXPECT_EQ(GetCheckState(dialog, IDC_PREFS_GUEST), BST_CHECKED);
    KVOwned entry(CopySavedEntry(3));
    ASSERT_NE(entry.get(), nullptr);
    // The value -1 remains when a path is missing from the entry, so a volume without an action
    // can't pass as Guest.
    int64_t first = -1, second = -1;
    KVExtractFormatted(entry.get(), &first, "volumes.[0].action:int64");
    KVExtractFormatted(entry.get(), &second, "volumes.[1].action:int64");
    EXPECT_EQ(first, kDiskActionGuest);
    EXPECT_EQ(second, kDiskActionGuest);
    // Attic was saved with Ignore before. After the change to Guest the entry must have no action
    // of its own, while its volumes carry theirs.
    EXPECT_EQ(KVDictionaryGetValue(entry.get(), KVSTR("action")), nullptr);
    // And back to Ignore: the entry's own action too.
    ui::test::Click(dialog->GetDlgItem(IDC_PREFS_IGNORE));
    ui::test::Pump();
    EXPECT_EQ(SelectedName(dialog), "Attic");
    // Copied again, since the first copy shows what was saved before this click.
    KVOwned ignored(CopySavedEntry(3));
    int64_t action = -1;
    KVExtractFormatted(ignored.get(), &action, "action:int64");
    EXPECT_EQ(action, kDiskActionIgnore);
    dialog->EndDialog(IDCANCEL);
  });
}

// The agent saves the disk anew (its second address confirmed) while the
// list shows the older entry: a click changes only the action.
TEST_F(DiskPrefsTest, AnActionClickKeepsTheAddressesTheAgentSavedSince) {
  RememberThreeDisks();
  Run([&](CDialog *dialog) {
    Select(dialog, "Office");
    // The same MAC byte as the Office already listed, so this save replaces its entry. The dialog
    // is not refreshed and still holds the one with a single address.
    KVOwned office(NewDiskRecord(1, "office.local.", {{"Music", 0x2, true}, {"Photos", 0x2, true}},
                                 {"192.0.2.5", "192.0.2.6"}));
    KVDictionarySetValue(office.get(), KVSTR("name"), KVSTR("Office"));
    ASSERT_EQ(SaveDiskSettings(office.get(), kDiskActionUser, nullptr), kNoErr);
    // Taken before the click, as the state the addresses must still equal afterwards.
    KVOwned saved(CopySavedEntry(1));
    ui::test::Click(dialog->GetDlgItem(IDC_PREFS_IGNORE));
    ui::test::Pump();
    KVOwned entry(CopySavedEntry(1));
    ASSERT_NE(entry.get(), nullptr);
    int64_t action = -1;
    KVExtractFormatted(entry.get(), &action, "action:int64");
    EXPECT_EQ(action, kDiskActionIgnore);
    KVTypeRef addresses = KVDictionaryGetValue(entry.get(), KVSTR("sockaddrs"));
    // Counts 0 when the key is missing or no array. A click that wrote the listed entry back would
    // leave one address here instead of two.
    EXPECT_EQ(KVIsArray(addresses) ? KVArrayGetCount(addresses) : 0, 2);
    EXPECT_TRUE(KVEqual(addresses, KVDictionaryGetValue(saved.get(), KVSTR("sockaddrs"))));
    dialog->EndDialog(IDCANCEL);
  });
}

TEST_F(DiskPrefsTest, RefreshKeepsTheOldCopyWhileItSelectsByAnEntryFromIt) {
  RememberThreeDisks();
  Run([&](CDialog *dialog) {
    Select(dialog, "Cellar");
    CListCtrl *list = DiskList(dialog);
    // The entry lives in the copy of diskSettings that Refresh replaces.
    auto entry = reinterpret_cast<KVTypeRef>(list->GetItemData(list->GetNextItem(-1, LVNI_SELECTED)));
    // The test takes no reference on entry, so the dialog's old copy has to outlive the search for
    // the row to select. Released earlier, it would leave entry dangling.
    dynamic_cast<WDDiskPrefsDialog *>(dialog)->Refresh(entry);
    EXPECT_EQ(SelectedName(dialog), "Cellar");
    EXPECT_EQ(Text(dialog, IDC_PREFS_NAME), "Cellar");
    dialog->EndDialog(IDCANCEL);
  });
}

// Two disks under one name (two disks of one model): an action click
// changes the selected one, which stays selected, so that the next click
// changes it too; whichever row of the two it is.
TEST_F(DiskPrefsTest, ActionClicksStayOnTheSelectedDiskOfTwoWithOneName) {
  // Alike in name and flags; the MAC is what tells them apart, so the test follows the selection
  // by MAC and not by name.
  KVOwned first(NewNamedDisk("Office", 1, 0x6)), second(NewNamedDisk("Office", 2, 0x6));
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    // The pass before left one of the disks at User, so both go back to Ignore before the next row
    // is tried.
    ASSERT_EQ(SaveDiskSettings(first.get(), kDiskActionIgnore, nullptr), kNoErr);
    ASSERT_EQ(SaveDiskSettings(second.get(), kDiskActionIgnore, nullptr), kNoErr);
    // Declared outside the handler because the saved entries are compared with it after the dialog
    // has closed.
    std::string chosen;
    Run([&](CDialog *dialog) {
      DiskList(dialog)->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
      ui::test::Pump();
      chosen = SelectedMAC(dialog);
      ui::test::Click(dialog->GetDlgItem(IDC_PREFS_GUEST));
      ui::test::Pump();
      EXPECT_EQ(SelectedMAC(dialog), chosen);
      // A second click in the same dialog: had the first moved the selection to the other disk,
      // this one would change the wrong entry.
      ui::test::Click(dialog->GetDlgItem(IDC_PREFS_USER));
      ui::test::Pump();
      EXPECT_EQ(SelectedMAC(dialog), chosen);
      dialog->EndDialog(IDCANCEL);
    });
    for (uint8_t macByte : {1, 2}) {
      KVOwned entry(CopySavedEntry(macByte));
      std::string mac;
      ASSERT_TRUE(DiskMACText(entry.get(), &mac));
      int64_t action = -1;
      KVExtractFormatted(entry.get(), &action, "volumes.[0].action:int64");
      // If the selected row was the disk with MAC byte 1, entry 1 must read User from the last
      // click, and entry 2 must still read Ignore.
      EXPECT_EQ(action, mac == chosen ? kDiskActionUser : kDiskActionIgnore) << mac;
    }
  }
}

TEST_F(DiskPrefsTest, DeleteAndBackspaceRemoveTheSelectedEntry) {
  RememberThreeDisks();
  Run([&](CDialog *dialog) {
    CListCtrl *list = DiskList(dialog);
    ui::test::PressKey(list, VK_DELETE);  // nothing selected: nothing removed
    ui::test::Pump();
    EXPECT_EQ(ListedNames(dialog).size(), 3u);
    Select(dialog, "Office");
    ui::test::PressKey(list, VK_DELETE);
    ui::test::Pump();
    Select(dialog, "Attic");
    ui::test::PressKey(list, VK_BACK);
    ui::test::Pump();
    // Delete took Office and Backspace took Attic, and neither removal passed the selection on to
    // the remaining row.
    EXPECT_EQ(ListedNames(dialog), (Lines{"Cellar"}));
    EXPECT_EQ(SelectedName(dialog), "");
    EXPECT_TRUE(IsControlVisible(dialog, IDC_PREFS_NO_SELECTION));
    dialog->EndDialog(IDCANCEL);
  });
  // Read after the dialog has closed: the entries are gone from the saved settings, not just from
  // the list.
  EXPECT_EQ(CopySavedEntry(1), nullptr);
  EXPECT_EQ(CopySavedEntry(3), nullptr);
  KVOwned kept(CopySavedEntry(2));
  EXPECT_NE(kept.get(), nullptr);
}

// Painted large, with a disk selected and the list focused, the window
// hands no work to Qt's thread pool.
TEST_F(DiskPrefsTest, PaintedLargeTheWindowHandsNoWorkToQtsPool) {
  RememberThreeDisks();
  Run([&](CDialog *dialog) {
    CListCtrl *list = DiskList(dialog);
    // The third argument is the mask of states to change, so the row becomes both selected and
    // focused in one call.
    list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list->SetFocus();
    EXPECT_EQ(PoolThreadsPaintingLarge(dialog, QSize(1200, 900)), 0) << "the paint handed work to Qt's thread pool";
    dialog->EndDialog(IDCANCEL);
  });
}

TEST_F(DiskPrefsTest, ClosingTheWindowEndsTheDialog) {
  // The handler never calls EndDialog, so Run returns only if the dialog ends itself on WM_CLOSE.
  Run([&](CDialog *dialog) { dialog->SendMessage(WM_CLOSE, 0, 0); });
}

TEST_F(DiskPrefsTest, ASecondInstanceOpensNoWindow) {
  // Stands in for a running instance. FALSE leaves the mutex unowned, so its mere existence under
  // this name has to be enough to stop the second start.
  HANDLE first = CreateMutexW(nullptr, FALSE, kDiskPrefsInstanceMutexName);
  ASSERT_NE(first, nullptr);
  {
    WDDiskPrefsApp app;
    EXPECT_FALSE(app.InitInstance());  // a dialog would fail: no modal handler is queued
    app.ExitInstance();
  }
  // Frees the name, so that the same start now gets as far as its dialog.
  CloseHandle(first);
  WDDiskPrefsApp app;
  bool shown = false;
  ui::test::OnNextModal([&](CDialog *dialog) {
    shown = true;
    dialog->EndDialog(IDCANCEL);
  });
  // InitInstance returns FALSE here too, after the dialog has been shown and closed within it. The
  // result alone can't tell the two starts apart, which is why shown is checked.
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(shown);
  app.ExitInstance();
}

}  // namespace
