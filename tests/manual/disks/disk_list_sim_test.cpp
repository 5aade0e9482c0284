// The disk list of the Disks section against the simulated station: the
// tree and the details of disks and partitions, refreshes by monitor event,
// the internal disk's name check, configurations from a file, the erase
// offered with Ctrl, and disk records the page cannot trust.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "tests/manual/disks/disks_sim_fixture.h"

namespace {

using four_char_codes::C;

// Two leading spaces mark a partition under its disk. The internal disk goes by its name alone,
// while the USB disk's label puts its size before its hardware text.
const std::vector<std::string> kTwoDiskTree = {"Hoardbox Disk", "  Data", "14.9 GB - ACME 1.02",
                                               "  Photos (HFS+)", "  Backup"};

// Walks the tree from the internal disk to a USB disk and then to partitions, checking that the
// detail rows and the maintenance buttons follow the selection.
TEST_F(DisksSimTest, TheTreeListsDisksAndPartitionsAndTheirDetails) {
  SetTwoDisks();
  Show({C("MSto"), C("IntD"), C("ArcI"), C("EraI")});
  EXPECT_EQ(TabCodes(), (std::vector<int32_t>{64, 65}));
  EXPECT_EQ(TreeLines(), kTwoDiskTree);
  EXPECT_EQ(SelectedText(), "Hoardbox Disk") << "the first disk is selected";
  EXPECT_EQ(Row("nameField"), "Hoardbox Disk");
  EXPECT_EQ(Row("capacityField"), "931.5 GB");
  EXPECT_EQ(Row("SMARTStatus"), "Verified");
  ASSERT_NE(Control("DiskArchiveButton"), nullptr);
  ASSERT_NE(Control("DiskEraseButton"), nullptr);
  CRect archive, erase;
  Control("DiskArchiveButton")->GetWindowRect(&archive);
  Control("DiskEraseButton")->GetWindowRect(&erase);
  EXPECT_EQ(archive.top, erase.top);
  EXPECT_GT(erase.left, archive.right) << "Erase sits right of Archive";
  ASSERT_NE(Control("DisconnectAllUsers"), nullptr);
  EXPECT_TRUE(Control("DisconnectAllUsers")->IsWindowEnabled());
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-disks-internal-disk")));

  Select("14.9 GB - ACME 1.02");
  EXPECT_EQ(Row("nameField"), "ACME 1.02");
  EXPECT_EQ(Row("SMARTStatus"), "-");
  EXPECT_EQ(Control("DiskEraseButton"), nullptr) << "no maintenance of a USB disk";

  Select("Photos (HFS+)");
  EXPECT_EQ(Row("nameField"), "Photos");
  EXPECT_EQ(Row("capacityField"), "6.8 GB");
  EXPECT_EQ(Row("availableCapacityField"), "2.9 GB");
  // Used space is the capacity less the available space: 6.8 GB - 2.9 GB = 3.9 GB.
  EXPECT_EQ(Row("usedCapacityField"), "3.9 GB");
  EXPECT_EQ(Row("usersField"), "0");

  // The internal disk's partition shows its name in the editable field
  // while IDNm is empty; viewing it changes nothing.
  Select("Data");
  CWnd *field = list_->layoutManager.FindControlForCode(C("IDNm"));
  ASSERT_NE(field, nullptr);
  CString name;
  field->GetWindowText(name);
  EXPECT_EQ(name.ToUtf8(), "Data");
  EXPECT_EQ(Row("usersField"), "2");
  EXPECT_FALSE(session_->HasUnsavedChanges());
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-disks-partition")));
  // Each edit is stored at once.
  field->SetWindowText(u"");
  ui::test::Type(field, u"Archive");
  // The session already holds the new name here, with no commit of the page in between.
  EXPECT_EQ(Text("IDNm"), "Archive");
}

// Selects the last line, Backup, because a rebuilt tree would fall back to its first disk. Keeping
// the selection therefore shows that an identical list left the tree alone.
TEST_F(DisksSimTest, AnUnchangedListKeepsTheSelectionAndAChangedOneIsRebuilt) {
  SetTwoDisks();
  SetFeatures({C("MSto"), C("IntD"), C("AMon")});
  ReadAndShow();
  // The page pointers are looked up again after the sheet has been shown anew, so that the checks
  // below use the pages now on it.
  page_ = static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks));
  list_ = &page_->disksSubPage;
  Select("Backup");
  // A refresh of all pages brings the same list.
  sheet_->PopulateAllPages(false);
  EXPECT_EQ(SelectedText(), "Backup");
  EXPECT_EQ(Row("usersField"), "1");

  // The station reports a changed list: the page reads it again and shows it.
  sheet_->StartStatusMonitoring();
  // The event is pushed only once the simulated station has seen the monitor start.
  ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
  // Sizes are given in megabytes: 1907729 / 1024 / 1024 is about 1.82, shown as 1.8 TB.
  SetStation(C("MaSt"), "[{name=usb2;info=Pocket Disk;size=%ipartitions=[{name=Films;size=%i}]}]", 1907729,
             1907729);
  // The event carries only a number under MaSt, not the list, so the new lines can come only from
  // another read of the station.
  station_.Script().PushEvent(SimEvent_Object(KVOwned(Make("{MaSt=%i}", 1)).get()));
  // The old tree has five lines, so a count of two cannot be met before the new list is shown.
  ASSERT_TRUE(PumpUntil([&] { return TreeLines().size() == 2; })) << ::testing::PrintToString(TreeLines());
  EXPECT_EQ(TreeLines(), (std::vector<std::string>{"1.8 TB - Pocket Disk", "  Films"}));
  EXPECT_EQ(SelectedText(), "1.8 TB - Pocket Disk");
  EXPECT_EQ(list_->builtInDisk, nullptr) << "no internal disk listed any more";
  sheet_->StopStatusMonitoring();
}

// Each record takes another way to its label. With only info, the size comes before that text.
// Vendor and product replace info; a product equal to the vendor is shown once, giving "WD 2.0",
// and an empty revision adds nothing. Without info the bare name is used, even though size and
// vendor are present.
TEST_F(DisksSimTest, HardwareLabelsOfTheTree) {
  SetStation(C("MaSt"),
             "[{name=a;info=Bare Disk;size=%i}{name=b;info=i;size=%ivendor=WD;product=WD;revision=2.0;}"
             "{name=c;info=i;size=%ivendor=WD;product=Passport;revision=;}{name=d;size=%ivendor=WD;}]",
             1024, 2048, 512, 512);
  Show({C("MSto")});
  EXPECT_EQ(TreeLines(), (std::vector<std::string>{"1.0 GB - Bare Disk", "2.0 GB - WD 2.0",
                                                   "512.0 MB - WD Passport", "d"}));
}

TEST_F(DisksSimTest, ANameWithASlashIsCorrectedAndStopsTheUpdateOnce) {
  SetTwoDisks();
  Show({C("MSto"), C("IntD")});
  // Starts on the second tab, so that the check of the active tab below proves that the failed
  // validation switched back to the disk list.
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr);
  ui::test::Pump();
  // The name is put straight into the session because the field itself would not take the slash.
  ASSERT_EQ(session_->SetString(C("IDNm"), "Work/Stuff"), 0);
  CString alert;
  int alerts = 0;
  ui::test::OnNextModal([&](CDialog *dialog) {
    ++alerts;
    GetControlText(dialog, IDC_ERROR_MESSAGE, &alert);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  // Validation replaces the slash with an underscore and still returns false, so the user sees the
  // corrected name before anything is sent.
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(alert.ToUtf8(), "The value for \"Disk Name\" is invalid.");
  EXPECT_EQ(Text("IDNm"), "Work_Stuff");
  EXPECT_EQ(ActiveTab(), kPageDisks) << "the disk list is shown";
  EXPECT_EQ(SelectedText(), "Data") << "with the internal disk's name field";
  CWnd *field = list_->layoutManager.FindControlForCode(C("IDNm"));
  ASSERT_NE(field, nullptr);
  CString shown;
  field->GetWindowText(shown);
  EXPECT_EQ(shown.ToUtf8(), "Work_Stuff");
  EXPECT_EQ(CWnd::GetFocus(), field);
  // The corrected name passes and reaches the station.
  EXPECT_TRUE(page_->Validate(true));
  // The handler counts its calls, so a count still at one means the second validation raised no
  // further alert.
  EXPECT_EQ(alerts, 1);
  WriteAndReadBack();
  EXPECT_EQ(Text("IDNm"), "Work_Stuff");
}

// The internal disk's name field takes only what a disk name may hold: no
// '/' or ':', no leading '.', at most 27 bytes of UTF-8. What is typed
// reaches the station as it is shown.
TEST_F(DisksSimTest, ATypedDiskNameKeepsToWhatADiskNameMayHold) {
  SetTwoDisks();
  Show({C("MSto"), C("IntD")});
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr);
  ui::test::Pump();
  // 28 characters of three bytes make 84 bytes. Nine of them fill the 27 bytes exactly and a tenth
  // would need 30, so nine are held.
  const std::u16string wide(28, u'\u30c7');  // three bytes each
  const std::string nineWide = CString(std::u16string(9, u'\u30c7')).ToUtf8();
  struct Case {
    std::u16string typed;
    std::string held;
  } cases[] = {{u".Vault/Disk:One", "VaultDiskOne"}, {wide, nineWide}, {u"Loft.Store", "Loft.Store"}};
  // Typing drops a forbidden character, where validation puts an underscore in its place. Only a
  // leading dot is refused, so the one inside "Loft.Store" stays.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.held);
    // The tree keeps the partition's own name when IDNm changes, so "Data" finds the line in each
    // round.
    Select("Data");
    CWnd *field = list_->layoutManager.FindControlForCode(C("IDNm"));
    ASSERT_NE(field, nullptr);
    field->SetWindowText(u"");
    ui::test::Type(field, c.typed);
    CString shown;
    field->GetWindowText(shown);
    EXPECT_EQ(shown.ToUtf8(), c.held);
    WriteAndReadBack();
    EXPECT_EQ(Text("IDNm"), c.held);
    sheet_->PopulateAllPages(true);
    ui::test::Pump();
  }
}

// With no IDNm set, validation falls back to the internal disk's partition name and stores the
// corrected form in IDNm: ".hidden:disk" loses its leading dot and its colon becomes an
// underscore, giving "hidden_disk".
TEST_F(DisksSimTest, AnEmptyNameChecksThePartitionsName) {
  SetStation(C("MaSt"), "[{name=H;builtin=%bsize=%ipartitions=[{name=.hidden:disk;size=%i}]}]", 1, 100, 100);
  Show({C("MSto"), C("IntD")});
  ui::test::OnNextModal([](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); });
  EXPECT_FALSE(list_->Validate(true));
  EXPECT_EQ(Text("IDNm"), "hidden_disk");
  // Without IntD the name is not checked.
  SetFeatures({C("MSto")});
  Reshow();
  list_ = &static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks))->disksSubPage;
  EXPECT_TRUE(list_->Validate(true));
}

// The same records are shown twice, first from the station and then as a file's configuration. The
// tree and details stay, while erase, archive and disconnect are left out although the station's
// features include ArcI and EraI.
TEST_F(DisksSimTest, AConfigurationFromAFileHasNoMaintenance) {
  SetTwoDisks();
  Show({C("MSto"), C("IntD"), C("ArcI"), C("EraI")});
  BaseStationConfigWin fromFile;
  ShowAsFile(&fromFile);
  EXPECT_EQ(TreeLines(), kTwoDiskTree);
  EXPECT_EQ(Row("capacityField"), "931.5 GB");
  EXPECT_EQ(Control("DiskEraseButton"), nullptr);
  EXPECT_EQ(Control("DiskArchiveButton"), nullptr);
  EXPECT_EQ(Control("DisconnectAllUsers"), nullptr);
  EXPECT_EQ(list_->layoutManager.FindTextBlock("UnmountDescription", false), nullptr);
  // The configuration is a local of this test, so the sheet is pointed back at the fixture's
  // session before it is destroyed.
  sheet_->SetSession(session_.get());
}

TEST_F(DisksSimTest, CtrlOffersEraseForAnEmptyListOnly) {
  SetStation(C("MaSt"), "[]");
  Show({C("MSto"), C("IntD"), C("EraI")});
  EXPECT_NE(list_->layoutManager.FindTextBlock("NoDrives", false), nullptr);
  EXPECT_FALSE(Control("DisconnectAllUsers")->IsWindowEnabled()) << "nothing to unplug";
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-disks-none")));

  // The offer is decided when the tab is entered, so each round sets the key state first, then
  // leaves the disk list and comes back. The round with Ctrl comes last and leaves the key down
  // for the check after the loop.
  for (bool control : {false, true}) {
    ui::test::SetKeyState(VK_CONTROL, control);
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr);
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
    EXPECT_EQ(list_->forcedEraseOffer, control ? 1 : 0);
    EXPECT_EQ(list_->layoutManager.FindTextBlock("DiskErasePrompt", false) != nullptr, control);
    EXPECT_EQ(Control("DiskEraseButton") != nullptr, control);
  }
  // Not for a station that lists a disk.
  SetTwoDisks();
  Reshow();
  page_ = static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks));
  list_ = &page_->disksSubPage;
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr);
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks), nullptr);
  // Ctrl is still held from the loop, so it is the listed disks that withhold the offer.
  EXPECT_EQ(list_->forcedEraseOffer, 0);
}

// Mixes sizes at the limit, text where numbers belong and list entries that are no records at all.
// Each bad value costs only its own text or rows, and the remaining disks are still listed.
TEST_F(DisksSimTest, RecordsOfTheWrongSizeOrTypeShowWithoutACrash) {
  SetStation(
      C("MaSt"),
      "[{name=huge;info=Huge;size=%ismartStatus=failing;partitions=[{name=p;size=big;sizeFree=%iusers=x;}]}"
      "{name=edge;info=Edge;size=%i}{name=text;info=Text;size=12;smartStatus=verified;}7[]]",
      1 << 30, 5, (1 << 30) - 1);
  Show({C("MSto")});
  // The first size is 2^30 MB, which is 2^50 bytes, and its label has no size text. One megabyte
  // less still rounds to 1024.0 TB. The trailing 7 and the empty list add no lines.
  EXPECT_EQ(TreeLines(), (std::vector<std::string>{" - Huge", "  p", "1024.0 TB - Edge", " - Text"}));
  EXPECT_EQ(Row("capacityField"), "(not available)") << "2^50 bytes are past the largest text";
  EXPECT_EQ(Row("SMARTStatus"), "Failing");
  Select("p");
  EXPECT_EQ(Row("capacityField"), "(not available)");
  EXPECT_EQ(Row("availableCapacityField"), "5.0 MB");
  // The available space is known, but without a valid capacity there is nothing to subtract it
  // from.
  EXPECT_EQ(Row("usedCapacityField"), "(not available)");
  EXPECT_EQ(Row("usersField"), "(not available)");
  // A size that is not a number ends the disk's rows.
  Select(" - Text");
  EXPECT_EQ(Row("capacityField"), "(not available)");
  // The record does say verified, but the rows stop at the bad size before the status is filled
  // in.
  EXPECT_EQ(Row("SMARTStatus"), "-");
}

}  // namespace

namespace {

// A problem coded TaIP in sySt marks the task as running. From then on the sheet must stay on the
// disk list, whichever tab or section is asked for.
TEST_F(DisksSimTest, ARunningTaskKeepsTheDiskListShown) {
  SetTwoDisks();
  SetStation(four_char_codes::C("sySt"), "{problems=[{code=TaIP;}]}");
  Show({four_char_codes::C("MSto"), four_char_codes::C("IntD"), four_char_codes::C("SySt")});
  EXPECT_EQ(list_->taskInProgress, 1);
  EXPECT_EQ(Control("DisconnectAllUsers"), nullptr) << "no unmount area during a task";
  // What the main window does for a station reporting the task: the disk
  // list is shown, and the Disks command keeps it.
  sheet_->BeginMaintenanceTask(0);
  ui::test::Pump();
  EXPECT_EQ(sheet_->GetActivePage(), page_);
  EXPECT_EQ(ActiveTab(), kPageDisks);
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_DISABLE), 1u);
  // A page code of -1 names no tab, and the call returns the disk list.
  EXPECT_EQ(sheet_->SelectPage(kPageDisks, -1), list_);
  // Cleared so that the search below finds only a message posted by the refused selections that
  // follow.
  host_.posted.clear();
  sheet_->SelectPage(kPageDisks, kPageDisks + 1);
  EXPECT_EQ(ActiveTab(), kPageDisks);
  sheet_->SelectPage(kPageLogs, kPageLogs);
  ui::test::Pump();
  EXPECT_EQ(sheet_->GetActivePage(), page_);
  // The refused switch to the logs posts the Disks section back to the host, so that its selection
  // matches the page still shown.
  EXPECT_NE(std::find(host_.posted.begin(), host_.posted.end(),
                      SheetHost::Posted{WM_WD_SECTION_SELECTED, static_cast<WPARAM>(kPageDisks)}),
            host_.posted.end());
}

// The station holds two disks but lacks the MSto feature, so the section gets no tabs. Validating
// and storing must still succeed, or an empty section would block an update of the whole sheet.
TEST_F(DisksSimTest, AStationWithoutDisksHasAnEmptySection) {
  SetTwoDisks();
  Show({four_char_codes::C("IntD")});
  EXPECT_EQ(page_->GetSubPageSheet()->GetPageCount(), 0);
  EXPECT_TRUE(page_->Validate(true));
  EXPECT_TRUE(page_->StoreSettings());
  EXPECT_EQ(page_->GetSubPage(kPageDisks), nullptr);
}

}  // namespace
