// The main window's frame made larger and back from outside, through the X
// server, as a window manager does when the user drags it: in both layouts
// the list, the pane and the buttons under it follow the window, so the
// buttons keep their margins from the window's edges; in Manual Setup the
// settings pane (the shown section's sheet of tabs) and the section toolbar
// follow too, also when the window was made larger before, and the sheet of
// tabs fills the pane down to the buttons at every size (a screenshot shows
// the enlarged window).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/host/main_window_ids.h"
#include "manual/pages/config_page.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/ui/ui.h"
#include "tests/utility/main_window/main_window_fixture.h"
#include "tests/support/x_test_input.h"

namespace {

// Not controls of the window: the visible sheet, the settings pane of the
// manual sheet, the section toolbar.
constexpr UINT kVisibleSheet = 0;
constexpr UINT kSettingsPane = 1;
constexpr UINT kSectionToolbar = 2;

// Where a control sits, measured from the edges it keeps its distance to.
struct Anchored {
  UINT id;
  bool right;  // from the right edge, else from the left
};

struct Placement {
  int x;       // from the anchoring edge
  int bottom;  // from the client area's bottom
  int width;
  bool operator==(const Placement &) const = default;
};

class MainWindowResizeX11Test : public MainWindowTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    MainWindowTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
    ASSERT_TRUE(WaitForWindowSystem([&] { return XHeight() > 0; })) << "the main window never reached the X server";
  }

  uintptr_t XWindow() const { return ui::test::NativeWindowId(window_); }
  int XHeight() {
    int width = 0, height = 0;
    return input_.WindowSize(XWindow(), &width, &height) ? height : 0;
  }

  CRect Client() const {
    CRect client;
    window_->GetClientRect(&client);
    return client;
  }
  Placement PlacementOf(Anchored control) const {
    const CRect client = Client();
    const CRect rect = control.id == kVisibleSheet    ? VisibleSheetRect()
                       : control.id == kSettingsPane   ? SettingsPaneRect()
                       : control.id == kSectionToolbar ? CRect(ControlRectInParent(&window_->sectionToolbar))
                                                       : ControlRect(control.id);
    // The toolbar keeps its place at the top.
    const int bottom = control.id == kSectionToolbar ? rect.top : client.bottom - rect.bottom;
    return {control.right ? client.right - rect.right : rect.left, bottom, rect.Width()};
  }
  // The assistant's or the manual sheet, in the window's client area.
  CRect VisibleSheetRect() const {
    CWnd *sheet = window_->manualLayout ? static_cast<CWnd *>(window_->manualSheet)
                                        : static_cast<CWnd *>(&window_->assistant);
    CRect rect;
    sheet->GetWindowRect(&rect);
    window_->ScreenToClient(&rect);
    return rect;
  }

  // The sheet of tabs of the section shown, in the window's client area.
  CRect SettingsPaneRect() const {
    auto *section = dynamic_cast<ConfigPage *>(window_->manualSheet->GetActivePage());
    CRect rect;
    if (!section || !section->GetSubPageSheet()) return rect;
    section->GetSubPageSheet()->GetWindowRect(&rect);
    window_->ScreenToClient(&rect);
    return rect;
  }

  // The shown section's sheet of tabs takes the whole pane: no empty band
  // under it or beside it.
  void ExpectSettingsPaneFillsTheSheet(const char *when) const {
    EXPECT_EQ(Corners(SettingsPaneRect()), Corners(VisibleSheetRect())) << when;
  }
  static std::vector<int> Corners(const CRect &rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

  // Resized from outside; returns once the window took the new size.
  void ResizeBy(int dWidth, int dHeight) {
    const CRect before = Client();
    input_.ResizeWindowBy(XWindow(), dWidth, dHeight);
    ASSERT_TRUE(WaitForWindowSystem([&] {
      const CRect now = Client();
      return now.Width() == before.Width() + dWidth && now.Height() == before.Height() + dHeight;
    })) << "the window did not take the new size";
  }

  XTestInput input_;
};

TEST_F(MainWindowResizeX11Test, TheListPaneAndButtonsFollowTheWindowWhenItIsEnlargedAndBack) {
  constexpr int kWider = 120, kTaller = 90;
  struct Case {
    const char *name;
    bool manual;
    std::vector<Anchored> controls;  // id 0: the visible sheet
    const char *screenshot;
  } cases[] = {
      {"assistant layout",
       false,
       {{IDC_CONTINUE, true}, {IDC_GO_BACK, true}, {IDC_MORE_INFO, false}, {0, true}},
       "main_window_enlarged.png"},
      {"manual layout",
       true,
       {{IDC_UPDATE, true},
        {IDC_REVERT, true},
        {IDC_HELP_BUTTON, false},
        {IDC_PROFILE_COMBO, false},
        {kVisibleSheet, true},
        {kSettingsPane, true},
        {kSectionToolbar, true}},
       "main_window_manual_enlarged.png"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.manual) {
      OpenSession();
      const int height = XHeight();
      EnterManual();
      // The program's own animated growth has reached the X server and come
      // back from it before the frame is dragged.
      ASSERT_TRUE(WaitForWindowSystem([&] { return XHeight() == height + kManualLayoutExtraHeight; }));
      ui::test::Pump();
    }
    if (c.manual) ExpectSettingsPaneFillsTheSheet("at the program's size");
    std::vector<Placement> before;
    for (const Anchored &control : c.controls) before.push_back(PlacementOf(control));
    const CRect list = ControlRect(IDC_DEVICE_LIST);
    ASSERT_NO_FATAL_FAILURE(ResizeBy(kWider, kTaller));
    if (c.manual) ExpectSettingsPaneFillsTheSheet("enlarged");
    for (size_t i = 0; i < c.controls.size(); ++i) {
      SCOPED_TRACE(c.controls[i].id);
      Placement now = PlacementOf(c.controls[i]);
      EXPECT_EQ(now.x, before[i].x) << "kept its distance from its side";
      EXPECT_EQ(now.bottom, before[i].bottom) << "kept its distance from the bottom";
      if (c.controls[i].id <= kSectionToolbar) {
        EXPECT_EQ(now.width, before[i].width + kWider) << "as much wider as the pane";
      }
    }
    if (c.manual) {
      // A section first shown in the enlarged window fills it as well.
      window_->SendMessage(WM_COMMAND, ID_SECTION_INTERNET);
      ui::test::Pump();
      ExpectSettingsPaneFillsTheSheet("another section shown enlarged");
      window_->SendMessage(WM_COMMAND, ID_SECTION_WENDOCK);
      ui::test::Pump();
    }
    EXPECT_EQ(ControlRect(IDC_DEVICE_LIST).Height(), list.Height() + kTaller);
    EXPECT_EQ(ControlRect(IDC_DEVICE_LIST).Width(), list.Width());
    EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath(c.screenshot)));
    ASSERT_NO_FATAL_FAILURE(ResizeBy(-kWider, -kTaller));
    for (size_t i = 0; i < c.controls.size(); ++i) {
      SCOPED_TRACE(c.controls[i].id);
      EXPECT_EQ(PlacementOf(c.controls[i]), before[i]) << "back where it was";
    }
    EXPECT_EQ(ControlRect(IDC_DEVICE_LIST), list);
  }
}

// Manual Setup opened in a window made larger before: the settings pane
// and the toolbar take the whole change at once, and give it back with it;
// the window manager lets the user drag the window back to Manual Setup's
// own size (the layout's growth kept what the user added).
TEST_F(MainWindowResizeX11Test, ManualSetupOpenedInTheEnlargedWindowFillsItsPane) {
  constexpr int kWider = 150, kTaller = 60;
  int smallestWidth = 0, smallestHeight = 0;
  ASSERT_TRUE(input_.MinimumSize(XWindow(), &smallestWidth, &smallestHeight));
  ASSERT_NO_FATAL_FAILURE(ResizeBy(kWider, kTaller));
  OpenSession();
  const int height = XHeight();
  EnterManual();
  ASSERT_TRUE(WaitForWindowSystem([&] { return XHeight() == height + kManualLayoutExtraHeight; }));
  ui::test::Pump();
  int width = 0, manualHeight = 0;
  ASSERT_TRUE(WaitForWindowSystem([&] {
    return input_.MinimumSize(XWindow(), &width, &manualHeight) && manualHeight > smallestHeight;
  })) << "the smallest size never took the manual layout";
  EXPECT_EQ(width, smallestWidth);
  EXPECT_EQ(manualHeight, smallestHeight + kManualLayoutExtraHeight);
  const std::vector<Anchored> followers = {{kSettingsPane, true}, {kSectionToolbar, true}};
  std::vector<Placement> enlarged;
  for (const Anchored &follower : followers) enlarged.push_back(PlacementOf(follower));
  ExpectSettingsPaneFillsTheSheet("opened enlarged");
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_manual_opened_enlarged.png")));
  ASSERT_NO_FATAL_FAILURE(ResizeBy(-kWider, -kTaller));
  for (size_t i = 0; i < followers.size(); ++i) {
    SCOPED_TRACE(followers[i].id);
    Placement now = PlacementOf(followers[i]);
    EXPECT_EQ(now.x, enlarged[i].x) << "kept its distance from the right edge";
    EXPECT_EQ(now.width, enlarged[i].width - kWider);
  }
  ExpectSettingsPaneFillsTheSheet("made smaller again");
}

}  // namespace
