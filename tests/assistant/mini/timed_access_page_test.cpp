// The timed-access mini assistant (tACL): one entry of the timed access
// list, its rules edited in the rule dialog. Times show in the C locale's
// format and dates in UTC.
#include "assistant/mini/timed_access_page.h"

#include <cstdlib>
#include <ctime>

#include "assistant/mini/edit_time_restrictions_dialog.h"
#include "assistant/mini/timed_access_rules.h"
#include "assistant/sheet/wireless_answers.h"
#include "platform/locale/locale_time.h"
#include "tests/assistant/mini/mini_assistant_fixture.h"

namespace {

// Day-set items of the rule dialog.
constexpr int kNoAccessItem = 0;
// Positions in the dialog's list of 11 day sets, so 10 is the last. In the cases below item 8
// gives days=mtwtf-- and item 10 gives a rule without a days part.
constexpr int kWeekdaysItem = 8;
constexpr int kEverydayItem = 10;

struct Time {
  int hour, minute;
};

// What the test does in the rule dialog: a day set and a mode chosen (-1:
// left as they are) and the pickers set.
struct DialogInput {
  int daysItem = -1;
  int mode = -1;
  // An hour of -1 means the picker is not touched. Zero could not serve for that, because {0, 0}
  // is midnight and is used as a real input.
  Time first = {-1, 0};
  Time second = {-1, 0};
};

// Opens the timed-access page on one entry and checks both what it shows and what it stores. An
// entry's rules are short texts such as days=mtwtf--;t=9-17: Rules gives them as stored, Rows as
// displayed. Add and Edit open a second modal dialog, so AnswerDialog has to be called before the
// click that opens it. The finished entry is in sheet.settings, and the row handed in is compared
// separately where it must stay as it was.
class TimedAccessPageTest : public MiniAssistantTest {
 protected:
  void SetUp() override {
    MiniAssistantTest::SetUp();
    // The expiry text is compared to the second, so the zone must be fixed. tzset makes the C
    // library take up the changed variable.
    setenv("TZ", "UTC", 1);
    tzset();
    // Gives the 24-hour form the expected rows use, such as 09:00, whatever the machine's locale
    // is.
    SetTimeFormatLocale("C");
    Open([](BaseStation &) {});
  }
  void TearDown() override {
    SetTimeFormatLocale(nullptr);
    MiniAssistantTest::TearDown();
  }

  // Null when another page is active. The helpers below use the result unchecked, so they need the
  // timed-access page in front.
  static TimedAccessControlMiniAssistantPage *Page(MiniAssistant &s) {
    return dynamic_cast<TimedAccessControlMiniAssistantPage *>(s.GetActivePage());
  }
  static std::vector<std::string> Rows(MiniAssistant &s) {
    std::vector<std::string> rows;
    CListCtrl &list = Page(s)->ruleList;
    for (int i = 0; i < list.GetItemCount(); ++i) rows.push_back(list.GetItemText(i, 0).ToUtf8());
    return rows;
  }
  // The page's rules as stored, before Finish. Compare with Rows, which holds the display text:
  // t=9-17 here is "between 09:00 and 17:00" there.
  static std::string Rules(MiniAssistant &s) { return CompactXML(Page(s)->rules); }
  static void SelectRow(MiniAssistant &s, int row) {
    // The pump lets the page react to the selection, which switches the Edit and Remove buttons.
    Page(s)->ruleList.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    ui::test::Pump();
  }
  static void SetPicker(CDateTimeCtrl &picker, Time time) {
    if (time.hour < 0) return;
    // The fields are year, month, day of week, day, hour, minute, second and millisecond, so the
    // date is Monday 10 April 2006. The date is a fixed filler, and the tests vary just the hour
    // and minute.
    SYSTEMTIME value = {2006, 4, 1, 10, static_cast<uint16_t>(time.hour), static_cast<uint16_t>(time.minute),
                        0,    0};
    picker.SetTime(&value);
  }
  // The rule dialog shown next gets the input and OK; when OK beeps,
  // `stayed` is set and the second time becomes 23:00 before OK again.
  static void AnswerDialog(const DialogInput &input, bool *stayed = nullptr,
                           const std::function<void(EditTimeRestrictionsDialog &)> &look = nullptr) {
    // The handler runs after AnswerDialog has returned, so the input and the look function are
    // copied: callers pass temporaries. `stayed` is kept as a pointer and must outlive the dialog.
    ui::test::OnNextModal([input, stayed, look](CDialog *shown) {
      auto *dialog = dynamic_cast<EditTimeRestrictionsDialog *>(shown);
      ASSERT_NE(dialog, nullptr);
      // Runs before any input, so it sees the dialog as it opened.
      if (look) look(*dialog);
      // From the outside in: the day set decides whether the mode is shown, and the mode decides
      // which pickers are.
      if (input.daysItem >= 0) ui::test::ChooseComboItem(&dialog->daysCombo, input.daysItem);
      if (input.mode >= 0) ui::test::ChooseComboItem(&dialog->modeCombo, input.mode);
      SetPicker(dialog->firstPicker, input.first);
      SetPicker(dialog->secondPicker, input.second);
      // Refusal is recognised by the beep, so the count is taken just before OK.
      const int beeps = ui::test::BeepCount();
      ui::test::Click(dialog->GetDlgItem(IDOK));
      ui::test::Pump();
      // No beep means OK was accepted and the dialog has closed. It must not be touched after this
      // point.
      if (ui::test::BeepCount() == beeps) return;
      // Refused: the dialog is still open, on the second time.
      if (stayed) *stayed = true;
      EXPECT_EQ(CWnd::GetFocus(), &dialog->secondPicker);
      // 23:00 lies after the first time of the refused case, 18:00, so the second OK goes through.
      SetPicker(dialog->secondPicker, {23, 0});
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
  }
  // The start of the introduction for a client entry. The expiry cases append their own ending to
  // it.
  const std::string intro_ = "Enter the client's wireless MAC address or Wendock ID and description.";

  static void Click(MiniAssistant &s, UINT id) {
    ui::test::Click(Item(s, id));
    ui::test::Pump();
  }
};

TEST_F(TimedAccessPageTest, ANewEntryHasOneEveryDayRuleAndNeedsAClientAndDescription) {
  // An empty dictionary makes a new entry. The page supplies the first rule itself.
  KVOwned row(PlistObject("<dict/>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
    EXPECT_EQ(PageCode(s), "Time");
    EXPECT_EQ(Text(&s), "Timed Access Control Setup Assistant");
    EXPECT_EQ(Rows(s), std::vector<std::string>{"Everyday all day"});
    EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_MAC), "");
    EXPECT_FALSE(Shown(Item(s, IDC_TIMED_ACCESS_THIS_COMPUTER)));  // no wireless interface here
    EXPECT_FALSE(FinishEnabled(s));
    // Twelve digits, but all zero: that address belongs to the default entry and is refused for a
    // client.
    Retype(s, IDC_TIMED_ACCESS_MAC, u"000000000000");
    Retype(s, IDC_TIMED_ACCESS_DESCRIPTION, u"Laptop");
    EXPECT_FALSE(FinishEnabled(s)) << TextOf(s, IDC_TIMED_ACCESS_MAC);
    // Ten digits are five bytes, one short of an address.
    Retype(s, IDC_TIMED_ACCESS_MAC, u"0011223344");
    EXPECT_FALSE(FinishEnabled(s)) << TextOf(s, IDC_TIMED_ACCESS_MAC);
    Retype(s, IDC_TIMED_ACCESS_MAC, u"001122334455");
    EXPECT_TRUE(FinishEnabled(s));
    Retype(s, IDC_TIMED_ACCESS_DESCRIPTION, u"");
    EXPECT_FALSE(FinishEnabled(s));
    // Press is used although Finish is disabled, so the page itself has to hold the sheet open.
    // The page code shows that it did.
    Press(s, ID_WIZFINISH);
    EXPECT_EQ(PageCode(s), "Time");
    Retype(s, IDC_TIMED_ACCESS_DESCRIPTION, u"Laptop");
    Screenshot(&s, "mini_timed_access_page.png");
    Press(s, ID_WIZFINISH);
  }));
  // The twelve digits typed are stored in colon form. A new entry also gets expiryTime -1 and the
  // all-day rule, which is written as all seven days with t=0-0.
  EXPECT_EQ(CompactXML(sheet.settings),
            "<dict><key>description</key><string>Laptop</string><key>expiryTime</key><integer>-1</integer>"
            "<key>macAddress</key><string>00:11:22:33:44:55</string>"
            "<key>wirelessAccessTimes</key><array><string>days=mtwtfss;t=0-0</string></array></dict>");
  // The row passed in stays empty, as the result goes to sheet.settings alone.
  EXPECT_EQ(KVDictionaryGetCount(row.get()), 0);
}

// A computer whose wireless interface has the address 0A:1B:2C:3D:4E:5F.
class WirelessWithAddress : public WirelessAnswers {
 public:
  int32_t GetComputerWirelessMAC(uint8_t mac[6]) const override {
    const uint8_t address[6] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    // The bytes are in display order, so the text begins with 0A and ends with 5F.
    std::copy(address, address + 6, mac);
    return 0;
  }
};

TEST_F(TimedAccessPageTest, ThisComputerPutsItsWirelessAddressAndName) {
  WirelessWithAddress wireless;
  // The assistant is given a pointer to a local object, which is why it is set back to null before
  // the test ends.
  assistant_->SetWirelessAnswers(&wireless);
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  // A null row starts a new entry, just as an empty dictionary does.
  EXPECT_TRUE(RunWith(sheet, "tACL", nullptr, nullptr, [&](MiniAssistant &s) {
    EXPECT_FALSE(FinishEnabled(s));
    // Called on the page directly and not through its button. It fills both fields, which is
    // enough for Finish because a new entry already has a rule.
    Page(s)->UseThisComputer();
    ui::test::Pump();
    EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_MAC), "0A:1B:2C:3D:4E:5F");
    EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_DESCRIPTION), GetComputerNameW());
    EXPECT_TRUE(FinishEnabled(s));
    Press(s, ID_WIZFINISH);
  }));
  assistant_->SetWirelessAnswers(nullptr);
  EXPECT_EQ(Number(sheet.settings, "expiryTime"), -1);
}

TEST_F(TimedAccessPageTest, WithoutTheSetupAssistantAClientEntryStaysUnbuilt) {
  // Dropped before the sheet is made, so the page finds no setup assistant when it opens.
  assistant_.reset();
  KVOwned row(PlistObject(
      "<dict><key>macAddress</key><string>00:11:22:33:44:55</string><key>description</key><string>TV</string>"
      "<key>wirelessAccessTimes</key><array><string>t=0-24</string></array></dict>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
    // The address is filled in, but the page stops before the description and the rules. That is
    // how an unbuilt page looks to the user.
    EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_MAC), "00:11:22:33:44:55");
    EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_DESCRIPTION), "");
    EXPECT_TRUE(Rows(s).empty());
    EXPECT_FALSE(FinishEnabled(s));
    // Finish must do nothing on a page that was not built, or an entry without its description and
    // rules would be stored.
    Press(s, ID_WIZFINISH);
    EXPECT_EQ(PageCode(s), "Time");
    Press(s, IDCANCEL);
  }));
}

// `rule` is the text that is stored and `shown` the row made from it.
struct RuleCase {
  const char *name;
  DialogInput input;
  const char *rule;
  const char *shown;
  bool refusedFirst = false;  // OK beeped and left the dialog open
};

TEST_F(TimedAccessPageTest, TheDialogWritesEachKindOfRule) {
  // An untouched dialog proposes weekdays 9-17. Minutes are written when they are not zero: 5:05
  // stays, 9:00 becomes 9. Midnight as an end counts as 24, so before 0:00 is t=0-24 and between
  // 22:00 and 0:00 is t=22-24, shown as "after 22:00". From 18:00 to 9:00 ends before it starts
  // and is refused; AnswerDialog then sets 23:00, giving t=18-23. Item 6 marks the sixth place of
  // the day set, Saturday.
  const RuleCase cases[] = {
      {"proposal", {}, "days=mtwtf--;t=9-17", "Weekdays between 09:00 and 17:00"},
      {"before 5:05", {kEverydayItem, kRuleBefore, {5, 5}}, "t=0-5:05", "Everyday before 05:05"},
      {"before midnight", {kEverydayItem, kRuleBefore, {0, 0}}, "t=0-24", "Everyday all day"},
      {"after 20:30",
       {kWeekdaysItem, kRuleAfter, {20, 30}},
       "days=mtwtf--;t=20:30-24",
       "Weekdays after 20:30"},
      {"between 22:00 and midnight",
       {kWeekdaysItem, kRuleBetween, {22, 0}, {0, 0}},
       "days=mtwtf--;t=22-24",
       "Weekdays after 22:00"},
      {"between 18:00 and 9:00",
       {kWeekdaysItem, kRuleBetween, {18, 0}, {9, 0}},
       "days=mtwtf--;t=18-23",
       "Weekdays between 18:00 and 23:00",
       true},
      {"every day all day", {kEverydayItem, kRuleAllDay}, "t=0-24", "Everyday all day"},
      {"Saturdays all day", {3 + 3, kRuleAllDay}, "days=-----s-;t=0-24", "Saturdays all day"},
  };
  for (const RuleCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so a rule added in one cannot show up in the next.
    KVOwned row(PlistObject(
        "<dict><key>macAddress</key><string>00:11:22:33:44:55</string><key>description</key><string>TV</"
        "string>"
        "<key>wirelessAccessTimes</key><array><string>days=mtwtfss;t=0-0</string></array></dict>"));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
      const int beeps = ui::test::BeepCount();
      bool stayed = false;
      AnswerDialog(c.input, &stayed);
      Click(s, IDC_TIMED_ACCESS_ADD);
      // Zero shows that the dialog did open and used up the handler. A handler left over would
      // answer some later dialog instead.
      EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
      EXPECT_EQ(stayed, c.refusedFirst);
      EXPECT_EQ(ui::test::BeepCount() > beeps, c.refusedFirst);
      // Add appends: the rule already there keeps its place and its text, and the new one comes
      // last.
      EXPECT_EQ(Rules(s), std::string("<array><string>days=mtwtfss;t=0-0</string><string>") + c.rule +
                              "</string></array>");
      EXPECT_EQ(Rows(s).back(), c.shown);
      Press(s, IDCANCEL);
    });
  }
}

TEST_F(TimedAccessPageTest, NoAccessStandsAloneAndIsReplacedByTheNextRule) {
  KVOwned row(PlistObject(
      "<dict><key>macAddress</key><string>00:11:22:33:44:55</string><key>description</key><string>TV</string>"
      "<key>wirelessAccessTimes</key><array><string>days=mtwtf--;t=9-17</string><string>t=20-22</string>"
      "</array></dict>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
    EXPECT_EQ(Rows(s), (std::vector<std::string>{"Weekdays between 09:00 and 17:00",
                                                 "Everyday between 20:00 and 22:00"}));
    // Nothing is selected when the page opens, so there is no rule to edit yet.
    EXPECT_FALSE(Item(s, IDC_TIMED_ACCESS_EDIT)->IsWindowEnabled());
    SelectRow(s, 1);
    EXPECT_TRUE(Item(s, IDC_TIMED_ACCESS_EDIT)->IsWindowEnabled());
    // Just the second rule is edited, yet both go: No Access contradicts the other rules, so it
    // replaces the whole list.
    AnswerDialog({kNoAccessItem});
    Click(s, IDC_TIMED_ACCESS_EDIT);
    EXPECT_EQ(Rows(s), std::vector<std::string>{"No Access"});
    // The times are t=0-0, as in the all-day rule of a new entry. It is the empty day set that
    // makes this No Access.
    EXPECT_EQ(Rules(s), "<array><string>days=-------;t=0-0</string></array>");
    // The dialog's proposal is accepted as it stands. The added rule takes the place of No Access
    // instead of joining it.
    AnswerDialog({});
    Click(s, IDC_TIMED_ACCESS_ADD);
    EXPECT_EQ(Rules(s), "<array><string>days=mtwtf--;t=9-17</string></array>");
    Press(s, ID_WIZFINISH);
  }));
  // An entry that came without expiryTime gets none on Finish, unlike a new one.
  EXPECT_EQ(
      CompactXML(sheet.settings),
      "<dict><key>description</key><string>TV</string><key>macAddress</key><string>00:11:22:33:44:55</string>"
      "<key>wirelessAccessTimes</key><array><string>days=mtwtf--;t=9-17</string></array></dict>");
}

TEST_F(TimedAccessPageTest, AnUnnamedDaySetShowsNoDaysAndBecomesNoAccess) {
  KVOwned row(PlistObject(
      "<dict><key>macAddress</key><string>00:11:22:33:44:55</string><key>description</key><string>TV</string>"
      "<key>wirelessAccessTimes</key><array><string>days=m-w----;t=9-17</string></array></dict>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
    // The blank in front is where the name of the day set would stand. Monday with Wednesday has
    // no name among the dialog's choices.
    EXPECT_EQ(Rows(s), std::vector<std::string>{" between 09:00 and 17:00"});
    SelectRow(s, 0);
    // With no day set selected the dialog hides the mode and the pickers, as it does for No
    // Access. Accepting it unchanged therefore writes the empty day set, and the old times 9-17
    // are lost.
    AnswerDialog({}, nullptr, [](EditTimeRestrictionsDialog &dialog) {
      EXPECT_EQ(dialog.daysCombo.GetCurSel(), CB_ERR);
      EXPECT_FALSE(dialog.modeCombo.IsWindowVisible());
      EXPECT_FALSE(dialog.firstPicker.IsWindowVisible());
      EXPECT_FALSE(dialog.secondPicker.IsWindowVisible());
    });
    // A double click edits as Edit does.
    NMITEMACTIVATE click = {};
    // The notification a list sends its parent on a double click, built by hand for row 0.
    click.hdr.hwndFrom = Page(s)->ruleList.GetSafeHwnd();
    click.hdr.idFrom = IDC_TIMED_ACCESS_RULES;
    click.hdr.code = NM_DBLCLK;
    click.iItem = 0;
    // SendMessage returns after the page has handled the notification, including the rule dialog,
    // so the local structure lives long enough.
    Page(s)->SendMessage(WM_NOTIFY, IDC_TIMED_ACCESS_RULES, reinterpret_cast<LPARAM>(&click));
    ui::test::Pump();
    EXPECT_EQ(Rules(s), "<array><string>days=-------;t=0-0</string></array>");
    // Removing the last rule leaves nothing to finish with.
    SelectRow(s, 0);
    // No Access is a rule like the others here, so the entry can be finished with it. An empty
    // list cannot.
    EXPECT_TRUE(FinishEnabled(s));
    Click(s, IDC_TIMED_ACCESS_REMOVE);
    EXPECT_TRUE(Rows(s).empty());
    EXPECT_FALSE(FinishEnabled(s));
    EXPECT_FALSE(Item(s, IDC_TIMED_ACCESS_REMOVE)->IsWindowEnabled());
    Press(s, IDCANCEL);
  }));
  // The page edited its own rules. After Cancel the caller's row still holds days=m-w----.
  EXPECT_EQ(
      CompactXML(row.get()),
      "<dict><key>description</key><string>TV</string><key>macAddress</key><string>00:11:22:33:44:55</string>"
      "<key>wirelessAccessTimes</key><array><string>days=m-w----;t=9-17</string></array></dict>");
}

// `description` is what the entry holds at first, `shown` what the field displays for it, and
// `stored` what Finish writes.
struct DefaultEntryCase {
  const char *description;
  const char *shown;
  const char16_t *typed;  // null: left as shown
  const char *stored;
};

TEST_F(TimedAccessPageTest, TheDefaultEntryKeepsItsKeywords) {
  // The keywords are translated both ways: FullAccess shows as Unlimited and goes back to
  // FullAccess if left alone. Typing the display text No Access stores the keyword NoAccess, while
  // a text that matches neither, such as Evenings, is stored as typed.
  const DefaultEntryCase cases[] = {
      {"FullAccess", "Unlimited", nullptr, "FullAccess"},
      {"NoAccess", "No Access", nullptr, "NoAccess"},
      {"FullAccess", "Unlimited", u"No Access", "NoAccess"},
      {"FullAccess", "Unlimited", u"Evenings", "Evenings"},
  };
  for (const DefaultEntryCase &c : cases) {
    SCOPED_TRACE(c.stored);
    // The all-zero address is what marks the default entry.
    KVOwned row(PlistObject(std::string("<dict><key>macAddress</key><string>00:00:00:00:00:00</string>"
                                        "<key>description</key><string>") +
                            c.description +
                            "</string><key>wirelessAccessTimes</key><array><string>t=0-24</string></array>"
                            "</dict>"));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_TRUE(RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
      // The address and its helpers are hidden, as changing it would turn the default entry into a
      // client's.
      EXPECT_FALSE(Shown(Item(s, IDC_TIMED_ACCESS_MAC)));
      EXPECT_FALSE(Shown(Item(s, IDC_TIMED_ACCESS_MAC_LABEL)));
      EXPECT_FALSE(Shown(Item(s, IDC_TIMED_ACCESS_THIS_COMPUTER)));
      EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_INTRO),
                "Enter a description for the default amount of access on this network.");
      EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_DESCRIPTION), c.shown);
      // Finish is enabled here although the address is all zero, which a client entry is refused
      // for.
      EXPECT_TRUE(FinishEnabled(s));
      if (c.typed) Retype(s, IDC_TIMED_ACCESS_DESCRIPTION, c.typed);
      if (!c.typed && std::string(c.description) == "FullAccess")
        Screenshot(&s, "mini_timed_access_default.png");
      Press(s, ID_WIZFINISH);
    }));
    EXPECT_EQ(CompactXML(sheet.settings),
              std::string("<dict><key>description</key><string>") + c.stored +
                  "</string><key>macAddress</key><string>00:00:00:00:00:00</string>"
                  "<key>wirelessAccessTimes</key><array><string>t=0-24</string></array></dict>");
  }
}

// An empty `introEnd` means the plain introduction on a built page, which is not the same as null.
struct ExpiryCase {
  const char *name;
  const char *entry;     // keys beside macAddress, description and psk
  const char *introEnd;  // null: the page stays unbuilt
};

TEST_F(TimedAccessPageTest, AnEntryWithItsOwnKeyShowsItsExpiry) {
  // 1700000000 seconds after the start of 1970 is 22:13:20 on 14 November 2023 in UTC. -1 together
  // with the empty day set reads as expired. A missing expiry is accepted when there are rules;
  // with no rules either, or with an expiry that is not a number, the page stays unbuilt.
  const ExpiryCase cases[] = {
      {"expiry date",
       "<key>expiryTime</key><integer>1700000000</integer>"
       "<key>wirelessAccessTimes</key><array><string>t=0-24</string></array>",
       "\r\n\r\nThis client's access to this network will expire on Tue Nov 14 22:13:20 2023."},
      {"expired",
       "<key>expiryTime</key><integer>-1</integer>"
       "<key>wirelessAccessTimes</key><array><string>days=-------;t=0-0</string></array>",
       "\r\n\r\nThis client's access to this network has expired. Add new access times to let it join "
       "again."},
      {"no expiry, rules", "<key>wirelessAccessTimes</key><array><string>t=0-24</string></array>", ""},
      {"no expiry, no rules", "", nullptr},
      {"unreadable expiry",
       "<key>expiryTime</key><string>soon</string>"
       "<key>wirelessAccessTimes</key><array><string>t=0-24</string></array>",
       nullptr},
  };
  for (const ExpiryCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The psk key is what gives this entry its own key. The cases differ in the keys added after
    // it.
    KVOwned row(PlistObject(std::string("<dict><key>macAddress</key><string>00:11:22:33:44:55</string>"
                                        "<key>description</key><string>Guest</string>"
                                        "<key>psk</key><string>k</string>") +
                            c.entry + "</dict>"));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
      if (c.introEnd) {
        EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_INTRO), intro_ + c.introEnd);
        EXPECT_EQ(Rows(s).size(), 1u);
        EXPECT_TRUE(FinishEnabled(s));
        // The introduction shows all of its lines above the MAC address.
        CRect intro, mac;
        Item(s, IDC_TIMED_ACCESS_INTRO)->GetWindowRect(&intro);
        Item(s, IDC_TIMED_ACCESS_MAC)->GetWindowRect(&mac);
        // The text is measured at the control's actual width, so wrapped lines count. The expiry
        // sentence adds lines, and the control must have grown for them without running into the
        // address field below.
        EXPECT_GE(intro.Height(), WDLayoutManager::MeasureTextHeight(Item(s, IDC_TIMED_ACCESS_INTRO),
                                                                     CString((intro_ + c.introEnd).c_str()),
                                                                     intro.Width(), kMeasureWrap));
        EXPECT_LE(intro.bottom, mac.top);
        if (std::string(c.name) == "expiry date") Screenshot(&s, "mini_timed_access_expiry.png");
      } else {
        // As without the setup assistant: no rules, no description, and a Finish that leaves the
        // sheet on this page.
        EXPECT_TRUE(Rows(s).empty());
        EXPECT_EQ(TextOf(s, IDC_TIMED_ACCESS_DESCRIPTION), "");
        EXPECT_FALSE(FinishEnabled(s));
        Press(s, ID_WIZFINISH);
        EXPECT_EQ(PageCode(s), "Time");
      }
      Press(s, IDCANCEL);
    }));
  }
}

TEST_F(TimedAccessPageTest, TheDialogShowsTheControlsOfEachMode) {
  // No access times are given, so the page puts in its one all-day rule. That is the single row
  // counted at the end.
  KVOwned row(PlistObject(
      "<dict><key>macAddress</key><string>00:11:22:33:44:55</string><key>description</key><string>TV</string>"
      "</dict>"));
  // `first` and `second` tell whether each time picker is to be shown. All day needs none, before
  // and after need one, and between needs both.
  struct Mode {
    int item;
    bool first, second;
    const char *file;
  };
  const Mode modes[] = {{kRuleBefore, true, false, "mini_rule_dialog_before.png"},
                        {kRuleAfter, true, false, "mini_rule_dialog_after.png"},
                        {kRuleBetween, true, true, "mini_rule_dialog_between.png"},
                        {kRuleAllDay, false, false, "mini_rule_dialog_all_day.png"}};
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  RunWith(sheet, "tACL", row.get(), nullptr, [&](MiniAssistant &s) {
    // Registered before the click on Add, which does not return until the rule dialog has closed.
    ui::test::OnNextModal([&](CDialog *shown) {
      auto *dialog = dynamic_cast<EditTimeRestrictionsDialog *>(shown);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(Text(dialog), "Edit Time Restriction");
      EXPECT_FALSE(Shown(dialog->GetDlgItem(IDC_RULE_NOTE_DAYS)));
      EXPECT_EQ(dialog->daysCombo.GetCount(), 11);
      EXPECT_EQ(dialog->modeCombo.GetCount(), 4);
      // One dialog goes through the modes in turn, so controls hidden by one mode must also come
      // back for the next: between, for example, has to show the second picker that before and
      // after had hidden.
      for (const Mode &mode : modes) {
        ui::test::ChooseComboItem(&dialog->modeCombo, mode.item);
        EXPECT_EQ(Shown(&dialog->firstPicker), mode.first) << mode.file;
        // The word between the two times goes with the second picker.
        EXPECT_EQ(Shown(dialog->GetDlgItem(IDC_RULE_AND)), mode.second) << mode.file;
        EXPECT_EQ(Shown(&dialog->secondPicker), mode.second) << mode.file;
        EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile(mode.file)));
      }
      // Comes last, while the mode is all day. No Access hides the mode list as well, which none
      // of the modes does.
      ui::test::ChooseComboItem(&dialog->daysCombo, kNoAccessItem);
      EXPECT_FALSE(Shown(&dialog->modeCombo));
      EXPECT_FALSE(Shown(&dialog->firstPicker));
      EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("mini_rule_dialog_no_access.png")));
      ui::test::Click(dialog->GetDlgItem(IDCANCEL));
    });
    Click(s, IDC_TIMED_ACCESS_ADD);
    EXPECT_EQ(Rows(s).size(), 1u);  // cancelled: nothing added
    Press(s, IDCANCEL);
  });
}

}  // namespace
