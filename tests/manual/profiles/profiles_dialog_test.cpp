// The profiles dialog on a station with the profiles A and B (B current)
// and room for four: its buttons, the name checks, the refusals, and that
// each change reaches the station with the next write.
#include <gtest/gtest.h>

#include "app/editing/edit_string_dialog.h"
#include "platform/ui/ui_test_controls.h"
#include "app/profiles/profile_dialogs.h"
#include "tests/manual/profiles/profile_sim_fixture.h"

namespace {

using four_char_codes::C;
using Names = std::vector<std::string>;

constexpr UINT kCurrentProfileNotDeletable = 269;
constexpr UINT kTooManyProfiles = 271;
constexpr UINT kProfileNameInUse = 310;

class ProfilesDialogTest : public ProfileSimTest {
 protected:
  // Runs the dialog with body inside it; true when it ended with Done.
  bool Run(const std::function<void(CDialog *dialog, CListCtrl *list)> &body) {
    ui::test::OnNextModal([&body](CDialog *dialog) {
      auto *list = dynamic_cast<CListCtrl *>(dialog->GetDlgItem(IDC_PROFILE_LIST));
      ASSERT_NE(list, nullptr);
      body(dialog, list);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    return RunProfilesDialog(Model());
  }
  static Names Rows(CListCtrl *list) {
    Names rows;
    for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).ToUtf8());
    return rows;
  }
  static bool ButtonsEnabled(CDialog *dialog) {
    return IsControlEnabled(dialog, IDC_DUPLICATE_PROFILE) && IsControlEnabled(dialog, IDC_RENAME_PROFILE) &&
           IsControlEnabled(dialog, IDC_DELETE_PROFILE);
  }
  static bool AnyButtonEnabled(CDialog *dialog) {
    return IsControlEnabled(dialog, IDC_DUPLICATE_PROFILE) || IsControlEnabled(dialog, IDC_RENAME_PROFILE) ||
           IsControlEnabled(dialog, IDC_DELETE_PROFILE);
  }
  // The next edit dialog: *shown gets its first text; typed replaces it and
  // OK closes it (empty typed: Cancel).
  static void AnswerEdit(std::string *shown, const char16_t *typed) {
    ui::test::OnNextModal([shown, typed](CDialog *edit) {
      GetControlTextUTF8(edit, IDC_EDIT_STRING_FIELD, shown);
      if (typed[0] == u'\0') {
        ui::test::Click(edit->GetDlgItem(IDCANCEL));
        return;
      }
      SetControlText(edit, IDC_EDIT_STRING_FIELD, typed);
      ui::test::Click(edit->GetDlgItem(IDOK));
    });
  }
};

TEST_F(ProfilesDialogTest, ListsTheProfilesAndEnablesTheButtonsWithASelection) {
  EXPECT_TRUE(Run([](CDialog *dialog, CListCtrl *list) {
    EXPECT_EQ(Rows(list), (Names{"A", "B"}));
    EXPECT_FALSE(AnyButtonEnabled(dialog));
    ui::test::ClickListItem(list, 1);
    EXPECT_TRUE(ButtonsEnabled(dialog));
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("profiles_dialog.png")));
  }));
  EXPECT_FALSE(RunProfilesDialog(nullptr));
}

// The column, its header and the selection span the whole list.
TEST_F(ProfilesDialogTest, TheProfilesColumnSpansTheList) {
  EXPECT_TRUE(Run([](CDialog *, CListCtrl *list) {
    CRect client;
    list->GetClientRect(&client);
    EXPECT_EQ(list->GetColumnWidth(0), client.Width());
  }));
}

TEST_F(ProfilesDialogTest, DeletingTheCurrentProfileIsRefusedAndAnotherOneGoes) {
  CString refusal;
  EXPECT_TRUE(Run([&refusal](CDialog *dialog, CListCtrl *list) {
    ui::test::ClickListItem(list, 1);  // B, the current one
    ExpectAlert(&refusal);
    ui::test::Click(dialog->GetDlgItem(IDC_DELETE_PROFILE));
    EXPECT_EQ(Rows(list), (Names{"A", "B"}));

    ui::test::ClickListItem(list, 0);
    ui::test::Click(dialog->GetDlgItem(IDC_DELETE_PROFILE));
    EXPECT_EQ(Rows(list), Names{"B"});
    EXPECT_FALSE(AnyButtonEnabled(dialog));
  }));
  EXPECT_EQ(refusal, ResourceText(kCurrentProfileNotDeletable));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(WrittenNames(), Names{"B"});
  // B stays the current profile at its new place.
  std::string current;
  EXPECT_EQ(Model()->GetProfileName(static_cast<int32_t>(Model()->currentProfileIndex), &current), 0);
  EXPECT_EQ(current, "B");
}

// A profile chosen after the dialog's changes becomes the station's current
// one with its own settings; the edits made to the one left stay in it, and
// that one can then be deleted.
TEST_F(ProfilesDialogTest, AfterDuplicatingTheChosenProfileReachesTheStationAndTheOneLeftCanGo) {
  SetText("syNm", "Barn loft");
  EXPECT_TRUE(Run([](CDialog *dialog, CListCtrl *list) {
    ui::test::ClickListItem(list, 1);
    std::string proposed;
    AnswerEdit(&proposed, u"Cellar");
    ui::test::Click(dialog->GetDlgItem(IDC_DUPLICATE_PROFILE));
  }));
  ASSERT_EQ(session_->SelectProfile(0, false), 0);
  EXPECT_EQ(WrittenNames(), (Names{"A", "B", "Cellar"}));
  std::string current;
  EXPECT_EQ(Model()->GetProfileName(static_cast<int32_t>(Model()->currentProfileIndex), &current), 0);
  EXPECT_EQ(current, "A");
  EXPECT_EQ(Text("syNm"), "Attic");
  for (const char *path : {"Prof.profiles.[1].syNm", "Prof.profiles.[2].syNm"}) {
    std::string name;
    EXPECT_EQ(session_->GetStringAtPath(path, &name, 0), 0) << path;
    EXPECT_EQ(name, "Barn loft") << path;
  }

  // The profile left is no longer current: it can go.
  EXPECT_TRUE(Run([](CDialog *dialog, CListCtrl *list) {
    ui::test::ClickListItem(list, 1);
    ui::test::Click(dialog->GetDlgItem(IDC_DELETE_PROFILE));
  }));
  EXPECT_EQ(WrittenNames(), (Names{"A", "Cellar"}));
  EXPECT_EQ(Model()->currentProfileIndex, 0u);
  EXPECT_EQ(Text("syNm"), "Attic");
}

TEST_F(ProfilesDialogTest, RenamingToATakenNameIsCorrectedAndNamesCompareExactly) {
  std::string expectedProposal;
  ASSERT_EQ(Model()->MakeUniqueProfileName("A", "copy", &expectedProposal), 0);
  CString inUse;
  std::string corrected;
  std::string shown;
  EXPECT_TRUE(Run([&](CDialog *dialog, CListCtrl *list) {
    ui::test::ClickListItem(list, 0);
    // The unchanged name is taken by the profile itself.
    ui::test::OnNextModal([&](CDialog *edit) {
      ExpectAlert(&inUse);
      ui::test::Click(edit->GetDlgItem(IDOK));
      GetControlTextUTF8(edit, IDC_EDIT_STRING_FIELD, &corrected);
      ui::test::Click(edit->GetDlgItem(IDCANCEL));
    });
    ui::test::Click(dialog->GetDlgItem(IDC_RENAME_PROFILE));
    EXPECT_EQ(Rows(list), (Names{"A", "B"}));

    // "b" is not "B"; a double-click renames too.
    AnswerEdit(&shown, u"b");
    ui::test::DoubleClickListItem(list, 0);
    EXPECT_EQ(Rows(list), (Names{"b", "B"}));
  }));
  EXPECT_EQ(inUse, ResourceText(kProfileNameInUse));
  EXPECT_EQ(corrected, expectedProposal);
  EXPECT_NE(corrected, "A");
  EXPECT_EQ(shown, "A");
  EXPECT_EQ(ModelNames(), (Names{"b", "B"}));
  EXPECT_EQ(WrittenNames(), (Names{"b", "B"}));
}

TEST_F(ProfilesDialogTest, DuplicateProposesACopyNameAndAppendsTheProfile) {
  std::string expectedProposal;
  ASSERT_EQ(Model()->MakeUniqueProfileName("A", "copy", &expectedProposal), 0);
  std::string proposed;
  std::string cancelled;
  EXPECT_TRUE(Run([&](CDialog *dialog, CListCtrl *list) {
    ui::test::ClickListItem(list, 0);
    AnswerEdit(&cancelled, u"");
    ui::test::Click(dialog->GetDlgItem(IDC_DUPLICATE_PROFILE));
    EXPECT_EQ(Rows(list), (Names{"A", "B"}));

    AnswerEdit(&proposed, u"Cellar");
    ui::test::Click(dialog->GetDlgItem(IDC_DUPLICATE_PROFILE));
    EXPECT_EQ(Rows(list), (Names{"A", "B", "Cellar"}));
    EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 0);
    EXPECT_TRUE(ButtonsEnabled(dialog));
  }));
  EXPECT_EQ(cancelled, expectedProposal);
  EXPECT_EQ(proposed, expectedProposal);
  EXPECT_EQ(WrittenNames(), (Names{"A", "B", "Cellar"}));
  // The copy carries A's settings.
  std::string copiedName;
  EXPECT_EQ(session_->GetStringAtPath("Prof.profiles.[2].syNm", &copiedName, 0), 0);
  EXPECT_EQ(copiedName, "Attic");
}

TEST_F(ProfilesDialogTest, AtTheMaximumDuplicateRefusesEvenWithoutASelection) {
  SetStationNumber(C("maPr"), 2);
  Read();
  CString refusal;
  EXPECT_TRUE(Run([&refusal](CDialog *dialog, CListCtrl *list) {
    ExpectAlert(&refusal);
    dialog->SendMessage(WM_COMMAND, IDC_DUPLICATE_PROFILE, 0);
    EXPECT_EQ(Rows(list), (Names{"A", "B"}));
  }));
  EXPECT_EQ(refusal, ResourceText(kTooManyProfiles));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
}

TEST_F(ProfilesDialogTest, NewNamesAreValidatedForOtherDialogsToo) {
  struct Case {
    std::string typed;
    bool accepted;
  };
  for (const Case &c : {Case{"Attic", true}, Case{"a", true}, Case{"B", false}}) {
    std::string name = c.typed;
    CString alert;
    if (!c.accepted) ExpectAlert(&alert);
    EXPECT_EQ(ValidateNewProfileName(&name, Model()), c.accepted) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(name, c.typed);
    } else {
      EXPECT_EQ(alert, ResourceText(kProfileNameInUse));
      EXPECT_FALSE(Model()->FindProfile(name.c_str(), nullptr)) << name;
      EXPECT_EQ(name.rfind("B copy", 0), 0u) << name;
    }
  }
}

}  // namespace
