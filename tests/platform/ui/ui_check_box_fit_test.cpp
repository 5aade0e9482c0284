// Check boxes and radio buttons show their whole text: in every dialog
// template, one whose text is wider than its box grows to its text where the
// dialog has room; a control beside it or the dialog's margin stops it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/res/res_linked.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using CheckBoxFitTest = UiTest;

bool IsCheckOrRadio(const res::DialogControl &control) {
  DWORD kind = control.style & BS_TYPEMASK;
  return control.className == u"BUTTON" && !(control.style & BS_MULTILINE) &&
         (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE ||
          kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON);
}

TEST_F(CheckBoxFitTest, EveryCheckBoxAndRadioButtonOfEveryTemplateShowsItsText) {
  std::vector<std::string> cut;
  int checked = 0;
  for (const res::DialogTemplate &dialogTemplate : res::LinkedResources().dialogs) {
    CDialog host;
    res::DialogTemplate hostTemplate;
    hostTemplate.style = WS_POPUP | WS_CAPTION;
    hostTemplate.cx = 600;
    hostTemplate.cy = 400;
    const bool child = dialogTemplate.style & WS_CHILD;
    if (child) {
      ASSERT_TRUE(host.CreateIndirect(&hostTemplate));
    }
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&dialogTemplate, child ? &host : nullptr)) << dialogTemplate.id;
    for (const res::DialogControl &control : dialogTemplate.controls) {
      if (!IsCheckOrRadio(control)) continue;
      ++checked;
      CWnd *box = dialog.GetDlgItem(control.id);
      ASSERT_NE(box, nullptr);
      if (!ui::test::ShowsWholeText(box)) {
        cut.push_back(std::to_string(dialogTemplate.id) + ":" + std::to_string(control.id));
      }
    }
    dialog.DestroyWindow();
    if (child) host.DestroyWindow();
  }
  EXPECT_GT(checked, 0);
  EXPECT_EQ(cut, std::vector<std::string>{});
}

// A box too narrow for its text: alone on its row it grows to its text; with
// a button beside it, it stops before the button.
TEST_F(CheckBoxFitTest, ABoxGrowsToItsTextAsFarAsTheRoomBesideIt) {
  for (bool buttonBeside : {false, true}) {
    SCOPED_TRACE(buttonBeside);
    res::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 260;
    t.cy = 40;
    res::DialogControl box;
    box.className = u"BUTTON";
    box.id = 100;
    box.text = u"Do not &show this warning again";
    box.style = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    box.x = 7;
    box.y = 7;
    box.cx = 60;
    box.cy = 10;
    t.controls.push_back(box);
    res::DialogControl ok;
    ok.className = u"BUTTON";
    ok.id = IDOK;
    ok.text = u"OK";
    ok.style = WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    ok.x = 80;
    ok.y = buttonBeside ? 5 : 22;
    ok.cx = 50;
    ok.cy = 14;
    t.controls.push_back(ok);
    CDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(&t));
    CWnd *shown = dialog.GetDlgItem(100);
    CRect boxRect, okRect;
    shown->GetWindowRect(&boxRect);
    dialog.GetDlgItem(IDOK)->GetWindowRect(&okRect);
    EXPECT_EQ(ui::test::ShowsWholeText(shown), !buttonBeside);
    if (buttonBeside) {
      EXPECT_LT(boxRect.right, okRect.left);
      EXPECT_GT(boxRect.Width(), MulDiv(60, 6, 4)) << "the box did not grow into the room it had";
    }
    dialog.DestroyWindow();
  }
}

}  // namespace
