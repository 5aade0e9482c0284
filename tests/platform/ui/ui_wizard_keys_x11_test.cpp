// A wizard used with real keys and clicks through the X server: each page
// it steps to takes the keyboard at its first field, so that what the user
// types lands there and never presses a button (a blank would click the
// focused one), and Enter presses the default button.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/ui.h"
#include "tests/platform/ui/sample_dialog.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/x_test_dialogs.h"

namespace {

constexpr UINT kField = 1200;

// A page with one field; as the assistants' pages do, it sets the wizard's
// buttons when it becomes active.
class FieldPage : public CPropertyPage {
 public:
  FieldPage(uint32_t id, DWORD buttons) : buttons_(buttons) {
    template_.id = id;
    template_.caption = u"Page";
    template_.style = WS_CHILD | DS_CONTROL;
    template_.cx = 180;
    template_.cy = 90;
    template_.controls = {sample::Control(u"EDIT", kField, u"", WS_BORDER | WS_TABSTOP, 7, 7, 100, 12)};
    ConstructIndirect(&template_);
  }
  BOOL OnSetActive() override {
    static_cast<CPropertySheet *>(GetParent())->SetWizardButtons(buttons_);
    return CPropertyPage::OnSetActive();
  }

 private:
  res::DialogTemplate template_;
  DWORD buttons_;
};

class WizardKeysX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    wizard_.SetWizardMode();
    wizard_.AddPage(&first_);
    wizard_.AddPage(&second_);
  }
  static std::string FieldText(CPropertyPage *page) {
    CString text;
    page->GetDlgItem(kField)->GetWindowText(text);
    return text.ToUtf8();
  }

  XTestInput input_;
  // A two-page wizard, as the port-mapping assistant is.
  FieldPage first_{501, PSWIZB_NEXT};
  FieldPage second_{502, PSWIZB_BACK | PSWIZB_FINISH};
  CPropertySheet wizard_{u"Add Port Mapping"};
};

TEST_F(WizardKeysX11Test, APageSteppedBackToTakesTheKeyboardAgain) {
  OnNextModalWithKeyboard(input_, [&](CDialog *) {
    input_.Type(u"web");
    ASSERT_TRUE(WaitForWindowSystem([&] { return FieldText(&first_) == "web"; }));
    ClickMiddleOf(input_, wizard_.GetDlgItem(ID_WIZNEXT));
    ASSERT_TRUE(WaitForWindowSystem([&] { return wizard_.GetActivePage() == &second_; }));
    // Go Back, clicked: the first page, made before, shows again; Go Back
    // is disabled there and cannot keep the keyboard.
    ClickMiddleOf(input_, wizard_.GetDlgItem(ID_WIZBACK));
    ASSERT_TRUE(WaitForWindowSystem([&] { return wizard_.GetActivePage() == &first_; }));
    // The field's text is selected as it takes the keyboard: typing
    // replaces it.
    input_.Type(u"mail server");
    EXPECT_TRUE(WaitForWindowSystem([&] { return FieldText(&first_) == "mail server"; }))
        << "typed on the first page again: \"" << FieldText(&first_) << "\"";
    EXPECT_EQ(wizard_.GetActivePage(), &first_) << "the typing pressed a button";
    wizard_.EndDialog(IDCANCEL);
  });
  EXPECT_EQ(wizard_.DoModal(), static_cast<INT_PTR>(IDCANCEL));
}

TEST_F(WizardKeysX11Test, TypingOnEachPageReachesItsFieldAndEnterFinishes) {
  OnNextModalWithKeyboard(input_, [&](CDialog *) {
    input_.Type(u"web server");
    ASSERT_TRUE(WaitForWindowSystem([&] { return FieldText(&first_) == "web server"; }))
        << "typed on the first page: \"" << FieldText(&first_) << "\"";
    // Continue clicked with the mouse: the button that had the focus hides
    // as the last page shows Done.
    ClickMiddleOf(input_, wizard_.GetDlgItem(ID_WIZNEXT));
    ASSERT_TRUE(WaitForWindowSystem([&] { return wizard_.GetActivePage() == &second_; })) << "the click did not go on";
    input_.Type(u"SSH box");
    EXPECT_TRUE(WaitForWindowSystem([&] { return FieldText(&second_) == "SSH box"; }))
        << "typed on the second page: \"" << FieldText(&second_) << "\"";
    EXPECT_EQ(wizard_.GetActivePage(), &second_) << "the typing pressed a button";
    input_.Key(XK_Return);
  });
  EXPECT_EQ(wizard_.DoModal(), static_cast<INT_PTR>(ID_WIZFINISH));
}

}  // namespace
