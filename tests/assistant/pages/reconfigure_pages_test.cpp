// The reconfigure pages on stations read from the simulated station: the
// entry page ('Reco': change some settings, or start over after a factory
// reset) and the wireless mode page ('RCAP': keep the mode, or change it
// to create, extend over Ethernet, join or turn wireless off).
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "assistant/pages/radio_settings.h"
#include "assistant/pages/reconfigure_mode_page.h"
#include "assistant/pages/reconfigure_page.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_utilities.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// raSt, the radio's state, and wdFl, its WDS flags, as a station reports them.
constexpr int32_t kStateCreate = 0;
constexpr int32_t kStateJoin = 1;
constexpr int32_t kWDSMainFlag = 0x1;

class ReconfigurePagesTest : public AssistantPagesTest {
 protected:
  // A station of the product in this radio state, with these capabilities.
  void ServeInState(uint32_t product, int32_t state, const std::vector<const char *> &capabilities = {},
                    int32_t wdsFlags = 0) {
    Serve(product == kSimProductSRP ? kSimProductSRP : kSimProductExchange, [&](SimStation &sim) {
      if (product != kSimProductSRP) SetNumber(sim, "syWD", static_cast<int32_t>(product));
      SetNumber(sim, "raSt", state);
      SetNumber(sim, "wdFl", wdsFlags);
      SetText(sim, "dhBg", "10.0.1.2");  // what the factory settings derive the LAN address from
      if (!capabilities.empty()) SetCapabilities(sim, capabilities);
    });
  }
  // RCAP as reconfigure mode shows it, for the role of the read station.
  AssistantReconfigureChangeAPModePage *ShowModePage(int32_t role) {
    assistant().reconfigureMode = true;
    assistant().networkRole = role;
    assistant().previousNetworkRole = 0;
    assistant().categories = {kFlowCategoryDevice, kFlowCategoryWireless};
    return Show<AssistantReconfigureChangeAPModePage>("RCAP");
  }
  static void ChooseChange(AssistantConfigPage *page) {
    Press(Item(page, IDC_RECONFIGURE_CHANGE));
    EXPECT_TRUE(page->changeChosen);
  }
  // Keep, answering the question about discarding changes with Discard.
  static void ChooseKeep(AssistantConfigPage *page) {
    ShownAlert discard;
    AnswerAlert(&discard);
    Press(Item(page, IDC_RECONFIGURE_KEEP));
    ui::test::Pump();
    EXPECT_FALSE(page->changeChosen);
  }
  int Listed(int category) {
    const auto &listed = assistant().categories;
    return static_cast<int>(std::count(listed.begin(), listed.end(), category));
  }
  std::string NetworkName() {
    std::string name;
    EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name), 0);
    return name;
  }
  int32_t RadioInt(const char *code) {
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(AnyRadioPath(CodeOf(code)).c_str(), &value), 0) << code;
    return value;
  }
};

// ---- Reco ----

TEST_F(ReconfigurePagesTest, RecoOffersChangeAndStartOverWithChangeTicked) {
  ServeInState(kSimProductSRP, kStateCreate);
  auto *page = Show<AssistantReconfigurePage>("Reco");
  ASSERT_NE(page, nullptr);
  const std::string dump = ui::test::Dump(page);
  EXPECT_NE(dump.find("is already set up and is not reporting any problems"), std::string::npos) << dump;
  EXPECT_NE(dump.find("To make no changes, click Go Back."), std::string::npos) << dump;
  EXPECT_TRUE(Ticked(Item(page, IDC_RECONFIGURE_SELECTED)));
  EXPECT_FALSE(Ticked(Item(page, IDC_RECONFIGURE_START_OVER)));
  EXPECT_FALSE(Shown(Item(page, 1463))) << "the closing hint is hidden";
  EXPECT_FALSE(session().HasUnsavedChanges()) << "showing the page edits nothing";
  Shot("assistant_reconfigure_entry.png");
}

TEST_F(ReconfigurePagesTest, RecoChangeBeginsReconfigureAtTheFirstCategory) {
  ServeInState(kSimProductSRP, kStateCreate);
  auto *page = Show<AssistantReconfigurePage>("Reco");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), "BaPW");
  EXPECT_TRUE(assistant().reconfigureMode);
  EXPECT_EQ(assistant().categories.front(), kFlowCategoryDevice);
}

TEST_F(ReconfigurePagesTest, RecoStartOverWithTheResetCancelledStaysOnThePage) {
  ServeInState(kSimProductSRP, kStateCreate);
  auto *page = Show<AssistantReconfigurePage>("Reco");
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_RECONFIGURE_START_OVER));
  int asked = 0;
  ui::test::OnNextModal([&asked](CDialog *alert) {
    ++asked;
    alert->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(asked, 1) << "the reset is confirmed first";
  EXPECT_FALSE(assistant().reconfigureMode);
  EXPECT_FALSE(window_->busy);
  EXPECT_EQ(assistant().ActiveAssistantPage(), page);
}

// ---- RCAP ----

struct ExtendCase {
  uint32_t product;
  bool offered;
};

class ExtendChoiceTest : public ReconfigurePagesTest, public testing::WithParamInterface<ExtendCase> {};

TEST_P(ExtendChoiceTest, TheEthernetExtendChoiceNeedsProduct104) {
  const ExtendCase &c = GetParam();
  ServeInState(c.product, kStateCreate);
  auto *page = ShowModePage(kRoleCreate);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Item(page, IDC_MODE_ETHERNET_EXTEND) != nullptr, c.offered);
  for (UINT id : {IDC_MODE_CREATE, IDC_MODE_JOIN, IDC_MODE_WIRELESS_OFF}) {
    EXPECT_TRUE(Shown(Item(page, id))) << id;
    EXPECT_FALSE(Enabled(Item(page, id))) << "disabled while keeping " << id;
  }
  EXPECT_FALSE(session().HasUnsavedChanges()) << "showing the page edits nothing";
  Shot("assistant_reconfigure_mode_keep_" + std::to_string(c.product) + ".png");
}

INSTANTIATE_TEST_SUITE_P(Products, ExtendChoiceTest,
                         testing::Values(ExtendCase{102, false}, ExtendCase{103, false},
                                         ExtendCase{kSimProductSRP, true}),
                         [](const testing::TestParamInfo<ExtendCase> &info) {
                           return "product" + std::to_string(info.param.product);
                         });

TEST_F(ReconfigurePagesTest, TheInitialChoiceFollowsTheRoleInForce) {
  const struct {
    int32_t role;
    UINT choice;
    const char *header;
  } cases[] = {{kRoleCreate, IDC_MODE_CREATE, "is set up to create a wireless network"},
               {kRoleJoin, IDC_MODE_JOIN, "is set up to join a wireless network"},
               {kRoleExtend, IDC_MODE_JOIN, "is set up to join a wireless network"},
               {kRoleWDS, IDC_MODE_JOIN, "is set up to join a wireless network"},
               {kRoleWirelessOff, IDC_MODE_WIRELESS_OFF, "is set up with its wireless network off"},
               {kRoleReplace, IDC_MODE_CREATE, "is set up to create a wireless network"}};
  ServeInState(kSimProductSRP, kStateCreate);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.role);
    auto *page = ShowModePage(c.role);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->initialChoice, c.choice);
    EXPECT_TRUE(Ticked(Item(page, c.choice)));
    EXPECT_NE(ui::test::Dump(page).find(c.header), std::string::npos);
    EXPECT_EQ(assistant().previousNetworkRole, c.role);
    assistant().RemoveAllPages();
  }
}

struct ModeCase {
  const char *name;
  UINT choice;
  std::vector<const char *> capabilities;
  const char *next;
  int32_t role;
};

class ChangedModeTest : public ReconfigurePagesTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ChangedModeTest, TheChangedModeGivesItsRoleEditsAndNextPage) {
  const ModeCase &c = GetParam();
  // A joining station, so that every choice (create too) is a change.
  ServeInState(kSimProductSRP, kStateJoin, c.capabilities);
  auto *page = ShowModePage(kRoleJoin);
  ASSERT_NE(page, nullptr);
  ChooseChange(page);
  Press(Item(page, c.choice));
  EXPECT_EQ(page->currentChoice, c.choice);
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(assistant().networkRole, c.role);
  EXPECT_EQ(Listed(kFlowCategoryInternet), 0);
  if (c.choice == IDC_MODE_WIRELESS_OFF) {
    EXPECT_EQ(Int("bsRM"), 3) << "bridged";
    EXPECT_EQ(RadioInt("bsNM"), kRadioModeOff);
  } else if (c.choice == IDC_MODE_CREATE) {
    // The wireless settings start again from the factory defaults.
    std::string defaultName, name;
    session().GetDefaultNetworkName(defaultName);
    ASSERT_EQ(session().GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name), 0);
    EXPECT_EQ(name, defaultName);
    EXPECT_EQ(RadioInt("bsNM"), kRadioModeCreate);
    Shot("assistant_reconfigure_mode_change.png");
  } else {
    EXPECT_FALSE(session().HasUnsavedChanges()) << "the next pages make the edits";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ChangedModeTest,
    testing::Values(ModeCase{"ExtendOverEthernet", IDC_MODE_ETHERNET_EXTEND, {}, "SlNt", kRoleReplace},
                    ModeCase{"JoinCanExtend", IDC_MODE_JOIN, {"BSTA", "DWDS"}, "Join", kRoleJoin},
                    ModeCase{"Join", IDC_MODE_JOIN, {"BSTA"}, "JoEx", kRoleJoin},
                    ModeCase{"JoinByWDS", IDC_MODE_JOIN, {"WDS-"}, "ExtN", kRoleWDS},
                    ModeCase{"WirelessOff", IDC_MODE_WIRELESS_OFF, {}, "----", kRoleWirelessOff},
                    ModeCase{"Create", IDC_MODE_CREATE, {}, "WSec", kRoleCreate}),
    [](const testing::TestParamInfo<ModeCase> &info) { return std::string(info.param.name); });

struct KeepCase {
  const char *name;
  int32_t state;
  int32_t wdsFlags;
  const char *next;
};

class KeepModeTest : public ReconfigurePagesTest, public testing::WithParamInterface<KeepCase> {};

TEST_P(KeepModeTest, KeepingACreatingStationAddsTheInternetCategoryOnce) {
  const KeepCase &c = GetParam();
  ServeInState(kSimProductSRP, c.state, {"BSTA"}, c.wdsFlags);
  auto *page = ShowModePage(kRoleCreate);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(Next(page), c.next) << "again";
  const bool creates = std::string(c.next) == "WSec";
  EXPECT_EQ(Listed(kFlowCategoryInternet), creates ? 1 : 0);
  EXPECT_EQ(page->addedInternet, creates);
  EXPECT_FALSE(session().HasUnsavedChanges()) << "keeping edits nothing";
  if (!creates) return;
  // Changing the settings afterwards takes the added category out.
  ChooseChange(page);
  Press(Item(page, IDC_MODE_JOIN));
  EXPECT_EQ(Next(page), "JoEx");
  EXPECT_EQ(Listed(kFlowCategoryInternet), 0);
  EXPECT_FALSE(page->addedInternet);
}

INSTANTIATE_TEST_SUITE_P(States, KeepModeTest,
                         testing::Values(KeepCase{"Creates", kStateCreate, 0, "WSec"},
                                         KeepCase{"WDSMain", kStateCreate, kWDSMainFlag, "WSec"},
                                         KeepCase{"Joins", kStateJoin, 0, "----"}),
                         [](const testing::TestParamInfo<KeepCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(ReconfigurePagesTest, AnotherModeDropsTheEditsOfThePreviousOne) {
  ServeInState(kSimProductSRP, kStateCreate, {"BSTA"});
  auto *page = ShowModePage(kRoleCreate);
  ASSERT_NE(page, nullptr);
  ChooseChange(page);
  Press(Item(page, IDC_MODE_WIRELESS_OFF));
  const int32_t connection = Int("bsIC");
  // The edits the wireless and Internet pages of that mode would make.
  ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), "Cellar"), 0);
  ASSERT_EQ(session().BeginChangeGroup(FlowCategoryName(kFlowCategoryInternet)), 0);
  ASSERT_EQ(session().SetInt(C("bsIC"), connection == 2 ? 1 : 2), 0);
  ASSERT_TRUE(session().HasUnsavedChanges());
  Press(Item(page, IDC_MODE_JOIN));
  EXPECT_EQ(NetworkName(), "Orchard") << "the wireless edit is gone";
  EXPECT_EQ(Int("bsIC"), connection) << "the Internet edit is gone";
  // The wireless group was begun again: the next edit is in it, and the
  // same mode once more drops nothing.
  ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), "Cellar"), 0);
  EXPECT_TRUE(session().HasChangeGroup(FlowCategoryName(kFlowCategoryWireless)));
  Press(Item(page, IDC_MODE_JOIN));
  EXPECT_EQ(NetworkName(), "Cellar");
}

TEST_F(ReconfigurePagesTest, KeepAfterChangeRestoresTheInitialModeAndRole) {
  ServeInState(kSimProductSRP, kStateCreate, {"BSTA"});
  auto *page = ShowModePage(kRoleCreate);
  ASSERT_NE(page, nullptr);
  ChooseChange(page);
  Press(Item(page, IDC_MODE_JOIN));
  EXPECT_EQ(Next(page), "JoEx");
  EXPECT_EQ(assistant().networkRole, kRoleJoin);
  ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), "Cellar"), 0);
  ChooseKeep(page);
  EXPECT_EQ(assistant().networkRole, kRoleCreate);
  EXPECT_EQ(page->currentChoice, IDC_MODE_CREATE);
  EXPECT_TRUE(Ticked(Item(page, IDC_MODE_CREATE)));
  EXPECT_FALSE(Ticked(Item(page, IDC_MODE_JOIN)));
  EXPECT_FALSE(Enabled(Item(page, IDC_MODE_CREATE)));
  EXPECT_EQ(NetworkName(), "Orchard") << "the wireless edit is gone";
  // One set of radios, under the keep/change group.
  int radios = 0;
  for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    radios += child->GetDlgCtrlID() == static_cast<int>(IDC_MODE_CREATE);
  }
  EXPECT_EQ(radios, 1);
}

// A dual-band station set up by its user: its own names on each radio,
// WPA2 with a password, and a guest network with WPA/WPA2.
class KeepAfterCreateTest : public ReconfigurePagesTest {
 protected:
  static constexpr int32_t kWPA2 = 7;
  static constexpr int32_t kWPAWPA2 = 5;

  void ServeUsersDualBand() {
    Serve(kSimProductSRP, [](SimStation &sim) {
      ASSERT_TRUE(SimProfile_AddDualBand(&sim));
      SetCapabilities(sim, {"RsIN", "afup", "SySt", "wiPL", "sbDB", "GstN"});
      SetText(sim, "dhBg", "10.0.1.2");
      SetText(sim, "syPW", kPassword);
    });
    ASSERT_EQ(session().SetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), kWPA2), 0);
    ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), "orchard-pass"), 0);
    ASSERT_EQ(session().SetBoolAtPath(GuestPath("bsGE").c_str(), true), 0);
    ASSERT_EQ(session().SetStringAtPath(GuestPath("bsGN").c_str(), "Orchard Guests"), 0);
    ASSERT_EQ(session().SetIntAtPath(GuestPath("bsGS").c_str(), kWPAWPA2), 0);
    ASSERT_EQ(session().SetStringAtPath(GuestPath("bsGP").c_str(), "guest-pass"), 0);
    WriteAndReadBack();
    ASSERT_EQ(StationText(RadioPath(0, "raNm")), "Orchard");
    ASSERT_EQ(StationText(RadioPath(1, "raNm")), "Orchard-5");
    ASSERT_EQ(StationInt(GuestPath("bsGS")), kWPAWPA2);
  }
  static std::string RadioPath(int radio, const char *code) {
    std::string path;
    MakeRadioKeyPath(&path, radio, CodeOf(code));
    return path;
  }
  // "Change some settings", on to the wireless mode page, and "Change
  // these settings" there.
  void ChangeTheMode(AssistantReconfigureChangeAPModePage **page) {
    ASSERT_NE(Show<AssistantReconfigurePage>("Reco"), nullptr);
    ASSERT_EQ(Continue(), "BaPW");
    ASSERT_EQ(Continue(), "RCAP");
    *page = dynamic_cast<AssistantReconfigureChangeAPModePage *>(assistant().ActiveAssistantPage());
    ASSERT_NE(*page, nullptr);
    ChooseChange(*page);
  }
  // Continue, as the main window's button; the page shown after it.
  std::string Continue() {
    assistant().OnGoNext(0, 0);
    ui::test::Pump();
    return Shown();
  }
  std::string GoBack() {
    assistant().OnGoBack(0, 0);
    ui::test::Pump();
    return Shown();
  }
  std::string Shown() {
    AssistantConfigPage *page = assistant().ActiveAssistantPage();
    return page ? PropertyCodeToString(page->pageId()) : "none";
  }
};

// "Change some settings", create a network (the factory's wireless
// settings), back, "Use this device's current settings" and Discard
// Changes, then on to the confirmation: what reaches the station is the
// station's own names on both radios and its own guest security.
TEST_F(KeepAfterCreateTest, KeepingTheCurrentSettingsAfterCreateWritesTheStationsOwn) {
  ServeUsersDualBand();
  AssistantReconfigureChangeAPModePage *page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChangeTheMode(&page));
  ASSERT_TRUE(Ticked(Item(page, IDC_MODE_CREATE)));
  ASSERT_EQ(Continue(), "WSec");
  std::string defaultName;
  session().GetDefaultNetworkName(defaultName);
  EXPECT_EQ(NetworkName(), defaultName) << "create starts from the factory's name";
  ASSERT_EQ(GoBack(), "RCAP");

  ShownAlert discard;
  AnswerAlert(&discard);
  Press(Item(page, IDC_RECONFIGURE_KEEP));
  EXPECT_FALSE(page->changeChosen);
  EXPECT_EQ(discard.count, 1);
  EXPECT_EQ(discard.message.find("default"), std::string::npos) << discard.message;
  EXPECT_NE(discard.message.find("current settings"), std::string::npos) << discard.message;
  EXPECT_EQ(NetworkName(), "Orchard");

  std::vector<std::string> walked;
  for (int step = 0; step < 6 && Shown() != "CnfC"; ++step) walked.push_back(Continue());
  ASSERT_EQ(Shown(), "CnfC") << testing::PrintToString(walked);
  WriteAndReadBack();
  EXPECT_EQ(StationText(RadioPath(0, "raNm")), "Orchard");
  EXPECT_EQ(StationText(RadioPath(1, "raNm")), "Orchard-5");
  EXPECT_EQ(StationInt(GuestPath("bsGS")), kWPAWPA2);
}

// The README's station: the 5 GHz radio first, each radio with a name of its
// own, and a guest network on the 2.4 GHz radio alone; every network with the
// security of the test's parameter: WPA/WPA2 as the file holds it, or WPA
// alone (raWM 3), which the security choices of these radio modes do not list.
class KeepEverythingTest : public KeepAfterCreateTest, public testing::WithParamInterface<int32_t> {
 protected:
  static constexpr const char *kNetworks[] = {"WiFi.radios.[0].", "WiFi.radios.[1].", "WiFi.radios.[1].vaps.[0]."};

  void ServeReadmeStation(int32_t security) {
    KVOwned root(ReadStationFixture("config_station.plist"));
    KVOwned raWM(KVNumberCreate(nullptr, kKVNumberSInt32Type, &security));
    for (const char *network : kNetworks) {
      ASSERT_EQ(KVSetValueAtKeyPath(root.get(), (std::string(network) + "raWM").c_str(), raWM.get()), 0) << network;
    }
    SimStore store;
    std::string failed;
    ASSERT_EQ(SimStore_LoadObject(root.get(), &store, &failed), 0) << failed;
    Serve(kSimProductSRP, [&store](SimStation &sim) { sim.SetStore(std::move(store)); });
  }
};

// Continue on every page, each keeping the station's current settings, then
// the assistant's write: the station keeps each network's name and security,
// and gains no guest network on the 5 GHz radio.
TEST_P(KeepEverythingTest, KeepingEveryPageWritesTheStationsOwnNamesAndSecurity) {
  const int32_t security = GetParam();
  ASSERT_NO_FATAL_FAILURE(ServeReadmeStation(security));
  ASSERT_NE(Show<AssistantReconfigurePage>("Reco"), nullptr);
  std::vector<std::string> walked;
  for (int step = 0; step < 10 && Shown() != "CnfC"; ++step) walked.push_back(Continue());
  ASSERT_EQ(Shown(), "CnfC") << testing::PrintToString(walked);
  assistant().PrepareForWrite();
  WriteAndReadBack();
  const char *names[] = {"Office 5", "Office", "Office Guest"};
  for (size_t n = 0; n < std::size(kNetworks); ++n) {
    SCOPED_TRACE(kNetworks[n]);
    EXPECT_EQ(StationText(std::string(kNetworks[n]) + "raNm"), names[n]);
    EXPECT_EQ(StationInt(std::string(kNetworks[n]) + "raWM"), security);
  }
  EXPECT_EQ(session().GetValueAtPath("WiFi.radios.[0].vaps", kModeDevice), nullptr)
      << CompactXML(session().GetValueAtPath("WiFi", kModeDevice));
}

INSTANTIATE_TEST_SUITE_P(WPAWithWPA2AndWPAAlone, KeepEverythingTest, testing::Values(4, 3));

}  // namespace

namespace {

// "Change some settings", then turning the wireless off on a station that
// can: the wireless pages are skipped, and the station holds the radio off
// and bridging after the write.
TEST_F(KeepAfterCreateTest, TurningTheWirelessOffReachesTheStation) {
  Serve(kSimProductSRP, [](SimStation &sim) {
    SetCapabilities(sim, {"RsIN", "afup", "BSTA", "DisW"});
    SetText(sim, "dhBg", "10.0.1.2");
    SetText(sim, "syPW", kPassword);
  });
  AssistantReconfigureChangeAPModePage *page = nullptr;
  ASSERT_NO_FATAL_FAILURE(ChangeTheMode(&page));
  Press(Item(page, IDC_MODE_WIRELESS_OFF));
  std::vector<std::string> walked{Continue()};
  for (int step = 0; step < 6 && Shown() != "CnfC"; ++step) walked.push_back(Continue());
  ASSERT_EQ(Shown(), "CnfC") << testing::PrintToString(walked);
  EXPECT_EQ(std::find(walked.begin(), walked.end(), "WSec"), walked.end()) << testing::PrintToString(walked);
  WriteAndReadBack();
  EXPECT_EQ(StationInt(GuestPath("bsNM")), kRadioModeOff);
  int32_t sharing = -1;
  EXPECT_EQ(session().GetInt(C("bsRM"), &sharing, kModeDevice), 0);
  EXPECT_EQ(sharing, 3) << "bridged";
}

}  // namespace
