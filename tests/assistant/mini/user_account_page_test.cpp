// The account mini assistant (usrd) on a station whose disks use accounts,
// beside the existing accounts bob and alice.
#include "assistant/mini/user_account_page.h"

#include "app/layout/layout_names.h"
#include "tests/assistant/mini/mini_assistant_fixture.h"

namespace {

using four_char_codes::C;

// Exercises the usrd page from outside: each test prepares session_, builds a MiniAssistant on it
// and hands RunWith a record to edit, the list of existing accounts and steps that act on the open
// sheet. The steps type into fields, read back texts and the Finish state, and end with Finish or
// Cancel, which RunWith reports as true or false. An accepted edit is read from sheet.settings,
// while the caller's record stays as it was. OpenWithSecurityMode has to come first, because it
// decides whether the page has any fields.
constexpr char kUsers[] =
    "<array><dict><key>name</key><string>bob</string><key>password</key><string>b</string></dict>"
    "<dict><key>name</key><string>alice</string><key>password</key><string>a</string></dict></array>";

// bob's record as the Accounts sub-page hands it over.
constexpr char kBob[] =
    "<dict><key>name</key><string>bob</string><key>password</key><string>secret</string>"
    "<key>fileSharingAccess</key><integer>258</integer>"
    "<key>uuid</key><string>6F1E2D3C-0000-4000-8000-00000000B0B0</string></dict>";

class UserAccountPageTest : public MiniAssistantTest {
 protected:
  // Call this before building a MiniAssistant: the unreadable case replaces session_, so a pointer
  // taken from it earlier would dangle.
  void OpenWithSecurityMode(bool readable) {
    if (!readable) {
      // A session that holds no station reads nothing.
      session_ = std::make_unique<BaseStationConfigWin>();
      return;
    }
    Open([](BaseStation &station) { ASSERT_EQ(station.SetIntProperty(C("bsFM"), 1, kModeDevice), 0); });
  }
  // Gives false also when the active page is of another type, so a true result proves both the
  // page and its visible text.
  static bool InUseShown(MiniAssistant &s) {
    auto *page = dynamic_cast<UserDatabaseMiniAssistantUserPWPage *>(s.GetActivePage());
    return page && Shown(page->layout.FindControl(std::string("UsernameInUse") + kTextBlockSuffix));
  }
  static std::string AccessText(MiniAssistant &s) {
    auto *popup = static_cast<CComboBox *>(Item(s, IDC_ACCOUNT_ACCESS));
    if (!popup || popup->GetCurSel() == CB_ERR) return "<none>";
    CString text;
    popup->GetLBText(popup->GetCurSel(), text);
    return text.ToUtf8();
  }
  static void FillPasswords(MiniAssistant &s, const char16_t *password, const char16_t *verify) {
    Retype(s, IDC_ACCOUNT_PASSWORD, password);
    Retype(s, IDC_ACCOUNT_VERIFY, verify);
  }
};

TEST_F(UserAccountPageTest, ANameInUseIgnoringCaseIsRefusedWithItsText) {
  OpenWithSecurityMode(true);
  KVOwned users(PlistObject(kUsers));
  KVOwned row(PlistObject("<dict/>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "usrd", row.get(), users.get(), [&](MiniAssistant &s) {
    EXPECT_EQ(PageCode(s), "AcUs");
    EXPECT_EQ(Text(&s), "Account Setup Assistant");
    EXPECT_EQ(AccessText(s), "Read and write");
    EXPECT_FALSE(InUseShown(s));
    // Differs from the stored "bob" only in case. The passwords are filled in and equal, so the
    // name alone keeps Finish disabled.
    Retype(s, IDC_ACCOUNT_NAME, u"Bob");
    FillPasswords(s, u"pw", u"pw");
    EXPECT_TRUE(InUseShown(s));
    EXPECT_FALSE(FinishEnabled(s));
    Press(s, ID_WIZFINISH);
    EXPECT_EQ(PageCode(s), "AcUs");  // still open
    // The whole name is compared: "Bobby" merely begins with a name in use and is accepted.
    Retype(s, IDC_ACCOUNT_NAME, u"Bobby");
    EXPECT_FALSE(InUseShown(s));
    EXPECT_TRUE(FinishEnabled(s));
    Screenshot(&s, "mini_account_page.png");
    // Matches the second record, which shows that the check goes past the first entry of the list.
    Retype(s, IDC_ACCOUNT_NAME, u"ALICE");
    EXPECT_TRUE(InUseShown(s));
    Press(s, IDCANCEL);
  }));
  EXPECT_EQ(KVDictionaryGetCount(row.get()), 0);
}

TEST_F(UserAccountPageTest, EditingKeepsItsOwnNameInAnyCaseAndEveryOtherKey) {
  OpenWithSecurityMode(true);
  KVOwned users(PlistObject(kUsers));
  KVOwned row(PlistObject(kBob));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, "usrd", row.get(), users.get(), [&](MiniAssistant &s) {
    EXPECT_EQ(TextOf(s, IDC_ACCOUNT_NAME), "bob");
    EXPECT_EQ(TextOf(s, IDC_ACCOUNT_VERIFY), "secret");
    EXPECT_EQ(AccessText(s), "Not allowed");  // 0x102: its low byte
    EXPECT_TRUE(FinishEnabled(s));
    // The list also holds "bob", but that is the record being edited, so a change of case is no
    // clash with itself.
    Retype(s, IDC_ACCOUNT_NAME, u"BOB");
    EXPECT_FALSE(InUseShown(s));
    EXPECT_TRUE(FinishEnabled(s));
    // Item 0 sets the low byte to 0 and leaves the rest: 258 is 0x102, which becomes 0x100, the
    // 256 expected below.
    ui::test::ChooseComboItem(Item(s, IDC_ACCOUNT_ACCESS), 0);
    Press(s, ID_WIZFINISH);
  }));
  // The uuid has no field on the page and must still come through. The keys are expected in
  // alphabetical order, not in the order of kBob.
  EXPECT_EQ(CompactXML(sheet.settings),
            "<dict><key>fileSharingAccess</key><integer>256</integer><key>name</key><string>BOB</string>"
            "<key>password</key><string>secret</string>"
            "<key>uuid</key><string>6F1E2D3C-0000-4000-8000-00000000B0B0</string></dict>");
  // The caller's record is untouched until it takes the edited copy.
  EXPECT_EQ(Number(row.get(), "fileSharingAccess"), 258);
}

struct PasswordCase {
  const char16_t *password;
  const char16_t *verify;
  bool finish;
};

TEST_F(UserAccountPageTest, AReadOnlyAccountOpensReadOnlyAndStoresItsChoice) {
  OpenWithSecurityMode(true);
  KVOwned users(PlistObject(kUsers));
  KVOwned row(
      PlistObject("<dict><key>name</key><string>alice</string><key>password</key><string>a</string>"
                  "<key>fileSharingAccess</key><integer>1</integer></dict>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, "usrd", row.get(), users.get(), [&](MiniAssistant &s) {
    EXPECT_EQ(AccessText(s), "Read only");
    // For a value without higher bits the item's index is the stored number, so item 2 turns 1
    // into 2.
    ui::test::ChooseComboItem(Item(s, IDC_ACCOUNT_ACCESS), 2);
    Press(s, ID_WIZFINISH);
  }));
  EXPECT_EQ(Number(sheet.settings, "fileSharingAccess"), 2);
}

// An access whose low byte no item offers is shown as no item and kept by
// Finish; a choice of the user's replaces only the low byte.
TEST_F(UserAccountPageTest, AnAccessThePopupCannotShowIsKeptUnlessAnotherIsChosen) {
  // In the last case 0x103 (259) keeps its 0x100 and takes 1 from the item, giving 0x101 (257). In
  // the others nothing is picked, so even -1, whose low byte is 0xFF, must come back whole.
  struct Case {
    int32_t stored;
    int chosen;  // the item picked; -1: none
    int32_t kept;
  } cases[] = {
      {3, -1, 3}, {0x103, -1, 0x103}, {-1, -1, -1}, {0x103, 1, 0x101},
  };
  OpenWithSecurityMode(true);
  KVOwned users(PlistObject(kUsers));
  // Each case gets its own record and sheet, so no choice carries over to the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + " " + std::to_string(c.chosen));
    KVOwned row(PlistObject("<dict><key>name</key><string>alice</string><key>password</key><string>a</string>"
                            "<key>fileSharingAccess</key><integer>" +
                            std::to_string(c.stored) + "</integer></dict>"));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_TRUE(RunWith(sheet, "usrd", row.get(), users.get(), [&](MiniAssistant &s) {
      EXPECT_EQ(AccessText(s), "<none>");
      if (c.chosen >= 0) ui::test::ChooseComboItem(Item(s, IDC_ACCOUNT_ACCESS), c.chosen);
      Press(s, ID_WIZFINISH);
    }));
    EXPECT_EQ(Number(sheet.settings, "fileSharingAccess"), c.kept);
  }
}

TEST_F(UserAccountPageTest, EachFieldIsLabelledOnItsRow) {
  OpenWithSecurityMode(true);
  KVOwned users(PlistObject(kUsers));
  const struct {
    UINT id;
    const char *label;
  } fields[] = {
      {IDC_ACCOUNT_NAME, "Name:"},
      {IDC_ACCOUNT_PASSWORD, "Password:"},
      {IDC_ACCOUNT_VERIFY, "Verify Password:"},
  };
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  // A null record opens the page for a new account; the labels must be there without any data to
  // show.
  EXPECT_FALSE(RunWith(sheet, "usrd", nullptr, users.get(), [&](MiniAssistant &s) {
    for (const auto &field : fields) {
      EXPECT_EQ(LabelBeside(s.GetActivePage(), Item(s, field.id)), field.label) << field.id;
    }
    Screenshot(&s, "mini_account_page_labels.png");
    Press(s, IDCANCEL);
  }));
}

TEST_F(UserAccountPageTest, FinishOnlyWithTheSameNonEmptyPasswordTwice) {
  OpenWithSecurityMode(true);
  KVOwned users(PlistObject("<array/>"));
  // Passwords are compared with case, unlike names: "pw" and "PW" do not match. The one accepted
  // pair is followed by a refused one, so Finish must also turn off again.
  const PasswordCase cases[] = {
      {u"", u"", false},    {u"pw", u"", false}, {u"pw", u"PW", false},
      {u"pw", u"pw", true}, {u"", u"pw", false},
  };
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "usrd", nullptr, users.get(), [&](MiniAssistant &s) {
    // A name that clashes with nothing is set first, leaving the passwords alone to decide about
    // Finish.
    Retype(s, IDC_ACCOUNT_NAME, u"carol");
    for (const PasswordCase &c : cases) {
      FillPasswords(s, c.password, c.verify);
      EXPECT_EQ(FinishEnabled(s), c.finish)
          << Text(Item(s, IDC_ACCOUNT_PASSWORD)) << "/" << Text(Item(s, IDC_ACCOUNT_VERIFY));
    }
    FillPasswords(s, u"", u"");
    Press(s, ID_WIZFINISH);
    EXPECT_EQ(PageCode(s), "AcUs");
    Press(s, IDCANCEL);
  }));
}

TEST_F(UserAccountPageTest, TheNameFieldFiltersAndCountsBytes) {
  OpenWithSecurityMode(true);
  KVOwned users(PlistObject("<array/>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "usrd", nullptr, users.get(), [&](MiniAssistant &s) {
    CWnd *name = Item(s, IDC_ACCOUNT_NAME);
    ASSERT_NE(name, nullptr);
    // Taken before the first refused input; the check at the end asks only that at least one
    // refusal beeped.
    const int beeps = ui::test::BeepCount();
    // A dot is refused at the start of the name but kept further in, as the paste below shows;
    // slash and colon are dropped anywhere in it.
    Retype(s, IDC_ACCOUNT_NAME, u".x");
    EXPECT_EQ(Text(name), "x");
    ui::test::Paste(name, u"a/b:c.d");
    EXPECT_EQ(Text(name), "xabc.d");
    // 26 letters and a digit fill the field to its limit, so the next typed character is refused.
    Retype(s, IDC_ACCOUNT_NAME, u"abcdefghijklmnopqrstuvwxyz0");  // 27 bytes
    EXPECT_EQ(Text(name).size(), 27u);
    ui::test::Type(name, u"1");
    EXPECT_EQ(Text(name), "abcdefghijklmnopqrstuvwxyz0");
    name->SetWindowText(u"");
    // Each é takes two bytes in UTF-8. Of the 14 pasted, 13 make 26 bytes and fit; the last would
    // make 28, and no half character fills the 27th byte.
    ui::test::Paste(name,
                    u"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    EXPECT_EQ(Text(name), "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9");
    EXPECT_GT(ui::test::BeepCount(), beeps);
    Press(s, IDCANCEL);
  }));
}

TEST_F(UserAccountPageTest, ANameClashWithAnUnnamedRecordOrNoContextNeverCompletes) {
  OpenWithSecurityMode(true);
  KVOwned unnamed(PlistObject("<array><dict><key>password</key><string>x</string></dict></array>"));
  // The cast gives both list elements one type; with a bare nullptr the loop's list type could not
  // be deduced.
  for (KVTypeRef context : {unnamed.get(), static_cast<KVTypeRef>(nullptr)}) {
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, "usrd", nullptr, context, [&](MiniAssistant &s) {
      Retype(s, IDC_ACCOUNT_NAME, u"carol");
      FillPasswords(s, u"pw", u"pw");
      // Name and passwords are acceptable, so only the context holds Finish back, and the page
      // does not blame the name for it.
      EXPECT_FALSE(FinishEnabled(s));
      EXPECT_FALSE(InUseShown(s));
      Press(s, IDCANCEL);
    }));
  }
}

TEST_F(UserAccountPageTest, AnUnreadableSecurityModeGivesAnEmptyPage) {
  OpenWithSecurityMode(false);
  // The same list and record fill the page in the editing test, so the empty page here comes from
  // the session alone.
  KVOwned users(PlistObject(kUsers));
  KVOwned row(PlistObject(kBob));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "usrd", row.get(), users.get(), [&](MiniAssistant &s) {
    EXPECT_EQ(Item(s, IDC_ACCOUNT_NAME), nullptr);
    EXPECT_EQ(Item(s, IDC_ACCOUNT_ACCESS), nullptr);
    EXPECT_FALSE(FinishEnabled(s));
    // Sends the command although the button is disabled; the page must refuse it and stay open
    // until Cancel.
    Press(s, ID_WIZFINISH);
    EXPECT_EQ(PageCode(s), "AcUs");
    Press(s, IDCANCEL);
  }));
}

}  // namespace
