// The controls of the layer's first half, made in code: what each message
// does to them and what they tell their parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractButton>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_text_metrics.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Creates controls under a parent window, drives them by program calls or simulated input, and
// compares their state and notices with expected values. The parent records each WM_COMMAND as an
// "id:code" string, so whole sequences can be compared at once and a failure prints something
// readable. That list keeps growing through a test, so tests that look at it clear it after their
// set-up and before the actions they count. Some tests also install fake text metrics, or read the
// Qt widget behind a window, to see how text was broken.
std::string Notice(UINT id, UINT code) {
  return std::to_string(id) + ":" + std::to_string(code);
}

// Records every WM_COMMAND its controls send.
class Parent : public CWnd {
 public:
  std::vector<std::string> commands;
  int drawn = 0;

 protected:
  // The low word of wParam is the control's id and the high word the notice, so a click on button
  // 101 is stored as "101:0". The base class still gets the message, so its usual handling goes
  // on.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    commands.push_back(Notice(LOWORD(wParam), HIWORD(wParam)));
    return CWnd::OnCommand(wParam, lParam);
  }
};

// Keeps the rectangle of each draw request, so a test can see that the drawing reached the
// control's own class and with what bounds.
class PaintedStatic : public CStatic {
 public:
  std::vector<CRect> rects;
  void DrawItem(LPDRAWITEMSTRUCT draw) override {
    EXPECT_NE(draw->hDC, nullptr);
    EXPECT_EQ(draw->CtlType, ODT_STATIC);
    rects.push_back(draw->rcItem);
  }
};

class ControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  // The window goes before the base fixture is taken down, the reverse of the order in SetUp.
  void TearDown() override {
    parent.DestroyWindow();
    UiTest::TearDown();
  }
  // Rows are 30 px apart and 20 px high, so controls in different rows do not overlap: row 1 is
  // (10, 40) to (210, 60).
  CRect Box(int row) { return CRect(10, 10 + row * 30, 210, 30 + row * 30); }
  Parent parent;
};

// ---- Buttons ----

TEST_F(ControlsTest, ClicksStepEachKindOfCheckBoxThroughItsStates) {
  struct Case {
    DWORD style;
    std::vector<int> states;  // after each of three clicks
  };
  std::vector<Case> cases = {
      {BS_AUTOCHECKBOX, {BST_CHECKED, BST_UNCHECKED, BST_CHECKED}},
      {BS_AUTO3STATE, {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}},
      {BS_CHECKBOX, {BST_UNCHECKED, BST_UNCHECKED, BST_UNCHECKED}},  // the owner decides
  };
  UINT id = 100;
  for (const Case &c : cases) {
    CButton box;
    // The id is raised before each box is made, giving 101, 102 and 103, so a notice from an
    // earlier box could not pass for one of this box.
    ASSERT_TRUE(box.Create(u"Box", c.style | WS_VISIBLE, Box(0), &parent, ++id));
    parent.commands.clear();
    std::vector<int> states;
    for (int click = 0; click < 3; ++click) {
      ui::test::Click(&box);
      states.push_back(box.GetCheck());
    }
    EXPECT_EQ(states, c.states) << "style " << c.style;
    // Each click sends BN_CLICKED, even for BS_CHECKBOX, whose state does not change by itself.
    EXPECT_EQ(parent.commands, std::vector<std::string>(3, Notice(id, BN_CLICKED)));
    box.DestroyWindow();
  }
}

// Going back to two states turns an indeterminate box into a checked one, and asking a two-state
// box for the third state checks it as well.
TEST_F(ControlsTest, ACheckBoxBecomesThreeStateAndBackAtRunTime) {
  CButton box;
  ASSERT_TRUE(box.Create(u"Box", BS_AUTOCHECKBOX | WS_VISIBLE, Box(0), &parent, 100));
  box.SetButtonStyle(BS_AUTO3STATE);
  box.SetCheck(BST_INDETERMINATE);
  EXPECT_EQ(box.GetCheck(), BST_INDETERMINATE);
  box.SetButtonStyle(BS_AUTOCHECKBOX);
  EXPECT_EQ(box.GetCheck(), BST_CHECKED) << "two states cannot hold the third";
  box.SetCheck(BST_INDETERMINATE);
  EXPECT_EQ(box.GetCheck(), BST_CHECKED);
}

TEST_F(ControlsTest, RadioButtonsAreExclusiveWithinTheirGroupOnly) {
  CButton radios[4];
  // WS_GROUP starts a group that runs up to the next control with that style, so buttons 0 and 1
  // form one group and 2 and 3 the other.
  DWORD styles[] = {BS_AUTORADIOBUTTON | WS_GROUP, BS_AUTORADIOBUTTON, BS_AUTORADIOBUTTON | WS_GROUP, BS_AUTORADIOBUTTON};
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(radios[i].Create(u"R", styles[i] | WS_VISIBLE, Box(i), &parent, 200 + i));
  struct Case {
    int click;
    std::vector<int> checks;
  };
  // The checks carry over from row to row, so the order matters: clicking 2 leaves 0 checked, and
  // clicking 1 then clears 0 but not 2.
  std::vector<Case> cases = {
      {0, {1, 0, 0, 0}},
      {2, {1, 0, 1, 0}},
      {1, {0, 1, 1, 0}},
      {3, {0, 1, 0, 1}},
  };
  for (const Case &c : cases) {
    ui::test::Click(&radios[c.click]);
    std::vector<int> checks;
    for (CButton &radio : radios) checks.push_back(radio.GetCheck());
    EXPECT_EQ(checks, c.checks) << "click " << c.click;
  }
}

TEST_F(ControlsTest, APushButtonBecomesTheDefaultOneByItsStyle) {
  CButton button;
  ASSERT_TRUE(button.Create(u"A long title that wraps onto a second line", BS_PUSHBUTTON | BS_MULTILINE | WS_VISIBLE,
                            CRect(0, 0, 90, 40), &parent, 300));
  EXPECT_EQ(ui::test::Dump(&button).find(" default"), std::string::npos);
  button.SetButtonStyle(BS_DEFPUSHBUTTON);
  EXPECT_NE(ui::test::Dump(&button).find(" default"), std::string::npos);
  // The style also holds bits such as BS_MULTILINE; the mask leaves just the button's kind.
  EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

// A multiline check box breaks its text beside its indicator (20 px) where
// the text metrics in use say, as a window measures it for its layout: with
// 6 px a character, "Share disks over WAN" is 120 px.
TEST_F(ControlsTest, AMultilineCheckBoxBreaksItsTextInTheMetricsInUse) {
  ui::FakeTextMetrics metrics(6, 13);
  ui::SetTextMetrics(&metrics);
  struct Case {
    // The text gets this width less the 20 px indicator. At 140 the 120 px just fit; at 139 "WAN"
    // moves down. At 100 there are 80 px, enough for "Share disks" (66) but not for "Share disks
    // over" (96). At 40 only 20 px are left, and words wider than that stand whole on their own
    // lines.
    int width;
    const char *lines;
  } cases[] = {
      {140, "Share disks over WAN"},
      {139, "Share disks over\nWAN"},
      {100, "Share disks\nover WAN"},
      {40, "Share\ndisks\nover\nWAN"},
  };
  for (const Case &c : cases) {
    CButton box;
    ASSERT_TRUE(box.Create(u"Share disks over WAN", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_MULTILINE,
                           CRect(0, 0, c.width, 60), &parent, 310));
    // The line breaks are looked for in the Qt widget's own text, so the test goes from the window
    // handle to the widget.
    auto *widget = qobject_cast<QAbstractButton *>(ui::WidgetOf(box.m_hWnd));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->text().toStdString(), c.lines) << c.width;
    box.DestroyWindow();
  }
  // The installed metrics are a local object, so the pointer to them is taken back before the
  // object ends.
  ui::SetTextMetrics(nullptr);
}

// A font set after creation breaks the text again in that font (callers
// create the box, then give it their font): bold is 8 px a character here,
// so "Share disks over WAN" needs 160 px and no longer fits beside the
// indicator of a box 150 wide; back in the normal font it fits again.
TEST_F(ControlsTest, AMultilineCheckBoxBreaksItsTextAgainInAFontSetLater) {
  ui::FakeTextMetrics metrics(6, 13, /*boldExtra=*/2);
  ui::SetTextMetrics(&metrics);
  CFont bold;
  LOGFONTW spec{};
  spec.lfHeight = -11;
  spec.lfWeight = FW_BOLD;
  ASSERT_TRUE(bold.CreateFontIndirect(&spec));
  CButton box;
  ASSERT_TRUE(box.Create(u"Share disks over WAN", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_MULTILINE,
                         CRect(0, 0, 150, 60), &parent, 311));
  auto *widget = qobject_cast<QAbstractButton *>(ui::WidgetOf(box.m_hWnd));
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->text().toStdString(), "Share disks over WAN");
  box.SetFont(&bold);
  // Of the 150 px, 130 are left for text: "Share disks over" takes 16 * 8 = 128 in bold and still
  // fits, so only "WAN" moves down.
  EXPECT_EQ(widget->text().toStdString(), "Share disks over\nWAN");
  // Setting the default font restores the 6 px width, and 120 px fit into 130 again.
  box.SetFont(CFont::FromHandle(DefaultGuiFont()));
  EXPECT_EQ(widget->text().toStdString(), "Share disks over WAN");
  box.DestroyWindow();
  ui::SetTextMetrics(nullptr);
}

// ---- Edit fields ----

TEST_F(ControlsTest, SelectionAndCaretFollowSetSel) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, Box(0), &parent, 400));
  edit.SetWindowText(u"abcdef");
  struct Case {
    int start, end;
    int gotStart, gotEnd;
  };
  // An end of -1 selects to the end of the text, and an end past the text is cut to its length, 6.
  // A start of -1 drops the selection and leaves the caret at 6, where the previous selection
  // ended.
  std::vector<Case> cases = {{1, 3, 1, 3}, {0, -1, 0, 6}, {2, 99, 2, 6}, {-1, 0, 6, 6}};
  for (const Case &c : cases) {
    edit.SetSel(c.start, c.end);
    // GetSel never reports -5, so a value it failed to fill in would show up.
    int start = -5, end = -5;
    edit.GetSel(start, end);
    EXPECT_EQ(start, c.gotStart) << c.start << "," << c.end;
    EXPECT_EQ(end, c.gotEnd) << c.start << "," << c.end;
  }
  edit.SetSel(1, 3);
  // The selection from 1 to 3 is "bc", which gives way to "XY".
  edit.ReplaceSel(u"XY");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"aXYdef"));
}

TEST_F(ControlsTest, TypingHonoursReadOnlyAndTheLimitWithABeep) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | WS_BORDER, Box(0), &parent, 401));
  edit.SetLimitText(4);
  parent.commands.clear();
  ui::test::Type(&edit, u"abcdef");
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"abcd"));
  // With a limit of 4, "e" and "f" are refused, each with its own beep and its own EN_MAXTEXT.
  EXPECT_EQ(ui::test::BeepCount(), 2);
  EXPECT_EQ(std::count(parent.commands.begin(), parent.commands.end(), Notice(401, EN_MAXTEXT)), 2);
  // The field already holds four characters, so cutting the paste to the limit leaves nothing to
  // insert.
  ui::test::Paste(&edit, u"zz");
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"abcd")) << "a paste is cut to the limit";

  edit.SetReadOnly(TRUE);
  ui::test::Type(&edit, u"\b");
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"abcd"));
  // Read-only and the limit bind the user, not the program: all 18 characters go in although the
  // limit is still 4.
  edit.SetWindowText(u"set by the program");
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"set by the program"));
}

TEST_F(ControlsTest, EnterMakesANewLineOnlyInAMultilineField) {
  struct Case {
    DWORD style;
    const char16_t *expected;
  };
  // A one-line field drops the carriage return. A multiline one with ES_WANTRETURN turns it into a
  // line break, which reads back as a single "\n".
  std::vector<Case> cases = {{ES_AUTOHSCROLL, u"ab"}, {ES_MULTILINE | ES_WANTRETURN, u"a\nb"}};
  for (const Case &c : cases) {
    CEdit edit;
    ASSERT_TRUE(edit.Create(c.style | WS_VISIBLE, Box(0), &parent, 402));
    ui::test::Type(&edit, u"a\rb");
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString(c.expected));
    edit.DestroyWindow();
  }
}

TEST_F(ControlsTest, PasswordFieldsHideTheirTextAndKeepItFromTheClipboard) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_VISIBLE | ES_PASSWORD, Box(0), &parent, 403));
  edit.SetWindowText(u"secret");
  // Without a selection Copy would have nothing to take, and the clipboard would stay the same for
  // the wrong reason.
  edit.SetSel(0, -1);
  // Needed for its effect on the clipboard, which now holds a known text that a copy of the
  // password would replace.
  ui::test::Paste(&parent, u"clipboard");  // parent has no field: nothing happens
  edit.Copy();
  CEdit other;
  ASSERT_TRUE(other.Create(WS_VISIBLE, Box(1), &parent, 404));
  // Pasting into an ordinary field shows what the clipboard holds after the attempted copy.
  other.Paste();
  CString text;
  other.GetWindowText(text);
  EXPECT_EQ(text, CString(u"clipboard"));
  EXPECT_NE(ui::test::Dump(&edit).find(" password"), std::string::npos);
  EXPECT_TRUE(edit.SetCueBanner(u"Password"));
}

// A field, one-line or multiline, cleared as a new one starts: no text, the
// default limit, no cue banner, and no EN_CHANGE for its parent.
TEST_F(ControlsTest, AFieldClearedAsNewTellsItsParentNothing) {
  for (DWORD style : {DWORD{ES_AUTOHSCROLL}, DWORD{ES_MULTILINE}}) {
    SCOPED_TRACE(style);
    CEdit edit;
    ASSERT_TRUE(edit.Create(style | WS_VISIBLE, Box(0), &parent, 405));
    // Read while the field is new, so the expectation does not depend on what the default limit
    // is.
    const UINT limit = edit.GetLimitText();
    edit.SetLimitText(3);
    edit.SetWindowText(u"abc");
    edit.SetCueBanner(u"hint");
    // Drops the notices of the set-up, so whatever is found after ClearAsNew comes from that call.
    parent.commands.clear();
    edit.ClearAsNew();
    EXPECT_TRUE(parent.commands.empty());
    CString text;
    edit.GetWindowText(text);
    EXPECT_EQ(text, CString());
    EXPECT_EQ(edit.GetLimitText(), limit);
    // Starts with an "x", so the empty string seen afterwards must have been written by the
    // message.
    WCHAR banner[8] = u"x";
    edit.SendMessage(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(banner), 8);
    EXPECT_EQ(banner[0], u'\0');
    ui::test::Type(&edit, u"x");
    EXPECT_EQ(std::count(parent.commands.begin(), parent.commands.end(), Notice(405, EN_CHANGE)), 1)
        << "typing still tells";
    edit.DestroyWindow();
  }
}

// ---- Combo boxes ----

TEST_F(ControlsTest, ASortedComboInsertsInOrderWithoutCaseAndInsertStringDoesNotSort) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | CBS_SORT | WS_VISIBLE, CRect(10, 10, 200, 200), &parent, 500));
  struct Case {
    const char16_t *text;
    int index;
  };
  // Case is ignored, and an equal entry goes after those already there, so "Fast" lands behind
  // "fast". The list ends as Basic, fast, Fast, medium, zero, which puts "zero" at 4.
  std::vector<Case> cases = {{u"medium", 0}, {u"Basic", 0}, {u"fast", 1}, {u"Fast", 2}, {u"zero", 4}};
  for (const Case &c : cases) EXPECT_EQ(combo.AddString(c.text), c.index) << Utf16ToUtf8(c.text);
  EXPECT_EQ(combo.InsertString(0, u"top"), 0);
  // An index of -1 appends without sorting. "top" has already made the list six long, so the new
  // item gets index 6.
  EXPECT_EQ(combo.InsertString(-1, u"end"), 6);
  EXPECT_EQ(combo.InsertString(99, u"beyond"), CB_ERR);
  CString text;
  combo.GetLBText(0, text);
  EXPECT_EQ(text, CString(u"top"));
  EXPECT_EQ(combo.GetCount(), 7);
  EXPECT_EQ(combo.FindStringExact(-1, u"FAST"), 2);
  // The search starts after the given index, so it passes over "fast" at 2 and finds "Fast" at 3.
  EXPECT_EQ(combo.FindString(2, u"fa"), 3);
  // DeleteString returns how many items are left.
  EXPECT_EQ(combo.DeleteString(0), 6);
}

TEST_F(ControlsTest, ComboItemsKeepTheirDataAndSelectionsOutOfRangeFail) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_VISIBLE, CRect(10, 10, 200, 200), &parent, 501));
  // AddString returns the new item's index, which is where the data goes; without CBS_SORT it
  // equals i.
  for (int i = 0; i < 3; ++i) combo.SetItemData(combo.AddString(u"item"), 0x1000 + static_cast<DWORD_PTR>(i));
  EXPECT_EQ(combo.GetItemData(2), 0x1002u);
  EXPECT_EQ(combo.GetItemData(3), static_cast<DWORD_PTR>(CB_ERR));
  EXPECT_EQ(combo.SetCurSel(1), 1);
  EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
  // The failed SetCurSel did not keep item 1 selected: an index out of range clears the selection.
  EXPECT_EQ(combo.GetCurSel(), -1);
  parent.commands.clear();
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_TRUE(parent.commands.empty()) << "no notification for the program's own changes";
}

TEST_F(ControlsTest, ACombosNotificationsComeFromTheUser) {
  CComboBox editable;
  ASSERT_TRUE(editable.Create(CBS_DROPDOWN | WS_VISIBLE, CRect(10, 10, 200, 200), &parent, 502));
  editable.AddString(u"one");
  editable.AddString(u"two");
  parent.commands.clear();
  // A selection set by the program sends nothing, so CBN_SELCHANGE below stems from the next line.
  editable.SetCurSel(0);
  ui::test::ChooseComboItem(&editable, 1);
  ui::test::Type(&editable, u"x");
  // ShowDropDown does notify, although the program calls it: opening and closing the list add the
  // last two notices.
  editable.ShowDropDown(TRUE);
  editable.ShowDropDown(FALSE);
  EXPECT_EQ(parent.commands,
            (std::vector<std::string>{Notice(502, CBN_SELCHANGE), Notice(502, CBN_EDITUPDATE),
                                      Notice(502, CBN_EDITCHANGE), Notice(502, CBN_DROPDOWN),
                                      Notice(502, CBN_CLOSEUP)}));
}

// ---- Progress bars ----

TEST_F(ControlsTest, AProgressBarClampsItsPositionAndStepsAroundItsRange) {
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE | PBS_SMOOTH, Box(0), &parent, 600));
  bar.SetRange32(10, 20);
  int lower = 0, upper = 0;
  bar.GetRange(lower, upper);
  EXPECT_EQ(lower, 10);
  EXPECT_EQ(upper, 20);
  // The position was below the new lower bound of 10, so setting the range moved it up.
  EXPECT_EQ(bar.GetPos(), 10) << "clamped into the new range";
  struct Case {
    const char *action;
    int previous;
    int now;
  };
  // Each row starts where the one before ended, and each call returns the position it found.
  // SetPos and OffsetPos stay within 10 to 20, but a step past the end starts over: 16 + 3 is 19,
  // and 19 + 3 would be 22, so the bar goes to 10.
  std::vector<Case> cases = {{"setpos 15", 10, 15}, {"setpos 99", 15, 20}, {"offset -4", 20, 16},
                             {"step", 16, 19},      {"step", 19, 10},      {"setpos 5", 10, 10}};
  bar.SetStep(3);
  for (const Case &c : cases) {
    std::string action = c.action;
    // The number of a "setpos" action starts after the seven characters of "setpos ".
    int previous = action == "step"         ? bar.StepIt()
                   : action == "offset -4" ? bar.OffsetPos(-4)
                                            : bar.SetPos(std::stoi(action.substr(7)));
    EXPECT_EQ(previous, c.previous) << action;
    EXPECT_EQ(bar.GetPos(), c.now) << action;
  }
}

TEST_F(ControlsTest, AMarqueeRunsOnlyWithTheMarqueeStyle) {
  CProgressCtrl bar;
  ASSERT_TRUE(bar.Create(WS_VISIBLE, Box(0), &parent, 601));
  bar.SetMarquee(TRUE, 30);
  EXPECT_EQ(ui::test::Dump(&bar).find("marquee"), std::string::npos);
  // The marquee shows as soon as the style is there, without a second call to SetMarquee.
  bar.ModifyStyle(0, PBS_MARQUEE);
  EXPECT_NE(ui::test::Dump(&bar).find("marquee"), std::string::npos);
  bar.SetMarquee(FALSE, 0);
  EXPECT_EQ(ui::test::Dump(&bar).find("marquee"), std::string::npos);
}

// ---- Statics ----

TEST_F(ControlsTest, OnlyANotifyingStaticReportsClicks) {
  CStatic quiet, notifying;
  ASSERT_TRUE(quiet.Create(u"Quiet", WS_VISIBLE, Box(0), &parent, 700));
  ASSERT_TRUE(notifying.Create(u"Click me", WS_VISIBLE | SS_NOTIFY, Box(1), &parent, 701));
  parent.commands.clear();
  ui::test::Click(&quiet);
  ui::test::Click(&notifying);
  EXPECT_EQ(parent.commands, std::vector<std::string>{Notice(701, STN_CLICKED)});
}

TEST_F(ControlsTest, AnOwnerDrawnStaticDrawsThroughDrawItemReflectedFromItsParent) {
  PaintedStatic painted;
  ASSERT_TRUE(painted.Create(u"", WS_VISIBLE | SS_OWNERDRAW, CRect(5, 5, 45, 25), &parent, 702));
  // Taking the picture makes the parent and its children paint, which is what calls DrawItem.
  ASSERT_TRUE(ui::test::Screenshot(&parent, ScreenshotFile("owner_drawn.png")));
  ASSERT_FALSE(painted.rects.empty());
  // The rectangle is relative to the control, not the parent: 45 - 5 by 25 - 5. The last one is
  // used since a control may be painted more than once.
  EXPECT_EQ(painted.rects.back(), CRect(0, 0, 40, 20));
}

TEST_F(ControlsTest, AnIconStaticShowsTheIconItWasGiven) {
  CStatic icon;
  ASSERT_TRUE(icon.Create(u"", WS_VISIBLE | SS_ICON, CRect(5, 5, 37, 37), &parent, 703));
  HICON handle = LoadIconResource(129, 32);
  // SetIcon returns the icon shown before, and a new control has none.
  EXPECT_EQ(icon.SetIcon(handle), nullptr);
  EXPECT_EQ(icon.GetIcon(), handle);
  EXPECT_NE(ui::test::Dump(&icon).find(" icon"), std::string::npos);
}

}  // namespace
