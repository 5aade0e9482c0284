// Where the keyboard goes, with real keys and clicks through the X server: a
// window shown before another never takes the keyboard from it; a modal
// window gives the keyboard back to the control that had it, at once when
// it is hidden before it ends; a control made again in place of the focused
// one keeps the keyboard; a list that takes the keyboard shows it on its
// first row, where Space acts; the tabs of a tab control are one stop of the
// Tab order.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/x_focus_watch.h"
#include "tests/support/x_test_dialogs.h"

namespace {

constexpr UINT kFirstField = 1001;
constexpr UINT kSecondField = 1002;
constexpr UINT kList = 1003;
constexpr UINT kTabs = 1004;
constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// A top-level window whose second field is made again (destroyed and
// created with the same id at the same place) when the first field loses
// the keyboard, as a page refilled after an edit.
class RefillingWindow : public CWnd {
 public:
  bool refill = false;
  int refills = 0;
  std::unique_ptr<CEdit> second;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (refill && second && LOWORD(wParam) == kFirstField && HIWORD(wParam) == EN_KILLFOCUS) {
      CRect place;
      second->GetWindowRect(&place);
      ScreenToClient(&place);
      second->DestroyWindow();
      second = std::make_unique<CEdit>();
      second->Create(kFieldStyle, place, this, kSecondField);
      ++refills;
    }
    return CWnd::OnCommand(wParam, lParam);
  }
};

class FocusX11Test : public UiTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    UiTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
  }
  void TearDown() override {
    for (CWnd *window : {static_cast<CWnd *>(&window_), &other_}) {
      if (window->GetSafeHwnd()) window->DestroyWindow();
    }
    UiTest::TearDown();
  }
  static void MakeWindow(CWnd *window, const char16_t *title, int x) {
    ASSERT_TRUE(window->CreateEx(0, nullptr, title, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, CRect(x, 0, x + 360, 220),
                                 nullptr, 0));
  }
  static CEdit *AddField(CWnd *window, UINT id, int y) {
    auto *field = new CEdit;
    EXPECT_TRUE(field->Create(kFieldStyle, CRect(10, y, 200, y + 22), window, id));
    return field;
  }
  // The window shown, once it has the X server's keyboard.
  void ShowWithTheKeyboard(CWnd *window) {
    window->ShowWindow(SW_SHOW);
    const uintptr_t id = ui::test::NativeWindowId(window);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == id; })) << "the window never got the keyboard";
  }
  static std::string TextOf(CWnd *window) {
    CString text;
    if (window) window->GetWindowText(text);
    return text.ToUtf8();
  }
  void ClickInto(CWnd *field) {
    ClickMiddleOf(input_, field);
    ASSERT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == field; })) << "the click gave no keyboard";
  }

  XTestInput input_;
  RefillingWindow window_;
  CWnd other_;
  std::vector<std::unique_ptr<CWnd>> controls_;
};

TEST_F(FocusX11Test, AWindowShownJustBeforeAnotherNeverTakesTheKeyboardFromIt) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(&other_, u"Reading", 0));
  ASSERT_NO_FATAL_FAILURE(MakeWindow(&window_, u"Password", 400));
  controls_.emplace_back(AddField(&other_, kFirstField, 10));
  controls_.emplace_back(AddField(&window_, kFirstField, 10));
  // Both asked for the keyboard before the X server shows either.
  other_.ShowWindow(SW_SHOW);
  window_.ShowWindow(SW_SHOW);
  XFocusWatch earlier(ui::test::NativeWindowId(&other_));
  ASSERT_TRUE(earlier.Ok());
  const uintptr_t later = ui::test::NativeWindowId(&window_);
  ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == later && earlier.Viewable(); }))
      << "the later window never got the keyboard";
  ui::test::Pump();
  EXPECT_FALSE(earlier.EverFocused()) << "the window shown first took the keyboard";
  input_.Type(u"pw");
  EXPECT_TRUE(WaitForWindowSystem([&] { return TextOf(window_.GetDlgItem(kFirstField)) == "pw"; }));
  EXPECT_EQ(TextOf(other_.GetDlgItem(kFirstField)), "");
}

TEST_F(FocusX11Test, AModalWindowGivesTheKeyboardBackToTheControlThatHadIt) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(&window_, u"Owner", 0));
  CEdit *first = AddField(&window_, kFirstField, 10);
  CEdit *second = AddField(&window_, kSecondField, 50);
  controls_.emplace_back(first);
  controls_.emplace_back(second);
  ASSERT_NO_FATAL_FAILURE(ShowWithTheKeyboard(&window_));
  const uintptr_t owner = ui::test::NativeWindowId(&window_);
  const struct {
    const char *name;
    bool hiddenFirst;  // as a progress window closed by its operation's result
    const char16_t *typed;
    const char *shown;
  } cases[] = {{"closed", false, u"7", "7"}, {"hidden, then closed", true, u"8", "78"}};
  ASSERT_NO_FATAL_FAILURE(ClickInto(second));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    OnNextModalWithKeyboard(input_, [&](CDialog *open) {
      if (c.hiddenFirst) open->ShowWindow(SW_HIDE);
      open->EndDialog(IDCANCEL);
    });
    MessageBoxW(window_.m_hWnd, u"Go on?", u"Question", MB_OKCANCEL);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == owner; })) << "the owner never got it back";
    input_.Type(c.typed);
    EXPECT_TRUE(WaitForWindowSystem([&] { return TextOf(second) == c.shown; }))
        << "the second field holds \"" << TextOf(second) << "\", the first \"" << TextOf(first) << "\"";
    EXPECT_EQ(TextOf(first), "");
  }
}

// A modal window hidden before its loop ends (a progress window closed by
// its operation's result, whose handler goes on working) gives its owner
// back at once: a key typed there once the owner has the keyboard reaches
// the control that had it while the loop still runs, instead of being
// dropped by a window still waiting. A message box opened meanwhile waits
// over the owner, which takes no key under it.
TEST_F(FocusX11Test, AModalWindowHiddenBeforeItEndsGivesItsOwnerTheKeysTypedMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(&window_, u"Owner", 0));
  CEdit *field = AddField(&window_, kFirstField, 10);
  controls_.emplace_back(field);
  ASSERT_NO_FATAL_FAILURE(ShowWithTheKeyboard(&window_));
  ASSERT_NO_FATAL_FAILURE(ClickInto(field));
  const uintptr_t owner = ui::test::NativeWindowId(&window_);
  // Each dialog ends whatever its checks find: a failure must not leave a
  // loop waiting.
  bool ownerFocused = false, typedWhileOpen = false;
  OnNextModalWithKeyboard(input_, [&](CDialog *open) {
    open->ShowWindow(SW_HIDE);
    input_.FocusOn(owner);  // as a window manager does when the dialog goes
    ownerFocused = WaitForWindowSystem([&] { return input_.FocusWindow() == owner; });
    input_.Type(u"5");
    typedWhileOpen = WaitForWindowSystem([&] { return TextOf(field) == "5"; });
    ui::test::OnNextModal([&](CDialog *box) {
      EXPECT_FALSE(window_.IsWindowEnabled()) << "the owner takes input under the box";
      const uintptr_t boxId = ui::test::NativeWindowId(box);
      if (WaitForWindowSystem([&] { return input_.FocusWindow() == boxId; })) {
        input_.FocusOn(owner);
        input_.Type(u"6");
        // The click comes after the key: the key has been handled once the box ends.
        ClickMiddleOf(input_, box->GetDlgItem(IDCANCEL));
      } else {
        ADD_FAILURE() << "the box never took the keyboard";
        box->EndDialog(IDCANCEL);
      }
    });
    MessageBoxW(window_.m_hWnd, u"The station was not found.", u"Error", MB_OKCANCEL);
    open->EndDialog(IDCANCEL);
  });
  MessageBoxW(window_.m_hWnd, u"Reading...", u"Progress", MB_OKCANCEL);
  ASSERT_TRUE(ownerFocused) << "the owner never got the keyboard";
  EXPECT_TRUE(typedWhileOpen) << "the key typed after the dialog hid never arrived";
  ui::test::Pump();
  EXPECT_EQ(TextOf(field), "5");
}

TEST_F(FocusX11Test, AControlMadeAgainInPlaceOfTheFocusedOneKeepsTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(&window_, u"Refilled", 0));
  controls_.emplace_back(AddField(&window_, kFirstField, 10));
  window_.second.reset(AddField(&window_, kSecondField, 50));
  ASSERT_NO_FATAL_FAILURE(ShowWithTheKeyboard(&window_));
  ASSERT_NO_FATAL_FAILURE(ClickInto(window_.GetDlgItem(kFirstField)));
  input_.Type(u"20");
  window_.refill = true;
  // The click leaves the first field: the second is made again meanwhile.
  ClickMiddleOf(input_, window_.GetDlgItem(kSecondField));
  ASSERT_TRUE(WaitForWindowSystem([&] { return window_.refills == 1; }));
  window_.refill = false;
  input_.Type(u"42");
  EXPECT_TRUE(WaitForWindowSystem([&] { return TextOf(window_.GetDlgItem(kSecondField)) == "42"; }))
      << "typed into the field made again: \"" << TextOf(window_.GetDlgItem(kSecondField)) << "\"";
  EXPECT_EQ(TextOf(window_.GetDlgItem(kFirstField)), "20");
}

TEST_F(FocusX11Test, AListThatTakesTheKeyboardShowsItOnItsFirstRowWhereSpaceActs) {
  const struct {
    const char *name;
    DWORD exStyle;
    bool selected, checked;
  } cases[] = {{"rows", 0, true, false}, {"rows with boxes", LVS_EX_CHECKBOXES, false, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (window_.GetSafeHwnd()) window_.DestroyWindow();
    controls_.clear();
    ASSERT_NO_FATAL_FAILURE(MakeWindow(&window_, u"Accounts", 0));
    controls_.emplace_back(AddField(&window_, kFirstField, 10));
    auto *list = new CListCtrl;
    controls_.emplace_back(list);
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT, CRect(10, 50, 300, 200),
                             &window_, kList));
    list->SetExtendedStyle(LVS_EX_FULLROWSELECT | c.exStyle);
    list->InsertColumn(0, u"Name", LVCFMT_LEFT, 200);
    for (const char16_t *row : {u"guest", u"admin", u"printer"}) list->InsertItem(list->GetItemCount(), row);
    ASSERT_NO_FATAL_FAILURE(ShowWithTheKeyboard(&window_));
    ASSERT_NO_FATAL_FAILURE(ClickInto(window_.GetDlgItem(kFirstField)));
    input_.Key(XK_Tab);
    ASSERT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == list; })) << "Tab did not reach the list";
    EXPECT_EQ(list->GetNextItem(-1, LVNI_FOCUSED), 0) << "no row shows the keyboard";
    input_.Key(XK_space);
    EXPECT_TRUE(WaitForWindowSystem([&] {
      return (list->GetItemState(0, LVIS_SELECTED) != 0) == c.selected && (list->GetCheck(0) != FALSE) == c.checked;
    })) << "Space did not act on the first row";
  }
}

TEST_F(FocusX11Test, TheTabsOfATabControlAreOneStopOfTheTabOrder) {
  ASSERT_NO_FATAL_FAILURE(MakeWindow(&window_, u"Sections", 0));
  auto *tabs = new CTabCtrl;
  controls_.emplace_back(tabs);
  ASSERT_TRUE(tabs->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 10, 300, 120), &window_, kTabs));
  tabs->InsertItem(0, u"Summary");
  tabs->InsertItem(1, u"Wireless");
  CEdit *field = AddField(&window_, kFirstField, 140);
  controls_.emplace_back(field);
  ASSERT_NO_FATAL_FAILURE(ShowWithTheKeyboard(&window_));
  // The program gives the tabs the keyboard, as a section chosen from a
  // menu does.
  tabs->SetFocus();
  ASSERT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == tabs; }));
  const struct {
    unsigned long key;
    bool shift;
    CWnd *reached;
  } steps[] = {{XK_Tab, false, field}, {XK_Tab, true, tabs}, {XK_Tab, true, field}};
  for (const auto &step : steps) {
    input_.Key(step.key, step.shift);
    EXPECT_TRUE(WaitForWindowSystem([&] { return CWnd::GetFocus() == step.reached; }))
        << (step.shift ? "Shift+Tab" : "Tab") << " stopped at a place that shows nothing";
  }
}

}  // namespace
