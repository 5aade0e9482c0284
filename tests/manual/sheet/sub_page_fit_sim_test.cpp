// Every section with sub-pages, on a session read from the simulated
// station: each sub-page lies inside the display area of its tab control,
// so the tab control's frame stays whole around it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/kv/kv_format_builder.h"
#include "manual/pages/config_property_sheet.h"
#include "platform/ui/ui_tab_ctrl.h"
#include "tests/manual/real_sheet_fixture.h"

namespace {

using four_char_codes::C;

// One parameter row of the suite. The name ends up in both the test name and the screenshot file,
// so it must differ between rows even where two share a pageCode, as the two kPageLogs rows do.
struct Section {
  const char *name;
  int32_t pageCode;
  std::vector<uint32_t> features;
  const char *problems;  // the station's sySt, or null
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Section; without it a failing case would print the parameter as raw bytes.
void PrintTo(const Section &section, std::ostream *out) {
  *out << section.name;
}

class SubPageFitSimTest : public RealSheetTest, public testing::WithParamInterface<Section> {};

TEST_P(SubPageFitSimTest, EverySubPageLiesInsideItsTabDisplayArea) {
  const Section &section = GetParam();
  // The problems and the features must be on the station before ReadAndShow, because the sheet
  // shows what that read fetched.
  if (section.problems) {
    KVOwned value;
    ASSERT_EQ(KVCreateFormatted(nullptr, value.out(), section.problems), 0);
    ASSERT_EQ(station_.SetProperty(C("sySt"), value.get()), 0);
  }
  SetFeatures(section.features);
  ReadAndShow();
  ASSERT_NE(sheet_->SelectPage(section.pageCode, -1), nullptr);
  ui::test::Pump();
  ConfigPropertySheet *tabs = sheet_->GetPageByCode(section.pageCode)->GetSubPageSheet();
  ASSERT_NE(tabs, nullptr);
  ASSERT_GT(tabs->GetPageCount(), 0);
  CRect display;
  tabs->GetTabControl()->GetWindowRect(&display);
  // FALSE turns the control's window rectangle into its display area. Both this and the pages'
  // rectangles are in screen coordinates, so they compare without conversion.
  tabs->GetTabControl()->AdjustRect(FALSE, &display);
  // Taken before the bounds are checked, so a picture is attempted even for a layout that fails
  // them.
  EXPECT_TRUE(
      ui::test::Screenshot(&host_, ScreenshotFile(std::string("sub-page-fit-") + section.name + ".png")));
  for (int i = 0; i < tabs->GetPageCount(); ++i) {
    CPropertyPage *page = tabs->GetPage(i);
    ASSERT_TRUE(page->GetSafeHwnd()) << "sub-page " << i;
    CRect rect;
    page->GetWindowRect(&rect);
    // Touching edges pass: with display.right at 300, a page ending at 300 fits and one ending at
    // 301 fails.
    EXPECT_GE(rect.left, display.left) << "sub-page " << i;
    EXPECT_GE(rect.top, display.top) << "sub-page " << i;
    EXPECT_LE(rect.right, display.right) << "sub-page " << i;
    EXPECT_LE(rect.bottom, display.bottom) << "sub-page " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sections, SubPageFitSimTest,
    testing::Values(Section{"music", kPageMusic, {C("RsIN"), C("afup"), C("SySt"), C("mDft")}, nullptr},
                    Section{"log", kPageLogs, {C("SysL")}, nullptr},
                    Section{"logs-and-clients", kPageLogs, {C("SysL"), C("bpli")}, nullptr},
                    Section{"disks", kPageDisks, {C("MSto"), C("IntD"), C("UsDb")}, nullptr},
                    Section{"problems", kPageErrors, {C("SySt")}, "{problems=[{code=rdNS;}{code=nDNS;}]}"}),
    [](const testing::TestParamInfo<Section> &info) {
      // Test names may not contain hyphens, so "logs-and-clients" becomes "logs_and_clients".
      std::string name;
      for (const char *c = info.param.name; *c; ++c) name += *c == '-' ? '_' : *c;
      return name;
    });

}  // namespace
