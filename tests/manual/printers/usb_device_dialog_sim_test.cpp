// The USB device dialog against the simulated station: its four access
// modes, the account checks of the accounts mode, accounts created on the
// spot (and what reaches the station of them), and the device password.
#include <gtest/gtest.h>

#include <algorithm>

#include "manual/printers/usb_device_records.h"
#include "tests/manual/printers/printers_sim_fixture.h"

namespace {

using four_char_codes::C;

// Drives the edit dialog of a USB device row and checks its effect at three depths: the dialog's
// own record, the session, and the simulated station. SetUp serves the USB station and shows the
// printers pages before a test body runs. EditDeviceRow hands the open dialog to a lambda, which
// ends by clicking OK or Cancel; a new account, unlike a change to the device, is in the session
// as soon as it is saved. Tests that follow a device change to the station commit all pages, then
// write and read back, so that the later checks see what the station returned.
class USBDeviceDialogSimTest : public PrintersSimTest {
 protected:
  void SetUp() override {
    PrintersSimTest::SetUp();
    ServeUSBStation();
    ShowPrinters();
  }
  // Null in the modes that show no account list: GetDlgItem finds nothing and the cast passes the
  // null on. EachModeShowsItsControls relies on that to tell the modes apart.
  static CListCtrl *Accounts(CDialog *dialog) {
    return dynamic_cast<CListCtrl *>(dialog->GetDlgItem(IDC_USB_ACCOUNT_LIST));
  }
  // The names stand in column 1, beside the check box column. A dialog without the list gives an
  // empty vector, the same as a list with no box ticked.
  static std::vector<std::string> Checked(CDialog *dialog) {
    std::vector<std::string> names;
    CListCtrl *list = Accounts(dialog);
    for (int i = 0; list && i < list->GetItemCount(); ++i) {
      if (list->GetCheck(i)) names.push_back(list->GetItemText(i, 1).ToUtf8());
    }
    return names;
  }
  // The mode doubles as the position in the popup, which holds because modes 0 to 3 stand there in
  // number order. A mode the station holds beyond these must be chosen by its position instead. A
  // failed ASSERT returns from this helper, not from the test that called it.
  static void ChooseMode(EditUSBDeviceDialog *dialog, uint32_t mode) {
    CWnd *popup = dialog->Layout()->FindControl("usbdevicesharing");
    ASSERT_NE(popup, nullptr);
    ui::test::ChooseComboItem(popup, static_cast<int>(mode));
  }
  // The device's account names in the dialog's record.
  static std::vector<std::string> DeviceAccounts(EditUSBDeviceDialog *dialog) {
    std::vector<std::string> names;
    KVTypeRef accounts = RecordArray(dialog->device, "accounts");
    for (int32_t i = 0; accounts && i < KVArrayGetCount(accounts); ++i) {
      KVTypeRef name = nullptr;
      // The index i fills the "[*]" of the path, so i = 1 reads "[1].name".
      EXPECT_EQ(KVExtractFormatted(accounts, &name, "[*].name", i), 0);
      names.push_back(CString(KVStringGetCStringPtr(name, kKVStringEncodingUTF8)).ToUtf8());
    }
    return names;
  }
  // Read in 64 bits because a station may hold a mode such as 3000000000. The starting -1 is no
  // sign of failure, since -1 is also one of the held modes tested; the expectation on the return
  // code is what tells.
  static int64_t Mode(EditUSBDeviceDialog *dialog) {
    int64_t mode = -1;
    EXPECT_EQ(KVExtractFormatted(dialog->device, &mode, "accessControl:int64"), 0);
    return mode;
  }
  static void AddAccount(EditUSBDeviceDialog *dialog, const char16_t *name, const char16_t *password) {
    // The fields of a refused name stay for the next try.
    if (!dialog->GetDlgItem(IDC_NEW_ACCOUNT_NAME)) ui::test::Click(dialog->GetDlgItem(IDC_ADD_NEW_ACCOUNT));
    ASSERT_NE(dialog->GetDlgItem(IDC_NEW_ACCOUNT_NAME), nullptr);
    Retype(dialog->GetDlgItem(IDC_NEW_ACCOUNT_NAME), name);
    Retype(dialog->GetDlgItem(IDC_NEW_ACCOUNT_PASSWORD), password);
    // The same password goes into both fields, so Save is enabled for a name that is not empty.
    // Whether the name is already taken shows when Save is clicked.
    Retype(dialog->GetDlgItem(IDC_NEW_ACCOUNT_VERIFY), password);
    ASSERT_TRUE(IsControlEnabled(dialog, IDC_SAVE_NEW_ACCOUNT));
    ui::test::Click(dialog->GetDlgItem(IDC_SAVE_NEW_ACCOUNT));
  }
  // Reads the session's usrd and not the dialog, so it shows whether a saved account has left the
  // dialog before OK or Cancel is clicked.
  std::vector<std::string> SessionUserNames() {
    std::vector<std::string> names;
    KVTypeRef users = AccountUsers(session_->GetValue(C("usrd")));
    for (int32_t i = 0; users && i < KVArrayGetCount(users); ++i) {
      KVTypeRef name = nullptr;
      EXPECT_EQ(KVExtractFormatted(users, &name, "[*].name", i), 0);
      names.push_back(CString(KVStringGetCStringPtr(name, kKVStringEncodingUTF8)).ToUtf8());
    }
    return names;
  }
};

TEST_F(USBDeviceDialogSimTest, EachModeShowsItsControls) {
  struct Case {
    uint32_t mode;
    bool password;
    bool accounts;
    // Whether OK is enabled right after the mode is chosen. Mode 2 still lacks its password, while
    // mode 3 finds the accounts that the Stick already has.
    bool ok;
  } cases[] = {{0, false, false, true}, {1, false, false, true}, {2, true, false, false}, {3, false, true, true}};
  // Stick: renameable, may be made exclusive, accounts mode.
  EditDeviceRow(1, [&](EditUSBDeviceDialog *dialog) {
    CString title;
    dialog->GetWindowText(title);
    EXPECT_EQ(title.ToUtf8(), "USB Sharing");
    EXPECT_EQ(TextOf(dialog, IDC_USB_DEVICE_NAME), "Stick");
    EXPECT_NE(dialog->Layout()->FindControl("name.description"), nullptr);
    CButton *exclusive = static_cast<CButton *>(dialog->Layout()->FindControl("USBDeviceIsExclusive"));
    ASSERT_NE(exclusive, nullptr);
    EXPECT_EQ(exclusive->GetCheck(), BST_UNCHECKED);
    // Mode 3 has to come last: the Add New Account button clicked after the loop exists in that
    // mode alone.
    for (const Case &c : cases) {
      ChooseMode(dialog, c.mode);
      EXPECT_EQ(Mode(dialog), c.mode);
      EXPECT_EQ(dialog->GetDlgItem(IDC_USB_DEVICE_PASSWORD) != nullptr, c.password) << c.mode;
      EXPECT_EQ(dialog->GetDlgItem(IDC_USB_DEVICE_PASSWORD_VERIFY) != nullptr, c.password) << c.mode;
      EXPECT_EQ(Accounts(dialog) != nullptr, c.accounts) << c.mode;
      EXPECT_EQ(dialog->GetDlgItem(IDC_ADD_NEW_ACCOUNT) != nullptr, c.accounts) << c.mode;
      EXPECT_EQ(IsControlEnabled(dialog, IDOK), c.ok) << c.mode;
      EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-usb-device-mode-" + std::to_string(c.mode))));
    }
    ui::test::Click(dialog->GetDlgItem(IDC_ADD_NEW_ACCOUNT));
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_ADD_NEW_ACCOUNT));
    // OK was enabled in mode 3 a moment ago, so it is the open account form that holds it back.
    // Save is off as well, because the fields are still empty.
    EXPECT_FALSE(IsControlEnabled(dialog, IDOK));
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_SAVE_NEW_ACCOUNT));
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-usb-device-new-account")));
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  // Camera: not renameable, always exclusive; its hardware name as a row.
  EditDeviceRow(2, [&](EditUSBDeviceDialog *dialog) {
    EXPECT_EQ(dialog->GetDlgItem(IDC_USB_DEVICE_NAME), nullptr);
    EXPECT_EQ(dialog->Layout()->FindControl("USBDeviceIsExclusive"), nullptr);
    CWnd *name = dialog->Layout()->FindControl("name");
    ASSERT_NE(name, nullptr);
    CString text;
    name->GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "Pix");
    auto *popup = static_cast<CComboBox *>(dialog->Layout()->FindControl("usbdevicesharing"));
    // Position 1 is mode 1, the same numbering that ChooseMode relies on.
    EXPECT_EQ(popup->GetCurSel(), 1);
    EXPECT_EQ(Mode(dialog), 1);
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
}

// Starting from Alice and Bob, the clicks leave {Bob}, {}, {Carol}, {} and {Bob} in the record.
// Removing an entry by its row number instead of by its account would show here, as would an entry
// left behind. OK goes off when the last account is unticked.
TEST_F(USBDeviceDialogSimTest, AccountChecksChangeExactlyTheirAccount) {
  EditDeviceRow(1, [&](EditUSBDeviceDialog *dialog) {
    EXPECT_EQ(Checked(dialog), (std::vector<std::string>{"Alice", "Bob"}));
    EXPECT_FALSE(IsControlEnabled(dialog, IDOK)) << "until a check changes";
    // Alice comes first in the device's list: unchecking her keeps Bob.
    ui::test::ClickListCheckBox(Accounts(dialog), 0);
    EXPECT_EQ(DeviceAccounts(dialog), std::vector<std::string>{"Bob"});
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    ui::test::ClickListCheckBox(Accounts(dialog), 1);
    EXPECT_TRUE(DeviceAccounts(dialog).empty());
    EXPECT_FALSE(IsControlEnabled(dialog, IDOK)) << "no account left";
    // Carol has no uuid: she is known by her name.
    ui::test::ClickListCheckBox(Accounts(dialog), 2);
    EXPECT_EQ(DeviceAccounts(dialog), std::vector<std::string>{"Carol"});
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    ui::test::ClickListCheckBox(Accounts(dialog), 2);
    EXPECT_TRUE(DeviceAccounts(dialog).empty());
    ui::test::ClickListCheckBox(Accounts(dialog), 1);
    EXPECT_EQ(DeviceAccounts(dialog), std::vector<std::string>{"Bob"});
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    // To no restrictions at once, the accounts kept.
    ChooseMode(dialog, 0);
    EXPECT_EQ(Mode(dialog), 0);
    EXPECT_EQ(DeviceAccounts(dialog), std::vector<std::string>{"Bob"});
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  // With the station served by SetUp, a table row and its entry in RUdv.devices differ by one: row
  // 0 is entry [1] and row 1 is entry [2].
  EXPECT_EQ(Value("RUdv.devices.[2].accessControl"), "<integer>0</integer>");
  EXPECT_EQ(KVArrayGetCount(session_->GetValueAtPath("RUdv.devices.[2].accounts")), 1);
  const std::vector<std::string> rows = Rows(List("USBSharingTable"), 2);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], "Stick | No restrictions");
}

// An account made on the Accounts page has no uuid: ticking it offers OK,
// and the choice reaches the station and is ticked again when read back.
TEST_F(USBDeviceDialogSimTest, AnAccountWithoutAUUIDIsChosenByNameAndReadBackFromTheStation) {
  // Row 0 has Alice ticked to begin with, so ticking row 2 makes the pair Alice and Carol.
  EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
    ChooseMode(dialog, kUSBAccessAccounts);
    ui::test::ClickListCheckBox(Accounts(dialog), 2);
    EXPECT_EQ(Checked(dialog), (std::vector<std::string>{"Alice", "Carol"}));
    EXPECT_EQ(DeviceAccounts(dialog), (std::vector<std::string>{"Alice", "Carol"}));
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-usb-device-account-ticked")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ASSERT_TRUE(sheet_->CommitAllPages());
  WriteAndReadBack();
  EXPECT_EQ(Int("RUdv.devices.[1].accessControl"), 3);
  // Entry [0] is Alice, who was there before. Carol's entry holds a name and nothing else, as she
  // has no uuid to store, and reading it back must match her by that name.
  EXPECT_EQ(Value("RUdv.devices.[1].accounts.[1]"), "<dict><key>name</key><string>Carol</string></dict>");
  // The pages are filled again from the session just read back, so the ticks checked below come
  // from the station's data and not from the dialog closed above.
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
    EXPECT_EQ(Checked(dialog), (std::vector<std::string>{"Alice", "Carol"}));
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
}

// The name field keeps to what a volume name may hold ('/', ':' and a
// leading '.' are not taken, 27 bytes at most); a name already used, in any
// case, is refused at Save and stays for correction.
TEST_F(USBDeviceDialogSimTest, NewAccountNamesMustBeVolumeNamesUnusedInAnyCase) {
  // One letter and 26 digits, exactly the 27 bytes allowed. The 28-character input below is cut to
  // this and saved, so typing these 27 afterwards is a duplicate and is refused.
  const std::string longest = "x23456789012345678901234567";
  // The cases build on each other and must keep their order: "a:b" is saved as "ab", which is why
  // "a/b", also shown as "ab", is refused next. After a refusal the form stays open and the next
  // name is typed over the old one.
  struct Case {
    const char16_t *typed;
    std::string shown;
    bool saved;
  } cases[] = {
      {u"bob", "bob", false},
      {u"BOB", "BOB", false},
      {u"a:b", "ab", true},
      {u"a/b", "ab", false},
      {u".hidden", "hidden", true},
      {u"x234567890123456789012345678", longest, true},
      {u"x23456789012345678901234567", longest, false},
      {u"Dave", "Dave", true},
  };
  EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
    for (const Case &c : cases) {
      SCOPED_TRACE(CString(c.typed).ToUtf8());
      const size_t users = SessionUserNames().size();
      AddAccount(dialog, c.typed, u"pw");
      EXPECT_EQ(SessionUserNames().size(), users + (c.saved ? 1 : 0));
      EXPECT_EQ(dialog->GetDlgItem(IDC_NEW_ACCOUNT_NAME) == nullptr, c.saved);
      EXPECT_EQ(IsControlEnabled(dialog, IDC_ADD_NEW_ACCOUNT), c.saved);
      // A saved name is the last user in the session; a refused one still stands in the name
      // field, already stripped of the characters it may not hold.
      EXPECT_EQ(c.saved ? SessionUserNames().back() : TextOf(dialog, IDC_NEW_ACCOUNT_NAME), c.shown);
    }
    // Three accounts at the start and four saved cases make seven rows. New rows come unticked, so
    // Alice stays the only one chosen.
    ASSERT_EQ(Rows(Accounts(dialog), 2).size(), 7u);
    EXPECT_EQ(Rows(Accounts(dialog), 2).back(), " | Dave");
    EXPECT_EQ(Checked(dialog), std::vector<std::string>{"Alice"});
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  // Stored at once, whatever the dialog ended with: no disk access, a uuid.
  const std::vector<std::string> names{"Alice", "Bob", "Carol", "ab", "hidden", longest, "Dave"};
  EXPECT_EQ(SessionUserNames(), names);
  EXPECT_EQ(Value("usrd.users.[6].fileSharingAccess"), "<integer>2</integer>");
  EXPECT_EQ(Value("usrd.users.[6].password"), "<string>pw</string>");
  KVTypeRef uuid = session_->GetValueAtPath("usrd.users.[6].uuid");
  ASSERT_TRUE(KVIsData(uuid));
  EXPECT_EQ(KVDataGetLength(uuid), 16);
  // Devices refer to accounts by uuid, so two accounts made in the same dialog must not share one.
  EXPECT_FALSE(KVEqual(uuid, session_->GetValueAtPath("usrd.users.[5].uuid")));
  WriteAndReadBack();
  EXPECT_EQ(SessionUserNames(), names) << "as the station holds them";
}

// Save Account is offered only with a name and two equal passwords.
TEST_F(USBDeviceDialogSimTest, SaveAccountWantsANameAndMatchingPasswords) {
  // The last case has two equal passwords that are both empty, so a match alone does not enable
  // Save.
  struct Case {
    const char16_t *name, *password, *verify;
    bool offered;
  } cases[] = {{u"Dave", u"pw", u"pw", true},
               {u"", u"pw", u"pw", false},
               {u"Dave", u"pw", u"pv", false},
               {u"Dave", u"", u"", false}};
  EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
    // The form is opened once and serves all the cases, since Save is not clicked even when it is
    // offered. That is also why the session's users are unchanged at the end.
    ui::test::Click(dialog->GetDlgItem(IDC_ADD_NEW_ACCOUNT));
    for (const Case &c : cases) {
      SCOPED_TRACE(CString(c.verify).ToUtf8());
      Retype(dialog->GetDlgItem(IDC_NEW_ACCOUNT_NAME), c.name);
      Retype(dialog->GetDlgItem(IDC_NEW_ACCOUNT_PASSWORD), c.password);
      Retype(dialog->GetDlgItem(IDC_NEW_ACCOUNT_VERIFY), c.verify);
      EXPECT_EQ(IsControlEnabled(dialog, IDC_SAVE_NEW_ACCOUNT), c.offered);
    }
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(SessionUserNames(), (std::vector<std::string>{"Alice", "Bob", "Carol"}));
}

// The accounts tab stores its own copy of the users on commit. If that copy were still the one
// from before the dialog, the commit would write the list back without Dave, so the tab is visited
// first to set up that situation.
TEST_F(USBDeviceDialogSimTest, AnAccountMadeHereSurvivesTheAccountsTabAndReachesTheStation) {
  // The accounts tab is shown first and holds its copy.
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 2), nullptr);
  ui::test::Pump();
  ASSERT_NE(sheet_->SelectPage(kPagePrinters, kPagePrinters), nullptr);
  ui::test::Pump();
  EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
    AddAccount(dialog, u"Dave", u"pw");
    // Row 3 is Dave, added after Alice, Bob and Carol.
    ui::test::ClickListCheckBox(Accounts(dialog), 3);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  // Everything stored as Update does, the accounts tab included.
  ASSERT_TRUE(sheet_->CommitAllPages());
  // Counted before the write, so that SetCodes takes in just what this write sends and not earlier
  // traffic.
  const size_t sets = station_.Script().Sets().size();
  WriteAndReadBack();
  const std::vector<std::string> codes = SetCodes(sets);
  EXPECT_NE(std::find(codes.begin(), codes.end(), "usrd"), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), "RUdv"), codes.end());
  EXPECT_EQ(SessionUserNames(), (std::vector<std::string>{"Alice", "Bob", "Carol", "Dave"}));
  KVTypeRef uuid = session_->GetValueAtPath("usrd.users.[3].uuid");
  ASSERT_NE(uuid, nullptr);
  KVTypeRef accounts = session_->GetValueAtPath("RUdv.devices.[1].accounts");
  ASSERT_EQ(KVArrayGetCount(accounts), 2);
  // The device already had Alice at index 0, so Dave follows at 1. He is found by uuid, which
  // accounts made in this dialog have and Carol lacks.
  EXPECT_EQ(IndexOfUUID(accounts, uuid), 1);
  // The tab shown again lists it, without access to disks.
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 2), nullptr);
  ui::test::Pump();
  auto *drives = static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks));
  const std::vector<std::string> rows = Rows(drives->accountsSubPage.accountList, 2);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[3], "Dave | Not allowed");
}

// An access mode the popup does not offer is shown as the station's and
// kept: renaming such a device does not open it to everyone, whatever number
// the station holds.
struct HeldAccessCase {
  int64_t held;
  const char *shown;
};

TEST_F(USBDeviceDialogSimTest, AnAccessModeNotOfferedIsShownAndKept) {
  const HeldAccessCase cases[] = {{7, "7 (Current)"}, {-1, "-1 (Current)"}, {3000000000, "3000000000 (Current)"}};
  for (const HeldAccessCase &c : cases) {
    SCOPED_TRACE(c.held);
    // Closes the sheet from SetUp or from the previous round, so that the sheet shown next reads
    // the RUdv set below.
    CloseSheet();
    // A single device, so here row 0 is entry [0], unlike in the other tests. The cast gives the
    // variable argument the type that %lli expects.
    SetStation(C("RUdv"), "{devices=[{name=Stick;isPrinter=%bvendor=ACME;isAttached=%baccessControl=%lli}]}", 0, 1,
               static_cast<long long>(c.held));
    ShowPrinters();
    EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
      auto *popup = static_cast<CComboBox *>(dialog->Layout()->FindControl("usbdevicesharing"));
      ASSERT_NE(popup, nullptr);
      CString shown;
      popup->GetLBText(popup->GetCurSel(), shown);
      EXPECT_EQ(shown.ToUtf8(), c.shown);
      EXPECT_EQ(Mode(dialog), c.held);
      EXPECT_EQ(Accounts(dialog), nullptr);
      EXPECT_EQ(dialog->GetDlgItem(IDC_USB_DEVICE_PASSWORD), nullptr);
      EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
      // Another mode chosen and the station's again: the stored value is back.
      ChooseMode(dialog, kUSBAccessOpen);
      EXPECT_EQ(Mode(dialog), 0);
      // The station's mode is the last item and is chosen by position, since a value such as -1 or
      // 3000000000 is no index into the popup.
      ui::test::ChooseComboItem(popup, popup->GetCount() - 1);
      EXPECT_EQ(Mode(dialog), c.held);
      Retype(dialog->GetDlgItem(IDC_USB_DEVICE_NAME), u"Stick 2");
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    EXPECT_EQ(Text("RUdv.devices.[0].name"), "Stick 2");
    // Read in 64 bits so that 3000000000 comes back whole and the comparison with the held value
    // is exact.
    int64_t stored = 0;
    EXPECT_EQ(KVExtractFormatted(session_->GetValue(C("RUdv")), &stored, "devices.[0].accessControl:int64"), 0);
    EXPECT_EQ(stored, c.held);
  }
}

// A station without accounts, its usrd without a list: the first account
// made here reaches it.
TEST_F(USBDeviceDialogSimTest, TheFirstAccountOfAStationWithoutAnyIsMadeHere) {
  CloseSheet();
  // An empty dictionary leaves usrd present but without a users entry, so saving the account has
  // to create the list as well.
  SetStation(C("usrd"), "{}");
  ShowPrinters();
  EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
    ChooseMode(dialog, kUSBAccessAccounts);
    AddAccount(dialog, u"Dave", u"pw");
    EXPECT_EQ(dialog->GetDlgItem(IDC_NEW_ACCOUNT_NAME), nullptr) << "saved";
    // Row 0 is Dave, the only account there is. The entry the device already had is kept but gets
    // no row before his.
    ui::test::ClickListCheckBox(Accounts(dialog), 0);
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ASSERT_TRUE(sheet_->CommitAllPages());
  WriteAndReadBack();
  EXPECT_EQ(SessionUserNames(), std::vector<std::string>{"Dave"});
  // After the entry the device had already.
  EXPECT_EQ(IndexOfUUID(session_->GetValueAtPath("RUdv.devices.[1].accounts"),
                        session_->GetValueAtPath("usrd.users.[0].uuid")),
            1);
}

TEST_F(USBDeviceDialogSimTest, TheDevicePasswordIsStoredAndReachesTheStation) {
  EditDeviceRow(0, [&](EditUSBDeviceDialog *dialog) {
    ChooseMode(dialog, 2);
    CWnd *password = dialog->GetDlgItem(IDC_USB_DEVICE_PASSWORD);
    CWnd *verify = dialog->GetDlgItem(IDC_USB_DEVICE_PASSWORD_VERIFY);
    ASSERT_TRUE(password && verify);
    EXPECT_TRUE(password->GetStyle() & ES_PASSWORD);
    Retype(password, u"open sesame");
    // The second field is still empty, so the two differ and OK stays off.
    EXPECT_FALSE(IsControlEnabled(dialog, IDOK));
    Retype(verify, u"open sesame");
    EXPECT_TRUE(IsControlEnabled(dialog, IDOK));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ASSERT_TRUE(sheet_->CommitAllPages());
  WriteAndReadBack();
  EXPECT_EQ(Text("RUdv.devices.[1].password"), "open sesame");
  EXPECT_EQ(Int("RUdv.devices.[1].accessControl"), 2);
}

}  // namespace
