// The accounts tab of the Disks section against the simulated station: its
// rows and access texts, removing, editing and adding through the account
// assistant, and edits that reach the session at once.
#include <gtest/gtest.h>

#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/user_account_page.h"
#include "manual/printers/usb_device_records.h"
#include "tests/manual/printers/printers_sim_fixture.h"

namespace {

using four_char_codes::C;

constexpr uint64_t kShortestTimerMs = 10;
constexpr UINT IDC_ADD_ACCOUNT = 28710;
constexpr UINT IDC_REMOVE_ACCOUNT = 28711;
constexpr UINT IDC_EDIT_ACCOUNT = 28712;

class AccountsSimTest : public PrintersSimTest {
 protected:
  void SetUp() override {
    PrintersSimTest::SetUp();
    ServeUSBStation();
    ShowPrinters();
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 2), nullptr);
    ui::test::Pump();
    auto *drives = static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks));
    accounts_ = &drives->accountsSubPage;
    ASSERT_NE(accounts_->accountList, nullptr);
  }
  std::vector<std::string> Shown() { return Rows(accounts_->accountList, 2); }
  std::vector<std::string> Stored() {
    std::vector<std::string> names;
    KVTypeRef users = AccountUsers(session_->GetValue(C("usrd")));
    for (int32_t i = 0; users && i < KVArrayGetCount(users); ++i) {
      KVTypeRef name = nullptr;
      EXPECT_EQ(KVExtractFormatted(users, &name, "[*].name", i), 0);
      names.push_back(name ? KVStringGetCStringPtr(name, kKVStringEncodingUTF8) : "-");
    }
    return names;
  }
  bool Enabled(UINT id) { return accounts_->GetDlgItem(id)->IsWindowEnabled() != FALSE; }
  // Clicks the button, and in the assistant it opens types name and
  // password and ends with Finish, or with Cancel when name is null.
  void RunAssistant(UINT button, const char16_t *name) {
    bool opened = false;
    ui::test::OnNextModal([&](CDialog *dialog) {
      opened = true;
      ui::test::AdvanceClock(kShortestTimerMs);
      auto *sheet = static_cast<MiniAssistant *>(dialog);
      CPropertyPage *page = sheet->GetActivePage();
      if (name) {
        Retype(page->GetDlgItem(IDC_ACCOUNT_NAME), name);
        Retype(page->GetDlgItem(IDC_ACCOUNT_PASSWORD), u"pw");
        Retype(page->GetDlgItem(IDC_ACCOUNT_VERIFY), u"pw");
        ui::test::Pump();
      }
      sheet->SendMessage(WM_COMMAND, MAKEWPARAM(name ? ID_WIZFINISH : IDCANCEL, BN_CLICKED), 0);
      ui::test::AdvanceClock(kShortestTimerMs);
    });
    ASSERT_TRUE(ui::test::Click(accounts_->GetDlgItem(button)));
    ui::test::Pump();
    EXPECT_TRUE(opened);
  }

  AccountsSubPage *accounts_ = nullptr;
};

TEST_F(AccountsSimTest, RowsShowNamesAndAccess) {
  // Read only, read and write, and an empty cell without the key.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Alice | Read only", "Bob | Read and write", "Carol | "}));
  EXPECT_EQ(accounts_->accountList->GetDlgCtrlID(), static_cast<int>(IDC_ACCOUNT_LIST));
  EXPECT_TRUE(Enabled(IDC_ADD_ACCOUNT));
  EXPECT_FALSE(Enabled(IDC_REMOVE_ACCOUNT));
  EXPECT_FALSE(Enabled(IDC_EDIT_ACCOUNT));
  ui::test::ClickListItem(accounts_->accountList, 1);
  EXPECT_TRUE(Enabled(IDC_REMOVE_ACCOUNT));
  EXPECT_TRUE(Enabled(IDC_EDIT_ACCOUNT));
  EXPECT_EQ(accounts_->GetHelpTopicId(), 2107);
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-accounts")));
}

TEST_F(AccountsSimTest, RemovingSeveralKeepsTheRestInOrderAndReachesTheSessionAtOnce) {
  ui::test::ClickListItem(accounts_->accountList, 0);
  ui::test::ClickListItem(accounts_->accountList, 2, 0, true);
  ASSERT_TRUE(ui::test::Click(accounts_->GetDlgItem(IDC_REMOVE_ACCOUNT)));
  EXPECT_EQ(Shown(), std::vector<std::string>{"Bob | Read and write"});
  EXPECT_EQ(Stored(), std::vector<std::string>{"Bob"});
  EXPECT_FALSE(Enabled(IDC_REMOVE_ACCOUNT));
  // A refresh of all pages shows what the session holds.
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(Shown(), std::vector<std::string>{"Bob | Read and write"});
}

TEST_F(AccountsSimTest, AnEditKeepsItsRowANewAccountGoesLastACancelChangesNothing) {
  ui::test::ClickListItem(accounts_->accountList, 1);
  RunAssistant(IDC_EDIT_ACCOUNT, u"Robert");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Alice | Read only", "Robert | Read and write", "Carol | "}));
  // Its uuid and the rest of the record stay.
  EXPECT_EQ(KVDataGetLength(session_->GetValueAtPath("usrd.users.[1].uuid")), 16);

  RunAssistant(IDC_ADD_ACCOUNT, u"Dave");
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Alice", "Robert", "Carol", "Dave"}));
  ASSERT_EQ(Shown().size(), 4u);
  EXPECT_EQ(Shown().back(), "Dave | Read and write");

  const std::string before = CompactXML(session_->GetValue(C("usrd")));
  RunAssistant(IDC_ADD_ACCOUNT, nullptr);
  ui::test::ClickListItem(accounts_->accountList, 0);
  RunAssistant(IDC_EDIT_ACCOUNT, nullptr);
  EXPECT_EQ(CompactXML(session_->GetValue(C("usrd"))), before);
  EXPECT_EQ(Shown().size(), 4u);

  // An account added on the page survives a refresh of all pages and the
  // store of the pages.
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  ASSERT_TRUE(sheet_->CommitAllPages());
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Alice", "Robert", "Carol", "Dave"}));
  ASSERT_EQ(Shown().size(), 4u);
  EXPECT_EQ(Shown().back(), "Dave | Read and write");
}

// Removed, edited and added accounts as the station holds them after Update;
// an access value no choice shows is kept through an edit.
TEST_F(AccountsSimTest, EditsReachTheStation) {
  CloseSheet();
  std::vector<uint8_t> alice = UUID(1);
  SetStation(C("usrd"), "{users=[{name=Alice;password=a;fileSharingAccess=%iuuid=%D}{name=Bob;password=b;}]}", 7,
             alice.data(), alice.size());
  ShowPrinters();
  ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 2), nullptr);
  ui::test::Pump();
  accounts_ = &static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks))->accountsSubPage;
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Alice | ", "Bob | "}));
  ui::test::ClickListItem(accounts_->accountList, 1);
  ASSERT_TRUE(ui::test::Click(accounts_->GetDlgItem(IDC_REMOVE_ACCOUNT)));
  ui::test::ClickListItem(accounts_->accountList, 0);
  RunAssistant(IDC_EDIT_ACCOUNT, u"Alicia");
  RunAssistant(IDC_ADD_ACCOUNT, u"Dave");
  ASSERT_TRUE(sheet_->CommitAllPages());
  WriteAndReadBack();
  EXPECT_EQ(Stored(), (std::vector<std::string>{"Alicia", "Dave"}));
  EXPECT_EQ(CompactXML(session_->GetValueAtPath("usrd.users.[0].fileSharingAccess")), "<integer>7</integer>");
  KVTypeRef uuid = session_->GetValueAtPath("usrd.users.[0].uuid");
  ASSERT_TRUE(KVIsData(uuid));
  EXPECT_EQ(std::vector<uint8_t>(KVDataGetBytePtr(uuid), KVDataGetBytePtr(uuid) + KVDataGetLength(uuid)), alice);
  EXPECT_EQ(CompactXML(session_->GetValueAtPath("usrd.users.[1].password")), "<string>pw</string>");
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Alicia | ", "Dave | Read and write"}));
}

// The first account of a station that has none, whether its usrd holds an
// empty list or none at all.
TEST_F(AccountsSimTest, TheFirstAccountReachesTheStation) {
  for (const char *none : {"{users=[]}", "{}"}) {
    SCOPED_TRACE(none);
    CloseSheet();
    SetStation(C("usrd"), none);
    ShowPrinters();
    ASSERT_NE(sheet_->SelectPage(kPageDisks, kPageDisks + 2), nullptr);
    ui::test::Pump();
    accounts_ = &static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks))->accountsSubPage;
    EXPECT_TRUE(Shown().empty());
    RunAssistant(IDC_ADD_ACCOUNT, u"Dave");
    EXPECT_EQ(Shown(), std::vector<std::string>{"Dave | Read and write"});
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    EXPECT_EQ(Stored(), std::vector<std::string>{"Dave"});
  }
}

}  // namespace
