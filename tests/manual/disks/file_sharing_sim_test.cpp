// File sharing of the Disks section against the simulated station: its
// three security modes, file sharing switched off, the accounts warning and
// tab, sharing over the WAN and port conflicts.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/manual/disks/disks_sim_fixture.h"

namespace {

using four_char_codes::C;

// usbF: file sharing off, disks secured.
constexpr int32_t kSharingOff = 0x4;
// This bit alone doesn't settle the mode. With it set, a non-empty `fssp` gives mode 1 (disk
// password) and an empty one gives mode 2 (device password); with it clear the mode is 0,
// accounts.
constexpr int32_t kSecured = 0x40;
constexpr int32_t kGuestsReadOnly = 0x20;
constexpr int32_t kOverWan = 0x8;
// Takes effect together with the over-the-WAN bit: with 0x200 set and 0x8 clear, the `bsWF` box is
// shown disabled and unchecked.
constexpr int32_t kWideArea = 0x200;

// Each test starts with ShowSharing, which scripts the station, reads it and fills the page
// pointers the other helpers use. The helpers act on the controls as a user would, so their effect
// on the session is checked separately, through Int, Text or GetBool.
class FileSharingSimTest : public DisksSimTest {
 protected:
  // A station with the file sharing switch and accounts; usbF and the disk
  // password give the mode.
  void ShowSharing(int32_t flags, const char *diskPassword, std::initializer_list<uint32_t> more = {}) {
    // Everything is scripted on the station before the sheet is shown, because the pages are
    // filled from what the session reads. A property set after this read would stay unseen until
    // the next one.
    SetStation(C("usbF"), "%i", flags);
    SetStation(C("fssp"), "%s", diskPassword);
    SetStation(C("SMBw"), "%s", "OFFICE");
    SetStation(C("MaSt"), "[]");
    std::vector<uint32_t> features{C("MSto"), C("DisF"), C("UsDb")};
    features.insert(features.end(), more);
    // The feature list is stored as raw bytes, four per code with the high byte first, whatever
    // the byte order of the host: a code 0x01020304 is written as 01 02 03 04.
    std::vector<uint8_t> bytes;
    for (uint32_t code : features) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(code >> shift));
    }
    KVOwned feat(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
    // The first call in a test finds no sheet; later calls, as in the loops over cases, close the
    // old one and build another. Per-page state, such as the accounts warning already having been
    // asked, therefore starts afresh with each call.
    if (sheet_) {
      Reshow();
    } else {
      ReadAndShow();
    }
    // Fetched again on every call, since the pages of a closed sheet are gone. Control pointers a
    // test took before calling ShowSharing again are stale for the same reason.
    page_ = static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks));
    ASSERT_NE(page_, nullptr);
    list_ = &page_->disksSubPage;
    sharing_ = &page_->fileSharingSubPage;
    // Tests begin on the file sharing tab, page code 65; the disk list is 64 and accounts, when
    // present, 66.
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr);
    ui::test::Pump();
  }
  // Null means the current mode has no such control, which the tests use to check for absence.
  // Look controls up again after a mode change, because the ones under the popup are replaced.
  CWnd *Setting(uint32_t code) { return sharing_->layoutManager.FindControlForCode(code); }
  bool Checked(uint32_t code) { return static_cast<CButton *>(Setting(code))->GetCheck() == BST_CHECKED; }
  // Finds the item by its data, so the order of the popup's entries doesn't matter. Choosing
  // accounts can open the warning at once, so its OnNextModal handler has to be set before this
  // call.
  void ChooseMode(int32_t mode) {
    auto *popup = static_cast<CComboBox *>(Setting(C("bsFM")));
    for (int i = 0; i < popup->GetCount(); ++i) {
      if (static_cast<int32_t>(popup->GetItemData(i)) == mode) {
        ui::test::ChooseComboItem(popup, i);
        return;
      }
    }
    FAIL() << "no mode " << mode;
  }
  // Reads the popup and not the session. The two differ while a disk password mode is chosen but
  // its password is still missing.
  int32_t ShownMode() {
    auto *popup = static_cast<CComboBox *>(Setting(C("bsFM")));
    return static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
  }

  // A disk password typed twice, written and read back with its mode.
  void WriteDiskPassword() {
    // Both fields have to hold the same text, or Validate refuses the page. The mode must already
    // be the disk password one, since the pair exists in no other.
    Retype(Setting(C("fssp")), u"sesame");
    Retype(sharing_->layoutManager.FindVerifyField(C("fssp")), u"sesame");
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    // Compared after the round trip through the station, which keeps no mode of its own: mode 1
    // comes back because the disks are secured and the password is not empty.
    EXPECT_EQ(Int("bsFM"), kFileSharingWithDiskPassword);
    EXPECT_EQ(Text("fssp"), "sesame");
  }

  // Points into the current DrivesPage and isn't owned; ShowSharing replaces it whenever it builds
  // a new sheet.
  StorageOptionsSubPage *sharing_ = nullptr;
};

TEST_F(FileSharingSimTest, EachSecurityModeShowsItsControls) {
  struct Case {
    int32_t flags;
    const char *password;
    int32_t mode;
    const char *screenshot;
  };
  // One row per mode. For example, 0x40 with "sesame" must show mode 1 with the password pair and
  // tabs 64 and 65, while flags 0 must show mode 0 with the Configure Accounts button and tab 66
  // as well.
  const Case cases[] = {
      {0, "", 0, "manual-file-sharing-accounts"},
      {kSecured, "sesame", 1, "manual-file-sharing-disk-password"},
      {kSecured, "", 2, "manual-file-sharing-device-password"},
  };
  for (const Case &c : cases) {
    ShowSharing(c.flags, c.password);
    EXPECT_EQ(ShownMode(), c.mode);
    EXPECT_TRUE(Checked(C("bsFS")));
    EXPECT_EQ(sharing_->layoutManager.FindControl("ConfigureAccounts") != nullptr, c.mode == 0) << c.mode;
    EXPECT_EQ(Setting(C("fssp")) != nullptr, c.mode == 1) << c.mode;
    EXPECT_EQ(sharing_->layoutManager.FindVerifyField(C("fssp")) != nullptr, c.mode == 1) << c.mode;
    EXPECT_EQ(TabCodes(), c.mode == 0 ? (std::vector<int32_t>{64, 65, 66}) : (std::vector<int32_t>{64, 65}));
    // Guest access, workgroup and WINS server belong to all three modes, so they are looked for
    // whichever row is running.
    for (uint32_t code : {C("bsGA"), C("SMBw"), C("SMBs")}) EXPECT_NE(Setting(code), nullptr);
    EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile(c.screenshot)));
  }
  // Configure Accounts shows the accounts tab.
  ShowSharing(0, "");
  ui::test::Click(sharing_->layoutManager.FindControl("ConfigureAccounts"));
  EXPECT_EQ(ActiveTab(), kPageDisks + 2);
  EXPECT_EQ(page_->GetSubPage(66)->GetHelpTopicId(), 2107);
  EXPECT_EQ(sharing_->GetHelpTopicId(), 2117);
  EXPECT_EQ(list_->GetHelpTopicId(), 2108);
}

TEST_F(FileSharingSimTest, SwitchedOffOnlyTheSwitchIsStored) {
  ShowSharing(0, "");
  ASSERT_TRUE(ui::test::Click(Setting(C("bsFS"))));
  ui::test::Pump();
  EXPECT_FALSE(Checked(C("bsFS")));
  // Starts as the opposite of the expected value, so a read that succeeds without filling it in
  // still fails the test.
  bool sharing = true;
  ASSERT_EQ(session_->GetBool(C("bsFS"), sharing), 0);
  EXPECT_FALSE(sharing);
  for (uint32_t code : {C("bsFM"), C("bsGA"), C("SMBw"), C("SMBs")}) {
    ASSERT_NE(Setting(code), nullptr);
    EXPECT_FALSE(Setting(code)->IsWindowEnabled()) << PropertyCodeToString(code);
  }
  EXPECT_FALSE(sharing_->layoutManager.FindControl("ConfigureAccounts")->IsWindowEnabled());
  EXPECT_EQ(TabCodes(), (std::vector<int32_t>{64, 65})) << "no accounts while sharing is off";
  // Removing the accounts tab must not move the user away from the tab being shown.
  EXPECT_EQ(ActiveTab(), kPageDisks + 1);
  // What the disabled controls show is not stored.
  Setting(C("SMBw"))->SetWindowText(u"ELSEWHERE");
  // The commit has to skip disabled controls. Otherwise "ELSEWHERE", put straight into the
  // disabled field, would replace the workgroup in the session.
  ASSERT_TRUE(sheet_->CommitAllPages());
  EXPECT_EQ(Text("SMBw"), "OFFICE");
  // Switched on again everything is back.
  ASSERT_TRUE(ui::test::Click(Setting(C("bsFS"))));
  ui::test::Pump();
  EXPECT_TRUE(Setting(C("SMBw"))->IsWindowEnabled());
  EXPECT_EQ(TabCodes(), (std::vector<int32_t>{64, 65, 66}));
}

TEST_F(FileSharingSimTest, AccountsAreConfirmedOnceAndTheirTabFollowsTheMode) {
  ShowSharing(kSecured, "");
  ASSERT_EQ(ShownMode(), 2);
  // Kept to compare with the box found after the mode changes: an equal pointer shows that the
  // control was left in place and not built again.
  CWnd *fileSharingBox = Setting(C("bsFS"));
  int alerts = 0;
  CString warning;
  ui::test::OnNextModal([&](CDialog *alert) {
    ++alerts;
    GetControlText(alert, IDC_ERROR_MESSAGE, &warning);
    ui::test::Click(alert->GetDlgItem(IDCANCEL));
  });
  // The choice goes from 2 to 0, the warning opens and is cancelled, and the popup has to return
  // to 2 with the accounts tab still absent.
  ChooseMode(0);
  ui::test::Pump();
  EXPECT_EQ(alerts, 1);
  EXPECT_NE(warning.Find(u"inaccessible to non-administrator users"), -1) << warning.ToUtf8();
  EXPECT_EQ(ShownMode(), 2) << "Cancel keeps the mode";
  EXPECT_EQ(TabCodes(), (std::vector<int32_t>{64, 65}));

  // No handler is set this time because no alert is expected. Having asked counts even though the
  // first answer was Cancel, so this second choice goes through.
  ChooseMode(0);
  ui::test::Pump();
  EXPECT_EQ(alerts, 1) << "asked once per page";
  // The mode is in the session as soon as it is chosen, without a commit. The disk password mode
  // is the exception, as it waits for its password.
  EXPECT_EQ(Int("bsFM"), 0);
  EXPECT_EQ(TabCodes(), (std::vector<int32_t>{64, 65, 66}));
  EXPECT_EQ(ActiveTab(), kPageDisks + 1) << "the tab is added behind the shown one";
  EXPECT_NE(sharing_->layoutManager.FindControl("ConfigureAccounts"), nullptr);

  // The disk password's pair comes under the popup; the controls above stay.
  ChooseMode(1);
  ui::test::Pump();
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(Setting(C("bsFS")), fileSharingBox) << "not built again";
  EXPECT_NE(Setting(C("fssp")), nullptr);
  EXPECT_EQ(sharing_->layoutManager.FindControl("ConfigureAccounts"), nullptr);
  EXPECT_EQ(TabCodes(), (std::vector<int32_t>{64, 65}));
  EXPECT_EQ(ActiveTab(), kPageDisks + 1);

  // A mismatched pair refuses the page, though no password is stored yet.
  ui::test::Type(Setting(C("fssp")), u"one");
  ui::test::Type(sharing_->layoutManager.FindVerifyField(C("fssp")), u"two");
  ui::test::OnNextModal([&](CDialog *alert) {
    ++alerts;
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  EXPECT_EQ(alerts, 2);
  // After the alert the focus goes to the first field of the pair, although both differ from what
  // is needed.
  EXPECT_EQ(CWnd::GetFocus(), Setting(C("fssp")));
  // A matching one is stored with the mode.
  ui::test::Type(sharing_->layoutManager.FindVerifyField(C("fssp")), u"\b\b\bone");
  // The verify field held "two"; three backspaces empty it before "one" is typed, so both fields
  // now match.
  EXPECT_TRUE(page_->Validate(true));
  ASSERT_TRUE(sheet_->CommitAllPages());
  EXPECT_EQ(Text("fssp"), "one");
  EXPECT_EQ(Int("bsFM"), 1);
}

// The station keeps disks secured with a disk password only with one: an
// empty pair refuses the page rather than store the device password's mode.
TEST_F(FileSharingSimTest, TheDiskPasswordModeNeedsAPassword) {
  ShowSharing(kSecured, "");
  ASSERT_EQ(ShownMode(), kFileSharingWithDevicePassword);
  ChooseMode(kFileSharingWithDiskPassword);
  ui::test::Pump();
  ASSERT_NE(Setting(C("fssp")), nullptr);
  CString message;
  ui::test::OnNextModal([&](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  EXPECT_FALSE(page_->Validate(true));
  EXPECT_NE(message.Find(u"A password is required"), -1) << message.ToUtf8();
  EXPECT_EQ(CWnd::GetFocus(), Setting(C("fssp")));
  // Run on the same page after the refusal, to show that the refused page can still be completed
  // and stored.
  WriteDiskPassword();
}

// Until its password is typed, a chosen disk password reads in the session
// as the device password's mode: pages filled again keep the user's choice,
// and Revert drops it.
TEST_F(FileSharingSimTest, TheChosenDiskPasswordModeOutlivesARefill) {
  struct Case {
    const char *name;
    int32_t flags;
    std::function<void()> refill;
  };
  auto switchSharingOffAndOn = [this] {
    // The first click switches sharing off and the second on again. A failed ASSERT here leaves
    // just the lambda, not the test, so the checks after the refill still run.
    for (int click = 0; click < 2; ++click) {
      ASSERT_TRUE(ui::test::Click(Setting(C("bsFS"))));
      ui::test::Pump();
    }
  };
  auto refreshAll = [this] {
    // False refills the pages while keeping a choice that is still pending; the Revert part below
    // passes true, which drops it.
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
  };
  auto accountsCancelled = [this] {
    // The sheet is new for each case, so the warning does appear. Cancel has to bring back the
    // disk password shown before, not the device password mode that the session still reports.
    ui::test::OnNextModal([](CDialog *alert) { ui::test::Click(alert->GetDlgItem(IDCANCEL)); });
    ChooseMode(kFileSharingWithAccounts);
    ui::test::Pump();
  };
  const Case cases[] = {
      {"from the device password, file sharing switched off and on", kSecured, switchSharingOffAndOn},
      {"from the device password, accounts chosen and cancelled", kSecured, accountsCancelled},
      {"from the device password, the pages refreshed", kSecured, refreshAll},
      {"from accounts, the pages refreshed", 0, refreshAll},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShowSharing(c.flags, "");
    ChooseMode(kFileSharingWithDiskPassword);
    ui::test::Pump();
    c.refill();
    ASSERT_EQ(ShownMode(), kFileSharingWithDiskPassword);
    ASSERT_NE(Setting(C("fssp")), nullptr);
    // Typing the password afterwards shows that the kept choice is a working one: it is stored and
    // read back as mode 1.
    WriteDiskPassword();
  }
  // Revert fills the pages from the station again: its mode is shown.
  ShowSharing(kSecured, "");
  ChooseMode(kFileSharingWithDiskPassword);
  ui::test::Pump();
  // The session has to be emptied of changes before the pages are filled, since they are filled
  // from it.
  session_->DiscardChanges();
  sheet_->PopulateAllPages(true);
  ui::test::Pump();
  EXPECT_EQ(ShownMode(), kFileSharingWithDevicePassword);
  EXPECT_EQ(Setting(C("fssp")), nullptr);
}

// Each other setting of the tab changed alone, written and read back.
TEST_F(FileSharingSimTest, EachSettingChangedReachesTheStation) {
  struct Case {
    const char *name;
    int32_t flags;
    const char *password;
    // Held as a function because it looks up controls, which exist only once ShowSharing has built
    // the sheet for the case.
    std::function<void()> change;
    const char *code;
    std::string expected;
  };
  auto choose = [&](uint32_t code, int32_t value) {
    // The inner function outlives this call, so it copies the code and value; references to the
    // parameters would dangle by the time the case runs.
    return [this, code, value] {
      auto *popup = static_cast<CComboBox *>(Setting(code));
      for (int i = 0; i < popup->GetCount(); ++i) {
        if (static_cast<int32_t>(popup->GetItemData(i)) == value) ui::test::ChooseComboItem(popup, i);
      }
      ui::test::Pump();
    };
  };
  auto type = [&](uint32_t code, const char16_t *text) {
    return [this, code, text] { Retype(Setting(code), text); };
  };
  // Some rows share a change and check different properties. Going from disk to device password
  // must yield mode 2 and also empty `fssp`, since a password left behind would read back as mode
  // 1.
  const Case cases[] = {
      {"guests read only", 0, "", choose(C("bsGA"), 1), "bsGA", "1"},
      {"guests not allowed", 0, "", choose(C("bsGA"), 0), "bsGA", "0"},
      {"guests read and write", kGuestsReadOnly, "", choose(C("bsGA"), 2), "bsGA", "2"},
      {"disk password to device password", kSecured, "sesame", choose(C("bsFM"), 2), "bsFM", "2"},
      {"disk password dropped with it", kSecured, "sesame", choose(C("bsFM"), 2), "fssp", ""},
      {"device password to accounts", kSecured, "", choose(C("bsFM"), 0), "bsFM", "0"},
      {"a new disk password", kSecured, "sesame",
       [&] {
         Retype(Setting(C("fssp")), u"open");
         Retype(sharing_->layoutManager.FindVerifyField(C("fssp")), u"open");
       },
       "fssp", "open"},
      {"workgroup", 0, "", type(C("SMBw"), u"HOME"), "SMBw", "HOME"},
      {"workgroup beside the disk password kept", kSecured, "sesame", type(C("SMBw"), u"HOME"), "fssp", "sesame"},
      {"WINS server", 0, "", type(C("SMBs"), u"10.0.1.5"), "SMBs", "10.0.1.5"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ShowSharing(c.flags, c.password);
    // Accounts are confirmed.
    if (std::string(c.name).find("accounts") != std::string::npos) {
      // The handler is chosen by the case's name: a row that switches to accounts needs the word
      // "accounts" in it, and other rows must avoid it, or a handler stays queued with no alert to
      // answer.
      ui::test::OnNextModal([](CDialog *alert) { ui::test::Click(alert->GetDlgItem(IDOK)); });
    }
    c.change();
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    // Made a std::string so that the comparisons below look at the text; comparing the two char
    // pointers would compare addresses. String properties are read with Text and the others as
    // numbers turned into text.
    const std::string code = c.code;
    EXPECT_EQ(code == "SMBw" || code == "SMBs" || code == "fssp" ? Text(c.code) : std::to_string(Int(c.code)),
              c.expected);
  }
}

TEST_F(FileSharingSimTest, LeavingTheTabChecksItAndKeepsItsEdits) {
  ShowSharing(kSecured, "sesame");
  ASSERT_EQ(ShownMode(), kFileSharingWithDiskPassword);
  CTabCtrl *tabs = page_->GetSubPageSheet()->GetTabControl();
  ASSERT_NE(tabs, nullptr);
  CWnd *verify = sharing_->layoutManager.FindVerifyField(C("fssp"));
  ASSERT_NE(verify, nullptr);
  // A mismatched pair keeps the tab shown, with the pair's alert.
  Retype(Setting(C("fssp")), u"one");
  Retype(verify, u"two");
  int alerts = 0;
  ui::test::OnNextModal([&](CDialog *alert) {
    ++alerts;
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  // Clicking the disk list's tab validates the tab being left, so the mismatched pair raises its
  // alert and the switch doesn't happen.
  ui::test::ClickTab(tabs, 0);
  ui::test::Pump();
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(ActiveTab(), kPageDisks + 1);
  EXPECT_EQ(CWnd::GetFocus(), Setting(C("fssp")));
  // A matching pair and a new workgroup leave with the tab: pages filled
  // again from the session show them, and the station gets them.
  Retype(verify, u"one");
  Retype(Setting(C("SMBw")), u"HOME");
  ui::test::ClickTab(tabs, 0);
  ui::test::Pump();
  EXPECT_EQ(ActiveTab(), kPageDisks);
  // Nothing has been committed explicitly, so the refilled field can show HOME only if leaving the
  // tab put the edits into the session.
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(TextOf(Setting(C("SMBw"))), "HOME");
  WriteAndReadBack();
  EXPECT_EQ(Text("SMBw"), "HOME");
  EXPECT_EQ(Text("fssp"), "one");
}

TEST_F(FileSharingSimTest, AStationWithoutDisksReadNextHasNoTabs) {
  ShowSharing(0, "");
  ASSERT_EQ(TabCodes(), (std::vector<int32_t>{64, 65, 66}));
  // Replaces the feature list with one that has neither `MSto` nor `DisF`; the same session and
  // sheet are then used again.
  SetFeatures({C("UsDb")});
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  // The read is asynchronous. The counter is raised first so that the wait is for this read and
  // not satisfied by an earlier one.
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  sheet_->RebuildForSession(session_.get());
  sheet_->PopulateAllPages(true);
  ui::test::Pump();
  EXPECT_EQ(TabCodes(), (std::vector<int32_t>{}));
  // With no tabs left there is nothing to store, and that has to count as success.
  EXPECT_TRUE(page_->StoreSettings());
}

TEST_F(FileSharingSimTest, AConfigurationFromAFileNeverWarns) {
  ShowSharing(kSecured, "");
  BaseStationConfigWin fromFile;
  ShowAsFile(&fromFile);
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 1), nullptr);
  // No handler is set, although the same choice on a station's session opens the warning.
  ChooseMode(0);
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  int32_t mode = -1;
  EXPECT_EQ(fromFile.GetInt(C("bsFM"), &mode), 0);
  EXPECT_EQ(mode, 0);
  // The sheet still refers to `fromFile`, a local that is destroyed when the test ends, so it is
  // pointed back at the fixture's session first.
  sheet_->SetSession(session_.get());
}

TEST_F(FileSharingSimTest, TheWideAreaBoxFollowsSharingOverTheWan) {
  // Both bits are set so that the wide area box starts enabled and checked; unchecking `bsRF` then
  // has something to clear and later restore.
  ShowSharing(kOverWan | kWideArea, "", {C("wTHO")});
  ASSERT_NE(Setting(C("bsRF")), nullptr);
  ASSERT_NE(Setting(C("bsWF")), nullptr);
  EXPECT_TRUE(Checked(C("bsWF")));
  ASSERT_TRUE(ui::test::Click(Setting(C("bsRF"))));
  EXPECT_FALSE(Setting(C("bsWF"))->IsWindowEnabled());
  EXPECT_FALSE(Checked(C("bsWF")));
  ASSERT_TRUE(ui::test::Click(Setting(C("bsRF"))));
  EXPECT_TRUE(Setting(C("bsWF"))->IsWindowEnabled());
  EXPECT_TRUE(Checked(C("bsWF"))) << "the user's last choice";
  // The user's choice is what comes back.
  ASSERT_TRUE(ui::test::Click(Setting(C("bsWF"))));
  ASSERT_TRUE(ui::test::Click(Setting(C("bsRF"))));
  // Off and on again: the box comes back unchecked this time, since the user's last choice was to
  // clear it.
  ASSERT_TRUE(ui::test::Click(Setting(C("bsRF"))));
  EXPECT_FALSE(Checked(C("bsWF")));
  // Stored from the boxes on Update.
  ASSERT_TRUE(sheet_->CommitAllPages());
  bool overWan = false, wideArea = true;
  EXPECT_EQ(session_->GetBool(C("bsRF"), overWan), 0);
  EXPECT_EQ(session_->GetBool(C("bsWF"), wideArea), 0);
  EXPECT_TRUE(overWan);
  EXPECT_FALSE(wideArea);
  // A station that lists off over the WAN shows the box disabled.
  ShowSharing(kWideArea, "", {C("wTHO")});
  EXPECT_FALSE(Setting(C("bsWF"))->IsWindowEnabled());
  EXPECT_FALSE(Checked(C("bsWF")));
}

TEST_F(FileSharingSimTest, TurningSharingOnTurnsOffAConflictingMapping) {
  KVOwned firewall(
      Make("{entries=[{entryEnabled=%btcpPublicPorts=445;}{entryEnabled=%budpPublicPorts=5353;}]}", 1, 1));
  // Set before ShowSharing, whose read brings the mappings into the session where the conflict is
  // looked for.
  ASSERT_EQ(station_.SetProperty(C("fire"), firewall.get()), 0);
  ShowSharing(kSharingOff, "", {C("FrWl")});
  EXPECT_FALSE(Setting(C("SMBw"))->IsWindowEnabled());
  CString message;
  ui::test::OnNextModal([&](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  ASSERT_TRUE(ui::test::Click(Setting(C("bsFS"))));
  ui::test::Pump();
  EXPECT_NE(message.Find(u"conflicts with one of your port mappings"), -1) << message.ToUtf8();
  bool first = true, second = false;
  // The TCP mapping on 445, the SMB port, is switched off, while the UDP one on 5353 is left
  // alone. Both variables start opposite to what is expected.
  EXPECT_EQ(session_->GetBoolAtPath("fire.entries.[0].entryEnabled", first), 0);
  EXPECT_EQ(session_->GetBoolAtPath("fire.entries.[1].entryEnabled", second), 0);
  EXPECT_FALSE(first);
  EXPECT_TRUE(second);
  EXPECT_TRUE(Setting(C("SMBw"))->IsWindowEnabled());
}

// Each box of the tab, clicked, reaches the station as its bit of usbF.
TEST_F(FileSharingSimTest, AClickedBoxReachesTheStation) {
  struct Case {
    const char *name;
    uint32_t box;
    int32_t bit;
    bool setAfter;
  } cases[] = {{"file sharing off", C("bsFS"), kSharingOff, true},
               {"disks over the WAN", C("bsRF"), kOverWan, true},
               {"disks announced", C("bsWF"), kWideArea, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The `bsWF` box can be clicked only while sharing over the WAN is on, so its case starts from
    // 0x208 and the click clears 0x200. The other two start from 0, and their clicks set 0x4 and
    // 0x8.
    ShowSharing(c.box == C("bsWF") ? kOverWan | kWideArea : 0, "", {C("wTHO")});
    ASSERT_NE(Setting(c.box), nullptr);
    ASSERT_TRUE(ui::test::Click(Setting(c.box)));
    ui::test::Pump();
    ASSERT_TRUE(sheet_->CommitAllPages());
    EXPECT_TRUE(session_->HasUnsavedChanges());
    WriteAndReadBack();
    // The switch is stored inverted: unchecking `bsFS` sets bit 0x4. Just the bit in question is
    // tested, so other bits of `usbF` may have any value.
    EXPECT_EQ((Int("usbF") & c.bit) != 0, c.setAfter) << Int("usbF");
  }
}

}  // namespace
