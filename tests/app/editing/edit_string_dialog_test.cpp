// The text entry dialog: limits, the validator's refusal and correction,
// and what OK and Cancel hand back.
#include "app/editing/edit_string_dialog.h"

#include <gtest/gtest.h>

#include <string>

#include "app/controls/control_access.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Operates the modal text entry dialog from within. Each test registers a function with
// OnNextModal and then calls ShowEditStringDialog, which returns after that function has clicked
// OK or Cancel. The function must therefore be registered first and must end by closing the
// dialog. Checks inside it see the open dialog; those after the call see the return value and the
// out text.
constexpr UINT kTitleId = 383;   // any two string resources
constexpr UINT kPromptId = 384;

CWnd *Field(CDialog *dialog) { return dialog->GetDlgItem(IDC_EDIT_STRING_FIELD); }

std::string FieldText(CDialog *dialog) {
  std::string text;
  GetControlTextUTF8(dialog, IDC_EDIT_STRING_FIELD, &text);
  return text;
}

// Trims blanks at both ends; refuses the text when it had any.
bool Trimmed(std::string *text, void *calls) {
  // The second argument is the pointer given to ShowEditStringDialog, here an int that counts the
  // calls.
  ++*static_cast<int *>(calls);
  const size_t first = text->find_first_not_of(' ');
  const size_t last = text->find_last_not_of(' ');
  // A text of blanks only has no first character to keep, and substr would throw for npos, so that
  // case is handled apart. For "  Attic  " first is 2 and last is 6, which keeps 5 characters.
  const std::string trimmed = first == std::string::npos ? "" : text->substr(first, last - first + 1);
  // Compared before the text is overwritten below; afterwards the two would always be equal and
  // nothing would be refused.
  const bool unchanged = trimmed == *text;
  *text = trimmed;
  return unchanged;
}

using EditStringTest = UiTest;

TEST_F(EditStringTest, TheLimitCountsWhatTheCallerAsksFor) {
  struct Case {
    bool inBytes;
    int32_t limit;
    std::u16string typed;
    std::string entered;
  };
  // With a limit of 5 bytes a second three-byte character would make 6, so one stays. Counted in
  // characters, five of the six stay, though they take 15 bytes. A limit of -1 lets all 300
  // through.
  const Case cases[] = {
      {true, 5, u"abcdefg", "abcde"},
      {true, 5, u"\u4e2d\u6587\u5b57", "\xe4\xb8\xad"},  // one three-byte character
      {false, 5, u"\u4e2d\u6587\u5b57\u4e2d\u6587\u5b57", "\xe4\xb8\xad\xe6\x96\x87\xe5\xad\x97\xe4\xb8\xad\xe6\x96\x87"},
      {true, -1, std::u16string(300, u'n'), std::string(300, 'n')},
  };
  for (const Case &c : cases) {
    ui::test::OnNextModal([&c](CDialog *dialog) {
      Field(dialog)->SendMessage(EM_SETSEL, 0, -1);
      ui::test::Type(Field(dialog), c.typed);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    std::string out = "untouched";
    EXPECT_TRUE(ShowEditStringDialog(kTitleId, kPromptId, "", &out, c.inBytes, c.limit, nullptr, nullptr));
    EXPECT_EQ(out, c.entered) << c.inBytes << " " << c.limit;
  }
}

TEST_F(EditStringTest, ARefusingValidatorKeepsTheDialogOpenWithItsCorrection) {
  int calls = 0;
  ui::test::OnNextModal([&calls](CDialog *dialog) {
    CString title, prompt;
    dialog->GetWindowText(title);
    GetControlText(dialog, IDC_EDIT_STRING_PROMPT, &prompt);
    CString expectedTitle, expectedPrompt;
    expectedTitle.LoadString(kTitleId);
    expectedPrompt.LoadString(kPromptId);
    EXPECT_EQ(title, expectedTitle);
    EXPECT_EQ(prompt, expectedPrompt);
    EXPECT_EQ(FieldText(dialog), "Office");

    // The first OK is refused: the dialog stays open and shows the trimmed text. The second OK
    // finds nothing to trim and closes it, which makes two validator calls.
    SetControlText(dialog, IDC_EDIT_STRING_FIELD, u"  Attic  ");
    ui::test::Click(dialog->GetDlgItem(IDOK));
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(FieldText(dialog), "Attic");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  std::string out;
  EXPECT_TRUE(ShowEditStringDialog(kTitleId, kPromptId, "Office", &out, false, -1, Trimmed, &calls));
  EXPECT_EQ(out, "Attic");
  EXPECT_EQ(calls, 2);
}

TEST_F(EditStringTest, CancelLeavesTheOutTextAlone) {
  ui::test::OnNextModal([](CDialog *dialog) {
    SetControlText(dialog, IDC_EDIT_STRING_FIELD, u"Changed");
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  // Differs from both the initial and the changed text, so a write of either would show.
  std::string out = "kept";
  EXPECT_FALSE(ShowEditStringDialog(kTitleId, kPromptId, "Office", &out, false, -1, nullptr, nullptr));
  EXPECT_EQ(out, "kept");
}

}  // namespace
