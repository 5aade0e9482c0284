// The section toolbar: its six buttons as the main window shows them, and
// CheckButton with the id of a button and of none.
#include "manual/toolbar/doc_toolbar_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/ui_test_controls.h"
#include "tests/app/statics/controls_fixture.h"

namespace {

constexpr UINT kToolbarId = 5100;
constexpr UINT kNoButton = 0;
// The order matters: the first test compares button number i with entry i, and Checked reports in
// this order.
const std::vector<UINT> kSectionIds = {ID_SECTION_WENDOCK,  ID_SECTION_INTERNET, ID_SECTION_MUSIC,
                                       ID_SECTION_PRINTERS, ID_SECTION_DRIVES,   ID_SECTION_ADVANCED};

class DocToolbarTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    ASSERT_TRUE(toolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER,
                               CRect(0, 0, 560, 64), &host, kToolbarId));
    ui::test::Pump();
  }
  void TearDown() override {
    // The toolbar is a child of the host window, so it goes before the base class takes down its
    // part.
    toolbar.DestroyWindow();
    ControlsTest::TearDown();
  }
  // Asks every section, the hidden one included, so a wrong check on a button nobody can see is
  // found too.
  std::vector<UINT> Checked() const {
    std::vector<UINT> checked;
    for (UINT id : kSectionIds) {
      if (toolbar.IsButtonChecked(static_cast<int>(id))) checked.push_back(id);
    }
    return checked;
  }

  CWAUDocToolBarCtrl toolbar;
};

TEST_F(DocToolbarTest, SixCheckGroupButtonsInSectionOrderWithMusicHidden) {
  // Fatal on purpose, since the loop uses the button index to look up the expected ids.
  ASSERT_EQ(toolbar.GetButtonCount(), CWAUDocToolBarCtrl::kButtonCount);
  for (int index = 0; index < toolbar.GetButtonCount(); ++index) {
    SCOPED_TRACE(index);
    TBBUTTON button{};
    ASSERT_TRUE(toolbar.GetButton(index, &button));
    EXPECT_EQ(static_cast<UINT>(button.idCommand), kSectionIds[static_cast<size_t>(index)]);
    EXPECT_EQ(button.iBitmap, index) << "the icons in button order";
    // A check-group button stays down until another of its group is pressed. Equality also rules
    // out any further style bit.
    EXPECT_EQ(button.fsStyle, BTNS_CHECKGROUP);
    EXPECT_TRUE(button.fsState & TBSTATE_ENABLED);
    // Compares two truth values, so it fails both when the music button shows and when any other
    // is hidden.
    EXPECT_EQ((button.fsState & TBSTATE_HIDDEN) != 0, button.idCommand == static_cast<int>(ID_SECTION_MUSIC));
  }
  EXPECT_EQ(Checked(), std::vector<UINT>{}) << "no section is chosen yet";
}

TEST_F(DocToolbarTest, LabelsComeFromTheGeneralTexts) {
  // "Drives" is shown as the table's text for it.
  std::string dump = ui::test::Dump(&toolbar);
  for (const char *label : {"Wendock", "Internet", "Printers", "Disks", "Advanced"}) {
    EXPECT_NE(dump.find(label), std::string::npos) << label << " in\n" << dump;
  }
}

TEST_F(DocToolbarTest, CheckButtonChecksOneSectionOrNone) {
  struct Step {
    UINT id;
    std::vector<UINT> checked;
  };
  // The steps share one toolbar, and each starts from what the last one left. An id that belongs
  // to no button, such as 4242, must clear the check on Advanced just as kNoButton clears the one
  // on Wendock; the last step clears a toolbar with nothing checked.
  const Step steps[] = {
      {ID_SECTION_PRINTERS, {ID_SECTION_PRINTERS}},
      {ID_SECTION_WENDOCK, {ID_SECTION_WENDOCK}},
      {kNoButton, {}},
      {ID_SECTION_ADVANCED, {ID_SECTION_ADVANCED}},
      {4242, {}},
      {kNoButton, {}},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.id);
    toolbar.CheckButton(step.id);
    EXPECT_EQ(Checked(), step.checked);
  }
}

TEST_F(DocToolbarTest, ClickingAVisibleSectionChecksIt) {
  toolbar.CheckButton(ID_SECTION_PRINTERS);
  // A click on another section has to move the check, not add a second one.
  EXPECT_TRUE(ui::test::ClickToolbarButton(&toolbar, static_cast<int>(ID_SECTION_DRIVES)));
  EXPECT_EQ(Checked(), std::vector<UINT>{ID_SECTION_DRIVES});
  EXPECT_FALSE(ui::test::ClickToolbarButton(&toolbar, static_cast<int>(ID_SECTION_MUSIC))) << "hidden";
  toolbar.CheckButton(ID_SECTION_PRINTERS);
  ASSERT_TRUE(ui::test::Screenshot(&toolbar, ScreenshotPath("section_toolbar.png")));
}

}  // namespace
