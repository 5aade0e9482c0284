// The file dialogs answered with real keys through the X server: each opens
// with the keyboard in its name field and the proposed name selected, so a
// typed name or a typed full path replaces it; Enter accepts the name the
// field shows, as the Save or Open button does, and Escape cancels. The
// same with a caller's check box under the file-type box.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/ui/save_dialog_with_box.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"
#include "tests/support/x_test_dialogs.h"

namespace {

constexpr char16_t kLogFilter[] = u"Log files (*.log)|*.log||";

class FileDialogKeysX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    ASSERT_FALSE(folder_.path().empty());
    ASSERT_EQ(mkdir(folder_.File("elsewhere").c_str(), 0700), 0);
  }
  // The dialog run to its end: once it has the keyboard, typed (when not
  // empty) and then key, which must end it.
  INT_PTR Answer(CFileDialog &dialog, const std::u16string &typed, unsigned long key) {
    const std::u16string initial = Utf8ToUtf16(folder_.path());
    dialog.m_ofn.lpstrInitialDir = initial.c_str();
    OnNextModalWithKeyboard(input_, [this, &typed, key](CDialog *) {
      if (!typed.empty()) {
        ASSERT_TRUE(input_.Type(typed));
      }
      input_.Key(key);
    });
    const INT_PTR result = dialog.DoModal();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    return result;
  }

  XTestInput input_;
  TempFolder folder_;
};

struct SaveCase {
  const char *name;
  std::u16string typed;
  unsigned long key;
  INT_PTR result;
  std::string chosen;  // in the folder; empty for none
};

std::vector<SaveCase> SaveCases(const std::string &folder) {
  return {
      {"the proposed name, Enter", u"", XK_Return, IDOK, folder + "/Office Log.log"},
      {"the proposed name, keypad Enter", u"", XK_KP_Enter, IDOK, folder + "/Office Log.log"},
      {"a typed name, Enter", u"typed", XK_Return, IDOK, folder + "/typed.log"},
      {"a typed full path, Enter", Utf8ToUtf16(folder + "/elsewhere/full.log"), XK_Return, IDOK,
       folder + "/elsewhere/full.log"},
      {"a typed name, Escape", u"typed", XK_Escape, IDCANCEL, ""},
  };
}

TEST_F(FileDialogKeysX11Test, ASaveDialogTakesTheNameItShowsOnEnterAndNothingOnEscape) {
  for (const SaveCase &c : SaveCases(folder_.path())) {
    SCOPED_TRACE(c.name);
    CFileDialog dialog(FALSE, u"log", u"Office Log.log", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kLogFilter);
    EXPECT_EQ(Answer(dialog, c.typed, c.key), c.result);
    EXPECT_EQ(dialog.GetPathName().ToUtf8(), c.chosen);
  }
}

// The caller's check box is a control of the dialog too: the keyboard still
// starts in the name field, and the box's state goes with the name.
TEST_F(FileDialogKeysX11Test, ASaveDialogWithACheckBoxStartsInTheNameField) {
  for (const SaveCase &c : SaveCases(folder_.path())) {
    SCOPED_TRACE(c.name);
    SaveDialogWithBox dialog(u"Office Log.log", kLogFilter, u"log");
    EXPECT_EQ(Answer(dialog, c.typed, c.key), c.result);
    EXPECT_EQ(dialog.GetPathName().ToUtf8(), c.chosen);
    EXPECT_EQ(dialog.encrypt, BST_CHECKED);
  }
}

// The box clicked (cleared) and Enter while it has the keyboard: the
// dialog's default button takes the name the field shows.
TEST_F(FileDialogKeysX11Test, EnterOnTheCheckBoxSavesUnderTheNameShown) {
  SaveDialogWithBox dialog(u"Office Log.log", kLogFilter, u"log");
  const std::u16string initial = Utf8ToUtf16(folder_.path());
  dialog.m_ofn.lpstrInitialDir = initial.c_str();
  OnNextModalWithKeyboard(input_, [this, &dialog](CDialog *shown) {
    ASSERT_TRUE(input_.Type(u"boxed"));
    ASSERT_TRUE(WaitForWindowSystem([&] { return ui::test::ShownFileName(shown) == u"boxed"; }));
    ClickMiddleOf(input_, &dialog.box);
    ASSERT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == &dialog.box; }));
    input_.Key(XK_Return);
  });
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName().ToUtf8(), folder_.File("boxed.log"));
  EXPECT_EQ(dialog.encrypt, BST_UNCHECKED);
}

TEST_F(FileDialogKeysX11Test, AnOpenDialogTakesATypedNameOrPathOnEnterAndNothingOnEscape) {
  const std::string existing = folder_.File("elsewhere/saved.baseconfig");
  WriteFileText(existing, "<plist/>");
  WriteFileText(folder_.File("here.baseconfig"), "<plist/>");
  struct Case {
    const char *name;
    std::u16string typed;
    unsigned long key;
    INT_PTR result;
    std::string chosen;
  } cases[] = {
      {"a typed full path, Enter", Utf8ToUtf16(existing), XK_Return, IDOK, existing},
      {"a typed name, Enter", u"here.baseconfig", XK_Return, IDOK, folder_.File("here.baseconfig")},
      {"nothing typed, Escape", u"", XK_Escape, IDCANCEL, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CFileDialog dialog(TRUE, u"baseconfig", nullptr, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                       u"Configurations|*.baseconfig|All|*.*||");
    EXPECT_EQ(Answer(dialog, c.typed, c.key), c.result);
    EXPECT_EQ(dialog.GetPathName().ToUtf8(), c.chosen);
  }
}

}  // namespace
