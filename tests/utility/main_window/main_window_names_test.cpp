// The name of a station, as the simulated station holds it and discovery
// lists it, is drawn as it is wherever the main window shows it: an '&' in
// it is a character, not the mark of a mnemonic that the drawing would drop
// (a screenshot shows the list).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ui_test_drawn_texts.h"
#include "station/common/station_constants.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

namespace {

using four_char_codes::C;

// '&' before a blank and before a letter.
constexpr char kName[] = "Tom & J\xC3\xA9r\xC3\xB4me's R&D";

bool Draws(const std::vector<std::u16string> &drawn, const std::string &text) {
  return ui::test::DrawnTextsHold(drawn, CString(text.c_str()).Str());
}

class MainWindowNamesTest : public MainWindowSimTest {
 protected:
  void SetUp() override {
    MainWindowSimTest::SetUp();
    Serve(StationConstants_Get()->factoryPassword);
    KVOwned name(KVStringCreateWithCString(nullptr, kName, kKVStringEncodingUTF8));
    ASSERT_EQ(sim_.SetProperty(C("syNm"), name.get()), 0);
    ASSERT_EQ(listed_.SetStringProperty(C("syNm"), kName, kModeDevice), 0);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    ReadManually();
    ASSERT_TRUE(window_->manualShown);
  }
};

TEST_F(MainWindowNamesTest, TheNameIsShownAsTheStationHoldsIt) {
  struct Case {
    const char *place;
    std::function<std::vector<std::u16string>()> drawn;
  } cases[] = {
      {"the station list", [&] { return ui::test::DrawnTexts(&window_->deviceList); }},
      {"the window's title", [&] { return ui::test::DrawnTexts(window_); }},
      {"the alert that the station is busy",
       [&] {
         // An edit not yet written keeps the station open.
         EXPECT_EQ(window_->session.SetString(C("syCt"), "Hall"), 0);
         std::vector<std::u16string> drawn;
         ui::test::OnNextModal([&](CDialog *alert) {
           drawn = ui::test::DrawnTexts(alert);
           alert->EndDialog(IDOK);
         });
         EXPECT_FALSE(window_->CanLeaveCurrentDevice(true, false));
         return drawn;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.place);
    std::vector<std::u16string> drawn = c.drawn();
    EXPECT_TRUE(Draws(drawn, kName)) << "the name as the station holds it";
    EXPECT_FALSE(Draws(drawn, "Tom  J")) << "no '&' dropped";
  }
  EXPECT_TRUE(ui::test::Screenshot(window_, ScreenshotPath("main_window_name_with_ampersand.png")));
}

}  // namespace
