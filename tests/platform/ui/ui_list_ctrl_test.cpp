// Report lists: the selection and check-box model with its refusable
// LVN_ITEMCHANGING in Win32's order (user input, programmatic changes,
// insertions, handlers that change the list from inside), clicks, keys,
// geometry, custom draw, header tracking, info tips and label editing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/list_details.h"

namespace {

// Puts a report list inside a parent window that writes down the notifications it gets, then
// compares that log with the exact order Win32 gives. A state change is offered first as
// "changing", which the parent may refuse, and reported as "changed" once it is made; the parent's
// hooks let a test refuse or act from inside either one. MakeList has to run before the list is
// used, and it empties the log of what filling the list caused. Lists with their own handlers
// cover custom draw and header dragging, and the last tests compare whole dumps of a list's
// contents.
constexpr UINT kListId = 1038;
// The check box is the state image number, kept from bit 12 up: image 1 is unchecked and image 2
// checked. The log therefore shows them as 1000 and 2000 in hexadecimal.
constexpr UINT kChecked = 2 << 12;
constexpr UINT kUnchecked = 1 << 12;

// Lowercase digits without a prefix, the form the expected events are written in. Selected is 2
// and focused is 1, so an item that is both logs as 3.
std::string Hex(UINT value) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "%x", value);
  return buffer;
}

// The parent: records the list's notifications; `refuse` decides each
// LVN_ITEMCHANGING, `onChanging`/`onChanged` may act from inside.
class ListHost : public CWnd {
 public:
  std::vector<std::string> events;
  // The code of every notification but painting's, in order.
  std::vector<UINT> notices;
  // Allows every change until a test replaces it. A test that installs a refusal must put this
  // back before it sets up rows again, or the setup itself is refused.
  std::function<bool(const NMLISTVIEW &)> refuse = [](const NMLISTVIEW &) { return false; };
  std::function<void(const NMLISTVIEW &)> onChanging;
  std::function<void(const NMLISTVIEW &)> onChanged;
  std::u16string tip;
  // Runs before the tip text is written, so a test can count how often the list asks.
  std::function<void()> onTip;
  BOOL acceptLabel = TRUE;

  // A state change logs the old and new state: row 0 becoming selected and focused is "changing 0
  // 0>3". Text and data changes carry no state and get a word of their own, as in "changing 1
  // text".
  void Record(const char *what, const NMLISTVIEW *info) {
    std::string line = std::string(what) + " " + std::to_string(info->iItem);
    if (info->uChanged & LVIF_STATE) line += " " + Hex(info->uOldState) + ">" + Hex(info->uNewState);
    if (info->uChanged & LVIF_TEXT) line += " text";
    if (info->uChanged & LVIF_PARAM) line += " data";
    events.push_back(line);
  }

 protected:
  // Notes the code before the message map sees it, so notifications without a handler count too.
  // Custom draw is left out because its number depends on how often the list happens to be
  // painted.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override {
    const UINT code = reinterpret_cast<NMHDR *>(lParam)->code;
    if (code != NM_CUSTOMDRAW) notices.push_back(code);
    return CWnd::OnNotify(wParam, lParam, result);
  }
  // Logs first and acts afterwards, so changes made by a hook from inside appear in the log after
  // the change that led to them. The hook runs before the refusal is decided, and a result of TRUE
  // refuses the change.
  void OnChanging(NMHDR *header, LRESULT *result) {
    auto *info = reinterpret_cast<NMLISTVIEW *>(header);
    Record("changing", info);
    if (onChanging) onChanging(*info);
    *result = refuse(*info) ? TRUE : FALSE;
  }
  void OnChanged(NMHDR *header, LRESULT *result) {
    auto *info = reinterpret_cast<NMLISTVIEW *>(header);
    Record("changed", info);
    if (onChanged) onChanged(*info);
    *result = 0;
  }
  void OnInsert(NMHDR *header, LRESULT *) {
    events.push_back("insert " + std::to_string(reinterpret_cast<NMLISTVIEW *>(header)->iItem));
  }
  void OnClick(NMHDR *header, LRESULT *) {
    events.push_back("click " + std::to_string(reinterpret_cast<NMITEMACTIVATE *>(header)->iItem));
  }
  void OnDoubleClick(NMHDR *header, LRESULT *) {
    events.push_back("dblclick " + std::to_string(reinterpret_cast<NMITEMACTIVATE *>(header)->iItem));
  }
  void OnReturn(NMHDR *, LRESULT *) { events.push_back("return"); }
  // Answers with the tip text and the row's digit, so row 1 gets "Name: base 1"; one character is
  // enough for rows 0 to 9 only. The text is copied only if it fits with its terminator, and
  // otherwise the buffer stays as the list handed it over.
  void OnInfoTip(NMHDR *header, LRESULT *) {
    auto *info = reinterpret_cast<NMLVGETINFOTIPW *>(header);
    if (onTip) onTip();
    std::u16string text = tip + u" " + std::u16string(1, static_cast<char16_t>(u'0' + info->iItem));
    if (static_cast<int>(text.size()) < info->cchTextMax)
      std::copy(text.c_str(), text.c_str() + text.size() + 1, info->pszText);
  }
  // FALSE lets the edit begin; TRUE would stop it.
  void OnBeginEdit(NMHDR *header, LRESULT *result) {
    events.push_back("beginedit " + std::to_string(reinterpret_cast<NMLVDISPINFOW *>(header)->item.iItem));
    *result = FALSE;
  }
  // A null text means the edit was cancelled, which has to be checked before the text is
  // converted. For a finished edit, TRUE makes the list keep the new label and FALSE leaves the
  // old one.
  void OnEndEdit(NMHDR *header, LRESULT *result) {
    auto *info = reinterpret_cast<NMLVDISPINFOW *>(header);
    events.push_back("endedit " +
                     (info->item.pszText ? Utf16ToUtf8(info->item.pszText) : std::string("(cancelled)")));
    *result = acceptLabel;
  }
  DECLARE_MESSAGE_MAP()
};

// The entries match on the control id, so a list has to be created with kListId and this parent
// for its notifications to reach the handlers.
BEGIN_MESSAGE_MAP(ListHost, CWnd)
ON_NOTIFY(LVN_ITEMCHANGING, kListId, OnChanging)
ON_NOTIFY(LVN_ITEMCHANGED, kListId, OnChanged)
ON_NOTIFY(LVN_INSERTITEM, kListId, OnInsert)
ON_NOTIFY(NM_CLICK, kListId, OnClick)
ON_NOTIFY(NM_DBLCLK, kListId, OnDoubleClick)
ON_NOTIFY(NM_RETURN, kListId, OnReturn)
ON_NOTIFY(LVN_GETINFOTIPW, kListId, OnInfoTip)
ON_NOTIFY(LVN_BEGINLABELEDITW, kListId, OnBeginEdit)
ON_NOTIFY(LVN_ENDLABELEDITW, kListId, OnEndEdit)
END_MESSAGE_MAP()

class ListTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                              CRect(0, 0, 400, 300), nullptr, 0));
    host.ShowWindow(SW_SHOW);
    // Active before its list is made, the window gives the list no keyboard.
    ui::test::Pump();
  }
  void TearDown() override {
    // Takes the list's window along as its child, while the fixture underneath is still up.
    host.DestroyWindow();
    UiTest::TearDown();
  }
  // A report list of `count` rows "row0".. with two columns.
  void MakeList(DWORD style, DWORD exStyle, int count) {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | style,
                            CRect(10, 10, 310, 210), &host, kListId));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT | exStyle);
    list.InsertColumn(0, u"Name", LVCFMT_LEFT, 150);
    list.InsertColumn(1, u"Address", LVCFMT_LEFT, 120);
    // The names repeat after ten rows, so row 10 is "row0" again; the item data, 100 plus the
    // index, stays unique and tells rows apart after sorting.
    for (int i = 0; i < count; ++i) {
      std::u16string text = u"row" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
      list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, text.c_str(), 0, 0, 0, 100 + i);
    }
    ui::test::Pump();
    // Inserting the rows has just notified the parent. Only events is emptied here; a test that
    // compares notices has to clear that itself.
    host.events.clear();
  }
  // Each search starts after the index passed in, so -1 begins at row 0, and the -1 returned when
  // no selected row is left ends the loop.
  std::vector<int> Selected() {
    std::vector<int> selected;
    for (int i = list.GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list.GetNextItem(i, LVNI_SELECTED))
      selected.push_back(i);
    return selected;
  }

 public:
  ListHost host;
  CListCtrl list;
};

using Events = std::vector<std::string>;

// One click changes selection and focus together, hence 3 and not two separate changes. The old
// row is offered its loss and reports it before the new row is offered its gain, and the click
// itself is reported last.
TEST_F(ListTest, AClickMovesSelectionAndFocusLosersFirstThenClickNotifies) {
  MakeList(LVS_SINGLESEL, 0, 3);
  ui::test::ClickListItem(&list, 0);
  EXPECT_EQ(host.events, (Events{"changing 0 0>3", "changed 0 0>3", "click 0"}));
  host.events.clear();
  ui::test::ClickListItem(&list, 2);
  EXPECT_EQ(host.events,
            (Events{"changing 0 3>0", "changed 0 3>0", "changing 2 0>3", "changed 2 0>3", "click 2"}));
  EXPECT_EQ(Selected(), std::vector<int>{2});
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
}

// A right click moves the selection in the same order as a left one, but logs no click, since the
// parent's map has no entry for it. On a row that is selected already there is nothing to change,
// so nothing is logged.
TEST_F(ListTest, ARightClickSelectsItsItemUnlessItIsSelectedAlready) {
  MakeList(LVS_SINGLESEL, 0, 3);
  list.SetItemState(0, 3, 3);
  host.events.clear();
  ui::test::RightClickListItem(&list, 2);
  EXPECT_EQ(host.events, (Events{"changing 0 3>0", "changed 0 3>0", "changing 2 0>3", "changed 2 0>3"}));
  EXPECT_EQ(Selected(), std::vector<int>{2});
  host.events.clear();
  ui::test::RightClickListItem(&list, 2);
  EXPECT_TRUE(host.events.empty());
}

// The same refusals through the user's click and the program's calls.
TEST_F(ListTest, ARefusedChangeLeavesTheItemAsItWasAndStopsWhatFollows) {
  struct Case {
    const char *name;
    std::function<void(ListTest &)> act;
  };
  std::vector<Case> cases = {
      {"click", [](ListTest &t) { ui::test::ClickListItem(&t.list, 2); }},
      {"right click", [](ListTest &t) { ui::test::RightClickListItem(&t.list, 2); }},
      {"SetItemState",
       [](ListTest &t) { EXPECT_FALSE(t.list.SetItemState(2, 3, LVIS_SELECTED | LVIS_FOCUSED)); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a new window, and the same list object can only be created again once
    // the previous window is gone.
    list.DestroyWindow();
    MakeList(LVS_SINGLESEL, 0, 3);
    // Has to come before the refusal is installed, because that refuses changes to row 0 of any
    // kind, this one included.
    list.SetItemState(0, 3, 3);
    host.events.clear();
    // Item 0 refuses to give up its selection: item 2 is never offered it.
    host.refuse = [](const NMLISTVIEW &info) { return info.iItem == 0; };
    c.act(*this);
    EXPECT_EQ(Selected(), std::vector<int>{0});
    EXPECT_EQ(list.GetItemState(0, 3), 3u);
    EXPECT_EQ(host.events.front(), "changing 0 3>0");
    // The prefix matches "changing" as well as "changed", so a count of one means that the refused
    // offer was the only step: nothing was changed, and no other row was asked. The click
    // notification does not match and may still follow.
    EXPECT_EQ(std::count_if(host.events.begin(), host.events.end(),
                            [](const std::string &e) { return e.rfind("chang", 0) == 0; }),
              1);
    host.refuse = [](const NMLISTVIEW &) { return false; };
  }
}

// The two halves of a selection move are not undone together. Row 0 has already given up its state
// when row 2 refuses, so the list ends up with no selection, and the click is reported all the
// same.
TEST_F(ListTest, ARefusedGainAfterAPassedLossLeavesNothingSelected) {
  MakeList(LVS_SINGLESEL, 0, 3);
  list.SetItemState(0, 3, 3);
  host.events.clear();
  host.refuse = [](const NMLISTVIEW &info) { return info.iItem == 2; };
  ui::test::ClickListItem(&list, 2);
  EXPECT_EQ(host.events, (Events{"changing 0 3>0", "changed 0 3>0", "changing 2 0>3", "click 2"}));
  EXPECT_TRUE(Selected().empty());
}

TEST_F(ListTest, AHandlerThatRefusesAGainCanSelectTheItemItselfFromInside) {
  // The device list's rule: with nothing selected, a gain selects the item
  // at once (under a guard) and refuses the original change.
  MakeList(LVS_SINGLESEL, 0, 3);
  bool guard = false;
  // The click offers row 1 its gain and nothing is selected, so the guard goes up and the row is
  // selected from here. That raises a second offer, which the guard lets through, and it is
  // carried out and reported. The outer offer is then refused, which is why the log has two
  // "changing" entries but a single "changed". Without the guard the inner offer would come back
  // here and select again without end.
  host.refuse = [&](const NMLISTVIEW &info) {
    if (guard || !(info.uNewState & LVIS_SELECTED) || !Selected().empty()) return false;
    guard = true;
    list.SetItemState(info.iItem, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    guard = false;
    return true;
  };
  ui::test::ClickListItem(&list, 1);
  EXPECT_EQ(host.events, (Events{"changing 1 0>3", "changing 1 0>3", "changed 1 0>3", "click 1"}));
  EXPECT_EQ(Selected(), std::vector<int>{1});
}

TEST_F(ListTest, ProgrammaticSelectionInASingleSelectionListTakesItFromTheOtherFirst) {
  MakeList(LVS_SINGLESEL, 0, 3);
  // Sets selection without focus, so the states in the log are 2 and not 3.
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  host.events.clear();
  EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(host.events, (Events{"changing 1 2>0", "changed 1 2>0", "changing 2 0>2", "changed 2 0>2"}));
  host.events.clear();
  EXPECT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED)) << "no change, no notification";
  EXPECT_TRUE(host.events.empty());
}

// The plain click on row 1 sets the anchor, and the shift-click on row 3 selects the span 1 to 3
// from it. The control-click then toggles row 2 off but still gives it the focus and the anchor,
// so the last shift-click replaces the selection with 2 to 4.
TEST_F(ListTest, ControlAndShiftClicksInAMultipleSelectionList) {
  MakeList(0, 0, 5);
  ui::test::ClickListItem(&list, 1);
  ui::test::ClickListItem(&list, 3, 0, false, /*shift=*/true);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 2, 3}));
  ui::test::ClickListItem(&list, 2, 0, /*control=*/true);
  EXPECT_EQ(Selected(), (std::vector<int>{1, 3}));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), 2);
  // The control-click moved the anchor: a shift-click spans from item 2.
  EXPECT_EQ(list.GetSelectionMark(), 2);
  ui::test::ClickListItem(&list, 4, 0, false, /*shift=*/true);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
}

TEST_F(ListTest, CheckBoxesStartUncheckedThroughNotificationsAndToggleRefusably) {
  MakeList(0, LVS_EX_CHECKBOXES, 0);
  list.InsertItem(0, u"first");
  // The row is inserted without a state image and gets the unchecked one as a second step, which
  // the parent is offered like any other change.
  EXPECT_EQ(host.events, (Events{"insert 0", "changing 0 0>1000", "changed 0 0>1000"}));
  EXPECT_FALSE(list.GetCheck(0));

  struct Case {
    const char *name;
    bool refuse;
    BOOL checkedAfter;
  };
  // The refused case has to come first: it leaves the box unchecked, so both cases begin with the
  // same offer, 1000 to 2000.
  for (const Case &c : {Case{"refused", true, FALSE}, Case{"allowed", false, TRUE}}) {
    SCOPED_TRACE(c.name);
    host.events.clear();
    host.refuse = [&](const NMLISTVIEW &) { return c.refuse; };
    ui::test::ClickListCheckBox(&list, 0);
    EXPECT_EQ(host.events.front(), "changing 0 1000>2000");
    EXPECT_EQ(list.GetCheck(0), c.checkedAfter);
    EXPECT_TRUE(Selected().empty()) << "a check-box click leaves the selection";
  }
  // The previous hook refers to the loop's case, which no longer exists, so it must be replaced
  // before the next change.
  host.refuse = [](const NMLISTVIEW &) { return false; };
  list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
  list.SetFocus();
  ui::test::PressKey(&list, VK_SPACE);
  EXPECT_FALSE(list.GetCheck(0)) << "Space toggles the focused item";
  EXPECT_TRUE(list.SetCheck(0, TRUE));
  EXPECT_EQ(list.GetItemState(0, LVIS_STATEIMAGEMASK), kChecked);
}

// The row is inserted and reported before its state is considered. Taking the selection then needs
// row 0 to give it up; row 0 refuses, so the new row is not even offered its state and stays at 0.
TEST_F(ListTest, InsertingASelectedItemIsOfferedLikeAnyChange) {
  MakeList(LVS_SINGLESEL, 0, 2);
  list.SetItemState(0, 3, 3);
  host.events.clear();
  host.refuse = [](const NMLISTVIEW &info) { return info.iItem == 0; };
  int added = list.InsertItem(LVIF_TEXT | LVIF_STATE, 1, u"new", 3, 3, 0, 0);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(host.events, (Events{"insert 1", "changing 0 3>0"}));
  EXPECT_EQ(list.GetItemState(1, 3), 0u) << "the refused loss keeps the new item from taking over";
  EXPECT_EQ(list.GetItemText(2, 0), CString(u"row1")) << "later rows moved down";
}

TEST_F(ListTest, TextAndDataChangesAreOfferedWithTheirOwnChangedFlag) {
  MakeList(0, 0, 2);
  // Refuses text for row 1 only. The data change on that same row still goes through, which shows
  // that the flag and not the row decides.
  host.refuse = [](const NMLISTVIEW &info) { return (info.uChanged & LVIF_TEXT) && info.iItem == 1; };
  EXPECT_TRUE(list.SetItemText(0, 1, u"10.0.1.1"));
  EXPECT_FALSE(list.SetItemText(1, 0, u"refused"));
  EXPECT_TRUE(list.SetItemData(1, 77));
  EXPECT_EQ(host.events, (Events{"changing 0 text", "changed 0 text", "changing 1 text", "changing 1 data",
                                 "changed 1 data"}));
  EXPECT_EQ(list.GetItemText(0, 1), CString(u"10.0.1.1"));
  EXPECT_EQ(list.GetItemText(1, 0), CString(u"row1"));
  EXPECT_EQ(list.GetItemData(1), 77u);
}

// The first press of a double click selects and reports a plain click; the second adds only the
// double click. The Down key moves selection and focus together, in the same order as a click, and
// Enter arrives as NM_RETURN without changing any state.
TEST_F(ListTest, ClicksDoubleClicksAndEnterReachTheParent) {
  MakeList(LVS_SINGLESEL, 0, 3);
  ui::test::DoubleClickListItem(&list, 1);
  EXPECT_EQ(host.events, (Events{"changing 1 0>3", "changed 1 0>3", "click 1", "dblclick 1"}));
  host.events.clear();
  list.SetFocus();
  ui::test::PressKey(&list, VK_DOWN);
  ui::test::PressKey(&list, VK_RETURN);
  EXPECT_EQ(host.events,
            (Events{"changing 1 3>0", "changed 1 3>0", "changing 2 0>3", "changed 2 0>3", "return"}));
}

TEST_F(ListTest, RowsFollowTheSmallImageListAndScrollIntoView) {
  MakeList(0, 0, 40);
  CRect first;
  list.GetItemRect(0, &first, LVIR_BOUNDS);
  CImageList rows;
  // The list holds no pictures. Its image height alone sets the row height, which is the usual way
  // to get taller rows.
  ASSERT_TRUE(rows.Create(1, 40, ILC_COLOR32, 0, 1));
  list.SetImageList(&rows, LVSIL_SMALL);
  CRect tall;
  list.GetItemRect(0, &tall, LVIR_BOUNDS);
  EXPECT_EQ(tall.Height(), 40);
  EXPECT_LT(first.Height(), 40);
  EXPECT_EQ(tall.Width(), 270) << "the columns' widths";

  int page = list.GetCountPerPage();
  EXPECT_GT(page, 0);
  EXPECT_TRUE(list.EnsureVisible(30, FALSE));
  // Scrolling down stops as soon as row 30 fits at the bottom. With 4 rows to a page, for example,
  // rows 27 to 30 show and the top index is 27.
  EXPECT_EQ(list.GetTopIndex(), 30 - page + 1);
  CRect row;
  list.GetItemRect(30, &row, LVIR_BOUNDS);
  UINT flags = 0;
  EXPECT_EQ(list.HitTest(row.CenterPoint(), &flags), 30);
  EXPECT_EQ(flags, LVHT_ONITEMLABEL);
  EXPECT_EQ(list.HitTest(CPoint(row.left + 2, row.bottom + 400), &flags), -1);
  EXPECT_EQ(flags, LVHT_NOWHERE);
  // The image list is a local and is destroyed before the list control, so it is detached first.
  list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListTest, SortItemsOrdersByTheItemDataThroughTheCallback) {
  MakeList(0, 0, 4);
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  // Larger data sorts first, so 103 to 100 end up in rows 0 to 3. The selected row has 101 and
  // moves from index 1 to index 2.
  ASSERT_TRUE(list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return static_cast<int>(b - a); }, 0));
  EXPECT_EQ(list.GetItemText(0, 0), CString(u"row3"));
  EXPECT_EQ(list.GetItemData(3), 100u);
  EXPECT_EQ(Selected(), std::vector<int>{2}) << "the state moves with its item";
}

TEST_F(ListTest, InfoTipsComeFromTheParentAndTheTooltipKeepsItsDelays) {
  MakeList(0, LVS_EX_INFOTIP, 2);
  host.tip = u"Name: base";
  EXPECT_EQ(ui::test::ListInfoTip(&list, 1), u"Name: base 1");
  // Hovering asks once per row the pointer enters.
  int asked = 0;
  // Installed after the direct request above, so only hovering is counted: two moves inside row 0
  // ask once, and entering row 1 asks again.
  host.onTip = [&] { ++asked; };
  CRect row;
  list.GetItemRect(0, &row, LVIR_BOUNDS);
  ui::test::MoveMouse(&list, row.CenterPoint());
  ui::test::MoveMouse(&list, row.CenterPoint() + CSize(5, 0));
  list.GetItemRect(1, &row, LVIR_BOUNDS);
  ui::test::MoveMouse(&list, row.CenterPoint());
  EXPECT_EQ(asked, 2);
  CToolTipCtrl *tips = list.GetToolTips();
  ASSERT_NE(tips, nullptr);
  EXPECT_EQ(tips, list.GetToolTips());
  EXPECT_EQ(tips->GetDelayTime(TTDT_AUTOPOP), 5000);
  tips->SetDelayTime(TTDT_AUTOPOP, 32767);
  EXPECT_EQ(tips->GetDelayTime(TTDT_AUTOPOP), 32767);
}

TEST_F(ListTest, LabelEditingEndsWithEnterOrEscapeAndTheParentDecides) {
  MakeList(LVS_EDITLABELS, 0, 2);
  struct Case {
    const char *key;
    BOOL accept;
    std::string event;
    CString text;
  };
  // The keys are typed as characters, carriage return for Enter and 0x1b for Escape. The label
  // changes only when the edit ends with Enter and the parent accepts it.
  std::vector<Case> cases = {{"\r", TRUE, "endedit base", CString(u"base")},
                             {"\r", FALSE, "endedit base", CString(u"row0")},
                             {"\x1b", TRUE, "endedit (cancelled)", CString(u"row0")}};
  for (const Case &c : cases) {
    host.events.clear();
    host.acceptLabel = c.accept;
    CEdit *editor = list.EditLabel(0);
    ASSERT_NE(editor, nullptr);
    ui::test::Type(editor, u"base");
    ui::test::Type(editor, std::u16string(1, static_cast<char16_t>(c.key[0])));
    ui::test::Pump();
    ASSERT_GE(host.events.size(), 2u);
    EXPECT_EQ(host.events[0], "beginedit 0");
    // Searched for rather than expected at a fixed place, because other events may stand around
    // it.
    EXPECT_NE(std::find(host.events.begin(), host.events.end(), c.event), host.events.end()) << c.event;
    EXPECT_EQ(list.GetItemText(0, 0), c.text);
    // The accepted edit renamed the row, and the following cases expect to find "row0" again.
    if (c.text == CString(u"base")) list.SetItemText(0, 0, u"row0");
  }
}

// A list drawn by its own handler, as the device lists are.
class DrawnList : public CListCtrl {
 public:
  std::vector<std::string> stages;

 protected:
  // The answer at each stage decides whether the next one comes. Asking for item drawing before
  // the paint brings one call per row; row 0 then asks for its cells and gets one call for each
  // column, while row 1 takes the default drawing. The cells are filled red and the default is
  // skipped, so nothing is painted over them.
  void OnCustomDraw(NMHDR *header, LRESULT *result) {
    auto *draw = reinterpret_cast<NMLVCUSTOMDRAW *>(header);
    DWORD stage = draw->nmcd.dwDrawStage;
    if (stage == CDDS_PREPAINT) {
      stages.push_back("pre");
      *result = CDRF_NOTIFYITEMDRAW;
    } else if (stage == CDDS_ITEMPREPAINT) {
      stages.push_back("item " + std::to_string(draw->nmcd.dwItemSpec));
      *result = draw->nmcd.dwItemSpec == 0 ? CDRF_NOTIFYSUBITEMDRAW : CDRF_DODEFAULT;
    } else if (stage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM)) {
      stages.push_back("sub " + std::to_string(draw->iSubItem));
      CDC *dc = CDC::FromHandle(draw->nmcd.hdc);
      dc->FillSolidRect(&draw->nmcd.rc, RGB(255, 0, 0));
      *result = CDRF_SKIPDEFAULT;
    }
  }
  DECLARE_MESSAGE_MAP()
};

// Reflection hands the notification, which is addressed to the parent, back to the list that sent
// it. The parent's map has no entry for custom draw, so the list does its own drawing.
BEGIN_MESSAGE_MAP(DrawnList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

TEST_F(ListTest, CustomDrawIsReflectedToTheListStageByStageAndDrawsThroughCdc) {
  DrawnList drawn;
  ASSERT_TRUE(drawn.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), &host, kListId));
  drawn.InsertColumn(0, u"A", LVCFMT_LEFT, 60);
  drawn.InsertColumn(1, u"B", LVCFMT_LEFT, 60);
  drawn.InsertItem(0, u"x");
  drawn.InsertItem(1, u"y");
  ui::test::Pump();
  // Drops the stages of earlier paints, so that the log checked below holds just those of the
  // first PixelAt. It is checked before the second call, which may paint again.
  drawn.stages.clear();
  CRect row0;
  CRect row1;
  drawn.GetItemRect(0, &row0, LVIR_BOUNDS);
  drawn.GetItemRect(1, &row1, LVIR_BOUNDS);
  // The columns are 60 wide each, so 90 lies in the middle of the second one, away from the text
  // of the first.
  COLORREF drawnPixel = ui::test::PixelAt(&drawn, CPoint(row0.left + 90, row0.CenterPoint().y));
  EXPECT_EQ(drawn.stages, (Events{"pre", "item 0", "sub 0", "sub 1", "item 1"})) << "one paint";
  COLORREF defaultPixel = ui::test::PixelAt(&drawn, CPoint(row1.left + 90, row1.CenterPoint().y));
  EXPECT_EQ(drawnPixel, RGB(255, 0, 0));
  EXPECT_EQ(defaultPixel, GetSysColor(COLOR_WINDOW));
  drawn.DestroyWindow();
}

// While the window that holds it takes no input (the owner of a modal
// dialog), a list is greyed with the window's other controls: its selected
// row drawn in the face colour, its text no darker than greyed text.
TEST_F(ListTest, AListIsGreyedWhileItsWindowIsDisabled) {
  MakeList(LVS_SINGLESEL, 0, 2);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  CRect row;
  list.GetItemRect(0, &row, LVIR_BOUNDS);
  // Adds up red, green and blue for each pixel along the middle of the row and keeps the smallest
  // sum. It starts at 765, the sum for white, and the text's strokes pull it down.
  auto darkest = [&] {
    int least = 3 * 255;
    for (int x = row.left; x < row.right; ++x) {
      COLORREF pixel = ui::test::PixelAt(&list, CPoint(x, row.CenterPoint().y));
      least = std::min(least, GetRValue(pixel) + GetGValue(pixel) + GetBValue(pixel));
    }
    return least;
  };
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  const int greyText = GetRValue(grey) + GetGValue(grey) + GetBValue(grey);
  const struct {
    BOOL enabled;
    COLORREF selection;
  } cases[] = {{FALSE, GetSysColor(COLOR_BTNFACE)}, {TRUE, GetSysColor(COLOR_HIGHLIGHT)}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.enabled ? "enabled" : "disabled");
    // The window is disabled, not the list itself. The disabled case comes first, so the second
    // one also shows that the grey goes away again.
    host.EnableWindow(c.enabled);
    ui::test::Pump();
    // A point at the right end of the empty second column, where no text covers the selection
    // colour.
    EXPECT_EQ(ui::test::PixelAt(&list, CPoint(row.right - 2, row.top + 1)), c.selection);
    if (c.enabled) {
      EXPECT_LT(darkest(), greyText);
    } else {
      EXPECT_GE(darkest(), greyText);
    }
  }
}

// The device lists refuse column resizing by answering the header's
// begin-track notification.
class FixedColumnsList : public CListCtrl {
 public:
  BOOL refuse = TRUE;
  int asked = 0;
  // The header is a child of the list, so its notifications arrive here and not at the host.
  // Returning TRUE marks the message as answered, and the result then tells the header whether to
  // refuse the drag. Everything else must reach the base class, which does the list's own header
  // handling.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override {
    UINT code = reinterpret_cast<NMHDR *>(lParam)->code;
    if (code == HDN_BEGINTRACKW || code == HDN_BEGINTRACKA) {
      ++asked;
      *result = refuse;
      return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, result);
  }
};

// The list is asked once in either case. Dragging the edge by 40 leaves the width at 100 when
// refused and makes it 140 when allowed.
TEST_F(ListTest, AHeaderDragIsRefusedWhenTheListAnswersBeginTrack) {
  for (BOOL refuse : {TRUE, FALSE}) {
    FixedColumnsList fixed;
    fixed.refuse = refuse;
    ASSERT_TRUE(fixed.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 100), &host, kListId));
    fixed.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    fixed.InsertColumn(1, u"Other", LVCFMT_LEFT, 100);
    ui::test::Pump();
    ui::test::DragHeaderEdge(fixed.GetHeaderCtrl(), 0, 40);
    EXPECT_EQ(fixed.asked, 1);
    EXPECT_EQ(fixed.GetColumnWidth(0), refuse ? 100 : 140) << "refuse=" << refuse;
    fixed.DestroyWindow();
  }
}

// Row 0 begins right at the top while the header is hidden, and below the header otherwise.
// Showing the header window of the first kind later must move the rows down by the same height, so
// the two lists then agree.
TEST_F(ListTest, AHeaderHiddenByStyleTakesNoRoomAndOnceShownIsAsTallAsOneShownFromTheStart) {
  CListCtrl shown, hidden;
  CListCtrl *lists[] = {&shown, &hidden};
  for (CListCtrl *each : lists) {
    const DWORD style = WS_CHILD | WS_VISIBLE | LVS_REPORT | (each == &hidden ? LVS_NOCOLUMNHEADER : 0);
    ASSERT_TRUE(each->Create(style, CRect(0, 0, 300, 100), &host, kListId));
    each->InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    each->InsertItem(0, u"row0");
  }
  ui::test::Pump();
  CRect first, top;
  ASSERT_TRUE(shown.GetItemRect(0, &first, LVIR_BOUNDS));
  ASSERT_TRUE(hidden.GetItemRect(0, &top, LVIR_BOUNDS));
  EXPECT_EQ(top.top, 0);
  EXPECT_GT(first.top, 0);

  hidden.GetHeaderCtrl()->ShowWindow(SW_SHOW);
  ui::test::Pump();
  ASSERT_TRUE(hidden.GetItemRect(0, &top, LVIR_BOUNDS));
  EXPECT_EQ(top.top, first.top);
  for (CListCtrl *each : lists) each->DestroyWindow();
}

TEST_F(ListTest, CallsWithItemsOrColumnsThatDoNotExistFailAndChangeNothing) {
  MakeList(0, LVS_EX_CHECKBOXES, 2);
  struct Case {
    const char *name;
    std::function<bool(CListCtrl &)> call;  // true when the call failed as it should
  };
  std::vector<Case> cases = {
      {"GetItemText",
       [](CListCtrl &l) { return l.GetItemText(7, 0).IsEmpty() && l.GetItemText(0, 9).IsEmpty(); }},
      {"SetItemText", [](CListCtrl &l) { return !l.SetItemText(7, 0, u"x"); }},
      {"SetItemState", [](CListCtrl &l) { return !l.SetItemState(7, LVIS_SELECTED, LVIS_SELECTED); }},
      {"GetItemState", [](CListCtrl &l) { return l.GetItemState(-3, ~0u) == 0; }},
      {"SetCheck", [](CListCtrl &l) { return !l.SetCheck(2); }},
      {"DeleteItem", [](CListCtrl &l) { return !l.DeleteItem(-1) && !l.DeleteItem(2); }},
      {"InsertItem at -1", [](CListCtrl &l) { return l.InsertItem(-1, u"x") == -1; }},
      {"InsertColumn at -1", [](CListCtrl &l) { return l.InsertColumn(-1, u"x") == -1; }},
      {"DeleteColumn", [](CListCtrl &l) { return !l.DeleteColumn(5); }},
      {"GetColumnWidth", [](CListCtrl &l) { return l.GetColumnWidth(5) == 0; }},
      {"GetColumn",
       [](CListCtrl &l) {
         // The width is preset to -1 to show that a failed call leaves the caller's structure
         // alone.
         LVCOLUMNW info{LVCF_WIDTH, 0, -1, nullptr, 0, 0};
         return !l.GetColumn(5, &info) && info.cx == -1;
       }},
      {"SetColumn",
       [](CListCtrl &l) {
         // There are two columns, so -1 and 2 are the nearest indexes on either side of the valid
         // ones.
         LVCOLUMNW info{LVCF_TEXT, 0, 0, const_cast<LPWSTR>(u"x"), 0, 0};
         return !l.SetColumn(-1, &info) && !l.SetColumn(2, &info);
       }},
      {"GetItemRect",
       [](CListCtrl &l) {
         CRect rect;
         return !l.GetItemRect(2, &rect, LVIR_BOUNDS);
       }},
      {"EnsureVisible", [](CListCtrl &l) { return !l.EnsureVisible(9, FALSE); }},
      {"GetNextItem past the end", [](CListCtrl &l) { return l.GetNextItem(5, LVNI_ALL) == -1; }},
      {"EditLabel", [](CListCtrl &l) { return l.EditLabel(4) == nullptr; }},
      {"SortItems without a callback", [](CListCtrl &l) { return !l.SortItems(nullptr, 0); }},
  };
  // The cases all run on this one list, so a single comparison at the end covers every one of
  // them, and the parent must have heard nothing either.
  std::string before = ui::test::Dump(&list);
  for (const Case &c : cases) EXPECT_TRUE(c.call(list)) << c.name;
  EXPECT_EQ(ui::test::Dump(&list), before);
  EXPECT_TRUE(host.events.empty());
}

TEST_F(ListTest, AColumnsHeadingIsReadAndRetitledKeepingItsWidthAndRows) {
  MakeList(0, 0, 2);
  char16_t heading[8] = {};
  // Room for 8 characters, terminator included, which "Address" fills exactly. The new heading is
  // cut to the 7 characters "IPv4 Ad".
  LVCOLUMNW read{LVCF_TEXT | LVCF_WIDTH, 0, 0, heading, 8, 0};
  ASSERT_TRUE(list.GetColumn(1, &read));
  EXPECT_EQ(std::u16string(heading), u"Address");
  EXPECT_EQ(read.cx, 120);
  // Only the text is marked as given, so the zero width in this structure is ignored and the
  // column stays 120 wide.
  LVCOLUMNW retitled{LVCF_TEXT, 0, 0, const_cast<LPWSTR>(u"IPv4 Address"), 0, 0};
  ASSERT_TRUE(list.SetColumn(1, &retitled));
  // A heading longer than the buffer comes cut, with its terminator.
  ASSERT_TRUE(list.GetColumn(1, &read));
  EXPECT_EQ(std::u16string(heading), u"IPv4 Ad");
  EXPECT_EQ(list.GetColumnWidth(1), 120);
  EXPECT_EQ(list.GetItemText(1, 0), CString(u"row1"));
}

// A list reset as new, after all a list goes through (rows selected, checked
// and scrolled to, a column added, image lists, a tooltip window, a hovered
// row, a label being edited), is a new list again and tells its parent
// nothing; filled again it shows what a new list filled alike shows, and its
// parent hears what the new one's hears.
TEST_F(ListTest, AListResetAsNewShowsWhatANewListShowsAndTellsItsParentNothing) {
  // The same style that MakeList gives the other list, so the two differ only in what happens to
  // them afterwards.
  constexpr DWORD kStyle =
      WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_EDITLABELS;
  MakeList(LVS_EDITLABELS, LVS_EX_CHECKBOXES | LVS_EX_INFOTIP, 30);
  ListHost other;
  ASSERT_TRUE(other.CreateEx(0, nullptr, u"other", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
                             CRect(0, 0, 400, 300), nullptr, 0));
  other.ShowWindow(SW_SHOW);
  CListCtrl fresh;
  ASSERT_TRUE(fresh.Create(kStyle, CRect(10, 10, 310, 210), &other, kListId));
  ui::test::Pump();
  auto shown = [](CListCtrl &shownList) { return ui::test::Dump(&shownList) + ListDetails(&shownList); };
  // Taken before the new list gets any column or row: this is the state the reset has to bring
  // back.
  const std::string asNew = shown(fresh);

  CImageList images;
  ASSERT_TRUE(images.Create(16, 24, ILC_COLOR32, 0, 1));
  list.SetImageList(&images, LVSIL_SMALL);
  list.SetImageList(&images, LVSIL_STATE);
  list.InsertColumn(2, u"Extra", LVCFMT_RIGHT, 40);
  ui::test::ClickListItem(&list, 1);
  list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  list.SetCheck(3);
  ASSERT_TRUE(list.EnsureVisible(29, FALSE));
  ASSERT_GT(list.GetTopIndex(), 0);
  ASSERT_NE(list.GetToolTips(), nullptr);
  CRect row;
  list.GetItemRect(list.GetTopIndex(), &row, LVIR_BOUNDS);
  ui::test::MoveMouse(&list, row.CenterPoint());
  ASSERT_NE(list.EditLabel(list.GetTopIndex()), nullptr);
  ui::test::Pump();
  // Makes sure that the steps above left visible traces; otherwise the comparison after the reset
  // would prove nothing.
  ASSERT_NE(shown(list), asNew);
  // Cleared right before the reset, so what is counted comes from the reset alone. It is looked at
  // again after pumping, which catches anything that arrives late.
  host.notices.clear();
  list.ResetAsNew();
  EXPECT_EQ(host.notices, std::vector<UINT>{});
  ui::test::Pump();
  EXPECT_EQ(shown(list), asNew);
  EXPECT_EQ(host.notices, std::vector<UINT>{});

  other.notices.clear();
  // Both lists get the same calls in the same order and both logs start empty, so the dumps and
  // the notification codes can be compared directly.
  for (CListCtrl *filled : {&list, &fresh}) {
    filled->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    filled->InsertColumn(0, u"Host", LVCFMT_LEFT, 100);
    filled->InsertColumn(1, u"Port", LVCFMT_RIGHT, 60);
    for (int i = 0; i < 3; ++i) {
      const std::u16string text = u"host" + std::u16string(1, static_cast<char16_t>(u'0' + i));
      filled->InsertItem(LVIF_TEXT | LVIF_PARAM, i, text.c_str(), 0, 0, 0, 7 + i);
      filled->SetItemText(i, 1, u"80");
    }
    filled->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  }
  ui::test::Pump();
  EXPECT_EQ(shown(list), shown(fresh));
  EXPECT_EQ(host.notices, other.notices);
  // Two empty logs would be equal as well, so this shows that there was something to compare.
  EXPECT_FALSE(host.notices.empty());
  fresh.DestroyWindow();
  other.DestroyWindow();
}

// A label edit started with no row focused leaves its keyboard to the list
// when the list is reset as new: the list takes it with no row to mark, and
// its parent hears nothing.
TEST_F(ListTest, AListResetAsNewDuringALabelEditWithNoRowFocusedTellsItsParentNothing) {
  MakeList(LVS_EDITLABELS, 0, 3);
  // EditLabel below must start from a list without a focused row, since that is the case in which
  // the returning keyboard has no row to mark.
  ASSERT_EQ(list.GetNextItem(-1, LVNI_FOCUSED), -1);
  CEdit *editor = list.EditLabel(1);
  ASSERT_NE(editor, nullptr);
  ui::test::Pump();
  // The editor has to hold the keyboard before the reset, or there would be nothing for the list
  // to take over.
  ASSERT_EQ(CWnd::GetFocus(), editor);
  host.notices.clear();
  list.ResetAsNew();
  EXPECT_EQ(host.notices, std::vector<UINT>{});
  ui::test::Pump();
  EXPECT_EQ(host.notices, std::vector<UINT>{});
  EXPECT_EQ(CWnd::GetFocus(), &list);
  EXPECT_EQ(list.GetItemCount(), 0);
}

TEST_F(ListTest, TheDumpShowsRowsWithTheirSelectionAndChecks) {
  MakeList(0, LVS_EX_CHECKBOXES, 2);
  list.SetItemText(0, 1, u"10.0.1.1");
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  list.SetCheck(0);
  std::string dump = ui::test::Dump(&list);
  // Cells are separated by commas and rows by a bar. Row 1 has no address, so its comma is
  // followed directly by the selection mark.
  EXPECT_NE(dump.find("items=[row0,10.0.1.1 checked|row1, sel]"), std::string::npos) << dump;
}

}  // namespace
