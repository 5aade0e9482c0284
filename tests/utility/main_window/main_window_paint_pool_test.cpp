// The main window painted large hands no work to Qt's thread pool: its list
// of stations (pictures, the keyboard focus) and Manual Setup with each
// section.
#include <gtest/gtest.h>

#include "manual/pages/page_codes.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/common/station_constants.h"
#include "tests/platform/ui/paint_sweep.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

namespace {

using MainWindowPaintPoolTest = MainWindowSimTest;

constexpr QSize kLarge(1400, 1000);

TEST_F(MainWindowPaintPoolTest, TheListAndEverySectionPaintedLargeHandNoWorkToQtsPool) {
  Serve(StationConstants_Get()->factoryPassword);
  window_->AddListedDevice(&listed_);
  window_->SelectDevice(window_->devices[0]);
  ui::test::Pump();
  EXPECT_EQ(PoolThreadsPaintingLarge(window_, kLarge), 0) << "the list of stations";

  // The read's progress window is not painted here: pumping its messages
  // could take the read's end before the layout's animation has its stepper.
  // Its bars are painted large by the style's and the controls' sweeps.
  ReadManually();
  ASSERT_TRUE(window_->manualMode && window_->manualSheet);
  int sections = 0;
  for (int32_t section : {kPageWendock, kPageInternet, kPageMusic, kPagePrinters, kPageDisks, kPageAdvanced,
                          kPageLogs, kPageErrors}) {
    if (!window_->manualSheet->SelectPage(section, -1)) continue;  // a section this station lacks
    EXPECT_EQ(PoolThreadsPaintingLarge(window_, kLarge), 0) << "section " << section;
    ++sections;
  }
  EXPECT_GE(sections, 4);
}

}  // namespace
