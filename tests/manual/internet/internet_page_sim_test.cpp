// The Internet section's tabs: which sub-pages the connection type and the
// sharing mode show, in which order, as the user changes them; and the
// sub-pages that are asked when the section is validated, stored and left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/manual/internet/internet_sim_fixture.h"
#include "tests/support/string_files.h"

namespace {

using four_char_codes::C;

class InternetPageSimTest : public InternetSimTest {
 protected:
  // The lines of the sheet's dump that show its tab row.
  std::string TabRow() {
    std::istringstream dump(ui::test::Dump(page_->GetSubPageSheet()));
    std::string line;
    std::string row;
    while (std::getline(dump, line)) {
      if (line.find("Tab") != std::string::npos) row += line + "\n";
    }
    return row;
  }
};

// Filling the section makes each of its windows once: no window that a fill
// makes is destroyed by the same fill, in either mode that shows DHCP.
TEST_F(InternetPageSimTest, AFillDestroysNoWindowItMade) {
  Show();
  for (int32_t mode : {kSharingDHCPAndNAT, kSharingDHCPOnly}) {
    SCOPED_TRACE(mode);
    SetInts({{"bsRM", mode}});
    ASSERT_TRUE(page_->InSheet(&page_->dhcpPage));
    std::vector<HWND> made;
    ui::test::CollectMadeWindows(&made);
    page_->PopulateControls(true);
    ui::test::CollectMadeWindows(nullptr);
    EXPECT_FALSE(made.empty());
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](HWND hwnd) { return !IsWindow(hwnd); }), 0);
  }
}

// Putting the modem tab in puts DHCP and NAT back behind it, whether a fill
// finds the modem or the user chooses it: each refills the DHCP tab once.
TEST_F(InternetPageSimTest, PuttingTheModemTabInDestroysNoWindowItMade) {
  Show();
  SetText("moPN", "5551234");
  SetText("moUN", "dialer");
  for (bool chosen : {false, true}) {
    for (int32_t mode : {kSharingDHCPAndNAT, kSharingDHCPOnly}) {
      SCOPED_TRACE(testing::Message() << (chosen ? "chosen" : "filled") << " in mode " << mode);
      SetInts({{"bsIC", 1}, {"bsRM", mode}});
      ASSERT_FALSE(page_->InSheet(&page_->modemPage));
      std::vector<HWND> made;
      ui::test::CollectMadeWindows(&made);
      if (chosen) {
        Choose(page_->connectionPage, C("bsIC"), 3);
      } else {
        SetInt("bsIC", 3);
        page_->PopulateControls(true);
      }
      ui::test::CollectMadeWindows(nullptr);
      ASSERT_TRUE(page_->InSheet(&page_->modemPage));
      ASSERT_TRUE(page_->InSheet(&page_->dhcpPage));
      EXPECT_NE(page_->dhcpPage.layoutManager.FindControlForCode(C("dhLe")), nullptr);
      EXPECT_FALSE(made.empty());
      EXPECT_EQ(std::count_if(made.begin(), made.end(), [](HWND hwnd) { return !IsWindow(hwnd); }), 0);
    }
  }
}

struct TabCase {
  int32_t type;
  int32_t sharing;
  std::vector<int32_t> tabs;
};

TEST_F(InternetPageSimTest, TheTypeAndSharingModeChooseTheTabsInTheirOrder) {
  Show();
  const TabCase cases[] = {
      {1, 0, {16, 17, 19, 20}}, {1, 1, {16, 17, 19}},         {1, 2, {16, 17, 20}},
      {1, 3, {16, 17}},         {3, 0, {16, 17, 18, 19, 20}}, {3, 2, {16, 17, 18, 20}},
      {3, 3, {16, 17, 18}},     {3, 1, {16, 17, 18, 19}},     {2, 0, {16, 17, 19, 20}},
      {3, 0, {16, 17, 18, 19, 20}}, {1, 0, {16, 17, 19, 20}},
  };
  for (const TabCase &c : cases) {
    SetInts({{"bsIC", c.type}, {"bsRM", c.sharing}});
    EXPECT_EQ(Tabs(), c.tabs) << "type " << c.type << ", sharing " << c.sharing;
    for (int32_t code : c.tabs) {
      ConfigPage *tab = page_->GetSubPage(code);
      ASSERT_NE(tab, nullptr);
      EXPECT_NE(tab->GetSafeHwnd(), nullptr) << code << " in " << c.type << "/" << c.sharing;
      EXPECT_EQ(tab->populated, 1) << code << " filled";
    }
  }
  EXPECT_EQ(page_->GetSubPage(21), nullptr);
  EXPECT_EQ(page_->GetSubPage(15), nullptr);
}

// Each step as the user takes it, and the tab row it leaves.
TEST_F(InternetPageSimTest, TheTabRowAfterEveryChangeMatchesTheGoldenDump) {
  Show();
  std::string dumps = "start\n" + TabRow();
  struct Step {
    const char *name;
    uint32_t code;
    int32_t value;
  };
  const Step steps[] = {{"modem", C("bsIC"), 3},     {"ethernet", C("bsIC"), 1}, {"dhcp only", C("bsRM"), 1},
                        {"bridge", C("bsRM"), 3},    {"shared", C("bsRM"), 0},   {"modem again", C("bsIC"), 3},
                        {"modem keeps sharing", C("bsRM"), 3},    {"pppoe", C("bsIC"), 2},    {"ethernet", C("bsIC"), 1}};
  for (const Step &step : steps) {
    Choose(page_->connectionPage, step.code, step.value);
    // A sharing change refills the pages on a timer of its own.
    ui::test::AdvanceClock(250);
    dumps += std::string(step.name) + "\n" + TabRow();
  }
  const char *root = getenv("WD_SOURCE_DIR");
  std::string golden = std::string(root ? root : ".") + "/tests/manual/internet/golden/tab_rows.txt";
  if (getenv("WD_UPDATE_GOLDEN")) std::ofstream(golden) << dumps;
  EXPECT_EQ(dumps, ReadSourceFile(golden));
}

}  // namespace
