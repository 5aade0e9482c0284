// The Internet choice page on stations read from the simulated station: the
// choices offered, the one ticked for the stored connection, and what Next
// stores and where it goes, with the Internet problems it reopens or ignores.
#include <vector>

#include "assistant/pages/internet_choice_page.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

constexpr int32_t kModemInterface = 4;

// The ids in ascending order, which Offered and TickedRadio both walk. Offered joins them in this
// order, so the expected strings below must list them the same way.
constexpr UINT kRadios[] = {IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_DSL_CABLE_PPPOE, IDC_INTERNET_LAN,
                            IDC_INTERNET_MODEM, IDC_INTERNET_NONE};

class InternetChoicePageTest : public AssistantPagesTest {
 protected:
  // The ids of the radios shown, and the ticked one.
  static std::string Offered(CWnd *page) {
    std::string ids;
    for (UINT id : kRadios) {
      // The space goes in before each id but the first, so a page without the modem radio gives
      // "4112 4113 4114 4116" and a page showing none gives an empty string.
      if (Shown(Item(page, id))) ids += (ids.empty() ? "" : " ") + std::to_string(id);
    }
    return ids;
  }
  // Returns the first ticked radio in kRadios order, or 0 when none is ticked. No radio has the id
  // 0, so a page that ticks nothing fails the comparison.
  static UINT TickedRadio(CWnd *page) {
    for (UINT id : kRadios) {
      if (Ticked(Item(page, id))) return id;
    }
    return 0;
  }
};

// One station and the radio it should tick. The hardware number goes to 'hw01', where 1 is the
// station without a modem choice. The connection is the 'bsIC' value, with 0 for not connected,
// and internetKind is the choice the assistant remembers. The name becomes part of the test's
// name, so it must be unique and made of letters and digits.
struct TickCase {
  const char *name;
  uint32_t product;
  int32_t hardware;
  int32_t connection;
  int32_t internetKind;
  bool unconfigured;
  const char *offered;
  UINT ticked;
  const char *screenshot;
};

class InternetChoiceTickTest : public InternetChoicePageTest, public testing::WithParamInterface<TickCase> {};

TEST_P(InternetChoiceTickTest, TheStoredConnectionTicksItsChoice) {
  const TickCase &c = GetParam();
  // The numbers are set on the simulated station itself, so the page sees them as the station's
  // own and not as edits made in the session.
  Serve(c.product, [&c](SimStation &sim) {
    SetNumber(sim, "hw01", c.hardware);
    if (c.unconfigured) SetNumber(sim, "syFl", kUnconfiguredFlag);
  });
  // No connection: a modem interface without PPP, as read.
  if (c.connection == 0) {
    ASSERT_EQ(session().GetHandle()->model->SetIntProperty(C("waIn"), kModemInterface, kModeDevice), 0);
  }
  if (c.connection != 0) {
    ASSERT_EQ(session().SetInt(C("bsIC"), c.connection), 0);
  }
  // Checks the setup before the page exists, so that a connection that did not take is not
  // mistaken for a wrong tick.
  ASSERT_EQ(Int("bsIC"), c.connection);
  // Set before the page is shown, because the expected tick depends on both the connection and
  // this kind.
  assistant().internetKind = c.internetKind;
  auto *page = Show<AssistantInternetChoicePage>("Inet");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Offered(page), c.offered) << ui::test::Dump(page);
  EXPECT_EQ(TickedRadio(page), c.ticked);
  // Cases with a null name take no screenshot.
  if (c.screenshot) Shot(c.screenshot);
}

constexpr const char kAll[] = "4112 4113 4114 4115 4116";

// Connection 1 is shared by three choices, and the remembered kind decides between them: 2 ticks
// LAN, 4 ticks no Internet, and 0 ticks Ethernet. Kind 1 belongs to PPPoE and does not fit
// connection 1, so Ethernet is ticked there too. In NewStation connection 0 and kind 4 both point
// to no Internet, yet the unconfigured flag makes the page start from Ethernet.
INSTANTIATE_TEST_SUITE_P(
    Cases, InternetChoiceTickTest,
    testing::Values(
        TickCase{"NoModem", kSimProductSRP, 1, 3, 0, false, "4112 4113 4114 4116", IDC_INTERNET_DSL_CABLE_ETHERNET,
                 "assistant_internet_choice_no_modem.png"},
        TickCase{"Modem", kSimProductSRP, 0, 3, 0, false, kAll, IDC_INTERNET_MODEM, "assistant_internet_choice.png"},
        TickCase{"NotConnected", kSimProductSRP, 0, 0, 0, false, kAll, IDC_INTERNET_NONE, nullptr},
        TickCase{"PPPoE", kSimProductExchange, 0, 2, 0, false, kAll, IDC_INTERNET_DSL_CABLE_PPPOE, nullptr},
        TickCase{"EthernetByLAN", kSimProductSRP, 0, 1, 2, false, kAll, IDC_INTERNET_LAN, nullptr},
        TickCase{"EthernetAfterNoInternet", kSimProductSRP, 0, 1, 4, false, kAll, IDC_INTERNET_NONE, nullptr},
        TickCase{"EthernetOfAnotherKind", kSimProductSRP, 0, 1, 1, false, kAll, IDC_INTERNET_DSL_CABLE_ETHERNET,
                 nullptr},
        TickCase{"NewStation", kSimProductSRP, 0, 0, 4, true, kAll, IDC_INTERNET_DSL_CABLE_ETHERNET, nullptr}),
    [](const testing::TestParamInfo<TickCase> &info) { return std::string(info.param.name); });

TEST_F(InternetChoicePageTest, NextStoresTheConnectionAndNamesTheDetailPage) {
  struct Case {
    UINT radio;
    int32_t connection;
    const char *next;
    int32_t internetKind;
  };
  // Ethernet, LAN and no Internet all store connection 1, and the first two also lead to the same
  // page. The kind, 0 to 4 in the order of the radios, is what keeps them apart when the page is
  // shown again.
  const Case cases[] = {
      {IDC_INTERNET_DSL_CABLE_ETHERNET, 1, "Enet", 0}, {IDC_INTERNET_DSL_CABLE_PPPOE, 2, "IPoE", 1},
      {IDC_INTERNET_LAN, 1, "Enet", 2},                {IDC_INTERNET_MODEM, 3, "Modm", 3},
      {IDC_INTERNET_NONE, 1, "CnfC", 4},
  };
  Serve(kSimProductSRP);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.radio);
    // Another type before, so that the store shows.
    ASSERT_EQ(session().SetInt(C("bsIC"), c.connection == 2 ? 3 : 2), 0);
    auto *page = Show<AssistantInternetChoicePage>("Inet");
    ASSERT_NE(page, nullptr);
    // Clears the radios in the id range and ticks the given one, so the first and last id must
    // enclose all five.
    page->CheckRadioButton(IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_NONE, c.radio);
    EXPECT_EQ(Next(page), c.next);
    EXPECT_EQ(Int("bsIC"), c.connection);
    EXPECT_EQ(assistant().internetKind, c.internetKind);
    // Each pass gets a page of its own, built from the connection and kind as they stand at that
    // moment.
    assistant().RemovePage(page);
  }
}

// Going back and forth reopens the Internet problems only when the kind of
// connection changes; no connection ignores them, in the station's list.
TEST_F(InternetChoicePageTest, TheInternetProblemsReopenOnlyWhenTheKindChanges) {
  // The station has to report an ignore list for the problems to be kept there; the assertion that
  // follows confirms the support before the steps rely on it.
  Serve(kSimProductSRP, [](SimStation &sim) { ReportIgnoreList(sim); });
  ASSERT_TRUE(session().SupportsSystemStatus());
  const auto ignored = [this](const char *code) { return WendockAssistant::IsProblemIgnored(&session(), CodeOf(code)); };
  struct Step {
    const char *name;
    UINT radio;
    bool ignoreBefore;  // the user ignored both problems elsewhere
    bool ignoredAfter;
  };
  // The order matters, since each step starts from the kind and the ignored problems the one
  // before it left. The fourth step goes from Ethernet, kind 0, to LAN, kind 2. Both store
  // connection 1, so it is the change of kind that reopens the problems and not the connection
  // type.
  const Step steps[] = {
      {"no connection ignores both", IDC_INTERNET_NONE, false, true},
      {"a connection reopens them", IDC_INTERNET_DSL_CABLE_ETHERNET, false, false},
      {"the same kind again keeps them as they are", IDC_INTERNET_DSL_CABLE_ETHERNET, true, true},
      {"another kind reopens them", IDC_INTERNET_LAN, true, false},
      {"no connection again", IDC_INTERNET_NONE, false, true},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    if (step.ignoreBefore) {
      assistant().SetProblemResolution(kProblemIgnored, C("waNI"));
      assistant().SetProblemResolution(kProblemIgnored, C("waNL"));
    }
    auto *page = Show<AssistantInternetChoicePage>("Inet");
    ASSERT_NE(page, nullptr);
    page->CheckRadioButton(IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_NONE, step.radio);
    // Here it is enough that Next goes on; which page it names is checked in the test above.
    EXPECT_NE(Next(page), "refused");
    EXPECT_EQ(ignored("waNI"), step.ignoredAfter);
    EXPECT_EQ(ignored("waNL"), step.ignoredAfter);
    assistant().RemovePage(page);
  }
}

// What the choices store reaches the station: the connection type, and the
// Internet problems in its ignore list, added by no connection and taken out
// again by a connection of another kind.
TEST_F(InternetChoicePageTest, TheChosenConnectionAndTheIgnoredProblemsReachTheStation) {
  Serve(kSimProductSRP, [](SimStation &sim) { ReportIgnoreList(sim); });
  struct Step {
    const char *name;
    UINT radio;
    int32_t connection;
    bool ignored;
  };
  // No connection must come first: it puts the two problems in the list, so that their absence
  // after PPPoE shows they were taken out.
  const Step steps[] = {
      {"no connection", IDC_INTERNET_NONE, 1, true},
      {"PPPoE", IDC_INTERNET_DSL_CABLE_PPPOE, 2, false},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    auto *page = Show<AssistantInternetChoicePage>("Inet");
    ASSERT_NE(page, nullptr);
    page->CheckRadioButton(IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_NONE, step.radio);
    EXPECT_NE(Next(page), "refused");
    assistant().RemovePage(page);
    // A fatal failure inside the helper ends just the helper, so the wrapper is needed to stop the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    EXPECT_EQ(StationInt("bsIC"), step.connection);
    EXPECT_EQ(WendockAssistant::IsProblemIgnored(&session(), C("waNI")), step.ignored);
    EXPECT_EQ(WendockAssistant::IsProblemIgnored(&session(), C("waNL")), step.ignored);
  }
}

// Choices made one after another (Continue, Go Back, another choice), then
// written: the station holds the type of the last choice, also when it is
// the type it held before.
TEST_F(InternetChoicePageTest, TheLastOfSeveralChoicesReachesTheStation) {
  struct Case {
    const char *name;
    int32_t held;
    std::vector<UINT> radios;
    int32_t written;
  };
  // In the first two cases the last choice equals the held type, so the choice in between must
  // leave nothing behind: held 1, then 2, then 1 has to write 1. The third ends on a type that is
  // neither the held one nor the first chosen, and the fourth chooses what is already held.
  const Case cases[] = {
      {"Ethernet, PPPoE, Ethernet again", 1, {IDC_INTERNET_DSL_CABLE_PPPOE, IDC_INTERNET_DSL_CABLE_ETHERNET}, 1},
      {"PPPoE, Ethernet, PPPoE again", 2, {IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_DSL_CABLE_PPPOE}, 2},
      {"Ethernet, modem, PPPoE", 1, {IDC_INTERNET_MODEM, IDC_INTERNET_DSL_CABLE_PPPOE}, 2},
      {"PPPoE, the same", 2, {IDC_INTERNET_DSL_CABLE_PPPOE}, 2},
  };
  Serve(kSimProductSRP);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The held type is written to the station and checked there first. Left as an edit in the
    // session, it would not be a value the station held before the choices.
    ASSERT_EQ(session().SetInt(C("bsIC"), c.held), 0);
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    ASSERT_EQ(StationInt("bsIC"), c.held);
    // Nothing is written between the choices, so they follow one another in the same session, as
    // they do when the user goes back and chooses again.
    for (UINT radio : c.radios) {
      auto *page = Show<AssistantInternetChoicePage>("Inet");
      ASSERT_NE(page, nullptr);
      page->CheckRadioButton(IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_NONE, radio);
      EXPECT_NE(Next(page), "refused");
      assistant().RemovePage(page);
    }
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    EXPECT_EQ(StationInt("bsIC"), c.written);
  }
}

}  // namespace
