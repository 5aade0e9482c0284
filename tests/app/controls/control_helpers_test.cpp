// The control helpers on a real dialog: neutral results for missing
// controls, numbers from texts, combo items by data, moves, fitting buttons
// to their titles and animated resizing on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "app/controls/clipboard_text.h"
#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/controls/text_measure.h"
#include "app/controls/window_sizing.h"
#include "app/editing/edit_string_dialog.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_clipboard.h"
#include "platform/ui/ui_text_metrics.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// kCombo and kIcon belong to controls the tests create themselves; kMissing must not match any
// control of the dialog.
constexpr UINT kCombo = 2001;
constexpr UINT kMissing = 4242;
constexpr UINT kIcon = 2002;
constexpr int kCharWidth = 7;

class ControlHelpersTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Installed before the dialog is created and removed only after it is destroyed, so the
    // metrics are the same for the window's whole life.
    ui::SetTextMetrics(&metrics_);
    ASSERT_TRUE(host.Create(IDD_EDIT_STRING));
    // The combo is a child of host and goes away with it in TearDown.
    ASSERT_TRUE(combo.Create(CBS_DROPDOWNLIST | WS_VISIBLE, RECT{10, 60, 150, 80}, &host, kCombo));
    host.ShowWindow(SW_SHOW);
    ui::test::Pump();
  }
  void TearDown() override {
    host.DestroyWindow();
    ui::SetTextMetrics(nullptr);
    UiTest::TearDown();
  }
  RECT Rect(UINT id) { return ControlRectInParent(host.GetDlgItem(id)); }

  CDialog host;
  CComboBox combo;

 private:
  ui::FakeTextMetrics metrics_{kCharWidth, 13};
};

// Missing controls are told in three ways: CString and RECT outputs keep what they held, the UTF-8
// output is cleared, and returned values are 0 or false, or -1 where an index or a remaining count
// is expected.
TEST_F(ControlHelpersTest, AMissingControlGivesTheNeutralResults) {
  CString text = u"kept";
  GetControlText(&host, kMissing, &text);
  EXPECT_EQ(text, CString(u"kept"));
  RECT rect{1, 2, 3, 4};
  GetControlRect(&host, kMissing, &rect);
  EXPECT_EQ(rect.right, 3);
  std::string utf8 = "stale";
  GetControlTextUTF8(&host, kMissing, &utf8);
  EXPECT_EQ(utf8, "");

  EXPECT_EQ(GetControlInt(&host, kMissing), 0);
  EXPECT_FALSE(IsControlEnabled(&host, kMissing));
  EXPECT_FALSE(IsControlVisible(&host, kMissing));
  EXPECT_EQ(GetCheckState(&host, kMissing), 0);
  EXPECT_EQ(GetComboCount(&host, kMissing), 0);
  EXPECT_EQ(GetComboSelection(&host, kMissing), -1);
  EXPECT_EQ(GetComboSelectionData(&host, kMissing), 0u);
  EXPECT_EQ(FindComboItemByData(&host, kMissing, 0), -1);
  EXPECT_EQ(SelectComboItemByData(&host, kMissing, 0), -1);
  EXPECT_EQ(DeleteComboItemByData(&host, kMissing, 0), -1);
  SetControlText(&host, kMissing, u"x");  // nothing happens
  MoveControlTo(&host, kMissing, 1, 1);
  FitButtonToText(&host, kMissing, true);
}

// Leading spaces and one sign are accepted, and reading stops at the first character that is no
// digit, so "  -17 dB" gives -17. Values beyond 32 bits are clamped to the nearest limit instead
// of wrapping.
TEST_F(ControlHelpersTest, NumbersAreReadFromTheTextsLeadingDigits) {
  struct Case {
    std::u16string text;
    int32_t value;
  };
  const Case cases[] = {
      {u"42", 42},
      {u"  -17 dB", -17},
      {u"+8", 8},
      {u"abc", 0},
      {u"", 0},
      {u"99999999999", INT32_MAX},
      {u"-99999999999", INT32_MIN},
  };
  for (const Case &c : cases) {
    SetControlText(&host, IDC_EDIT_STRING_FIELD, CString(c.text));
    EXPECT_EQ(GetControlInt(&host, IDC_EDIT_STRING_FIELD), c.value)
        << std::string(c.text.begin(), c.text.end());
  }
  SetControlInt(&host, IDC_EDIT_STRING_FIELD, -6728);
  EXPECT_EQ(GetControlInt(&host, IDC_EDIT_STRING_FIELD), -6728);
  // The two bytes c3 a9 are one character in UTF-8, so this round trip fails if bytes are taken
  // for characters.
  SetControlTextUTF8(&host, IDC_EDIT_STRING_FIELD, "Caf\xc3\xa9");
  std::string utf8;
  GetControlTextUTF8(&host, IDC_EDIT_STRING_FIELD, &utf8);
  EXPECT_EQ(utf8, "Caf\xc3\xa9");
}

TEST_F(ControlHelpersTest, ComboItemsAreFoundByTheirDataFirstMatchFirst) {
  // Adding returns the new item's index; -1 appends, while 0 inserts in front and moves the rest
  // down. After these four calls the order is Z, A, B, C with data 3, 7, 9, 7.
  EXPECT_EQ(AddComboItem(&host, kCombo, u"A", 7, -1), 0);
  EXPECT_EQ(AddComboItem(&host, kCombo, u"B", 9, -1), 1);
  EXPECT_EQ(AddComboItem(&host, kCombo, u"C", 7, -1), 2);
  EXPECT_EQ(AddComboItem(&host, kCombo, u"Z", 3, 0), 0);  // inserted in front, with its data
  EXPECT_EQ(AddComboStringUTF8(&host, kCombo, "\xc3\xa9t\xc3\xa9", -1), 4);
  EXPECT_EQ(AddComboResourceString(&host, kCombo, 373), 5);
  EXPECT_EQ(GetComboCount(&host, kCombo), 6);

  // With nothing selected the text output is left alone, while the data reads as 0, the same as
  // for an item that carries 0.
  SetComboSelection(&host, kCombo, -1);
  CString text = u"none selected";
  GetComboSelectionText(&host, kCombo, &text);
  EXPECT_EQ(text, CString(u"none selected"));
  EXPECT_EQ(GetComboSelectionData(&host, kCombo), 0u);

  // A at index 1 and C at index 3 both carry 7; the lower index wins.
  EXPECT_EQ(SelectComboItemByData(&host, kCombo, 7), 1);
  GetComboSelectionText(&host, kCombo, &text);
  EXPECT_EQ(text, CString(u"A"));
  EXPECT_EQ(GetComboSelectionData(&host, kCombo), 7u);
  EXPECT_EQ(FindComboItemByData(&host, kCombo, 3), 0);
  EXPECT_EQ(SelectComboItemByData(&host, kCombo, 99), -1);
  EXPECT_EQ(GetComboSelection(&host, kCombo), 1) << "no match leaves the selection";

  // Deleting returns the number of items left, 5 of 6. A is gone, so C moves from index 3 to 2 and
  // the accented item from 4 to 3.
  EXPECT_EQ(DeleteComboItemByData(&host, kCombo, 7), 5);
  EXPECT_EQ(FindComboItemByData(&host, kCombo, 7), 2) << "the second carrier of 7 is left";
  SetComboSelection(&host, kCombo, 3);
  GetComboSelectionText(&host, kCombo, &text);
  EXPECT_EQ(text, CString(u"\u00e9t\u00e9"));
  EXPECT_EQ(DeleteComboItem(&host, kCombo, 0), 4);
  ResetCombo(&host, kCombo);
  EXPECT_EQ(GetComboCount(&host, kCombo), 0);
}

// -1 means "leave this coordinate", so it cannot be used as a position. OffsetControl takes
// distances instead: 30 - 3 gives the top of 27.
TEST_F(ControlHelpersTest, MovesKeepTheCoordinatesTheyAreNotGiven) {
  const RECT before = Rect(IDOK);
  MoveControlTo(&host, IDOK, -1, 30);
  RECT after = Rect(IDOK);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, 30);
  EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);

  OffsetControl(&host, IDOK, 5, -3);
  const RECT offset = Rect(IDOK);
  EXPECT_EQ(offset.left, after.left + 5);
  EXPECT_EQ(offset.top, 27);
  EXPECT_EQ(offset.right - offset.left, before.right - before.left);
}

TEST_F(ControlHelpersTest, FittingAButtonKeepsTheEdgeAskedFor) {
  for (bool anchorLeft : {true, false}) {
    SetControlText(&host, IDCANCEL, u"Forget Password");
    const RECT before = Rect(IDCANCEL);
    FitButtonToText(&host, IDCANCEL, anchorLeft);
    const RECT after = Rect(IDCANCEL);
    // "Forget Password" has 15 characters, so its text is 105 pixels wide and the margin is added
    // once.
    EXPECT_EQ(after.right - after.left, 15 * kCharWidth + kButtonTextMargin);
    if (anchorLeft) {
      EXPECT_EQ(after.left, before.left);
    } else {
      EXPECT_EQ(after.right, before.right);
    }
    // Starts the second round from another place, so its edge is compared with a fresh position.
    MoveControlTo(&host, IDCANCEL, 10, -1);
  }
  // A text of several lines is as wide as its longest, "abcd" with 4 characters. With
  // DT_SINGLELINE the line break counts as a character too, making 7.
  EXPECT_EQ(GetTextPixelWidth(&host, u"ab\nabcd", 0), 4 * kCharWidth);
  EXPECT_EQ(GetTextPixelWidth(&host, u"ab\nabcd", DT_SINGLELINE), 7 * kCharWidth);
}

TEST_F(ControlHelpersTest, StatesFocusAndIconsReachTheControls) {
  EnableControl(&host, IDOK, false);
  EXPECT_FALSE(IsControlEnabled(&host, IDOK));
  ShowControl(&host, IDCANCEL, false);
  EXPECT_FALSE(IsControlVisible(&host, IDCANCEL));
  ShowControl(&host, IDCANCEL, true);
  EXPECT_TRUE(IsControlVisible(&host, IDCANCEL));
  FocusControl(&host, IDC_EDIT_STRING_FIELD);
  EXPECT_EQ(CWnd::GetFocus(), host.GetDlgItem(IDC_EDIT_STRING_FIELD));
  CStatic icon;
  ASSERT_TRUE(icon.Create(u"", SS_ICON | WS_VISIBLE, RECT{0, 0, 32, 32}, &host, kIcon));
  SetControlIcon(&host, kIcon, 129);
  EXPECT_NE(icon.GetIcon(), nullptr);
  SetControlIcon(&host, kIcon, 7777);  // no such icon: the old one stays
  EXPECT_NE(icon.GetIcon(), nullptr);
}

// Puts bytes of format on the clipboard, alone.
void PutOnClipboard(UINT format, const void *bytes, size_t size) {
  // A failed assertion leaves only this function, not the test that called it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard needs a movable block, so the bytes are copied in through a lock that is
  // released before the block is handed over.
  HGLOBAL block = GlobalAlloc(GHND, size);
  memcpy(GlobalLock(block), bytes, size);
  GlobalUnlock(block);
  // From here on the block belongs to the clipboard, which is why it is not freed here.
  SetClipboardData(format, block);
  CloseClipboard();
}

TEST_F(ControlHelpersTest, TheClipboardsTextOrNotFoundWhenItHoldsAPicture) {
  const std::u16string text = u"80, 443";
  // The size is in bytes and includes the terminating zero, which readers of CF_UNICODETEXT rely
  // on to find the end.
  PutOnClipboard(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  CString out;
  EXPECT_EQ(GetClipboardText(&out), kNoErr);
  EXPECT_EQ(out, CString(text));

  const std::vector<uint8_t> picture = res::LoadIconPng(129, 16);
  ASSERT_FALSE(picture.empty());
  // What counts here is the format: with no text on the clipboard the call reports kNotFoundErr
  // and leaves its output untouched.
  PutOnClipboard(CF_DIB, picture.data(), picture.size());
  out = u"kept";
  EXPECT_EQ(GetClipboardText(&out), kNotFoundErr);
  EXPECT_EQ(out, CString(u"kept"));
}

// A child window that records the sizes it is given. (Children: a
// top-level window's frame is not part of the size SetWindowPos sets in the
// window layer.)
class SizedWindow : public CWnd {
 public:
  std::vector<std::pair<int, int>> sizes;

 protected:
  void OnSize(UINT, int cx, int cy) { sizes.emplace_back(cx, cy); }
  DECLARE_MESSAGE_MAP()
};

// Without this map WM_SIZE would not reach OnSize and sizes would stay empty.
BEGIN_MESSAGE_MAP(SizedWindow, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

class WindowSizingTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(host.Create(IDD_EDIT_STRING));
    ASSERT_TRUE(window.Create(nullptr, u"Sized", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 60}, &host, 3001));
    host.ShowWindow(SW_SHOW);
    ui::test::Pump();
    // Creating and showing the windows may already have recorded sizes; clearing after the pump
    // leaves only those a test causes.
    window.sizes.clear();
  }
  void TearDown() override {
    host.DestroyWindow();
    UiTest::TearDown();
  }
  std::pair<int, int> Size() {
    RECT rect{};
    window.GetWindowRect(&rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  CDialog host;
  SizedWindow window;
};

TEST_F(WindowSizingTest, TheCurrentSizeIsSetOnceWithoutAnimation) {
  const auto [width, height] = Size();
  EXPECT_TRUE(ResizeWindowAnimated(&window, width, height, true));  // would wait on the clock if it animated
  EXPECT_LE(window.sizes.size(), 1u);
  // -1 keeps the current width, as with the coordinates of a move.
  EXPECT_TRUE(ResizeWindowAnimated(&window, -1, height + 60, false));
  EXPECT_EQ(Size(), std::make_pair(width, height + 60));
}

TEST_F(WindowSizingTest, AnAnimationStepsAlongTheSineToTheExactSize) {
  // The resize blocks this thread while it waits on the virtual clock, so a second thread has to
  // advance the time, once for each step.
  std::thread clock([] {
    for (int step = 0; step < kAnimationSteps; ++step) AdvanceWhenWaiting(1, kAnimationStepMs);
  });
  const auto [width, height] = Size();
  EXPECT_TRUE(GrowWindowAnimated(&window, 100, 60, true));
  clock.join();
  EXPECT_EQ(Size(), std::make_pair(width + 100, height + 60));
  // Makes sure there are enough recorded sizes for the comparisons below to mean something.
  ASSERT_GE(window.sizes.size(), 5u);
  for (size_t i = 1; i < window.sizes.size(); ++i) {
    EXPECT_GE(window.sizes[i].first, window.sizes[i - 1].first);
    // Quarter sine: the steps get shorter towards the end.
    if (i + 1 < window.sizes.size()) {
      // One pixel of slack allows for rounding: a step of 9 followed by one of 10 passes, but 9
      // followed by 11 fails.
      EXPECT_GE(window.sizes[i].first - window.sizes[i - 1].first,
                window.sizes[i + 1].first - window.sizes[i].first - 1);
    }
  }
}

}  // namespace
