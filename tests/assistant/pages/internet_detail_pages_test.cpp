// The Internet detail pages of their own (Ethernet, PPPoE, modem) on
// stations read from the simulated station: what each shows, what Next
// accepts, refuses and stores, and the pages 'SWan' makes for a connection
// the station detected.
#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/internet_choice_page.h"
#include "assistant/pages/internet_ethernet_page.h"
#include "assistant/pages/internet_modem_page.h"
#include "assistant/pages/internet_pppoe_page.h"
#include "station/common/station_constants.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

// The two values of 'waCV' used here, which select how the Ethernet page gets its address.
constexpr int32_t kByDHCP = 768;
constexpr int32_t kManually = 1024;
// Bits of 'syFl', combined with OR: this one says that a connection was detected, the next two say
// of which kind. kDetectedPPPoE has the same number as kManually, 1024, but the two belong to
// different properties and must not be exchanged.
constexpr int32_t kDetected = 0x200;
constexpr int32_t kDetectedPPPoE = 0x400;
constexpr int32_t kDetectedDHCP = 0x800;

class InternetDetailPagesTest : public AssistantPagesTest {
 protected:
  // Next refused with an alert of message, the field focused and keeping
  // typed, and nothing new in the session.
  void ExpectRefusal(AssistantConfigPage *page, const char *field, const std::string &typed, const char *message) {
    // Taken after the caller has typed, so that the comparison at the end covers just what Next
    // does.
    session().SaveEditsSnapshot();
    ShownAlert alert;
    // Must be in place before Next, which raises the alert; the count and message are collected in
    // the local alert.
    AnswerAlert(&alert);
    EXPECT_EQ(Next(page), "refused");
    EXPECT_EQ(alert.count, 1);
    EXPECT_EQ(alert.message, message);
    EXPECT_TRUE(Focused(Item(page, field))) << field;
    EXPECT_EQ(TextOf(Item(page, field)), typed);
    EXPECT_FALSE(session().EditsChangedSinceSnapshot());
  }
};

// ---- Ethernet ----

TEST_F(InternetDetailPagesTest, EthernetChecksTheDNSServerOnlyWhenOneIsTyped) {
  struct Case {
    const char *name;
    const char16_t *dns;
    const char *next;
  };
  const Case cases[] = {
      {"empty", u"", "CnfC"},
      {"malformed", u"10.0.1.300", "refused"},
      {"an address", u"10.0.1.1", "CnfC"},
  };
  Serve(kSimProductSRP);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // With DHCP the address, mask and router are not edit fields, so the DNS server is the one
    // address typed on the page.
    ASSERT_EQ(session().SetInt(C("waCV"), kByDHCP), 0);
    auto *page = Show<AssistantInternetEthernetPage>("Enet");
    ASSERT_NE(page, nullptr);
    Retype(Item(page, "waD1"), c.dns);
    const std::string typed = CString(c.dns).ToUtf8();
    // The next column also selects the branch: "refused" expects the alert and an unchanged
    // session, a page name expects the text to be stored.
    if (std::string(c.next) == "refused") {
      ExpectRefusal(page, "waD1", typed, "The value for \"DNS Server(s)\" is invalid.");
    } else {
      EXPECT_EQ(Next(page), c.next);
      // Holds for the empty case too, where the stored text must be empty as well.
      EXPECT_EQ(Text("waD1"), typed);
    }
    assistant().RemovePage(page);
  }
}

TEST_F(InternetDetailPagesTest, EthernetBuildsTheAddressPartOfTheChosenMethod) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetInt(C("waCV"), kByDHCP), 0);
  auto *page = Show<AssistantInternetEthernetPage>("Enet");
  ASSERT_NE(page, nullptr);
  // Goes to manual and back, so that the fields are seen both appearing and going away again.
  struct Step {
    int32_t method;
    bool editable;
  } steps[] = {{kByDHCP, false}, {kManually, true}, {kByDHCP, false}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.method);
    Choose(Item(page, "waCV"), step.method);
    for (const char *code : {"waIP", "waSM", "waRA"}) {
      // The cast gives null for a control that is not an edit field as well as for one that is not
      // there, so with DHCP either is accepted.
      EXPECT_EQ(dynamic_cast<CEdit *>(Item(page, code)) != nullptr, step.editable) << code;
    }
    // The client id goes with DHCP; the DNS and domain fields with both.
    EXPECT_EQ(Shown(Item(page, "waDC")), !step.editable);
    EXPECT_TRUE(Shown(Item(page, "waD1")));
    EXPECT_TRUE(Shown(Item(page, "waDN")));
    Shot(step.editable ? "assistant_ethernet_manual.png" : "assistant_ethernet_dhcp.png");
  }
}

TEST_F(InternetDetailPagesTest, EthernetManuallyRefusesAMalformedAddress) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetInt(C("waCV"), kManually), 0);
  auto *page = Show<AssistantInternetEthernetPage>("Enet");
  ASSERT_NE(page, nullptr);
  Retype(Item(page, "waIP"), u"10.0.1.300");
  // A good DNS server, so that the refusal cannot come from that field; the alert has to name the
  // IP address.
  Retype(Item(page, "waD1"), u"10.0.1.1");
  ExpectRefusal(page, "waIP", "10.0.1.300", "The value for \"IP Address\" is invalid.");
}

// ---- What 'SWan' makes ----

struct DetectedCase {
  const char *name;
  int32_t flags;
  const char *page;
  bool confirming;
};

class DetectedConnectionTest : public AssistantPagesTest, public testing::WithParamInterface<DetectedCase> {};

TEST_P(DetectedConnectionTest, SWanMakesThePageOfTheDetectedConnection) {
  const DetectedCase &c = GetParam();
  Serve(kSimProductSRP, [&c](SimStation &sim) { SetNumber(sim, "syFl", c.flags); });
  // Made directly under 'SWan', since the page that comes back carries another id, such as 'Enet',
  // and its class depends on the flags.
  AssistantConfigPage *page = assistant().CreatePage(C("SWan"));
  ASSERT_NE(page, nullptr);
  // Lets messages still waiting after the page is made be handled before its controls are looked
  // at.
  ui::test::Pump();
  EXPECT_EQ(PropertyCodeToString(page->pageId()), c.page);
  auto *ethernet = dynamic_cast<AssistantInternetEthernetPage *>(page);
  auto *pppoe = dynamic_cast<AssistantInternetPPPoEPage *>(page);
  // At most one of the casts succeeds. For the choice page both are null, which makes the left
  // side false.
  EXPECT_EQ((ethernet && ethernet->internetChosenAutomatically) || (pppoe && pppoe->internetChosenAutomatically),
            c.confirming);
  // On the choice page this falls to the PPPoE id, where no ticked radio is expected.
  const UINT yes = ethernet ? IDC_DHCP_CONFIRM_YES : IDC_PPPOE_CONFIRM_YES;
  EXPECT_EQ(Ticked(Item(page, yes)), c.confirming);
}

// A detail page needs the detection bit and a kind bit together: 0x800 or 0x200 alone leads to the
// choice page. With both kinds set, 0x200, 0x400 and 0x800 giving 0xE00, DHCP wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetectedConnectionTest,
    testing::Values(DetectedCase{"DHCP", kDetected | kDetectedDHCP, "Enet", true},
                    DetectedCase{"PPPoE", kDetected | kDetectedPPPoE, "IPoE", true},
                    DetectedCase{"BothTakeDHCP", kDetected | kDetectedDHCP | kDetectedPPPoE, "Enet", true},
                    DetectedCase{"KindWithoutDetection", kDetectedDHCP, "Inet", false},
                    DetectedCase{"DetectionWithoutKind", kDetected, "Inet", false}),
    [](const testing::TestParamInfo<DetectedCase> &info) { return std::string(info.param.name); });

TEST_F(InternetDetailPagesTest, DeclaringTheDetectedConnectionWrongLeadsToTheChoicePage) {
  struct Case {
    int32_t flags;
    UINT yes;
    UINT no;
    const char *screenshot;
  };
  const Case cases[] = {{kDetected | kDetectedDHCP, IDC_DHCP_CONFIRM_YES, IDC_DHCP_CONFIRM_NO, "assistant_ethernet_detected.png"},
                        {kDetected | kDetectedPPPoE, IDC_PPPOE_CONFIRM_YES, IDC_PPPOE_CONFIRM_NO, "assistant_pppoe_detected.png"}};
  Serve(kSimProductSRP);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.screenshot);
    // The flags are replaced in the model already read, so one served station does for both cases.
    ASSERT_EQ(session().GetHandle()->model->SetIntProperty(C("syFl"), c.flags, kModeDevice), 0);
    // Starts from the modem type, 3, so that the 1 expected after Next must have been stored by
    // it.
    ASSERT_EQ(session().SetInt(C("bsIC"), 3), 0);
    AssistantConfigPage *page = assistant().CreatePage(C("SWan"));
    ASSERT_NE(page, nullptr);
    ui::test::Pump();
    Shot(c.screenshot);
    // The two radios form one group across the fields between them.
    Press(Item(page, c.no));
    // Pressing No has to clear Yes; if the radios were separate groups, both would stay ticked.
    EXPECT_FALSE(Ticked(Item(page, c.yes)));
    EXPECT_TRUE(Ticked(Item(page, c.no)));
    // Both detected kinds end alike: the choice page comes next and the connection is set to 1,
    // even where PPPoE was detected.
    EXPECT_EQ(Next(page), "Inet");
    EXPECT_EQ(Int("bsIC"), 1);
    assistant().RemovePage(page);
  }
}

// ---- PPPoE ----

TEST_F(InternetDetailPagesTest, PPPoEAcceptsAnEmptyPasswordButNoMismatch) {
  struct Case {
    const char16_t *password;
    const char16_t *verify;
    const char *next;
  };
  // The last row makes sure that an empty password does not skip the comparison with the verify
  // field.
  const Case cases[] = {
      {u"", u"", "CnfC"},
      {u"mellow", u"mellow", "CnfC"},
      {u"mellow", u"yellow", "refused"},
      {u"", u"mellow", "refused"},
  };
  Serve(kSimProductExchange);
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.password).ToUtf8() + "/" + CString(c.verify).ToUtf8());
    auto *page = Show<AssistantInternetPPPoEPage>("IPoE");
    ASSERT_NE(page, nullptr);
    // The verify field is found through the layout, by the code of the password it repeats.
    CWnd *verify = page->layout.FindVerifyField(C("pePW"));
    ASSERT_NE(verify, nullptr);
    // An account name is typed in each case, so that the passwords alone decide whether Next
    // refuses.
    Retype(Item(page, "peUN"), u"orchard");
    Retype(Item(page, "pePW"), c.password);
    Retype(verify, c.verify);
    if (std::string(c.next) == "refused") {
      // Much like ExpectRefusal, but the wording of the alert and the text left in the field are
      // not compared.
      session().SaveEditsSnapshot();
      ShownAlert alert;
      AnswerAlert(&alert);
      EXPECT_EQ(Next(page), "refused");
      EXPECT_EQ(alert.count, 1);
      // After a mismatch the focus goes to the password and not to the verify field.
      EXPECT_TRUE(Focused(Item(page, "pePW")));
      EXPECT_FALSE(session().EditsChangedSinceSnapshot());
    } else {
      EXPECT_EQ(Next(page), c.next);
      EXPECT_EQ(Text("peUN"), "orchard");
      EXPECT_EQ(Text("pePW"), CString(c.password).ToUtf8());
    }
    if (std::u16string(c.password) == u"mellow" && std::u16string(c.verify) == u"mellow") {
      Shot("assistant_pppoe.png");
    }
    assistant().RemovePage(page);
  }
}

// ---- Modem ----

class ModemPageTest : public InternetDetailPagesTest {
 protected:
  // True only when both fields are on the page, so false alone does not tell which one is missing.
  static bool HasAccountFields(CWnd *page) { return Item(page, "moUN") && Item(page, "moPW"); }
};

TEST_F(ModemPageTest, AOLInTheUSLayoutNeedsNoAccountAndStoresTheRealm) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetBool(C("bsUA"), true), 0);
  // An old password to begin with, so that the empty one expected after Next shows it was cleared.
  ASSERT_EQ(session().SetString(C("moPW"), "old"), 0);
  auto *page = Show<AssistantInternetModemPage>("Modm");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->usLayout);
  EXPECT_TRUE(Ticked(Item(page, IDC_MODEM_USE_AOL)));
  EXPECT_FALSE(HasAccountFields(page)) << ui::test::Dump(page);
  EXPECT_TRUE(Shown(Item(page, "moPN")));
  EXPECT_EQ(TextOf(page->layout.FindLabel(C("moPN"))), "Primary Phone Number:");
  Shot("assistant_modem_us_aol.png");
  // A phone number is still required.
  Retype(Item(page, "moPN"), u"");
  // The refusal leaves the page usable: the same page accepts a number typed afterwards.
  ExpectRefusal(page, "moPN", "", "A primary phone number is required to continue.");
  Retype(Item(page, "moPN"), u"5551234");
  EXPECT_EQ(Next(page), "CnfC");
  // The realm takes the place of the account name, which this form of the page does not ask for.
  EXPECT_EQ(Text("moUN"), StationConstants_Get()->aolRealm);
  EXPECT_EQ(Text("moPW"), "");
  EXPECT_EQ(Text("moPN"), "5551234");
}

TEST_F(ModemPageTest, AnotherProviderNeverShowsTheRealmAsTheAccountName) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetBool(C("bsUA"), true), 0);
  // The realm as account name is what Next stores for AOL, so this is the state a user meets when
  // changing provider later.
  ASSERT_EQ(session().SetString(C("moUN"), StationConstants_Get()->aolRealm), 0);
  auto *page = Show<AssistantInternetModemPage>("Modm");
  ASSERT_NE(page, nullptr);
  // Changing the provider changes which fields exist, so controls are looked up again after each
  // press and not kept from before it.
  Press(Item(page, IDC_MODEM_USE_OTHER_ISP));
  ASSERT_TRUE(HasAccountFields(page)) << ui::test::Dump(page);
  EXPECT_EQ(TextOf(Item(page, "moUN")), "");
  EXPECT_EQ(TextOf(page->layout.FindLabel(C("waD1"))), "Primary DNS Server:");
  Shot("assistant_modem_us_other.png");
  // Back to AOL: the account fields go again.
  Press(Item(page, IDC_MODEM_USE_AOL));
  EXPECT_FALSE(HasAccountFields(page));
  // A name of the user's own is shown.
  ASSERT_EQ(session().SetString(C("moUN"), "orchard"), 0);
  // The name was set in the session while the account fields were gone, so their return must fill
  // them from there.
  Press(Item(page, IDC_MODEM_USE_OTHER_ISP));
  EXPECT_EQ(TextOf(Item(page, "moUN")), "orchard");
}

TEST_F(ModemPageTest, OutsideTheUSLayoutAnAccountNameIsAlwaysRequired) {
  // The layout is chosen before the page is made, as usLayout is already expected to be false when
  // it is first shown.
  UseOtherLayout();
  Serve(kSimProductSRP);
  // AOL is stored although this layout has no radio for it, so that the test can see Next turn it
  // off.
  ASSERT_EQ(session().SetBool(C("bsUA"), true), 0);
  auto *page = Show<AssistantInternetModemPage>("Modm");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->usLayout);
  EXPECT_EQ(Item(page, IDC_MODEM_USE_AOL), nullptr);
  EXPECT_EQ(Item(page, IDC_MODEM_USE_OTHER_ISP), nullptr);
  ASSERT_TRUE(HasAccountFields(page)) << ui::test::Dump(page);
  Shot("assistant_modem_other_layout.png");
  Retype(Item(page, "moUN"), u"");
  Retype(Item(page, "moPN"), u"5551234");
  // The phone number is filled in, which leaves the empty account name as the reason for the
  // refusal.
  ExpectRefusal(page, "moUN", "", "An account name is required to continue.");
  Retype(Item(page, "moUN"), u"orchard");
  EXPECT_EQ(Next(page), "CnfC");
  EXPECT_EQ(Text("moUN"), "orchard");
  // Starts as true, so a read that left it untouched would fail the check below.
  bool aol = true;
  ASSERT_EQ(session().GetBool(C("bsUA"), aol), 0);
  EXPECT_FALSE(aol);
}

}  // namespace
