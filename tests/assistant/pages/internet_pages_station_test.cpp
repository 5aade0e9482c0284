// The Internet pages walked as the user walks them on a session read from
// the simulated station: the choice page, then the detail page of the
// choice, Continue, and the write; what the station holds when read back.
// Going back and cancelling half-way.
#include <functional>
#include <string>
#include <vector>

#include "assistant/pages/internet_choice_page.h"
#include "assistant/pages/internet_reconfig_shim.h"
#include "assistant/pages/internet_reconfigure_page.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

// These are the item data of the waCV popup's entries, and the same numbers are expected back from
// the station after the write, so one constant serves both the choice and the check.
constexpr int32_t kByDHCP = 768;
constexpr int32_t kManually = 1024;
constexpr int32_t kAlwaysOn = 0;

// A value the station holds after the write: a number or a text.
struct Held {
  // ExpectHeld looks at text first: a row with a text ignores its number, which is why such rows
  // carry 0, and a row checked by number must pass nullptr.
  const char *code;
  int32_t number;
  const char *text;  // null: the number
};

// One walk. The test ticks choice, requires Continue to lead to page, runs fill on that page, and
// compares held with the station only after the write.
struct WalkCase {
  const char *name;
  UINT choice;       // the choice page's radio
  const char *page;  // the detail page it leads to
  // Runs once the detail page is shown and before Continue, so it may look up controls but must
  // leave the page ready to be accepted.
  std::function<void(AssistantConfigPage *)> fill;
  std::vector<Held> held;
};

// The fillers are free functions and lambdas outside the fixture, so they cannot reach the base
// class's protected helpers. The using declarations make those public here, and the alias T below
// keeps the calls short.
class InternetWalkTest : public AssistantPagesTest {
 public:
  // For the cases' fillers.
  using AssistantPagesTest::Item;
  using AssistantPagesTest::Press;
  using AssistantPagesTest::Retype;

 protected:
  // The station with a modem.
  void ServeWithModem() {
    Serve(kSimProductSRP, [](SimStation &sim) { SetNumber(sim, "hw01", 0); });
  }
  // The choice page's radio ticked and Continue; the detail page shown.
  AssistantConfigPage *Choose(UINT radio, const char *expectedPage) {
    // Returns null when either page fails to show, so callers assert on the result before using
    // it. The checks inside are EXPECT ones because a fatal ASSERT needs a function returning
    // void.
    auto *choice = Show<AssistantInternetChoicePage>("Inet");
    if (!choice) return nullptr;
    // This unticks the radios whose ids lie between the first and the last id given and ticks only
    // the chosen one, so a new radio of this page must keep its id inside that range.
    choice->CheckRadioButton(IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_NONE, radio);
    EXPECT_EQ(Next(choice), expectedPage);
    return Show<AssistantConfigPage>(expectedPage);
  }
  // The code is streamed into each check because the values are compared in a loop, where a
  // failure would otherwise not say which setting differed.
  void ExpectHeld(const std::vector<Held> &held) {
    for (const Held &value : held) {
      if (value.text) {
        EXPECT_EQ(StationText(value.code), value.text) << value.code;
      } else {
        EXPECT_EQ(StationInt(value.code), value.number) << value.code;
      }
    }
  }
};

class InternetPagesStationTest : public InternetWalkTest, public testing::WithParamInterface<WalkCase> {};

TEST_P(InternetPagesStationTest, TheChosenConnectionReachesTheStation) {
  // The order matters: the modem is set up before the pages are shown, the fields are filled
  // before Continue, and the station is read only after the write. Reading earlier would show the
  // simulated station's initial values.
  const WalkCase &c = GetParam();
  ServeWithModem();
  AssistantConfigPage *page = Choose(c.choice, c.page);
  ASSERT_NE(page, nullptr);
  c.fill(page);
  // A page that refuses its fields gives "refused" here instead. Stopping at that point keeps a
  // refused page from being reported as a row of wrong station values.
  ASSERT_EQ(Next(page), "CnfC");
  // A fatal failure inside a helper leaves only the helper. The wrapper ends the test too, so
  // values are not compared after a write that did not succeed.
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  ExpectHeld(c.held);
}

using T = InternetWalkTest;

// Shared by the walk through "IPoE" and by the hosted page of reconfigure mode, so it may only use
// fields that exist in both places.
void FillPPPoE(AssistantConfigPage *page) {
  T::Retype(T::Item(page, "peUN"), u"orchard");
  T::Retype(T::Item(page, "pePW"), u"mellow");
  // The verify field has no code of its own and is found through the password's. It must repeat
  // the password: the pppoe_passwords_differ case changes just this field and Continue is refused.
  T::Retype(page->layout.FindVerifyField(C("pePW")), u"mellow");
  T::Retype(T::Item(page, "peSN"), u"fibre");
  ChooseItemWithData(T::Item(page, "bsPC"), kAlwaysOn, "bsPC");
}

// Manual addresses; the DNS server when dns is not null.
void FillManual(AssistantConfigPage *page, const char16_t *dns) {
  // The manual choice comes first because the popup decides what the address controls are: they
  // can be typed into only once manual addressing is selected.
  ChooseItemWithData(T::Item(page, "waCV"), kManually, "waCV");
  T::Retype(T::Item(page, "waIP"), u"10.0.1.2");
  T::Retype(T::Item(page, "waSM"), u"255.255.255.0");
  T::Retype(T::Item(page, "waRA"), u"10.0.1.1");
  // Null and empty differ. Null leaves the field alone, as the hosted page has no waD1 control to
  // type into, while u"" types an empty server, which Continue refuses on the "Enet" page.
  if (dns) T::Retype(T::Item(page, "waD1"), dns);
}

// Another provider's account with the phone number.
void FillOtherProvider(AssistantConfigPage *page, const char16_t *phone) {
  // The provider radio goes first because the account name field is there only while another
  // provider is chosen; typing moUN before it could meet a missing control.
  T::Press(T::Item(page, IDC_MODEM_USE_OTHER_ISP));
  T::Retype(T::Item(page, "moUN"), u"orchard");
  T::Retype(T::Item(page, "moPN"), phone);
}

// The dhcp and manual cases tick different radios yet both lead to "Enet" and store bsIC 1, so
// between them they cover two ways into one page. The case names become part of the test names and
// must be unique, made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Connections, InternetPagesStationTest,
    testing::Values(
        WalkCase{"dhcp",
                 IDC_INTERNET_DSL_CABLE_ETHERNET,
                 "Enet",
                 [](AssistantConfigPage *page) {
                   ChooseItemWithData(T::Item(page, "waCV"), kByDHCP, "waCV");
                   T::Retype(T::Item(page, "waDN"), u"orchard.lan");
                   T::Retype(T::Item(page, "waDC"), u"attic");
                 },
                 {{"bsIC", 1, nullptr}, {"waCV", kByDHCP, nullptr}, {"waDN", 0, "orchard.lan"}, {"waDC", 0, "attic"}}},
        WalkCase{"manual",
                 IDC_INTERNET_LAN,
                 "Enet",
                 [](AssistantConfigPage *page) { FillManual(page, u"10.0.1.53"); },
                 {{"bsIC", 1, nullptr},
                  {"waCV", kManually, nullptr},
                  {"waIP", 0, "10.0.1.2"},
                  {"waSM", 0, "255.255.255.0"},
                  {"waRA", 0, "10.0.1.1"},
                  {"waD1", 0, "10.0.1.53"}}},
        WalkCase{"pppoe",
                 IDC_INTERNET_DSL_CABLE_PPPOE,
                 "IPoE",
                 FillPPPoE,
                 {{"bsIC", 2, nullptr},
                  {"peUN", 0, "orchard"},
                  {"pePW", 0, "mellow"},
                  {"peSN", 0, "fibre"},
                  {"bsPC", kAlwaysOn, nullptr}}},
        WalkCase{"modem",
                 IDC_INTERNET_MODEM,
                 "Modm",
                 [](AssistantConfigPage *page) {
                   // The password is typed here and not in FillOtherProvider, so the hosted modem
                   // case, which uses the helper alone, expects no moPW on the station.
                   FillOtherProvider(page, u"5551234");
                   T::Retype(T::Item(page, "moPW"), u"mellow");
                 },
                 {{"bsIC", 3, nullptr},
                  {"moUN", 0, "orchard"},
                  {"moPW", 0, "mellow"},
                  {"moPN", 0, "5551234"}}}),
    [](const testing::TestParamInfo<WalkCase> &info) { return std::string(info.param.name); });

// The reconfigure mode's Internet page: the type chosen in its popup and the
// hosted page's fields reach the station.
struct HostedCase {
  // Unlike WalkCase there is no radio or page id: connection is the bsIC value itself, picked in
  // the popup of the one reconfigure page, and the hosted fields follow from it.
  const char *name;
  int32_t connection;
  std::function<void(AssistantConfigPage *)> fill;
  std::vector<Held> held;
};

class HostedConnectionTest : public InternetWalkTest, public testing::WithParamInterface<HostedCase> {};

TEST_P(HostedConnectionTest, TheTypeAndItsHostedFieldsReachTheStation) {
  const HostedCase &c = GetParam();
  ServeWithModem();
  // The mode is set before the page is shown, since the page is built for it.
  assistant().reconfigureMode = true;
  auto *page = Show<AssistantInternetReconfigurePage>("RCIn");
  ASSERT_NE(page, nullptr);
  // The popup and the hosted fields are disabled until "change" is chosen, so this press has to
  // come before any choice or typing.
  Press(Item(page, IDC_RECONFIGURE_CHANGE));
  // Choosing the type replaces the hosted controls, so the filler runs afterwards and looks its
  // fields up afresh.
  ChooseItemWithData(Item(page, "bsIC"), c.connection, "bsIC");
  c.fill(page);
  ASSERT_EQ(Next(page), "----");
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  ExpectHeld(c.held);
}

// The manual case passes no DNS server and expects none, because the hosted Ethernet page leaves
// those fields out; the three addresses alone are enough for it to continue.
INSTANTIATE_TEST_SUITE_P(
    Types, HostedConnectionTest,
    testing::Values(HostedCase{"manual",
                               1,
                               [](AssistantConfigPage *page) { FillManual(page, nullptr); },
                               {{"bsIC", 1, nullptr},
                                {"waCV", kManually, nullptr},
                                {"waIP", 0, "10.0.1.2"},
                                {"waSM", 0, "255.255.255.0"},
                                {"waRA", 0, "10.0.1.1"}}},
                    HostedCase{"pppoe",
                               2,
                               FillPPPoE,
                               {{"bsIC", 2, nullptr},
                                {"peUN", 0, "orchard"},
                                {"pePW", 0, "mellow"},
                                {"peSN", 0, "fibre"},
                                {"bsPC", kAlwaysOn, nullptr}}},
                    HostedCase{"modem",
                               3,
                               [](AssistantConfigPage *page) { FillOtherProvider(page, u"5551234"); },
                               {{"bsIC", 3, nullptr}, {"moUN", 0, "orchard"}, {"moPN", 0, "5551234"}}}),
    [](const testing::TestParamInfo<HostedCase> &info) { return std::string(info.param.name); });

// Keeping the settings after switching the type and typing an account
// writes none of it.
TEST_F(InternetWalkTest, KeepingTheSettingsAfterSwitchingTheTypeWritesNothingOfIt) {
  ServeWithModem();
  const int32_t connection = StationInt("bsIC");
  // If the station already used type 2, choosing PPPoE would change nothing and the final
  // comparison would pass whether or not the choice was discarded.
  ASSERT_NE(connection, 2);
  const std::string account = StationText("peUN");
  assistant().reconfigureMode = true;
  auto *page = Show<AssistantInternetReconfigurePage>("RCIn");
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_RECONFIGURE_CHANGE));
  ChooseItemWithData(Item(page, "bsIC"), 2, "bsIC");
  FillPPPoE(page);
  ShownAlert discard;
  // The answer is set up before the press because the alert is modal and opens while the press is
  // being handled. The count afterwards proves that the user was asked exactly once.
  AnswerAlert(&discard);
  Press(Item(page, IDC_RECONFIGURE_KEEP));
  ASSERT_EQ(discard.count, 1);
  ASSERT_EQ(Next(page), "----");
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  EXPECT_EQ(StationInt("bsIC"), connection);
  EXPECT_EQ(StationText("peUN"), account);
}

// Going back from the PPPoE page to DHCP stores nothing of the account.
TEST_F(InternetWalkTest, GoingBackFromPPPoEToDHCPWritesNoAccount) {
  ServeWithModem();
  const std::string account = StationText("peUN");
  AssistantConfigPage *pppoe = Choose(IDC_INTERNET_DSL_CABLE_PPPOE, "IPoE");
  ASSERT_NE(pppoe, nullptr);
  // The name is typed but Continue is never pressed on this page, so the account has to be dropped
  // by going back rather than by a refusal.
  Retype(Item(pppoe, "peUN"), u"orchard");
  assistant().OnGoBack(0, 0);
  // Lets the messages left by the step back be handled before Choose shows the choice page again.
  ui::test::Pump();
  AssistantConfigPage *ethernet = Choose(IDC_INTERNET_DSL_CABLE_ETHERNET, "Enet");
  ASSERT_NE(ethernet, nullptr);
  ChooseItemWithData(Item(ethernet, "waCV"), kByDHCP, "waCV");
  ASSERT_EQ(Next(ethernet), "CnfC");
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  // The type does change to 1, so the write is known to have carried the second choice; only the
  // abandoned account must be absent.
  EXPECT_EQ(StationInt("bsIC"), 1);
  EXPECT_EQ(StationText("peUN"), account);
}

// Cancel after the detail page's Continue: the assistant starts over and the
// session carries none of the walk's edits to a later write.
TEST_F(InternetWalkTest, CancelHalfWayWritesNothing) {
  ServeWithModem();
  const std::string account = StationText("peUN");
  const int32_t connection = StationInt("bsIC");
  AssistantConfigPage *pppoe = Choose(IDC_INTERNET_DSL_CABLE_PPPOE, "IPoE");
  ASSERT_NE(pppoe, nullptr);
  FillPPPoE(pppoe);
  // Continue is accepted first, so the session already holds the account and the new type when
  // Cancel comes. Cancelling on the detail page itself would not test that the recorded edits are
  // undone.
  ASSERT_EQ(Next(pppoe), "CnfC");
  AssistantConfigPage *summary = Show<AssistantConfigPage>("CnfC");
  ASSERT_NE(summary, nullptr);
  // The confirmation box is modal, so its answer is queued before OnQueryCancel is called. The
  // false result keeps the sheet open, and the assistant goes back to its "Welc" page instead of
  // closing.
  ui::test::OnNextModal([](CDialog *box) { box->EndDialog(IDYES); });
  EXPECT_FALSE(summary->OnQueryCancel());
  ui::test::Pump();
  AssistantConfigPage *shown = assistant().ActiveAssistantPage();
  ASSERT_TRUE(shown && shown->pageId() == C("Welc"));
  EXPECT_EQ(Writes(), 0u);
  // Having seen no write so far is not enough: edits left in the session would go out with the
  // next one. This write is made on purpose to bring them to light.
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  EXPECT_EQ(StationInt("bsIC"), connection);
  EXPECT_EQ(StationText("peUN"), account);
}

// Refused at Continue: the page stays, with the field focused, and the write
// that follows carries nothing of it.
struct RefusalCase {
  // Each case leaves one thing wrong, names the field that must receive the focus, and names in
  // kept a different setting that was validly typed on the same page, to show that the valid part
  // is not stored either.
  const char *name;
  UINT choice;
  const char *page;
  std::function<void(AssistantConfigPage *)> fill;
  const char *focused;
  const char *kept;  // a setting of the page, whose station value stays
};

class RefusedContinueTest : public InternetWalkTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedContinueTest, TheStationKeepsItsSettings) {
  const RefusalCase &c = GetParam();
  ServeWithModem();
  // Taken before the walk, so the final check compares with the station's own earlier value and
  // needs no knowledge of what the simulated profile contains.
  const std::string kept = StationText(c.kept);
  AssistantConfigPage *page = Choose(c.choice, c.page);
  ASSERT_NE(page, nullptr);
  c.fill(page);
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  // The alert's text is added to the failure message, since a wrong focus usually means that
  // another check of the page refused first.
  EXPECT_TRUE(Focused(Item(page, c.focused))) << alert.message;
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  EXPECT_EQ(StationText(c.kept), kept);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusedContinueTest,
    testing::Values(RefusalCase{"manual_without_dns",
                                IDC_INTERNET_DSL_CABLE_ETHERNET,
                                "Enet",
                                [](AssistantConfigPage *page) { FillManual(page, u""); },
                                "waD1",
                                "waIP"},
                    RefusalCase{"pppoe_passwords_differ",
                                IDC_INTERNET_DSL_CABLE_PPPOE,
                                "IPoE",
                                [](AssistantConfigPage *page) {
                                  // The account is filled in correctly first and only the verify
                                  // field is then overwritten, so the mismatch of "mellow" and
                                  // "yellow" is the sole reason to refuse.
                                  FillPPPoE(page);
                                  T::Retype(page->layout.FindVerifyField(C("pePW")), u"yellow");
                                },
                                "pePW",
                                "peUN"},
                    RefusalCase{"modem_without_phone",
                                IDC_INTERNET_MODEM,
                                "Modm",
                                [](AssistantConfigPage *page) { FillOtherProvider(page, u""); },
                                "moPN",
                                "moUN"}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

}  // namespace
