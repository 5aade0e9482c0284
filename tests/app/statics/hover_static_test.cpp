// Hover labels: when the bubble shows for each style, the setting label's
// request to focus its setting, and the bold label's font.
#include "app/statics/hover_static.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/statics/bold_static.h"
#include "core/base/four_char_code.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/app/statics/controls_fixture.h"

using four_char_codes::C;

namespace {

// BubblePixel's results are compared with these values exactly, so the sample point has to lie on
// flat fill, away from text and edges.
constexpr COLORREF kPlainBubble = RGB(221, 221, 221);
constexpr COLORREF kAttentionBubble = RGB(255, 216, 0);
constexpr COLORREF kAlertBubble = RGB(221, 0, 0);
// In the parent's client coordinates: 240 wide and 20 high.
const CRect kLabelRect(20, 20, 260, 40);

// A point inside the bubble's body, left of the right-aligned text and right
// of the arrow's circle.
CPoint InBubble() {
  // With kLabelRect this is (50, 30): 20 + 30 across, and halfway between 20 and 40 down.
  return CPoint(kLabelRect.left + 30, kLabelRect.CenterPoint().y);
}

// The top-level window records the settings it is asked to focus.
class TopLevel : public CWnd {
 public:
  std::vector<WPARAM> focused;
  // Records each code in order of arrival, so a test sees a missing request as well as a repeated
  // or wrong one.
  LRESULT OnFocusSetting(WPARAM code, LPARAM lParam) {
    EXPECT_EQ(lParam, 0);
    focused.push_back(code);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TopLevel, CWnd)
ON_MESSAGE(WM_WD_FOCUS_SETTING, OnFocusSetting)
END_MESSAGE_MAP()

class HoverStaticTest : public ControlsTest {
 protected:
  // The style is set before the window exists, so the first paint already uses it. The pump lets
  // that paint happen before a test reads pixels.
  void Make(HoverStatic &label, int32_t style) {
    label.SetHoverStyle(style);
    ASSERT_TRUE(label.Create(u"Network Name:", WS_CHILD | WS_VISIBLE, kLabelRect, &host));
    ui::test::Pump();
  }
  COLORREF BubblePixel() { return ui::test::PixelAt(&host, InBubble()); }
  COLORREF HostBackground() {
    // This is (50, 60), 20 below the label's bottom edge at 40, so whatever the label paints
    // cannot reach it.
    return ui::test::PixelAt(&host, CPoint(kLabelRect.left + 30, kLabelRect.bottom + 20));
  }
};

TEST_F(HoverStaticTest, ThePlainBubbleShowsOnlyWhileTheMouseIsOver) {
  HoverStatic label;
  Make(label, kHoverStylePlain);
  // The background is read from the host instead of being a constant, so the test does not depend
  // on the system's window colour.
  const COLORREF background = HostBackground();
  EXPECT_EQ(BubblePixel(), background) << "only its text before the mouse comes";
  ui::test::MoveMouse(&label, CPoint(100, 10));
  ui::test::Pump();
  EXPECT_TRUE(label.IsHovering());
  EXPECT_EQ(BubblePixel(), kPlainBubble);
  ASSERT_TRUE(ui::test::Screenshot(&host, ScreenshotPath("hover_label_plain.png")));
  ui::test::LeaveMouse(&label);
  ui::test::Pump();
  EXPECT_FALSE(label.IsHovering());
  EXPECT_EQ(BubblePixel(), background) << "only its text again after it leaves";
}

TEST_F(HoverStaticTest, AttentionAndAlertBubblesShowWithoutTheMouse) {
  struct Case {
    int32_t style;
    COLORREF bubble;
    const char *screenshot;
  };
  const Case cases[] = {{kHoverStyleAttention, kAttentionBubble, "hover_label_attention.png"},
                        {kHoverStyleAlert, kAlertBubble, "hover_label_alert.png"}};
  // All rounds put their label at the same rectangle, so each label is destroyed at the end of its
  // round and cannot show through in the next.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.style);
    HoverStatic label;
    Make(label, c.style);
    EXPECT_EQ(BubblePixel(), c.bubble);
    ASSERT_TRUE(ui::test::Screenshot(&host, ScreenshotPath(c.screenshot)));
    // The mouse comes and goes before the pump, so the pixel read afterwards shows that leaving
    // does not take away a bubble which belongs to the style and not to the hover.
    ui::test::MoveMouse(&label, CPoint(100, 10));
    ui::test::LeaveMouse(&label);
    ui::test::Pump();
    EXPECT_EQ(BubblePixel(), c.bubble) << "after the mouse has left";
    label.DestroyWindow();
  }
}

// Builds three levels, with a label inside panel inside top. A request sent just to the label's
// parent would stop at panel and leave top.focused empty.
class SettingLabelTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(
        top.CreateEx(0, nullptr, u"top", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 400, 200), nullptr, 0));
    ASSERT_TRUE(panel.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 390, 190), &top, 100));
    top.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // Destroying the top-level window destroys its child panel too, so panel needs no call of its
    // own.
    top.DestroyWindow();
    UiTest::TearDown();
  }
  TopLevel top;
  CWnd panel;  // the label's parent is not the top-level window
};

TEST_F(SettingLabelTest, AClickOverTheLabelAsksTheTopLevelWindowToFocusItsSetting) {
  struct Case {
    const char *name;
    uint32_t code;
    bool hoverFirst;
    // The codes top must have received after the click, in order; empty means that no request may
    // arrive.
    std::vector<WPARAM> focused;
  };
  const Case cases[] = {
      {"radio name", C("raNm"), true, {C("raNm")}},
      {"no setting", 0, true, {}},
      {"mouse not over it", C("raNm"), false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The same top serves all the cases, so requests recorded by the case before have to go first.
    top.focused.clear();
    SettingHoverStatic label;
    label.SetPropertyCode(c.code);
    ASSERT_TRUE(label.Create(u"Wireless Network Name:", WS_CHILD | WS_VISIBLE, kLabelRect, &panel));
    ui::test::Pump();
    // Without this move the label gets a click while it is not hovering, and the third case
    // expects no request from that even though a code is set.
    if (c.hoverFirst) ui::test::MoveMouse(&label, CPoint(50, 10));
    ui::test::Click(&label);
    ui::test::Pump();
    EXPECT_EQ(top.focused, c.focused);
    label.DestroyWindow();
  }
}

TEST_F(HoverStaticTest, ABoldLabelIsBoldWhetherCreatedOrSubclassed) {
  BoldStatic created;
  ASSERT_TRUE(created.Create(u"Created", WS_CHILD | WS_VISIBLE, CRect(10, 60, 200, 80), &host, 300));
  CStatic plain;
  ASSERT_TRUE(plain.Create(u"Subclassed", WS_CHILD | WS_VISIBLE, CRect(10, 90, 200, 110), &host, 301));
  BoldStatic subclassed;
  // UnsubclassWindow takes the handle away from plain and returns it, so the existing window
  // passes to the BoldStatic without two objects holding it. The window was created as an ordinary
  // static, so the bold font has to be applied when it is taken over.
  ASSERT_TRUE(subclassed.SubclassWindow(plain.UnsubclassWindow()));
  for (BoldStatic *label : {&created, &subclassed}) {
    LOGFONTW font{};
    ASSERT_NE(label->GetFont(), nullptr);
    label->GetFont()->GetLogFont(&font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
  }
}

}  // namespace
