// The Internet page of reconfigure mode on stations read from the simulated
// station: the detail page of the connection type hosted under its popup,
// replaced when the type changes, rebuilt from the stored type when the
// user keeps the settings, and validated by the hosted page.
#include <string>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/internet_ethernet_page.h"
#include "assistant/pages/internet_modem_page.h"
#include "assistant/pages/internet_pppoe_page.h"
#include "assistant/pages/internet_reconfigure_page.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

// Values of bsIC, the type that decides which detail page is hosted; kManually belongs to waCV,
// the popup inside the Ethernet detail.
constexpr int32_t kEthernet = 1;
constexpr int32_t kPPPoE = 2;
constexpr int32_t kModem = 3;
constexpr int32_t kManually = 1024;

class InternetReconfigurePageTest : public AssistantPagesTest {
 protected:
  // The page in reconfigure mode with "change" chosen.
  AssistantInternetReconfigurePage *ShowChanging() {
    // The mode has to be set before Show. Tests that need a particular starting type store bsIC in
    // the session before calling this, as the hosted page is built from it.
    assistant().reconfigureMode = true;
    auto *page = Show<AssistantInternetReconfigurePage>("RCIn");
    if (!page) return nullptr;
    Press(Item(page, IDC_RECONFIGURE_CHANGE));
    EXPECT_TRUE(page->changeChosen);
    return page;
  }
  // The hosted page's kind by the controls under the popup.
  static std::string Detail(CWnd *page) {
    // Each probe is a code that only one of the three details has, so the first one found settles
    // the kind. Controls left over from an earlier detail could give a wrong answer, which the
    // tests also check for.
    if (Item(page, "waCV")) return "Ethernet";
    if (Item(page, "peUN")) return "PPPoE";
    if (Item(page, "moPN")) return "modem";
    return "none";
  }
  // Looks at the hosted object where Detail looks at the controls, so a page swapped without its
  // controls, or the reverse, is noticed. With no hosted page the casts of null give null and the
  // result is "none".
  static std::string EmbeddedKind(AssistantInternetReconfigurePage *page) {
    AssistantInternetReconfigShim *embedded = page->embedded();
    if (dynamic_cast<AssistantInternetEthernetPage *>(embedded)) return "Ethernet";
    if (dynamic_cast<AssistantInternetPPPoEPage *>(embedded)) return "PPPoE";
    if (dynamic_cast<AssistantInternetModemPage *>(embedded)) return "modem";
    return "none";
  }

};

TEST_F(InternetReconfigurePageTest, SwitchingTheTypeReplacesTheDetailControls) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetInt(C("bsIC"), kEthernet), 0);
  auto *page = ShowChanging();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Detail(page), "Ethernet");
  // The steps start from Ethernet and end on it, so each one is a real change and the last proves
  // that a detail can be built again after it was replaced.
  struct Step {
    int32_t type;
    const char *detail;
    const char *screenshot;
  } steps[] = {{kPPPoE, "PPPoE", "assistant_reconfigure_internet_pppoe.png"},
               {kModem, "modem", "assistant_reconfigure_internet_modem_us.png"},
               {kEthernet, "Ethernet", "assistant_reconfigure_internet_ethernet.png"}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.detail);
    Choose(Item(page, "bsIC"), step.type);
    // The type is already changed by the choice itself, before Next, which is why keeping the
    // settings later has to put it back.
    EXPECT_EQ(Int("bsIC"), step.type);
    EXPECT_EQ(Detail(page), step.detail) << ui::test::Dump(page);
    EXPECT_EQ(EmbeddedKind(page), step.detail);
    Shot(step.screenshot);
  }
  // The controls of the earlier details are gone.
  EXPECT_EQ(Item(page, "peUN"), nullptr);
  // Both earlier details were shown in this run, so a null here means removed and not merely never
  // created.
  EXPECT_EQ(Item(page, "moPN"), nullptr);
}

TEST_F(InternetReconfigurePageTest, KeepingTheSettingsRebuildsTheDetailOfTheStoredType) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetInt(C("bsIC"), kEthernet), 0);
  auto *page = ShowChanging();
  ASSERT_NE(page, nullptr);
  Choose(Item(page, "bsIC"), kPPPoE);
  ASSERT_EQ(Detail(page), "PPPoE");
  // Keep: the change is discarded and the stored type's detail returns,
  // disabled.
  ShownAlert discard;
  // Keeping after a change opens a modal question during the press, so its answer is prepared
  // beforehand.
  AnswerAlert(&discard);
  Press(Item(page, IDC_RECONFIGURE_KEEP));
  EXPECT_EQ(discard.count, 1);
  EXPECT_FALSE(page->changeChosen);
  // The type returns to the value set at the start of the test, and the detail has to be rebuilt
  // to match: resetting the number alone would leave PPPoE fields under an Ethernet type.
  EXPECT_EQ(Int("bsIC"), kEthernet);
  EXPECT_EQ(Detail(page), "Ethernet");
  EXPECT_FALSE(Enabled(Item(page, "bsIC")));
  EXPECT_FALSE(Enabled(Item(page, "waCV")));
  // Next keeps everything and leaves no hosted page.
  EXPECT_EQ(Next(page), "----");
  // A successful Next lets go of the hosted page; after a refusal it stays, as the DNS test below
  // checks.
  EXPECT_EQ(page->embedded(), nullptr);
}

TEST_F(InternetReconfigurePageTest, TheKeepOrChangeChoiceGovernsTheHostedControls) {
  // The details differ in their controls, so each type lists its own: most are found by setting
  // code, the modem's provider radios by control id.
  struct Case {
    int32_t type;
    std::vector<const char *> codes;
    std::vector<UINT> ids;
  };
  const Case cases[] = {
      {kEthernet, {"waCV", "waIP", "waSM", "waRA"}, {}},
      {kPPPoE, {"peUN", "pePW", "peSN", "peID", "bsPC"}, {}},
      {kModem, {"moUN", "moPW", "moPN", "moAP", "bsCC"}, {IDC_MODEM_USE_AOL, IDC_MODEM_USE_OTHER_ISP}},
  };
  Serve(kSimProductSRP);
  assistant().reconfigureMode = true;
  ASSERT_EQ(session().SetBool(C("bsUA"), false), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(session().SetInt(C("bsIC"), c.type), 0);
    auto *page = Show<AssistantInternetReconfigurePage>("RCIn");
    ASSERT_NE(page, nullptr);
    ASSERT_FALSE(page->changeChosen);
    // "Keep" is checked first because it is the state in which the page opens; the press then
    // moves the same page to "change" without building it again.
    for (bool change : {false, true}) {
      SCOPED_TRACE(change ? "change" : "keep");
      if (change) Press(Item(page, IDC_RECONFIGURE_CHANGE));
      EXPECT_EQ(Enabled(Item(page, "bsIC")), change);
      for (const char *code : c.codes) EXPECT_EQ(Enabled(Item(page, code)), change) << code;
      for (UINT id : c.ids) EXPECT_EQ(Enabled(Item(page, id)), change) << id;
    }
    // Removes the page before the next type is stored, so the next round shows one built for that
    // type.
    assistant().RemovePage(page);
  }
}

TEST_F(InternetReconfigurePageTest, TheHostedEthernetPageNeitherShowsNorChecksDNS) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetInt(C("bsIC"), kEthernet), 0);
  ASSERT_EQ(session().SetInt(C("waCV"), kManually), 0);
  auto *page = ShowChanging();
  ASSERT_NE(page, nullptr);
  for (const char *code : {"waD1", "waD2", "waDN", "waDC"}) EXPECT_EQ(Item(page, code), nullptr) << code;
  // The popup's command reaches the hosted page.
  Choose(Item(page, "waCV"), 768);
  // The cast gives null both for a missing control and for one that is not an edit field, so this
  // holds however the page presents an address that cannot be typed.
  EXPECT_EQ(dynamic_cast<CEdit *>(Item(page, "waIP")), nullptr);
  Choose(Item(page, "waCV"), kManually);
  ASSERT_NE(dynamic_cast<CEdit *>(Item(page, "waIP")), nullptr);
  // The last part, 300, is above the 255 an address byte can hold, so the address is refused
  // although it has four parts.
  Retype(Item(page, "waIP"), u"10.0.1.300");
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_TRUE(Focused(Item(page, "waIP")));
  // The refused page must keep its hosted page, since the corrections that follow are typed into
  // the same controls.
  EXPECT_NE(page->embedded(), nullptr);
  Retype(Item(page, "waIP"), u"10.0.1.5");
  Retype(Item(page, "waSM"), u"255.255.255.0");
  Retype(Item(page, "waRA"), u"10.0.1.1");
  // Passing with no DNS server anywhere shows that the hosted page skips that check; the same
  // fields on the "Enet" page are refused without one.
  EXPECT_EQ(Next(page), "----");
  EXPECT_EQ(Text("waIP"), "10.0.1.5");
  EXPECT_EQ(page->embedded(), nullptr);
}

TEST_F(InternetReconfigurePageTest, TheHostedModemPageInTheUSLayout) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetInt(C("bsIC"), kModem), 0);
  ASSERT_EQ(session().SetBool(C("bsUA"), false), 0);
  auto *page = ShowChanging();
  ASSERT_NE(page, nullptr);
  ASSERT_NE(Item(page, IDC_MODEM_USE_AOL), nullptr);
  for (const char *code : {"moUN", "moPW", "moPN", "moAP", "bsCC"}) {
    EXPECT_TRUE(Shown(Item(page, code))) << code << ui::test::Dump(page);
  }
  // Reconfigure mode leaves out the dialling details.
  for (const char *code : {"waD1", "bsTP", "moID"}) EXPECT_EQ(Item(page, code), nullptr) << code;
  // The provider radios' commands reach the hosted page.
  Press(Item(page, IDC_MODEM_USE_AOL));
  // Choosing this provider removes the account name and keeps the phone number, so a control
  // looked up before the press must not be used after it.
  EXPECT_EQ(Item(page, "moUN"), nullptr);
  EXPECT_NE(Item(page, "moPN"), nullptr);
  Press(Item(page, IDC_MODEM_USE_OTHER_ISP));
  EXPECT_NE(Item(page, "moUN"), nullptr);
}

TEST_F(InternetReconfigurePageTest, TheHostedModemPageOutsideTheUSLayout) {
  // The layout is switched before the station is served and the page is built, because it decides
  // which controls the page gets: the provider radio is absent here while the account fields are
  // the same.
  UseOtherLayout();
  Serve(kSimProductExchange);
  ASSERT_EQ(session().SetInt(C("bsIC"), kModem), 0);
  auto *page = ShowChanging();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Item(page, IDC_MODEM_USE_AOL), nullptr);
  for (const char *code : {"moUN", "moPW", "moPN", "moAP", "bsCC"}) {
    EXPECT_TRUE(Shown(Item(page, code))) << code << ui::test::Dump(page);
  }
  for (const char *code : {"waD1", "bsTP", "moID"}) EXPECT_EQ(Item(page, code), nullptr) << code;
  Shot("assistant_reconfigure_internet_modem_other.png");
  // The phone number is filled in, so the empty account name is the only reason left to refuse and
  // the message can be compared in full.
  Retype(Item(page, "moUN"), u"");
  Retype(Item(page, "moPN"), u"5551234");
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.message, "An account name is required to continue.");
  EXPECT_TRUE(Focused(Item(page, "moUN")));
}

}  // namespace
