// The network choice pages ('RJCC', 'JEWC', 'Wird') on stations read from
// the simulated station: the first choice by the station's mode, the choice
// shown again on the way back, the role and next page of each choice, the
// choices each product gets, turning the wireless off on a one-port
// station, and the roaming default of 'Wird'.
#include <string>
#include <vector>

#include "assistant/pages/network_choice_pages.h"
#include "assistant/pages/radio_settings.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

// raSt, the radio's state, and wdFl's WDS bits as a station reports them.
constexpr int32_t kStateCreate = 0;
constexpr int32_t kStateJoin = 1;
constexpr int32_t kWDSMainFlags = 1;
constexpr int32_t kWDSRemoteFlags = 2;
constexpr int32_t kWDSRelayFlags = 3;

class NetworkChoicePagesTest : public AssistantPagesTest {
 protected:
  // The defaults describe a configured station that creates its network and reports BSTA. Tests
  // set fields by designated initializers, which must follow the order of declaration, so
  // reordering the fields breaks those calls.
  struct Shape {
    std::vector<const char *> capabilities = {"BSTA"};
    int32_t state = kStateCreate;
    int32_t wdsFlags = 0;
    bool unconfigured = false;
    int32_t product = 0;  // syWD, when another product's
    int32_t ports = 0;    // PHYS words, when given
    bool ignoreList = false;
    bool noSetUpOverWAN = false;  // waNM, when set-up over the WAN port is refused
  };
  // Must run before Show, because the page takes its first choice from what the session has read.
  // A zero product or port count, or a false flag, sends nothing and leaves the simulated
  // station's own value in place.
  void ServeShaped(const Shape &shape) {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetNumber(sim, "raSt", shape.state);
      SetNumber(sim, "wdFl", shape.wdsFlags);
      SetText(sim, "dhBg", "10.0.1.2");  // what the factory settings derive the LAN address from
      SetCapabilities(sim, shape.capabilities);
      if (shape.unconfigured) SetNumber(sim, "syFl", kUnconfiguredFlag);
      if (shape.product) SetNumber(sim, "syWD", shape.product);
      if (shape.ignoreList) ReportIgnoreList(sim);
      if (shape.noSetUpOverWAN) {
        ASSERT_EQ(sim.SetProperty(CodeOf("waNM"), kKVBooleanTrue), 0);
      }
      if (shape.ports) {
        // Each port is four bytes of value 1, so one port gives 4 bytes and two ports give 8. The
        // tests vary the number of words, not their value.
        const std::vector<uint8_t> words(static_cast<size_t>(shape.ports) * 4, 1);
        KVOwned status(KVDataCreate(nullptr, words.data(), static_cast<int32_t>(words.size())));
        ASSERT_EQ(sim.SetProperty(CodeOf("PHYS"), status.get()), 0);
      }
    });
  }
  // Reads the value held in the session, edits included, not the one on the station. The start at
  // -1 keeps a failed read from looking like a real zero.
  int32_t RadioInt(const char *code) {
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(AnyRadioPath(CodeOf(code)).c_str(), &value), 0) << code;
    return value;
  }
  // Keeps the order of ids, so an expected list must name its choices in the order of kRJCC or
  // kJEWC. A second ticked button makes the list longer and fails the comparison.
  static std::vector<UINT> TickedAmong(CWnd *page, const std::vector<UINT> &ids) {
    std::vector<UINT> ticked;
    for (UINT id : ids) {
      if (Ticked(Item(page, id))) ticked.push_back(id);
    }
    return ticked;
  }
  static std::vector<UINT> Offered(CWnd *page, const std::vector<UINT> &ids) {
    std::vector<UINT> offered;
    for (UINT id : ids) {
      if (Item(page, id)) offered.push_back(id);
    }
    return offered;
  }
  const std::vector<UINT> kRJCC = {IDC_CHOICE_REPLACE, IDC_CHOICE_JOIN, IDC_CHOICE_CREATE};
  const std::vector<UINT> kJEWC = {IDC_CHOICE_JOIN_WIRELESSLY, IDC_CHOICE_ETHERNET, IDC_CHOICE_WIRELESS_OFF};
};

// ---- RJCC ----

struct FirstChoiceCase {
  const char *name;
  int32_t state;
  int32_t wdsFlags;
  bool unconfigured;
  std::vector<UINT> ticked;
};

class FirstChoiceTest : public NetworkChoicePagesTest, public testing::WithParamInterface<FirstChoiceCase> {};

TEST_P(FirstChoiceTest, TheFirstShowingChecksTheChoiceOfTheStationsMode) {
  const FirstChoiceCase &c = GetParam();
  ServeShaped({.capabilities = {"BSTA", "WDS-"}, .state = c.state, .wdsFlags = c.wdsFlags, .unconfigured = c.unconfigured});
  auto *page = Show<ReplaceJoinCreateChoicePage>("RJCC");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TickedAmong(page, kRJCC), c.ticked);
  if (c.unconfigured) Shot("assistant_replace_join_create.png");
  // An unconfigured station may already hold edits here, so the check is for configured ones: with
  // unconfigured true the expression is false and passes whatever the session holds.
  EXPECT_FALSE(!c.unconfigured && session().HasUnsavedChanges()) << "showing the page edits nothing";
}

// The unconfigured flag outranks the state: that station reports joining and still gets Create.
// For a configured station with raSt at create, WDS flags 0 and 1 tick Create, while 2 and 3 tick
// Join.
INSTANTIATE_TEST_SUITE_P(
    Modes, FirstChoiceTest,
    testing::Values(FirstChoiceCase{"Unconfigured", kStateJoin, 0, true, {IDC_CHOICE_CREATE}},
                    FirstChoiceCase{"Creates", kStateCreate, 0, false, {IDC_CHOICE_CREATE}},
                    FirstChoiceCase{"WDSMain", kStateCreate, kWDSMainFlags, false, {IDC_CHOICE_CREATE}},
                    FirstChoiceCase{"WDSRemote", kStateCreate, kWDSRemoteFlags, false, {IDC_CHOICE_JOIN}},
                    FirstChoiceCase{"WDSRelay", kStateCreate, kWDSRelayFlags, false, {IDC_CHOICE_JOIN}},
                    FirstChoiceCase{"Joins", kStateJoin, 0, false, {IDC_CHOICE_JOIN}}),
    [](const testing::TestParamInfo<FirstChoiceCase> &info) { return std::string(info.param.name); });

TEST_F(NetworkChoicePagesTest, GoingBackShowsTheChoiceMadeAndStartsFromCreating) {
  // A joining station has Join ticked at first, as the case "Joins" above shows. Pressing Replace
  // makes the choice differ from the mode, so the second showing can't pass by following the mode
  // again.
  ServeShaped({.state = kStateJoin});
  auto *page = Show<ReplaceJoinCreateChoicePage>("RJCC");
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_CHOICE_REPLACE));
  EXPECT_EQ(Next(page), "Repl");
  EXPECT_EQ(assistant().networkChoiceId, static_cast<int32_t>(IDC_CHOICE_REPLACE));
  EXPECT_EQ(RadioInt("bsNM"), 1) << "choosing edits nothing yet";
  // Setting up the same page again stands for coming back to it. The radio is then in create mode,
  // a common starting point for the next choice, while the button ticked is still the one pressed.
  page->SetUpPage();
  EXPECT_EQ(TickedAmong(page, kRJCC), std::vector<UINT>{IDC_CHOICE_REPLACE});
  EXPECT_EQ(RadioInt("bsNM"), kRadioModeCreate);
}

struct BranchCase {
  const char *name;
  std::vector<const char *> capabilities;
  UINT choice;
  const char *next;
  int32_t role;
};

class ChoiceBranchTest : public NetworkChoicePagesTest, public testing::WithParamInterface<BranchCase> {};

TEST_P(ChoiceBranchTest, EachChoiceGivesItsRoleAndNextPage) {
  const BranchCase &c = GetParam();
  ServeShaped({.capabilities = c.capabilities, .state = kStateJoin});
  // Puts a role other than create in force, the condition for Create to go back to the factory
  // settings checked below. The Replace case expects this same role after Next.
  assistant().networkRole = kRoleJoin;
  auto *page = Show<ReplaceJoinCreateChoicePage>("RJCC");
  ASSERT_NE(page, nullptr);
  Press(Item(page, c.choice));
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(assistant().networkRole, c.role);
  EXPECT_EQ(assistant().networkChoiceId, static_cast<int32_t>(c.choice));
  // Creating after another role starts again from the factory settings.
  std::string name, defaultName;
  EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name), 0);
  session().GetDefaultNetworkName(defaultName);
  EXPECT_EQ(name == defaultName, c.choice == IDC_CHOICE_CREATE) << name;
}

// Join branches by capability: without BSTA it extends by WDS through ExtN, with BSTA it goes to
// JoEx, and with DWDS as well it leads to JEWC for a further choice.
INSTANTIATE_TEST_SUITE_P(
    Choices, ChoiceBranchTest,
    testing::Values(BranchCase{"JoinWithoutBSTA", {}, IDC_CHOICE_JOIN, "ExtN", kRoleWDS},
                    BranchCase{"JoinWithBSTA", {"BSTA"}, IDC_CHOICE_JOIN, "JoEx", kRoleJoin},
                    BranchCase{"JoinWithDWDS", {"BSTA", "DWDS"}, IDC_CHOICE_JOIN, "JEWC", kRoleJoin},
                    BranchCase{"Replace", {"BSTA"}, IDC_CHOICE_REPLACE, "Repl", kRoleJoin},
                    BranchCase{"Create", {"BSTA"}, IDC_CHOICE_CREATE, "WSec", kRoleCreate}),
    [](const testing::TestParamInfo<BranchCase> &info) { return std::string(info.param.name); });

// ---- JEWC ----

struct OfferCase {
  const char *name;
  int32_t product;
  std::vector<UINT> offered;
};

class JoinExpandOfferTest : public NetworkChoicePagesTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(JoinExpandOfferTest, EachProductGetsItsChoices) {
  const OfferCase &c = GetParam();
  // Unconfigured, so that joining wirelessly is ticked from the start; a configured station shows
  // this page with nothing ticked.
  ServeShaped({.unconfigured = true, .product = c.product});
  auto *page = Show<JoinExpandWiredChoicePage>("JEWC");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Offered(page, kJEWC), c.offered);
  EXPECT_EQ(TickedAmong(page, kJEWC), std::vector<UINT>{IDC_CHOICE_JOIN_WIRELESSLY});
  Shot(std::string("assistant_join_expand_") + c.name + ".png");
}

// The choices grow with the product number: 3 gets wireless joining alone, 102 can also turn the
// wireless off, and 114 gets Ethernet besides.
INSTANTIATE_TEST_SUITE_P(
    Products, JoinExpandOfferTest,
    testing::Values(OfferCase{"WDSProduct", 3, {IDC_CHOICE_JOIN_WIRELESSLY}},
                    OfferCase{"Older", 102, {IDC_CHOICE_JOIN_WIRELESSLY, IDC_CHOICE_WIRELESS_OFF}},
                    OfferCase{"Newer",
                              114,
                              {IDC_CHOICE_JOIN_WIRELESSLY, IDC_CHOICE_ETHERNET, IDC_CHOICE_WIRELESS_OFF}}),
    [](const testing::TestParamInfo<OfferCase> &info) { return std::string(info.param.name); });

TEST_F(NetworkChoicePagesTest, WirelessOffOnAOnePortStationAllowsSetUpOverWANAndIgnoresItsProblem) {
  // Set-up over the WAN port starts out refused, so finding it allowed after Next proves that the
  // page changed it.
  ServeShaped({.capabilities = {"BSTA", "SySt", "DisW", "NoMW"}, .ports = 1, .ignoreList = true,
               .noSetUpOverWAN = true});
  auto *page = Show<JoinExpandWiredChoicePage>("JEWC");
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_CHOICE_WIRELESS_OFF));
  // This one Next makes three edits in the session: the radio mode is off, bsWC is true and waCF
  // is among the ignored problems. The write further down carries them to the station.
  EXPECT_EQ(Next(page), "CnfC");
  EXPECT_EQ(RadioInt("bsNM"), kRadioModeOff);
  bool overWAN = false;
  EXPECT_EQ(session().GetBool(C("bsWC"), overWAN), 0);
  EXPECT_TRUE(overWAN);
  EXPECT_TRUE(WendockAssistant::IsProblemIgnored(&session(), C("waCF")));
  EXPECT_EQ(assistant().networkChoiceId, static_cast<int32_t>(IDC_CHOICE_WIRELESS_OFF));
  WriteAndReadBack();
  EXPECT_EQ(StationInt(GuestPath("bsNM")), kRadioModeOff);
  bool written = false;
  // kModeDevice asks for the station's side of the setting, where the earlier read took the edited
  // one.
  EXPECT_EQ(session().GetBool(C("bsWC"), written, kModeDevice), 0);
  EXPECT_TRUE(written);
  EXPECT_TRUE(WendockAssistant::IsProblemIgnored(&session(), C("waCF"))) << "as the station holds it";
}

TEST_F(NetworkChoicePagesTest, WirelessOffWithTwoPortsLeavesSetUpOverWANAlone) {
  ServeShaped({.capabilities = {"BSTA", "SySt"}, .ports = 2, .ignoreList = true});
  auto *page = Show<JoinExpandWiredChoicePage>("JEWC");
  ASSERT_NE(page, nullptr);
  bool before = false;
  // The starting value is recorded and not assumed, since this shape leaves waNM alone; the test
  // asks for no change, whichever value it was.
  ASSERT_EQ(session().GetBool(C("bsWC"), before), 0);
  Press(Item(page, IDC_CHOICE_WIRELESS_OFF));
  EXPECT_EQ(Next(page), "CnfC");
  bool overWAN = false;
  EXPECT_EQ(session().GetBool(C("bsWC"), overWAN), 0);
  EXPECT_EQ(overWAN, before);
  EXPECT_FALSE(WendockAssistant::IsProblemIgnored(&session(), C("waCF")));
}

// Wireless off on a one-port station, then back and another choice: set-up
// over the WAN port and the ignored problem were only for the wireless off,
// and the station keeps its own after the write.
TEST_F(NetworkChoicePagesTest, BackFromWirelessOffToAnotherChoiceWritesNeitherSetUpOverWANNorTheIgnoredProblem) {
  ServeShaped({.capabilities = {"BSTA", "SySt", "NoMW"}, .ports = 1, .ignoreList = true, .noSetUpOverWAN = true});
  bool before = true;
  ASSERT_EQ(session().GetBool(C("bsWC"), before), 0);
  ASSERT_FALSE(before);
  auto *page = Show<JoinExpandWiredChoicePage>("JEWC");
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_CHOICE_WIRELESS_OFF));
  // Uses the assistant's own Next and Back, because the case is a real return from CnfC to this
  // page. The pump after each lets the page change finish before the active page is read.
  assistant().OnGoNext(0, 0);
  ui::test::Pump();
  ASSERT_EQ(PropertyCodeToString(assistant().ActiveAssistantPage()->pageId()), "CnfC");
  assistant().OnGoBack(0, 0);
  ui::test::Pump();
  ASSERT_EQ(assistant().ActiveAssistantPage(), page);
  Press(Item(page, IDC_CHOICE_JOIN_WIRELESSLY));
  EXPECT_EQ(Next(page), "Join");
  bool overWAN = true;
  EXPECT_EQ(session().GetBool(C("bsWC"), overWAN), 0);
  EXPECT_FALSE(overWAN);
  EXPECT_FALSE(WendockAssistant::IsProblemIgnored(&session(), C("waCF")));
  WriteAndReadBack();
  bool written = true;
  EXPECT_EQ(session().GetBool(C("bsWC"), written, kModeDevice), 0);
  EXPECT_FALSE(written);
  EXPECT_FALSE(WendockAssistant::IsProblemIgnored(&session(), C("waCF"))) << "as the station holds it";
}

TEST_F(NetworkChoicePagesTest, JoinExpandShownAgainChecksTheChoiceMade) {
  ServeShaped({.state = kStateJoin});
  auto *page = Show<JoinExpandWiredChoicePage>("JEWC");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(TickedAmong(page, kJEWC).empty()) << "a configured station starts without a choice";
  // Nothing was ticked at first, so finding Ethernet ticked after the second set-up shows that the
  // choice was remembered. As on RJCC, the radio is in create mode by then.
  Press(Item(page, IDC_CHOICE_ETHERNET));
  EXPECT_EQ(Next(page), "SlNt");
  page->SetUpPage();
  EXPECT_EQ(TickedAmong(page, kJEWC), std::vector<UINT>{IDC_CHOICE_ETHERNET});
  EXPECT_EQ(RadioInt("bsNM"), kRadioModeCreate);
}

// ---- Wird ----

TEST_F(NetworkChoicePagesTest, WiredWithoutAChoiceRoamsAndSkipsSecurityWhenAPasswordIsHeld) {
  ServeShaped({});
  ASSERT_EQ(session().SetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), 7), 0);
  ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), "held password"), 0);
  auto *page = Show<WiredPage>("Wird");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Ticked(Item(page, IDC_CHOICE_ADDITIONAL)));
  EXPECT_FALSE(Ticked(Item(page, IDC_CHOICE_ROAMING)));
  Shot("assistant_wired.png");
  // Neither button is ticked, yet Next goes on and gives kRoleExtendWired, so making no choice
  // counts as roaming.
  EXPECT_EQ(Next(page), "CnfC");
  EXPECT_EQ(assistant().networkRole, kRoleExtendWired);

  // The password is all that changes between the two calls of Next, while bsSM stays at 7, so it
  // is what decides between CnfC and WSec.
  ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), ""), 0);
  EXPECT_EQ(Next(page), "WSec") << "a secured network without a password asks for one";

  // The password is still cleared, so WSec alone doesn't tell this choice from roaming; the role
  // does.
  Press(Item(page, IDC_CHOICE_ADDITIONAL));
  EXPECT_EQ(Next(page), "WSec");
  EXPECT_EQ(assistant().networkRole, kRoleAdditional);
}

}  // namespace
