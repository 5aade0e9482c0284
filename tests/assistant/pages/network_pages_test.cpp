// The create-or-join page ('CrJo') and the network name page ('NNam') on
// stations read from the simulated station: the preselected choice, the
// join, extend and plain branches with the factory settings when a client
// station turns to creating, and the names the page proposes, asks about,
// refuses and stores.
#include <algorithm>
#include <string>
#include <vector>

#include "app/display/owned_names.h"
#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/create_or_join_page.h"
#include "assistant/pages/network_name_page.h"
#include "assistant/pages/radio_settings.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

// raSt, the radio's state, and wdFl, its WDS flags, as a station reports them.
constexpr int32_t kStateCreate = 0;
constexpr int32_t kStateJoin = 1;
constexpr int32_t kWDSMainFlag = 0x1;
// The value expected in the setting bsWM once the station is set to extend, not one of the wdFl
// flags served to the page.
constexpr int32_t kWDSRemote = 3;

class NetworkPagesTest : public AssistantPagesTest {
 protected:
  // No capabilities are reported by default, unlike a station that can join or extend, so each
  // test names those it depends on, such as BSTA or WDS-.
  struct Shape {
    std::vector<const char *> capabilities = {};
    int32_t state = kStateCreate;
    int32_t wdsFlags = 0;
    bool unconfigured = false;
    int32_t model = 0;  // syWD, when another product's
  };
  // Must run before Show, since the page chooses and words its controls by these settings. A zero
  // model or a false unconfigured sends nothing and keeps the simulated station's own value.
  void ServeShaped(const Shape &shape) {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetNumber(sim, "raSt", shape.state);
      SetNumber(sim, "wdFl", shape.wdsFlags);
      SetText(sim, "dhBg", "10.0.1.2");  // what the factory settings derive the LAN address from
      SetCapabilities(sim, shape.capabilities);
      if (shape.unconfigured) SetNumber(sim, "syFl", kUnconfiguredFlag);
      if (shape.model) SetNumber(sim, "syWD", shape.model);
    });
  }
  // Gives the name held in the session, which lets tests tell a name that Next has stored from one
  // merely typed into the page.
  std::string NetworkName() {
    std::string name;
    EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name), 0);
    return name;
  }
  int32_t RadioInt(const std::string &path) {
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(path.c_str(), &value), 0) << path;
    return value;
  }
  // bsWM is read from the radio that the handle gives as the 2 GHz one, while the other radio
  // settings here go through AnyRadioPath. The index depends on the station, so call this after
  // serving it.
  std::string WDSModePath() {
    std::string path;
    MakeRadioKeyPath(&path, BaseStationHandle_Get2GHzRadioIndex(session().GetHandle()), C("bsWM"));
    return path;
  }
  static std::string PageText(const char *key) { return LocalizedText(kPageTitlesTable, key).ToUtf8(); }
  // Answers the next alert with the button and records it in *alert.
  static void AnswerAlertWith(UINT button, ShownAlert *alert) {
    // The lambda runs later, when the dialog opens, so *alert must still exist then. It answers
    // one dialog; a test that expects a second must call this again. The count adds up over calls,
    // while the message is replaced by the latest.
    ui::test::OnNextModal([alert, button](CDialog *dialog) {
      ++alert->count;
      CString text;
      dialog->GetDlgItem(IDC_ERROR_MESSAGE)->GetWindowText(text);
      alert->message = text.ToUtf8();
      EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(button)));
    });
  }
};

// ---- CrJo ----

struct PreselectCase {
  const char *name;
  int32_t state;
  int32_t wdsFlags;
  // True checks the first showing, where role is not used. False goes through Next, puts role in
  // force and sets the page up again.
  bool firstShow;
  int32_t role;
  bool create;
};

class CreatePreselectTest : public NetworkPagesTest, public testing::WithParamInterface<PreselectCase> {};

TEST_P(CreatePreselectTest, CreateIsPreselectedByTheModeThenByTheRole) {
  const PreselectCase &c = GetParam();
  ServeShaped({.capabilities = {"BSTA"}, .state = c.state, .wdsFlags = c.wdsFlags});
  auto *page = Show<AssistantCreateOrJoinNetworkPage>("CrJo");
  ASSERT_NE(page, nullptr);
  if (!c.firstShow) {
    // Set up again after its Next: the role in force decides.
    Next(page);
    // Set after Next and not before it, because Next stores the role of the ticked choice and
    // would overwrite this one.
    assistant().networkRole = c.role;
    page->SetUpPage();
  }
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Ticked(Item(page, IDC_CREATE_NETWORK)), c.create);
  EXPECT_EQ(Ticked(Item(page, IDC_USE_CURRENT_NETWORK)), !c.create);
  if (c.firstShow) {
    EXPECT_FALSE(session().HasUnsavedChanges()) << "showing the page edits nothing";
  }
}

// The last two cases set the state against the role: a joining station with kRoleCreate ticks
// Create, and a creating one with kRoleJoin ticks the current network. The first three also name
// an opposite role, but the test doesn't apply it.
INSTANTIATE_TEST_SUITE_P(
    Modes, CreatePreselectTest,
    testing::Values(PreselectCase{"Creates", kStateCreate, 0, true, kRoleJoin, true},
                    PreselectCase{"WDSMain", kStateCreate, kWDSMainFlag, true, kRoleJoin, true},
                    PreselectCase{"Joins", kStateJoin, 0, true, kRoleCreate, false},
                    PreselectCase{"LaterCreateRole", kStateJoin, 0, false, kRoleCreate, true},
                    PreselectCase{"LaterJoinRole", kStateCreate, 0, false, kRoleJoin, false}),
    [](const testing::TestParamInfo<PreselectCase> &info) { return std::string(info.param.name); });

struct WordingCase {
  const char *name;
  std::vector<const char *> capabilities;
  const char *title;  // of the current-network radio; null: none
  const char *description;
  bool moreInfo;
};

class CreateOrJoinWordingTest : public NetworkPagesTest, public testing::WithParamInterface<WordingCase> {};

TEST_P(CreateOrJoinWordingTest, TheCurrentNetworkChoiceIsWordedByWhatTheStationCanDo) {
  const WordingCase &c = GetParam();
  ServeShaped({.capabilities = c.capabilities});
  auto *page = Show<AssistantCreateOrJoinNetworkPage>("CrJo");
  ASSERT_NE(page, nullptr);
  if (c.title) {
    EXPECT_EQ(TextOf(Item(page, IDC_USE_CURRENT_NETWORK)), PageText(c.title));
  } else {
    EXPECT_EQ(Item(page, IDC_USE_CURRENT_NETWORK), nullptr) << "creating is the one choice";
    EXPECT_TRUE(Ticked(Item(page, IDC_CREATE_NETWORK)));
  }
  const std::string dump = ui::test::Dump(page);
  // The description is a fragment searched for in the dump of the whole page, so it need not be a
  // full sentence or name its control.
  EXPECT_NE(dump.find(c.description), std::string::npos) << dump;
  EXPECT_EQ(page->MoreInfoKey().IsEmpty(), !c.moreInfo);
  // The music sentence only for a station that plays music.
  const bool music =
      std::find(c.capabilities.begin(), c.capabilities.end(), std::string("mDft")) != c.capabilities.end();
  // Compares two truths, so the sentence must be missing without mDft as well as present with it.
  // The search above compares with a std::string and so matches by characters, not by pointer.
  EXPECT_EQ(dump.find(PageText("breezeModeHeader")) != std::string::npos, music);
  Shot(std::string("assistant_create_or_join_") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    Stations, CreateOrJoinWordingTest,
    testing::Values(
        WordingCase{"Joins", {"BSTA", "mDft"}, "breezeClientRadio", "Update my ", false},
        WordingCase{
            "Extends", {"WDS-"}, "summitClientRadio", "to extend the range of your wireless network", true},
        WordingCase{"Neither", {}, nullptr, "to share a broadband Internet connection", true}),
    [](const testing::TestParamInfo<WordingCase> &info) { return std::string(info.param.name); });

struct BranchCase {
  const char *name;
  std::vector<const char *> capabilities;
  int32_t state;
  bool create;
  const char *next;
  bool factoryDefaults;
};

class CreateOrJoinBranchTest : public NetworkPagesTest, public testing::WithParamInterface<BranchCase> {};

TEST_P(CreateOrJoinBranchTest, TheChoiceGivesTheRoleEditsAndNextPage) {
  const BranchCase &c = GetParam();
  ServeShaped({.capabilities = c.capabilities, .state = c.state});
  // Both flags start as true, so the checks after Show prove that they were cleared and not merely
  // false all along.
  assistant().wdsBridging = true;
  assistant().extending = true;
  auto *page = Show<AssistantCreateOrJoinNetworkPage>("CrJo");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(assistant().wdsBridging) << "cleared when the page is made";
  EXPECT_FALSE(assistant().extending);
  Press(Item(page, c.create ? IDC_CREATE_NETWORK : IDC_USE_CURRENT_NETWORK));
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(assistant().networkRole, c.create ? kRoleCreate : kRoleJoin);
  std::string defaultName;
  session().GetDefaultNetworkName(defaultName);
  // The network name tells whether the factory settings were applied: it must equal the default
  // name in JoinerCreates and differ from it in the other cases.
  EXPECT_EQ(NetworkName() == defaultName, c.factoryDefaults) << NetworkName();
  // Looks at the first capability alone, so a case with WDS- must list it first. The test for
  // empty comes before the index because PlainCreates has no capabilities.
  const bool wds = !c.capabilities.empty() && std::string(c.capabilities[0]) == "WDS-";
  if (wds) {
    EXPECT_EQ(RadioInt(AnyRadioPath(C("bsNM"))), c.create ? kRadioModeCreate : kRadioModeWDS);
    if (!c.create) {
      // Extending takes two settings together, bsNM at the WDS mode and bsWM at 3. Both are
      // checked in the session and again on the station after the write.
      EXPECT_EQ(RadioInt(WDSModePath()), kWDSRemote);
      WriteAndReadBack();
      EXPECT_EQ(StationInt(AnyRadioPath(C("bsNM"))), kRadioModeWDS);
      EXPECT_EQ(StationInt(WDSModePath()), kWDSRemote);
    }
  } else if (!c.factoryDefaults) {
    // Reached by JoinerJoins, CreatorCreates and PlainCreates, where Next gives a role and a page
    // but must edit nothing.
    EXPECT_FALSE(session().HasUnsavedChanges());
  }
}

// The factory settings come in when a BSTA station that joins turns to creating. CreatorCreates
// keeps its name because it creates already, and PlainCreates keeps its own, though its state is
// join, because it lacks BSTA.
INSTANTIATE_TEST_SUITE_P(
    Branches, CreateOrJoinBranchTest,
    testing::Values(BranchCase{"JoinerJoins", {"BSTA"}, kStateJoin, false, "JoEx", false},
                    BranchCase{"JoinerCreates", {"BSTA"}, kStateJoin, true, "NNam", true},
                    BranchCase{"CreatorCreates", {"BSTA"}, kStateCreate, true, "NNam", false},
                    BranchCase{"WDSCreates", {"WDS-"}, kStateCreate, true, "NNam", false},
                    BranchCase{"WDSExtends", {"WDS-"}, kStateCreate, false, "ExtN", false},
                    BranchCase{"PlainCreates", {}, kStateJoin, true, "NNam", false}),
    [](const testing::TestParamInfo<BranchCase> &info) { return std::string(info.param.name); });

// ---- NNam ----

class NetworkNameProposalTest : public NetworkPagesTest, public testing::WithParamInterface<bool> {};

TEST_P(NetworkNameProposalTest, ANewStationGetsOwnedNamesAConfiguredOneItsOwn) {
  const bool unconfigured = GetParam();
  ServeShaped({.unconfigured = unconfigured});
  auto *page = Show<AssistantNetworkNamePage>("NNam");
  ASSERT_NE(page, nullptr);
  CString network, station, product;
  // The expected names are built with the owned-name functions and not written out, because they
  // depend on the user logged in where the test runs.
  ProductNameForStation(&session(), &product, true);
  MakeUserOwnedName(LocalizedText(kPageTitlesTable, "genericWirelessNetwork"), &network, 32);
  MakeUserOwnedName(product, &station, 32);
  if (unconfigured) {
    // An empty name would make the comparison below say nothing about owned names, so the test
    // stops here instead.
    ASSERT_FALSE(network.IsEmpty()) << "the login user is known";
    EXPECT_EQ(TextOf(page->layout.FindControlForCode(C("raNm"))), network.ToUtf8());
    EXPECT_EQ(TextOf(Item(page, "syNm")), station.ToUtf8());
  } else {
    // ServeShaped sets no names, so these two are the simulated station's own, and a configured
    // station must keep them.
    EXPECT_EQ(TextOf(page->layout.FindControlForCode(C("raNm"))), "Orchard");
    EXPECT_EQ(TextOf(Item(page, "syNm")), "Attic");
  }
  EXPECT_FALSE(session().HasUnsavedChanges()) << "showing the page edits nothing";
  EXPECT_EQ(page->MoreInfoKey(), CString(u"NameMoreInfo"));
  Shot(std::string("assistant_network_name_") + (unconfigured ? "new" : "configured") + ".png");
}

INSTANTIATE_TEST_SUITE_P(Stations, NetworkNameProposalTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "New" : "Configured");
                         });

TEST_F(NetworkPagesTest, ANonASCIINetworkNameIsAskedAboutFirst) {
  ServeShaped({});
  auto *page = Show<AssistantNetworkNamePage>("NNam");
  ASSERT_NE(page, nullptr);
  CWnd *network = page->layout.FindControlForCode(C("raNm"));
  Retype(network, u"Caf\u00e9");
  ShownAlert asked;
  AnswerAlertWith(IDCANCEL, &asked);
  // Cancel keeps the user on the page: Next is refused, the focus goes to the network's field and
  // the session still has the old name.
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(asked.count, 1);
  EXPECT_NE(asked.message.find("non-ASCII characters. Some client computers"), std::string::npos)
      << asked.message;
  EXPECT_NE(asked.message.find("\n\nContinue using these non-ASCII characters?"), std::string::npos);
  EXPECT_TRUE(Focused(network));
  EXPECT_EQ(NetworkName(), "Orchard") << "nothing stored";
  // The typed name is still in the field, so a second Next asks again and needs its own answer.
  // The same record is used for both, which is why the count reaches 2.
  AnswerAlertWith(IDOK, &asked);
  EXPECT_EQ(Next(page), "BaPW");
  EXPECT_EQ(asked.count, 2);
  // The session gives the name as UTF-8, where the one accented letter takes the two bytes c3 a9.
  EXPECT_EQ(NetworkName(), "Caf\xc3\xa9");
}

struct EmptyNameCase {
  const char *name;
  int32_t model;
  bool networkEmpty;
  const char *message;  // how the alert begins; null: missingNetworkName
};

class EmptyNameTest : public NetworkPagesTest, public testing::WithParamInterface<EmptyNameCase> {};

TEST_P(EmptyNameTest, EmptyNamesAreRefusedWithTheirAlerts) {
  const EmptyNameCase &c = GetParam();
  ServeShaped({.model = c.model});
  auto *page = Show<AssistantNetworkNamePage>("NNam");
  ASSERT_NE(page, nullptr);
  CWnd *network = page->layout.FindControlForCode(C("raNm"));
  CWnd *station = Item(page, "syNm");
  Retype(c.networkEmpty ? network : station, u"");
  // The other field gets a new and valid name, so the checks at the end show that a refusal stores
  // neither of the two.
  Retype(c.networkEmpty ? station : network, u"Cellar");
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  const std::string expected = c.message ? c.message : PageText("missingNetworkName");
  // rfind with position 0 can match at the very start alone, so this asks whether the message
  // begins with the expected text. For an empty station name that is the article: "An " for the
  // simulated station's own model, "A " for 109.
  EXPECT_EQ(alert.message.rfind(expected, 0), 0u) << alert.message;
  EXPECT_TRUE(Focused(c.networkEmpty ? network : station));
  EXPECT_EQ(NetworkName(), "Orchard") << "a refusal stores nothing";
  EXPECT_EQ(Text("syNm"), "Attic");
}

INSTANTIATE_TEST_SUITE_P(Names, EmptyNameTest,
                         testing::Values(EmptyNameCase{"Network", 0, true, nullptr},
                                         EmptyNameCase{"Station", 0, false, "An "},
                                         EmptyNameCase{"StationAlternateArticle", 109, false, "A "}),
                         [](const testing::TestParamInfo<EmptyNameCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(NetworkPagesTest, OneNameServesTheStationItsSpeakersAndItsDisk) {
  ServeShaped({.capabilities = {"mDft", "IntD"}});
  auto *page = Show<AssistantNetworkNamePage>("NNam");
  ASSERT_NE(page, nullptr);
  EXPECT_NE(ui::test::Dump(page).find("Rewinder"), std::string::npos) << "the internal disk's header";
  Retype(page->layout.FindControlForCode(C("raNm")), u"Cellar");
  Retype(Item(page, "syNm"), u"Loft");
  EXPECT_EQ(Next(page), "BaPW");
  EXPECT_EQ(NetworkName(), "Cellar");
  // One field feeds three settings: Loft, typed as the station's name, must also turn up in auNN
  // and IDNm. The network's name has its own field and stays separate.
  EXPECT_EQ(Text("syNm"), "Loft");
  EXPECT_EQ(Text("auNN"), "Loft");
  EXPECT_EQ(Text("IDNm"), "Loft");
  WriteAndReadBack();
  EXPECT_EQ(StationText(AnyRadioPath(C("raNm"))), "Cellar");
  // Read from the station this time, to show that the write carries the two copied names as well
  // as syNm.
  for (const char *code : {"syNm", "auNN", "IDNm"}) EXPECT_EQ(StationText(code), "Loft") << code;
}

TEST_F(NetworkPagesTest, OnTheWayToManualSetupAnEmptyStationNameIsLeftAlone) {
  ServeShaped({});
  auto *page = Show<AssistantNetworkNamePage>("NNam");
  ASSERT_NE(page, nullptr);
  // With this set before Next, the empty station name that EmptyNameTest sees refused is let
  // through. The new network name is stored as usual, but syNm keeps Attic, so the empty text
  // doesn't replace a name.
  page->switchingToManual = true;
  Retype(page->layout.FindControlForCode(C("raNm")), u"Cellar");
  Retype(Item(page, "syNm"), u"");
  EXPECT_EQ(Next(page), "----");
  EXPECT_EQ(NetworkName(), "Cellar");
  EXPECT_EQ(Text("syNm"), "Attic");
}

}  // namespace
