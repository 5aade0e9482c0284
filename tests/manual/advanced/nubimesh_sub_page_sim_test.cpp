// The Nubimesh tab of the Advanced section: one account in two fields or
// several in a list edited with the member dialog, stored in dDsk without
// the service's mail suffixes and beside dDsk's other keys.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "manual/advanced/edit_nubimesh_member_dialog.h"
#include "station/common/station_constants.h"
#include "tests/manual/advanced/advanced_sim_fixture.h"

namespace {

using four_char_codes::C;

// Opens the Nubimesh tab over a given dDsk table, edits accounts in its fields or its member
// dialog, and compares the table read back. ShowMembers chooses the form: the feature HrMM alone
// gives one account in two fields, and HrMU beside it gives the list. Field edits wait for
// StoreSettings, while the dialog's OK changes the table at once. Handlers that answer the dialog
// are queued before the click that opens it. The disks all carry diskName "Attic", which shows
// whether the other keys survive an edit.
constexpr char kOneMember[] =
    "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>ann</string><key>password</key>"
    "<string>pw</string></dict></array><key>diskName</key><string>Attic</string></dict>";

// The two passwords differ, so a result shows which member was changed or removed.
constexpr char kTwoMembers[] =
    "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>ann</string><key>password</key>"
    "<string>pw</string></dict><dict><key>name</key><string>bob</string><key>password</key>"
    "<string>pw2</string></dict></array><key>diskName</key><string>Attic</string></dict>";

// Adds the opening of the tab in either form, the lookup of its fields by layout name and names
// with a service suffix.
class NubimeshSubPageSimTest : public AdvancedSimTest {
 protected:
  void ShowMembers(bool multiple, const std::string &disks) {
    // The table has to be on the station before Show opens the page that displays it.
    SetStation(C("dDsk"), disks);
    if (multiple) {
      Show({C("SySt"), C("HrMM"), C("HrMU")});
    } else {
      Show({C("SySt"), C("HrMM")});
    }
    ShowTab(&page_->nubimeshPage);
  }
  CWnd *Field(const char *name) { return page_->nubimeshPage.layoutManager.FindControl(name); }
  // Appends suffix 0 or 1 of the station constants to a plain name, giving what a user might type
  // in full.
  static std::u16string Suffixed(const char *name, int which) {
    // The characters are copied into the returned string before the temporary CString that holds
    // them is gone.
    return CString((std::string(name) + StationConstants_Get()->memberNameSuffixes[which]).c_str())
        .GetString();
  }
};

// Types bob with each suffix in turn and expects plain bob both times, with the password pw, which
// was not touched.
TEST_F(NubimeshSubPageSimTest, ANameEndingInEitherSuffixIsStoredWithoutIt) {
  ShowMembers(false, kOneMember);
  EXPECT_EQ(WindowText(Field("NubimeshAccountName")), "ann");
  // The second pass starts from the bob stored by the first, so it also covers retyping a name
  // that is already held.
  for (int which : {0, 1}) {
    SCOPED_TRACE(which);
    Retype(Field("NubimeshAccountName"), Suffixed("bob", which).c_str());
    ASSERT_TRUE(page_->StoreSettings());
    EXPECT_EQ(
        Value(C("dDsk")),
        "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>bob</string><key>password</key>"
        "<string>pw</string></dict></array><key>diskName</key><string>Attic</string></dict>");
  }
}

// Goes through the three incomplete states in one sheet: a name alone, a password alone, then
// neither. The first two are refused with their own messages, and the last is stored.
TEST_F(NubimeshSubPageSimTest, ANameNeedsAPasswordAndTwoEmptyFieldsStoreNoMember) {
  ShowMembers(false, kOneMember);
  Retype(Field("NubimeshAccountPassword"), u"");
  std::string message;
  // Queued before StoreSettings, which raises the alert while it runs.
  AnswerAlert(&message);
  EXPECT_FALSE(page_->StoreSettings());
  EXPECT_EQ(message, GeneralText("errNeedPassword").ToUtf8());
  // With the name emptied and a password typed, the missing name is now what is refused.
  Retype(Field("NubimeshAccountName"), u"");
  Retype(Field("NubimeshAccountPassword"), u"secret");
  AnswerAlert(&message);
  EXPECT_FALSE(page_->StoreSettings());
  EXPECT_EQ(message, GeneralText("errNeedName").ToUtf8());
  Retype(Field("NubimeshAccountPassword"), u"");
  ASSERT_TRUE(page_->StoreSettings());
  // No member is left, but the .DeskoMembers key stays with an empty array.
  EXPECT_EQ(Value(C("dDsk")),
            "<dict><key>.DeskoMembers</key><array/><key>diskName</key><string>Attic</string></dict>");
}

// OK must stay disabled until both fields have text, and the accepted member must be in dDsk
// without a StoreSettings call.
TEST_F(NubimeshSubPageSimTest, TheMemberDialogsOKWaitsForBothFieldsAndTheMemberIsWrittenAtOnce) {
  ShowMembers(true, kOneMember);
  NubimeshSubPage &members = page_->nubimeshPage;
  EXPECT_EQ(Rows(members.List()), (std::vector<std::string>{"ann"}));
  // The one column holds the names, and says so.
  char16_t heading[64] = {};
  // Asks for the column's text only and gives it the 64 character buffer above to fill.
  LVCOLUMNW column{LVCF_TEXT, 0, 0, heading, 64, 0};
  ASSERT_TRUE(members.List()->GetColumn(0, &column));
  EXPECT_EQ(CString(heading).ToUtf8(), "Nubimesh Member Name");
  EXPECT_EQ(members.List()->GetHeaderCtrl()->GetItemCount(), 1);
  EXPECT_TRUE(ui::test::Screenshot(&members, ScreenshotFile("manual-advanced-nubimesh-members")));
  // 29041 removes members and has nothing to act on while no row is selected.
  EXPECT_EQ(members.GetDlgItem(29041)->IsWindowEnabled(), FALSE);
  // Each flag starts at the opposite of what is expected, so a handler that never ran fails all
  // three checks.
  bool okAtFirst = true, okWithName = true, okWithBoth = false;
  ui::test::OnNextModal([&](CDialog *dialog) {
    EXPECT_EQ(WindowText(dialog), "Edit Nubimesh Member");
    okAtFirst = Enabled(dialog->GetDlgItem(IDOK));
    // Typed with a suffix; the list and the stored table below are expected to show plain cy.
    ui::test::Type(dialog->GetDlgItem(IDC_MEMBER_NAME), Suffixed("cy", 0));
    okWithName = Enabled(dialog->GetDlgItem(IDOK));
    ui::test::Type(dialog->GetDlgItem(IDC_MEMBER_PASSWORD), u"pw2");
    okWithBoth = Enabled(dialog->GetDlgItem(IDOK));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ui::test::Click(members.GetDlgItem(29040));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_FALSE(okAtFirst);
  EXPECT_FALSE(okWithName);
  EXPECT_TRUE(okWithBoth);
  EXPECT_EQ(Rows(members.List()), (std::vector<std::string>{"ann", "cy"}));
  EXPECT_NE(Value(C("dDsk")).find("<string>cy</string><key>password</key><string>pw2</string>"),
            std::string::npos)
      << Value(C("dDsk"));
  EXPECT_NE(Value(C("dDsk")).find("Attic"), std::string::npos);
}

// The dialog must open with both stored values, and with OK enabled since neither field is empty.
// Changing only the name must keep pw.
TEST_F(NubimeshSubPageSimTest, EditingAMemberShowsItsPasswordAndARenameKeepsIt) {
  ShowMembers(true, kOneMember);
  NubimeshSubPage &members = page_->nubimeshPage;
  Select(members.List(), 0);
  std::string name, password;
  bool okAtFirst = false;
  ui::test::OnNextModal([&](CDialog *dialog) {
    name = WindowText(dialog->GetDlgItem(IDC_MEMBER_NAME));
    password = WindowText(dialog->GetDlgItem(IDC_MEMBER_PASSWORD));
    okAtFirst = Enabled(dialog->GetDlgItem(IDOK));
    Retype(dialog->GetDlgItem(IDC_MEMBER_NAME), u"anne");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ui::test::Click(members.GetDlgItem(29042));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(name, "ann");
  EXPECT_EQ(password, "pw");
  EXPECT_TRUE(okAtFirst);
  // No StoreSettings comes before it, because OK in the dialog has already put the rename in the
  // session.
  WriteAndReadBack();
  EXPECT_EQ(
      Value(C("dDsk")),
      "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>anne</string><key>password</key>"
      "<string>pw</string></dict></array><key>diskName</key><string>Attic</string></dict>");
}

TEST_F(NubimeshSubPageSimTest, TheMemberDialogShowsItsDescriptionWhole) {
  // Measured as the program measures: with the font's own widths.
  ui::SetTextMetrics(nullptr);
  ShowMembers(true, kOneMember);
  NubimeshSubPage &members = page_->nubimeshPage;
  Select(members.List(), 0);
  ui::test::OnNextModal([&](CDialog *dialog) {
    // The cast gives access to the dialog's layout, through which the description is found by
    // name.
    auto *edit = dynamic_cast<EditNubimeshMemberDialog *>(dialog);
    ASSERT_NE(edit, nullptr);
    CWnd *description =
        edit->Layout()->FindControl(std::string("HomeReachEntryDescription") + kTextBlockSuffix);
    ASSERT_NE(description, nullptr);
    CRect shown, client;
    description->GetWindowRect(&shown);
    // The description's rectangle is in screen coordinates and has to be converted before its
    // right edge can be compared with the dialog's client area.
    dialog->ScreenToClient(&shown);
    dialog->GetClientRect(&client);
    const CString text(WindowText(description).c_str());
    EXPECT_NE(text.Find(u"available via Home Reach."), -1) << text.ToUtf8();
    EXPECT_LE(shown.right, client.right) << "past the dialog's edge";
    // The height the wrapped text needs at the control's present width must not exceed the
    // control's height, or its last lines would be cut off.
    EXPECT_LE(WDLayoutManager::MeasureTextHeight(description, text, shown.Width(), kMeasureWrap),
              shown.Height())
        << text.ToUtf8();
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-advanced-edit-nubimesh-member.png")));
    dialog->EndDialog(IDCANCEL);
  });
  ui::test::Click(members.GetDlgItem(29042));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
}

// The dialog is closed with a changed name in its field; neither the list nor the session may take
// it over.
TEST_F(NubimeshSubPageSimTest, CancellingAnEditLeavesTheMember) {
  ShowMembers(true, kOneMember);
  NubimeshSubPage &members = page_->nubimeshPage;
  Select(members.List(), 0);
  ui::test::OnNextModal([](CDialog *dialog) {
    dialog->GetDlgItem(IDC_MEMBER_NAME)->SetWindowText(u"");
    ui::test::Type(dialog->GetDlgItem(IDC_MEMBER_NAME), u"zed");
    dialog->EndDialog(IDCANCEL);
  });
  ui::test::Click(members.GetDlgItem(29042));
  EXPECT_EQ(Rows(members.List()), (std::vector<std::string>{"ann"}));
  ASSERT_TRUE(page_->StoreSettings());
  // Storing the page afterwards must not turn the cancelled edit into a change either.
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

// Each change the page can make, written as Update writes and read back:
// the members as edited, dDsk's other keys as they were.
TEST_F(NubimeshSubPageSimTest, EachMemberChangeReachesTheStationBesideTheOtherKeys) {
  // One row per change: the form of the tab, the table to start from, the edit made and the member
  // array expected. The edit gets the tab as an argument because each case opens a new one.
  struct Case {
    const char *name;
    bool multiple;
    const char *disks;  // the station's dDsk
    std::function<void(NubimeshSubPage &)> edit;
    const char *members;  // the array .DeskoMembers read back
  };
  // Queues the answer to the next member dialog. A null argument leaves that field as the dialog
  // filled it.
  const auto answerDialog = [](const char16_t *name, const char16_t *password) {
    // Captured by value, since the handler runs after this function has returned.
    ui::test::OnNextModal([name, password](CDialog *dialog) {
      if (name) Retype(dialog->GetDlgItem(IDC_MEMBER_NAME), name);
      if (password) Retype(dialog->GetDlgItem(IDC_MEMBER_PASSWORD), password);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
  };
  // Returns an edit for the two field form. It keeps copies of the texts, as some are temporaries
  // from Suffixed and the edit runs only later in the loop.
  const auto typeAccount = [](std::u16string name, std::u16string password) {
    return [name, password](NubimeshSubPage &page) {
      Retype(page.layoutManager.FindControl("NubimeshAccountName"), name.c_str());
      Retype(page.layoutManager.FindControl("NubimeshAccountPassword"), password.c_str());
    };
  };
  // Two members, the first with a suffix: one account's fields show the
  // first alone.
  const std::string annSuffixed = CString(Suffixed("ann", 0).c_str()).ToUtf8();
  // ann is held with her suffix, so an untouched page that rewrote the name without it would be
  // noticed.
  const std::string twoHeld = "<array><dict><key>name</key><string>" + annSuffixed +
                              "</string><key>password</key><string>p1</string></dict><dict><key>name</key>"
                              "<string>bob</string><key>password</key><string>p2</string></dict></array>";
  const std::string twoHeldDisks =
      "<dict><key>.DeskoMembers</key>" + twoHeld + "<key>diskName</key><string>Attic</string></dict>";
  // Expected when the two fields are emptied: the account they showed goes, and the second member
  // stays.
  const std::string bobAlone =
      "<array><dict><key>name</key><string>bob</string><key>password</key><string>p2</string></dict></array>";
  // Expected when the shown account is renamed: dee takes the first place and bob keeps the
  // second.
  const std::string deeThenBob =
      "<array><dict><key>name</key><string>dee</string><key>password</key><string>pw9</string></dict>"
      "<dict><key>name</key><string>bob</string><key>password</key><string>p2</string></dict></array>";
  const Case cases[] = {
      {"one account shown untouched over two members", false, twoHeldDisks.c_str(), [](NubimeshSubPage &) {},
       twoHeld.c_str()},
      {"one account renamed over two members", false, twoHeldDisks.c_str(), typeAccount(u"dee", u"pw9"),
       deeThenBob.c_str()},
      {"one account emptied over two members", false, twoHeldDisks.c_str(), typeAccount(u"", u""),
       bobAlone.c_str()},
      {"one account renamed with a suffix", false, kOneMember, typeAccount(Suffixed("dee", 1), u"pw9"),
       "<array><dict><key>name</key><string>dee</string><key>password</key><string>pw9</string></dict></"
       "array>"},
      {"one account on a station that holds none", false,
       "<dict><key>diskName</key><string>Attic</string></dict>", typeAccount(u"eve", u"pw5"),
       "<array><dict><key>name</key><string>eve</string><key>password</key><string>pw5</string></dict></"
       "array>"},
      {"one account emptied", false, kOneMember, typeAccount(u"", u""), "<array/>"},
      {"a member added", true, kTwoMembers,
       [answerDialog](NubimeshSubPage &page) {
         // The answer has to be waiting before the click on 29040, which opens the dialog.
         answerDialog(u"cy", u"pw3");
         ui::test::Click(page.GetDlgItem(29040));
       },
       "<array><dict><key>name</key><string>ann</string><key>password</key><string>pw</string></dict>"
       "<dict><key>name</key><string>bob</string><key>password</key><string>pw2</string></dict>"
       "<dict><key>name</key><string>cy</string><key>password</key><string>pw3</string></dict></array>"},
      {"a member's password changed by a double click", true, kTwoMembers,
       [answerDialog](NubimeshSubPage &page) {
         // Only the password is answered, so bob's name has to come through the dialog unchanged.
         answerDialog(nullptr, u"new");
         ui::test::DoubleClickListItem(page.List(), 1);
       },
       "<array><dict><key>name</key><string>ann</string><key>password</key><string>pw</string></dict>"
       "<dict><key>name</key><string>bob</string><key>password</key><string>new</string></dict></array>"},
      {"the first member removed", true, kTwoMembers,
       [](NubimeshSubPage &page) {
         Select(page.List(), 0);
         ui::test::Click(page.GetDlgItem(29041));
       },
       "<array><dict><key>name</key><string>bob</string><key>password</key><string>pw2</string></dict></"
       "array>"},
      {"both members removed", true, kTwoMembers,
       [](NubimeshSubPage &page) {
         ui::test::ClickListItem(page.List(), 0);
         // The last argument adds this row to the selection instead of replacing it, so one click
         // on remove takes both members.
         ui::test::ClickListItem(page.List(), 1, 0, true);
         ui::test::Click(page.GetDlgItem(29041));
       },
       "<array/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's sheet goes before ShowMembers puts the next table on the station.
    CloseSheet();
    ShowMembers(c.multiple, c.disks);
    NubimeshSubPage &members = page_->nubimeshPage;
    c.edit(members);
    // Holds for the cases without a dialog too; for the others a handler left over would mean that
    // the dialog never opened.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    // The page is validated before it is stored, so every case, including the emptied account,
    // must also be acceptable input.
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(page_->StoreSettings());
    WriteAndReadBack();
    // The expected table is the case's array between the fixed keys, so a lost or altered diskName
    // fails every case.
    EXPECT_EQ(Value(C("dDsk")), std::string("<dict><key>.DeskoMembers</key>") + c.members +
                                    "<key>diskName</key><string>Attic</string></dict>");
  }
}

}  // namespace
