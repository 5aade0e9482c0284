// Screenshots of the Internet section's tabs for Ethernet, PPPoE and modem
// connections, in the real fonts, to look at (WD_SCREENSHOT_DIR keeps them).
#include <gtest/gtest.h>

#include <string>

#include "tests/manual/internet/internet_sim_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

struct ShotCase {
  const char *name;
  int32_t type;
};

class InternetScreenshotsSimTest : public InternetSimTest {};

TEST_F(InternetScreenshotsSimTest, EveryTabOfEveryConnectionType) {
  ui::SetTextMetrics(nullptr);
  Show();
  const ShotCase cases[] = {{"ethernet", 1}, {"pppoe", 2}, {"modem", 3}};
  for (const ShotCase &c : cases) {
    SetInts({{"waCV", 768}, {"bsIC", c.type}, {"bsRM", 0}});
    for (int32_t code : Tabs()) {
      ConfigPage *tab = page_->GetSubPage(code);
      ASSERT_NE(tab, nullptr);
      ShowTab(tab);
      std::string path = ScreenshotFile("internet_" + std::string(c.name) + "_" + std::to_string(code) + ".png");
      EXPECT_TRUE(ui::test::Screenshot(&host_, path)) << path;
    }
  }
}

}  // namespace
