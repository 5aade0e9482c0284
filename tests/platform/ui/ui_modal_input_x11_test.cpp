// A window waiting for its modal dialog takes no input through the X
// server: a real click on its list, or a key pressed while the window
// system gives it the keyboard, neither selects nor reaches the window's
// handlers, nor does the close button of its frame; once the dialog is gone
// the same click selects. A dialog given no owner waits over the window the
// user works in, not over the main window behind it. A click on the
// waiting window hands the keyboard to the dialog on top: what is typed next
// reaches the dialog.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_menu_private.h"
#include "tests/support/x_test_dialogs.h"

namespace {

constexpr UINT kStationList = 1038;
constexpr UINT kNameField = 1307;  // of the one-line prompt

class ListWindow : public CDialog {
 public:
  ListWindow() : CDialog(IDD_MAIN_WINDOW) {}
  std::vector<UINT> notes;  // what the list reported, in order
  int keys = 0;              // keys that reached the window (its accelerators)
  int closes = 0;            // close requests that reached it (kept open)
  std::function<void()> command;  // runs for each command of its menu bar

  BOOL PreTranslateMessage(MSG *msg) override {
    if (msg->message == WM_KEYDOWN) ++keys;
    return CDialog::PreTranslateMessage(msg);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0 && command) {
      command();
      return 0;
    }
    if (message != WM_CLOSE) return CDialog::WindowProc(message, wParam, lParam);
    ++closes;
    return 0;
  }

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override {
    auto *header = reinterpret_cast<NMHDR *>(lParam);
    if (header->idFrom == kStationList &&
        (header->code == NM_CLICK || header->code == LVN_ITEMCHANGING || header->code == LVN_KEYDOWN)) {
      notes.push_back(header->code);
    }
    return CDialog::OnNotify(wParam, lParam, result);
  }
};

class ModalInputX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    ASSERT_TRUE(window_.Create(IDD_MAIN_WINDOW, nullptr));
    list_ = dynamic_cast<CListCtrl *>(window_.GetDlgItem(kStationList));
    ASSERT_NE(list_, nullptr);
    list_->InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
    list_->InsertItem(0, u"Attic");
    list_->InsertItem(1, u"Office");
    list_->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    window_.ShowWindow(SW_SHOW);
    const uintptr_t id = ui::test::NativeWindowId(&window_);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == id; }))
        << "the window never took the keyboard";
    window_.notes.clear();
    window_.keys = 0;
    window_.closes = 0;
  }
  void TearDown() override {
    if (window_.GetSafeHwnd()) window_.DestroyWindow();
    UiTest::TearDown();
  }
  // A click on the second item, `fromLeft` pixels into it.
  void ClickOffice(int fromLeft) {
    CRect rect;
    ASSERT_TRUE(list_->GetItemRect(1, &rect, LVIR_BOUNDS));
    list_->ClientToScreen(&rect);
    input_.Click(rect.left + fromLeft, rect.CenterPoint().y);
  }
  int Selected() const { return list_->GetNextItem(-1, LVNI_SELECTED); }
  // Whether the one-line prompt's field comes to hold text; what it holds
  // in *held.
  static bool FieldComesToHold(CDialog *prompt, const std::string &text, std::string *held) {
    CWnd *field = prompt->GetDlgItem(kNameField);
    return field && WaitForWindowSystem([&] {
             CString shown;
             field->GetWindowText(shown);
             *held = shown.ToUtf8();
             return *held == text;
           });
  }

  XTestInput input_;
  ListWindow window_;
  CListCtrl *list_ = nullptr;
};

TEST_F(ModalInputX11Test, TheOwnerOfAMessageBoxTakesNoClickOrKey) {
  ui::test::OnNextModal([this](CDialog *box) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(box); }));
    ClickOffice(60);
    // The owner given the keyboard (as Alt+Tab would): Down there would
    // select the next station.
    input_.FocusOn(ui::test::NativeWindowId(&window_));
    input_.Key(XK_Down);
    // The box ends by a click on its Cancel button: the click and the key
    // before it have been handled (a window manager may hold a click until
    // after a later key, never until after a later click).
    ClickMiddleOf(input_, box->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(MessageBoxW(window_.m_hWnd, u"Revert the changes?", u"Revert?", MB_OKCANCEL), IDCANCEL);
  ui::test::Pump();
  EXPECT_EQ(Selected(), 0);
  EXPECT_TRUE(window_.notes.empty()) << window_.notes.size() << " notifications";
  EXPECT_EQ(window_.keys, 0);

  // With the box gone, a click there selects (away from the first, which
  // would make it a double click).
  ClickOffice(10);
  EXPECT_TRUE(WaitForWindowSystem([&] { return Selected() == 1; })) << "the click never reached the list";
}

// The window has a menu bar (its frame holds the bar and the window): the
// window manager's close request, as from the frame's close button, is
// ignored while the box is up and reaches the window once it is gone.
TEST_F(ModalInputX11Test, TheOwnerOfAMessageBoxIgnoresTheCloseButtonOfItsFrame) {
  ASSERT_NE(window_.GetMenu(), nullptr) << "the window has no menu bar";
  const uintptr_t id = ui::test::NativeWindowId(&window_);
  ui::test::OnNextModal([this, id](CDialog *box) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(box); }));
    input_.RequestClose(id);
    ClickMiddleOf(input_, box->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(MessageBoxW(window_.m_hWnd, u"Revert the changes?", u"Revert?", MB_OKCANCEL), IDCANCEL);
  ui::test::Pump();
  EXPECT_EQ(window_.closes, 0) << "the close button acted under the box";

  input_.RequestClose(id);
  EXPECT_TRUE(WaitForWindowSystem([&] { return window_.closes == 1; })) << "the close request never came";
}

// An alert of a second window of the program (a station's configuration
// window, which names no parent for its alerts) while the user works there:
// that window waits for it, and takes no key meanwhile.
TEST_F(ModalInputX11Test, ADialogGivenNoOwnerMakesTheActiveWindowWait) {
  CWinApp app(u"Test");
  app.m_pMainWnd = &window_;
  ListWindow second;
  ASSERT_TRUE(second.Create(IDD_MAIN_WINDOW, nullptr));
  second.ShowWindow(SW_SHOW);
  const uintptr_t secondId = ui::test::NativeWindowId(&second);
  input_.FocusOn(secondId);
  ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == secondId && CWnd::GetFocus() &&
                                                second.IsChild(CWnd::GetFocus()); }))
      << "the second window never took the keyboard";
  second.keys = 0;
  bool waited = false;
  ui::test::OnNextModal([&](CDialog *box) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(box); }));
    waited = !second.IsWindowEnabled();
    input_.FocusOn(secondId);
    input_.Key(XK_Down);
    ClickMiddleOf(input_, box->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(MessageBoxW(nullptr, u"Revert the changes?", u"Revert?", MB_OKCANCEL), IDCANCEL);
  ui::test::Pump();
  EXPECT_TRUE(waited) << "the window the user was in took input under the alert";
  EXPECT_EQ(second.keys, 0);
  EXPECT_TRUE(second.IsWindowEnabled());
  second.DestroyWindow();
}

// The user clicks the waiting window (a window manager activates it) and
// goes on typing: the keys reach the dialog on top, and Return answers it.
TEST_F(ModalInputX11Test, AClickOnTheOwnerHandsTheKeyboardToTheDialogOnTop) {
  CDialog prompt(IDD_EDIT_NAME, &window_);
  std::string typed;
  ui::test::OnNextModal([&](CDialog *open) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(open); }));
    CRect rect;
    ASSERT_TRUE(list_->GetItemRect(1, &rect, LVIR_BOUNDS));
    list_->ClientToScreen(&rect);
    ClickActivating(input_, &window_, CPoint(rect.left + 60, rect.CenterPoint().y));
    ASSERT_TRUE(input_.Type(u"Loft"));
    EXPECT_TRUE(FieldComesToHold(open, "Loft", &typed)) << "typed: " << typed;
    EXPECT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(open); }))
        << "the keyboard stayed with the waiting window";
    input_.Key(XK_Return);
    // Keys lost on the way: the dialog ends by its Cancel button instead.
    if (typed != "Loft") ClickMiddleOf(input_, open->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(prompt.DoModal(), IDOK);
  EXPECT_EQ(typed, "Loft");
  EXPECT_EQ(window_.keys, 0);
}

// One modal window closes and the program opens the next at once (a
// restart's progress, then the wait for the station): a key typed in the
// gap, which the window system gives the waiting window as the first one
// goes, reaches the second.
TEST_F(ModalInputX11Test, AKeyTypedBetweenTwoModalWindowsReachesTheSecond) {
  CDialog first(IDD_EDIT_NAME, &window_);
  ui::test::OnNextModal([&](CDialog *open) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(open); }));
    open->EndDialog(IDOK);
  });
  ASSERT_EQ(first.DoModal(), IDOK);
  input_.FocusOn(ui::test::NativeWindowId(&window_));
  ASSERT_TRUE(input_.Type(u"L"));
  CDialog second(IDD_EDIT_NAME, &window_);
  std::string typed;
  ui::test::OnNextModal([&](CDialog *open) {
    EXPECT_TRUE(FieldComesToHold(open, "L", &typed)) << "typed: " << typed;
    open->EndDialog(IDOK);
  });
  EXPECT_EQ(second.DoModal(), IDOK);
  EXPECT_EQ(typed, "L");
  EXPECT_EQ(window_.keys, 0);
}

// Two dialogs stacked (a prompt over a prompt): a click on the waiting
// prompt, or on the window under both, hands the keyboard to the top one.
TEST_F(ModalInputX11Test, AClickUnderTwoStackedDialogsHandsTheKeyboardToTheTopOne) {
  CDialog bottom(IDD_EDIT_NAME, &window_);
  std::vector<std::string> typed;
  ui::test::OnNextModal([&](CDialog *under) {
    CDialog top(IDD_EDIT_NAME, under);
    ui::test::OnNextModal([&](CDialog *open) {
      ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(open); }));
      const std::pair<CWnd *, std::u16string> clicks[] = {{under, u"A"}, {&window_, u"B"}};
      std::u16string expected;
      for (const auto &[clicked, keys] : clicks) {
        CRect rect;
        clicked->GetWindowRect(&rect);
        ClickActivating(input_, clicked, CPoint(rect.left + 8, rect.bottom - 8));
        ASSERT_TRUE(input_.Type(keys));
        expected += keys;
        std::string held;
        FieldComesToHold(open, Utf16ToUtf8(expected), &held);
        typed.push_back(held);
      }
      open->EndDialog(IDOK);
    });
    top.DoModal();
    under->EndDialog(IDOK);
  });
  EXPECT_EQ(bottom.DoModal(), IDOK);
  EXPECT_EQ(typed, (std::vector<std::string>{"A", "AB"}));
  EXPECT_EQ(window_.keys, 0);
}

// The user works in the first window, then chooses a command from the menu
// bar of a second one with the mouse: a dialog the command opens with no
// owner waits over the second.
TEST_F(ModalInputX11Test, ADialogGivenNoOwnerWaitsOverTheWindowWhoseMenuBarRaisedIt) {
  CWinApp app(u"Test");
  app.m_pMainWnd = &window_;
  ListWindow second;
  ASSERT_TRUE(second.Create(IDD_MAIN_WINDOW, nullptr));
  CRect first;
  window_.GetWindowRect(&first);
  second.SetWindowPos(nullptr, first.right + 40, first.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  second.ShowWindow(SW_SHOW);
  const uintptr_t secondId = ui::test::NativeWindowId(&second);
  ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == secondId; }));
  ClickOffice(60);
  ASSERT_TRUE(WaitForWindowSystem([&] { return Selected() == 1; })) << "the click never reached the first window";

  HWND owner = nullptr;
  bool answered = false;
  second.command = [&] {
    ui::test::OnNextModal([&](CDialog *box) {
      owner = ::GetParent(box->m_hWnd);
      box->EndDialog(IDCANCEL);
    });
    MessageBoxW(nullptr, u"Revert the changes?", u"Revert?", MB_OKCANCEL);
    answered = true;
  };
  QMenuBar *bar = ui::MenuBarOf(second.m_hWnd);
  ASSERT_NE(bar, nullptr);
  ASSERT_FALSE(bar->actions().isEmpty());
  QAction *entry = bar->actions().front();
  QPoint at = bar->mapToGlobal(bar->actionGeometry(entry).center());
  input_.Click(at.x(), at.y());
  QMenu *popup = entry->menu();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(WaitForWindowSystem([&] { return popup->isVisible(); })) << "the menu never opened";
  QAction *item = nullptr;
  for (QAction *action : popup->actions()) {
    if (!item && !action->isSeparator() && action->isEnabled() && !action->menu()) item = action;
  }
  ASSERT_NE(item, nullptr);
  at = popup->mapToGlobal(popup->actionGeometry(item).center());
  input_.Click(at.x(), at.y());
  EXPECT_TRUE(WaitForWindowSystem([&] { return answered; })) << "the command never ran";
  EXPECT_EQ(owner, second.m_hWnd) << "owned by the first window: " << (owner == window_.m_hWnd);
  second.DestroyWindow();
}

// A second window of the program that the prompt does not belong to (a
// station's configuration window beside the main window) takes clicks and
// keys while the prompt is up; the prompt gets none of them.
TEST_F(ModalInputX11Test, AnotherWindowTakesInputWhileThePromptOfTheFirstIsUp) {
  ListWindow second;
  ASSERT_TRUE(second.Create(IDD_MAIN_WINDOW, nullptr));
  auto *secondList = dynamic_cast<CListCtrl *>(second.GetDlgItem(kStationList));
  ASSERT_NE(secondList, nullptr);
  secondList->InsertColumn(0, u"Name", LVCFMT_LEFT, 120);
  for (int i = 0; i < 3; ++i) secondList->InsertItem(i, i == 0 ? u"Attic" : i == 1 ? u"Office" : u"Loft");
  CRect first;
  window_.GetWindowRect(&first);
  second.SetWindowPos(nullptr, first.right + 40, first.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  second.ShowWindow(SW_SHOW);
  ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(&second); }));
  CDialog prompt(IDD_EDIT_NAME, &window_);
  std::string held;
  ui::test::OnNextModal([&](CDialog *open) {
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == ui::test::NativeWindowId(open); }));
    second.keys = 0;
    CRect rect;
    ASSERT_TRUE(secondList->GetItemRect(1, &rect, LVIR_BOUNDS));
    secondList->ClientToScreen(&rect);
    ClickActivating(input_, &second, CPoint(rect.left + 60, rect.CenterPoint().y));
    EXPECT_TRUE(WaitForWindowSystem([&] { return secondList->GetNextItem(-1, LVNI_SELECTED) == 1; }))
        << "the click never reached the second window";
    input_.Key(XK_Down);
    EXPECT_TRUE(WaitForWindowSystem([&] { return secondList->GetNextItem(-1, LVNI_SELECTED) == 2; }))
        << "the key never reached the second window";
    FieldComesToHold(open, "", &held);
    open->EndDialog(IDOK);
  });
  EXPECT_EQ(prompt.DoModal(), IDOK);
  EXPECT_EQ(held, "");
  EXPECT_GT(second.keys, 0);
  second.DestroyWindow();
}

}  // namespace
