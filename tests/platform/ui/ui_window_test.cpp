// The window calls of CWnd on windows and controls made in code: family,
// geometry, styles, visibility, focus, icons, fonts, mouse tracking and key
// state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Builds a small tree of live windows for each test and checks that what CWnd reports agrees with
// what was done to them. The fixture nests a button in a HoverWindow in a top-level window, so
// parent, coordinate, visibility and enabling questions can be asked across two levels. Tests act
// through CWnd calls or through the ui::test input helpers, then read the result back through
// CWnd, or from the Qt widget where fonts are concerned. Destroying the top window in TearDown
// takes the tree with it.
constexpr UINT kChildId = 0x61626364;  // a full 32-bit id

class HoverWindow : public CWnd {
 public:
  std::vector<std::string> events;

 protected:
  void OnMouseMove(UINT, CPoint point) {
    events.push_back("move " + std::to_string(point.x) + "," + std::to_string(point.y));
    // A tracking request lasts for one WM_MOUSELEAVE, so it is renewed on each move. Without it
    // the window would hear of moves but not of the mouse leaving.
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&track);
  }
  void OnMouseLeave() { events.push_back("leave"); }
  DECLARE_MESSAGE_MAP()
};

// The two handlers are not virtual; they are reached through this map, so a handler missing here
// would compile and stay silent.
BEGIN_MESSAGE_MAP(HoverWindow, CWnd)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

// Gives itself a bold font when it is attached, as subclassing controls do.
class BoldStatic : public CStatic {
 public:
  CFont bold;
  int attached = 0;

 protected:
  // Runs while the object is being attached to its window, when m_hWnd is already usable by
  // SetFont. The font is a member because the control keeps using its handle after this method
  // returns.
  void PreSubclassWindow() override {
    ++attached;
    LOGFONTW font{};
    font.lfHeight = -12;
    font.lfWeight = FW_BOLD;
    bold.CreateFontIndirect(&font);
    SetFont(&bold);
  }
};

class WindowTest : public UiTest {
 protected:
  // Parents are created before their children, since each Create needs a live parent. CRect takes
  // edges, not sizes: the child's (10, 20, 110, 70) is 100 by 50, the numbers the geometry test
  // expects. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_OVERLAPPED | WS_VISIBLE, CRect(100, 50, 500, 350), nullptr, 0));
    ASSERT_TRUE(child.Create(nullptr, u"child", WS_VISIBLE, CRect(10, 20, 110, 70), &top, kChildId));
    ASSERT_TRUE(button.Create(u"Go", WS_VISIBLE | WS_TABSTOP, CRect(5, 5, 60, 25), &child, IDOK));
  }
  void TearDown() override {
    top.DestroyWindow();
    UiTest::TearDown();
  }
  CWnd top;
  HoverWindow child;
  CButton button;
};

TEST_F(WindowTest, ChildrenAreFoundByTheirFullIdAndKnowTheirFamily) {
  EXPECT_EQ(top.GetDlgItem(kChildId), &child);
  // The low half of the id is 0x6364; a lookup that cut ids to 16 bits would wrongly find the
  // child here.
  EXPECT_EQ(top.GetDlgItem(kChildId & 0xFFFF), nullptr);
  EXPECT_EQ(child.GetParent(), &top);
  EXPECT_EQ(button.GetTopLevelParent(), &top);
  // IsChild holds at any depth, here two levels down, but in one direction.
  EXPECT_TRUE(top.IsChild(&button));
  EXPECT_FALSE(button.IsChild(&top));
}

TEST_F(WindowTest, RectanglesAreInClientCoordinatesOfTheParentAndWindowRectanglesOnTheScreen) {
  CRect client;
  child.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 100, 50));
  CRect onScreen;
  child.GetWindowRect(&onScreen);
  CPoint clientOrigin(0, 0);
  top.ClientToScreen(&clientOrigin);
  EXPECT_EQ(onScreen.Width(), 100);
  // Measured from the parent's client origin rather than its window corner, so that the parent's
  // frame and caption do not enter into the number.
  EXPECT_EQ(onScreen.left - clientOrigin.x, 10);
  top.ScreenToClient(&onScreen);
  EXPECT_EQ(onScreen, CRect(10, 20, 110, 70));

  struct Case {
    int x, y, cx, cy;
    UINT flags;
    CRect expected;
  };
  // The cases build on each other. The first moves and keeps the 100 by 50 size, giving 130 and 90
  // as far edges; the second keeps that position and sets 60 by 30, giving 90 and 70; the third
  // sets both, 5 + 70 = 75 and 6 + 80 = 86. Reordering them changes the expected values.
  std::vector<Case> cases = {
      {30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER, CRect(30, 40, 130, 90)},
      {0, 0, 60, 30, SWP_NOMOVE | SWP_NOZORDER, CRect(30, 40, 90, 70)},
      {5, 6, 70, 80, SWP_NOZORDER, CRect(5, 6, 75, 86)},
  };
  for (const Case &c : cases) {
    child.SetWindowPos(nullptr, c.x, c.y, c.cx, c.cy, c.flags);
    CRect placed;
    child.GetWindowRect(&placed);
    top.ScreenToClient(&placed);
    EXPECT_EQ(placed, c.expected);
  }
  // The rectangle is again edges in the parent's client area, so the child becomes 2 by 2.
  child.MoveWindow(CRect(1, 2, 3, 4));
  child.GetWindowRect(&onScreen);
  top.ScreenToClient(&onScreen);
  EXPECT_EQ(onScreen, CRect(1, 2, 3, 4));
}

TEST_F(WindowTest, AWindowsRectangleInAnotherIsWhatTheScreenAndBackGives) {
  // A child of a child moved after its creation, a window outside the
  // other, the other itself, a top-level window and no other at all.
  button.SetWindowPos(nullptr, 7, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"other", WS_OVERLAPPED | WS_VISIBLE, CRect(20, 30, 120, 130), nullptr, 0));
  struct Case {
    const CWnd *window, *in;
    const char *what;
  };
  const Case cases[] = {{&button, &top, "grandchild"}, {&button, &child, "child"},  {&child, &top, "child"},
                        {&child, &child, "itself"},    {&button, &other, "outside"}, {&top, &child, "top-level"},
                        {&child, nullptr, "screen"}};
  for (const Case &c : cases) {
    CRect direct, roundTrip;
    c.window->GetWindowRectIn(c.in, &direct);
    c.window->GetWindowRect(&roundTrip);
    // With no other window the direct answer is in screen coordinates, so the window rectangle is
    // compared as it is.
    if (c.in) c.in->ScreenToClient(&roundTrip);
    EXPECT_EQ(direct, roundTrip) << c.what;
  }
  other.DestroyWindow();
}

TEST_F(WindowTest, ShowEnableAndStylesAsWindowsReportThem) {
  EXPECT_TRUE(button.IsWindowVisible());
  child.ShowWindow(SW_HIDE);
  EXPECT_FALSE(button.IsWindowVisible()) << "hidden with its parent";
  EXPECT_TRUE(button.GetStyle() & WS_VISIBLE) << "its own style stays";
  // Setting the style bit alone makes the window count as visible again, and with it the button,
  // whose own bit was untouched.
  child.ModifyStyle(0, WS_VISIBLE);
  EXPECT_TRUE(button.IsWindowVisible());

  top.EnableWindow(FALSE);
  EXPECT_FALSE(top.IsWindowEnabled());
  EXPECT_TRUE(button.IsWindowEnabled()) << "disabling a parent leaves the child's own state";
  EXPECT_FALSE(ui::test::Click(&top));
  top.EnableWindow(TRUE);
  // EnableWindow returns whether the window was disabled before the call. The button was not,
  // although its top window had been for a while, so the answer is FALSE.
  EXPECT_TRUE(button.EnableWindow(FALSE) == FALSE);
  EXPECT_TRUE(button.GetStyle() & WS_DISABLED);
}

TEST_F(WindowTest, TextsGoThroughWmSetTextAndWmGetText) {
  button.SetWindowText(u"Stop");
  CString text;
  button.GetWindowText(text);
  EXPECT_EQ(text, CString(u"Stop"));
  EXPECT_EQ(button.GetWindowTextLength(), 4);
  // The UINT parameter carries the bits of -12, and the cast after reading brings the sign back.
  // The item is the plain child window, whose text holds the number.
  top.SetDlgItemInt(kChildId, static_cast<UINT>(-12));
  BOOL translated = FALSE;
  EXPECT_EQ(static_cast<int>(top.GetDlgItemInt(kChildId, &translated)), -12);
  EXPECT_TRUE(translated);
  // Digits followed by a letter do not count as a number, so the flag must turn FALSE after having
  // been TRUE.
  top.SetDlgItemText(kChildId, u"12x");
  top.GetDlgItemInt(kChildId, &translated);
  EXPECT_FALSE(translated);
}

TEST_F(WindowTest, TrackingTheMouseBringsWmMouseLeaveOnceAfterTheMoves) {
  ui::test::MoveMouse(&child, CPoint(3, 4));
  ui::test::LeaveMouse(&child);
  // The first leave used up the tracking request made by the move, so this one must add no event.
  ui::test::LeaveMouse(&child);
  EXPECT_EQ(child.events, (std::vector<std::string>{"move 3,4", "leave"}));
}

TEST_F(WindowTest, FocusAndForegroundFollowTheCalls) {
  button.SetFocus();
  // Focus given to a control deep in the tree also makes its top-level window the foreground one.
  EXPECT_EQ(CWnd::GetFocus(), &button);
  EXPECT_EQ(CWnd::GetForegroundWindow(), &top);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"other", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 50, 50), nullptr, 0));
  other.SetForegroundWindow();
  EXPECT_EQ(CWnd::GetForegroundWindow(), &other);
  other.DestroyWindow();
}

TEST_F(WindowTest, WindowsKeepTheirBigAndSmallIcons) {
  HICON big = LoadIconResource(129, 32);
  HICON small = LoadIconResource(129, 16);
  ASSERT_NE(big, nullptr);
  top.SetIcon(big, TRUE);
  // Set after the big icon to show that the two are kept apart and neither replaces the other.
  top.SetIcon(small, FALSE);
  EXPECT_EQ(top.GetIcon(TRUE), big);
  EXPECT_EQ(top.GetIcon(FALSE), small);
}

TEST_F(WindowTest, SubclassingAControlRunsPreSubclassWindowAndKeepsTheWindow) {
  CStatic *plain = new CStatic;
  ASSERT_TRUE(plain->Create(u"Label", WS_VISIBLE, CRect(0, 0, 80, 20), &top, 77));
  // Kept aside because UnsubclassWindow detaches the object from its window. Deleting the object
  // then leaves the window alive, still to be found under id 77.
  HWND hwnd = plain->m_hWnd;
  plain->UnsubclassWindow();
  delete plain;
  BoldStatic bold;
  ASSERT_TRUE(bold.SubclassDlgItem(77, &top));
  EXPECT_EQ(bold.m_hWnd, hwnd);
  EXPECT_EQ(bold.attached, 1);
  EXPECT_EQ(CWnd::FromHandle(hwnd), &bold);
  LOGFONTW font{};
  ASSERT_TRUE(bold.GetFont()->GetLogFont(&font));
  EXPECT_EQ(font.lfWeight, FW_BOLD);
  bold.DestroyWindow();
}

TEST_F(WindowTest, ControlsShowTheFontTheyWereGivenAndAComboBoxsListShowsItsBoxs) {
  LOGFONTW spec{};
  spec.lfHeight = -17;
  CFont large;
  ASSERT_TRUE(large.CreateFontIndirect(&spec));
  // Both fonts come from one description and differ in weight alone, so a mix-up between them
  // shows as a wrong weight.
  spec.lfWeight = FW_BOLD;
  CFont bold;
  ASSERT_TRUE(bold.CreateFontIndirect(&spec));
  // The parent gets a font of its own because Qt widgets take over their parent's font by default,
  // which the plain control below must not do.
  child.SetFont(&large);
  CComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_VISIBLE, CRect(5, 30, 95, 50), &child, 100));
  combo.AddString(u"one");
  combo.SetFont(&large);  // the parent's font, as dialogs give their controls
  CStatic plain;
  ASSERT_TRUE(plain.Create(u"plain", WS_VISIBLE, CRect(5, 5, 95, 20), &child, 101));
  CStatic strong;
  ASSERT_TRUE(strong.Create(u"strong", WS_VISIBLE, CRect(5, 5, 95, 20), &child, 102));
  strong.SetFont(&bold);

  EXPECT_EQ(combo.GetFont()->GetSafeHandle(), large.GetSafeHandle());
  EXPECT_EQ(ui::WidgetOf(combo.m_hWnd)->font(), ui::QtFont(static_cast<HFONT>(large)));
  EXPECT_EQ(ui::WidgetOf(strong.m_hWnd)->font(), ui::QtFont(static_cast<HFONT>(bold)));
  // A control given no font has the system's, whatever its parent's is.
  EXPECT_EQ(ui::WidgetOf(plain.m_hWnd)->font(), ui::QtFont(DefaultGuiFont()));
  combo.ShowDropDown(TRUE);
  auto *box = qobject_cast<QComboBox *>(ui::WidgetOf(combo.m_hWnd));
  ASSERT_NE(box, nullptr);
  // The drop-down list is a widget of its own, so the box's font has to reach it separately. It is
  // looked at while open.
  EXPECT_EQ(box->view()->font(), ui::QtFont(static_cast<HFONT>(large)));
  combo.ShowDropDown(FALSE);
}

TEST_F(WindowTest, GetKeyStateAnswersWhatTheTestSetAndWhatTheLastKeySaid) {
  // The high bit of the result means that the key is down, which makes the signed value negative.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  ui::test::SetKeyState(VK_CONTROL, true);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  // The modifiers passed with the key, Control up and Shift down, replace the state set by hand
  // above.
  ui::test::PressKey(&button, VK_SPACE, false, true);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
}

}  // namespace
