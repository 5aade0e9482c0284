// The keyboard in a window built from the main window's template: Tab and
// Shift+Tab leave the station list and come back as in a dialog, Space
// presses the button that has the focus, and the list outlines its focused
// item while it has the keyboard focus.
#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Builds the real main window template, puts two rows and the keyboard focus in its station list,
// and then presses keys as a user would. The tests follow the focus between the list and the More
// Info button, count the clicks that reach the window as WM_COMMAND, and compare pictures of the
// list with and without focus.
constexpr UINT kStationList = 1038;
constexpr UINT kMoreInfo = 1337;

class Window : public CDialog {
 public:
  Window() : CDialog(IDD_MAIN_WINDOW) {}
  int moreInfoClicks = 0;
  // The low word is the control's id and the high word its notification code. The click is counted
  // before the base class handles the command as usual.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (LOWORD(wParam) == kMoreInfo && HIWORD(wParam) == BN_CLICKED) ++moreInfoClicks;
    return CDialog::OnCommand(wParam, lParam);
  }
};

class KeyboardTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(window_.Create(IDD_MAIN_WINDOW, nullptr));
    window_.ShowWindow(SW_SHOW);
    list_ = static_cast<CListCtrl *>(window_.GetDlgItem(kStationList));
    ASSERT_NE(list_, nullptr);
    list_->InsertColumn(0, u"Name", LVCFMT_LEFT, 150);
    list_->InsertItem(0, u"Den");
    list_->InsertItem(1, u"Attic");
    // Row 0 is both selected and focused, so there is a selection that Tab could disturb and an
    // item for the focus ring to surround.
    list_->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list_->SetFocus();
    ui::test::Pump();
  }
  void TearDown() override {
    // The window goes while the fixture's user interface is still up, before the base class takes
    // that down.
    window_.DestroyWindow();
    UiTest::TearDown();
  }

  QImage PictureOfList(const std::string &name) {
    std::string path = ScreenshotFile(name);
    EXPECT_TRUE(ui::test::Screenshot(list_, path));
    return QImage(QString::fromStdString(path));
  }

  Window window_;
  CListCtrl *list_ = nullptr;
};

TEST_F(KeyboardTest, TabAndShiftTabMoveBetweenTheListAndTheButtons) {
  ASSERT_EQ(CWnd::GetFocus(), list_);
  ui::test::PressKey(list_, VK_TAB);
  EXPECT_EQ(CWnd::GetFocus(), window_.GetDlgItem(kMoreInfo)) << "Tab stayed in the list";
  EXPECT_EQ(list_->GetItemState(0, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED)) << "Tab changed the selection";
  // The last flag is Shift; the one before it is Control.
  ui::test::PressKey(window_.GetDlgItem(kMoreInfo), VK_TAB, false, true);
  EXPECT_EQ(CWnd::GetFocus(), list_) << "Shift+Tab did not come back";
}

TEST_F(KeyboardTest, SpacePressesTheButtonThatHasTheFocus) {
  ui::test::PressKey(list_, VK_TAB);
  CWnd *moreInfo = window_.GetDlgItem(kMoreInfo);
  ASSERT_EQ(CWnd::GetFocus(), moreInfo);
  ui::test::PressKey(moreInfo, VK_SPACE);
  EXPECT_EQ(window_.moreInfoClicks, 1);
}

TEST_F(KeyboardTest, TheListOutlinesItsFocusedItemWhileItHasTheFocus) {
  // Nothing but the keyboard focus is changed between the two pictures, so a difference comes from
  // how the list draws with and without it.
  QImage focused = PictureOfList("list_focused.png");
  ui::test::PressKey(list_, VK_TAB);
  ASSERT_NE(CWnd::GetFocus(), list_);
  QImage unfocused = PictureOfList("list_unfocused.png");
  ASSERT_EQ(focused.size(), unfocused.size());
  EXPECT_NE(focused, unfocused) << "no focus ring around the focused item";
}

}  // namespace
