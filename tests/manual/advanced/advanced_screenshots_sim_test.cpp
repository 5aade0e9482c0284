// Screenshots of every tab of the Advanced section and of the member
// dialog, in the real fonts, to look at (WD_SCREENSHOT_DIR keeps them).
#include <gtest/gtest.h>

#include <string>

#include "tests/manual/advanced/advanced_sim_fixture.h"

namespace {

using four_char_codes::C;

// Puts sample values on the simulated station, shows the section and saves a picture of each tab,
// checking that the pictures could be taken rather than what they show. Show reads the station and
// builds the sheet, so the values are set before it; Shoot then selects one tab after another.
// Both tests use the two members below: the first has HrMU and no FrWl, the second the reverse, so
// together they cover both forms of the member tab and of the mapping tab.
constexpr char kMembers[] =
    "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>ann</string><key>password</key>"
    "<string>pw</string></dict><dict><key>name</key><string>bob</string><key>password</key>"
    "<string>pw</string></dict></array></dict>";

class AdvancedScreenshotsSimTest : public AdvancedSimTest {
 protected:
  // The null metrics are set after the base SetUp, so that nothing set there replaces them.
  void SetUp() override {
    AdvancedSimTest::SetUp();
    ui::SetTextMetrics(nullptr);
  }
  void Shoot(ConfigPage *tab, const std::string &name) {
    ShowTab(tab);
    const std::string path = ScreenshotFile("advanced_" + name + ".png");
    EXPECT_TRUE(ui::test::Screenshot(&host_, path)) << path;
  }
};

TEST_F(AdvancedScreenshotsSimTest, EveryTabWithPortMappingsAndTheMultiAccountList) {
  Preset({C("SySt"), C("SAcC"), C("snCS"), C("ReDI"), C("SysL"), C("bpli")}, [this] {
    ASSERT_EQ(session_->SetBool(C("bsSN"), true), 0);
    SetSession(
        C("pmTa"),
        "<array><dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.5</string><key>PORT_MAP_PRIV_PORT</key>"
        "<string>80</string><key>PORT_MAP_PUB_PORT</key><string>8080</string></dict></array>");
  });
  // Set after Preset has done its write and before Show reads the station; mode 3 with blocking on
  // gives the section the IPv6 firewall tab shot below.
  SetStation(C("6cfg"), "<integer>3</integer>");
  SetStation(C("6aut"), "<false/>");
  SetStation(C("6sfw"), "<true/>");
  SetStation(C("6fwl"),
             "<dict><key>entries</key><array><dict><key>description</key><string>Camera</string>"
             "</dict></array></dict>");
  SetStation(C("dDsk"), kMembers);
  Show({C("SySt"), C("SAcC"), C("snCS"), C("ReDI"), C("SysL"), C("bpli"), C("ip6N"), C("ip6F"), C("ip6G"),
        C("HrMM"), C("HrMU"), C("6pmp"), C("6trd"), C("6sec")});
  Shoot(&page_->loggingPage, "logging");
  Shoot(&page_->portMappingPage, "port_mapping");
  Shoot(&page_->nubimeshPage, "nubimesh_multiple");
  Shoot(&page_->ipv6Page, "ipv6_tunnel");
  Shoot(&page_->dialInPage, "dial_in");
  Shoot(&page_->ipv6FirewallPage, "ipv6_firewall");
  Select(page_->nubimeshPage.List(), 0);
  ShowTab(&page_->nubimeshPage);
  // The answer is lined up before the click, because a modal dialog holds the click until it is
  // ended.
  ui::test::OnNextModal([](CDialog *dialog) {
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("advanced_member_dialog.png")));
    dialog->EndDialog(IDCANCEL);
  });
  ui::test::Click(page_->nubimeshPage.GetDlgItem(29042));
  // A handler still pending would mean that the click opened no dialog and no picture was taken.
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
}

TEST_F(AdvancedScreenshotsSimTest, TheFirewallAndTheSingleAccount) {
  // One entry is enabled and has a description, the other is disabled and has only a type, so both
  // kinds of row are in the picture.
  SetStation(C("fire"),
             "<dict><key>entries</key><array><dict><key>description</key><string>Web server</string>"
             "<key>entryEnabled</key><true/><key>hosts</key><array><string>10.0.1.7</string></array>"
             "</dict><dict><key>type</key><string>IMAP Mail</string><key>entryEnabled</key><false/>"
             "<key>hosts</key><array><string>10.0.1.8</string></array></dict></array></dict>");
  SetStation(C("dDsk"), kMembers);
  Show({C("SySt"), C("FrWl"), C("HrMM")});
  Shoot(&page_->firewallPage, "firewall");
  Shoot(&page_->nubimeshPage, "nubimesh_single");
}

}  // namespace
