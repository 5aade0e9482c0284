// The wireless security page ('WSec') on stations read from the simulated
// station: the security a new station is proposed, the password fields as
// the security changes, the name questions, the open-network problem, the
// next page by region support, and what Next refuses (alert, page, text and
// focus kept, nothing written).
#include <cstring>
#include <string>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/network_choice_pages.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/wireless_security_page.h"
#include "platform/res/res_table_ids.h"
#include "platform/locale/locale_info.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/sim/station/sim_profiles.h"

namespace {

using four_char_codes::C;

// raWM, the radio's security kind as a station reports it.
constexpr int32_t kKindNone = 0;
constexpr int32_t kKindWEP128 = 2;
constexpr int32_t kKindWPAWPA2 = 4;  // with rTSN: a Transitional Security Network
constexpr int32_t kKindWPA2 = 5;

// The station as Serve shapes it.
struct Shape {
  // The defaults describe a configured WPA2 station, so ServeShaped({}) serves that and a test
  // names just what differs. Designated initializers must follow the order of declaration, so
  // moving a field can break the tests that name several.
  std::vector<const char *> capabilities = {"WPA-", "AES-"};
  bool unconfigured = false;
  int32_t kind = kKindWPA2;
  bool tsn = false;
  bool enterprise = false;
  bool ignoreList = false;
  const char *networkName = nullptr;  // raNm, when not the profile's
  std::vector<int32_t> regions = {};    // the regions of syLR, when any
  std::vector<uint32_t> problems = {};  // reported in the status, when any
};

// ServeShaped sets up the station, ShowPage builds the page from it, and Mode and RadioText read
// what the session holds, edits included. What the station itself holds is read with StationText
// and StationInt after WriteAndReadBack. Password and Verify look their field up on each call, so
// they stay right when the page rebuilds its controls.
class WirelessSecurityPageTest : public AssistantPagesTest {
 protected:
  // The password orchard-pass is stored whatever the kind, even for a station without security or
  // an unconfigured one. The optional properties are set just when the shape asks for them;
  // otherwise the profile's state stands.
  void ServeShaped(const Shape &shape) {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetCapabilities(sim, shape.capabilities);
      SetNumber(sim, "raWM", shape.kind);
      const std::string password = "orchard-pass";
      // The credential is the 12 bytes of the text without a terminating zero.
      KVOwned credential(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(password.data()),
                                      static_cast<int32_t>(password.size())));
      ASSERT_EQ(sim.SetProperty(CodeOf("raCr"), credential.get()), 0);
      if (shape.tsn) {
        ASSERT_EQ(sim.SetProperty(CodeOf("rTSN"), kKVBooleanTrue), 0);
      }
      if (shape.enterprise) {
        ASSERT_EQ(sim.SetProperty(CodeOf("raEA"), kKVBooleanTrue), 0);
      }
      if (shape.unconfigured) SetNumber(sim, "syFl", kUnconfiguredFlag);
      if (shape.ignoreList) ReportIgnoreList(sim);
      if (shape.networkName) SetText(sim, "raNm", shape.networkName);
      if (!shape.regions.empty()) {
        KVOwned regulatory;
        // Receives the inner array through the %@ placeholder, so the loop can append to it. It is
        // a plain reference that is not released here and is used while regulatory is alive.
        KVTypeRef regions = nullptr;
        ASSERT_EQ(KVCreateFormatted(nullptr, regulatory.out(), "{regions=[%@]}", &regions), 0);
        for (int32_t region : shape.regions) {
          ASSERT_EQ(KVAppendFormatted(nullptr, regions, "{region=%i}", region), 0);
        }
        ASSERT_EQ(sim.SetProperty(CodeOf("syLR"), regulatory.get()), 0);
        // The last region listed is also the station's own, so the order of the list matters: {0,
        // 16, 3} offers three regions and puts the station in 3.
        SetNumber(sim, "syRe", shape.regions.back());
      }
      if (!shape.problems.empty()) {
        ASSERT_TRUE(SimProfile_SetProblems(&sim, shape.problems));
        SetNumber(sim, "ctim", 1700000000);  // configured: its problems are all reported
      }
    });
  }
  AssistantWirelessSecurityPage *ShowPage() { return Show<AssistantWirelessSecurityPage>("WSec"); }
  // A failed read records a failure and returns -1, which matches none of the modes the tests
  // expect. Like RadioText, it uses EXPECT because a function that returns a value cannot hold a
  // fatal assertion.
  int32_t Mode() {
    int32_t mode = -1;
    EXPECT_EQ(session().GetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), &mode), 0);
    return mode;
  }
  // The status is checked as well as the text, so a failed read cannot pass for an empty value
  // where a test expects "".
  std::string RadioText(const char *code) {
    std::string text;
    EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(CodeOf(code)).c_str(), &text), 0) << code;
    return text;
  }
  static CWnd *Password(AssistantWirelessSecurityPage *page) { return page->layout.FindControlForCode(C("bsSK")); }
  static CWnd *Verify(AssistantWirelessSecurityPage *page) { return page->layout.FindVerifyField(C("bsSK")); }
  // Fills both fields with the same text, so a refusal in these tests comes from the password
  // itself and not from a mismatch.
  static void TypePassword(AssistantWirelessSecurityPage *page, const char16_t *text) {
    Retype(Password(page), text);
    Retype(Verify(page), text);
  }
};

// ---- The proposed security ----

struct ProposalCase {
  const char *name;
  std::vector<const char *> capabilities;
  // The expected bsSM value. It is checked beside the button because the WPA button stands for
  // both mode 7 and mode 4.
  int32_t mode;
  UINT radio;
};

class ProposedSecurityTest : public WirelessSecurityPageTest, public testing::WithParamInterface<ProposalCase> {};

// The reported kind stays WPA2 in the three cases while the expected mode goes from 7 to 4 to 3,
// so the proposal has to follow the capabilities and not raWM.
TEST_P(ProposedSecurityTest, ANewStationIsProposedTheBestSecurityItOffers) {
  const ProposalCase &c = GetParam();
  ServeShaped({.capabilities = c.capabilities, .unconfigured = true});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Mode(), c.mode);
  EXPECT_TRUE(Ticked(Item(page, c.radio)));
  EXPECT_FALSE(Ticked(Item(page, IDC_SECURITY_NONE)));
  EXPECT_TRUE(Shown(Password(page)));
}

INSTANTIATE_TEST_SUITE_P(
    Capabilities, ProposedSecurityTest,
    testing::Values(ProposalCase{"WPA2", {"WPA-", "AES-"}, 7, IDC_SECURITY_WPA},
                    ProposalCase{"WPA", {"WPA-"}, 4, IDC_SECURITY_WPA},
                    ProposalCase{"WEP", {}, 3, IDC_SECURITY_WEP}),
    [](const testing::TestParamInfo<ProposalCase> &info) { return std::string(info.param.name); });

TEST_F(WirelessSecurityPageTest, AConfiguredStationShowsItsOwnSecurityAndShowingWritesNothing) {
  ServeShaped({});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Ticked(Item(page, IDC_SECURITY_WPA)));
  // This is the text of the raCr bytes that ServeShaped stored, so it shows that the password is
  // read from the station into both fields.
  EXPECT_EQ(TextOf(Password(page)), "orchard-pass");
  EXPECT_EQ(TextOf(Verify(page)), "orchard-pass");
  EXPECT_FALSE(session().HasUnsavedChanges()) << "showing the page edits nothing";
  EXPECT_EQ(page->MoreInfoKey().ToUtf8(), "SecurityMoreInfo");
}

struct NameCase {
  const char *name;
  std::string current;
  std::string proposed;
};

class ProposedNameTest : public WirelessSecurityPageTest, public testing::WithParamInterface<NameCase> {};

// Thirty-two a's plus the 5-byte suffix would be 37 bytes, so the name is cut to 27. In the third
// case the name is 26 a's, a two-byte character and 4 b's; byte 27 falls inside that character, so
// the cut moves back to 26 and the result is 31 bytes.
TEST_P(ProposedNameTest, AnAdditionalNetworkIsProposedTheNameWithItsBandCutToFit) {
  const NameCase &c = GetParam();
  ServeShaped({.unconfigured = true, .networkName = c.current.c_str()});
  // The choice and the role are set before the page is shown, because the proposed name is already
  // in the field when the page appears.
  assistant().networkChoiceId = IDC_CHOICE_CREATE;
  assistant().networkRole = kRoleAdditional;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(TextOf(Item(page, "raNm")), c.proposed);
  EXPECT_NE(ui::test::Dump(page).find("Give it a name"), std::string::npos) << "asks for another name";
}

// The network name holds at most 32 bytes; " 5GHz" takes 5.
INSTANTIATE_TEST_SUITE_P(
    Names, ProposedNameTest,
    testing::Values(NameCase{"Fits", "Orchard", "Orchard 5GHz"},
                    NameCase{"Cut", std::string(32, 'a'), std::string(27, 'a') + " 5GHz"},
                    NameCase{"CutBeforeACharacter", std::string(26, 'a') + "\u00e9" + std::string(4, 'b'),
                             std::string(26, 'a') + " 5GHz"}),
    [](const testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

// ---- The password fields as the security changes ----

TEST_F(WirelessSecurityPageTest, LeavingWEPEmptiesThePasswordLeavingNoneDoesNot) {
  ServeShaped({});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_SECURITY_WEP));
  EXPECT_EQ(Mode(), 3);
  // Thirteen characters are the 13 bytes of a 128 bit WEP key, and also long enough for a WPA
  // password. The field is therefore emptied because the kind changed, not because the length is
  // wrong.
  TypePassword(page, u"thirteenchars");
  Press(Item(page, IDC_SECURITY_WPA));
  EXPECT_EQ(Mode(), 7);
  EXPECT_EQ(TextOf(Password(page)), "") << "a WEP key is no WPA password";
  EXPECT_EQ(TextOf(Verify(page)), "");

  TypePassword(page, u"long enough password");
  Press(Item(page, IDC_SECURITY_NONE));
  EXPECT_EQ(Mode(), 1);
  EXPECT_FALSE(Shown(Password(page)));
  // Choosing no security hides the fields but keeps their text, so coming back to WPA shows the
  // password again. The step from WEP above is the one that clears it.
  Press(Item(page, IDC_SECURITY_WPA));
  EXPECT_TRUE(Shown(Password(page)));
  EXPECT_EQ(TextOf(Password(page)), "long enough password") << "none held no password to clear";
}

// ---- Next ----

TEST_F(WirelessSecurityPageTest, AnAccentedNameAsksAndCancelKeepsThePage) {
  ServeShaped({});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // Kept to show that a cancelled question leaves the session's name alone although the field
  // still holds the new text.
  const std::string before = RadioText("raNm");
  CWnd *name = Item(page, "raNm");
  Retype(name, u"Caf\u00e9");
  ShownAlert alert;
  AnswerAlertWith(IDCANCEL, &alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_NE(alert.message.find("non-ASCII"), std::string::npos) << alert.message;
  EXPECT_TRUE(Focused(name));
  EXPECT_EQ(TextOf(name), "Caf\u00e9");
  EXPECT_EQ(RadioText("raNm"), before);

  // The same ShownAlert is used again and its count goes on, so 2 below means one question for
  // each of the two calls to Next.
  AnswerAlertWith(IDOK, &alert);
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_EQ(alert.count, 2);
  EXPECT_EQ(RadioText("raNm"), "Caf\u00e9");
}

TEST_F(WirelessSecurityPageTest, NoSecurityOnAStationWithStatusAsksAboutTheOpenNetwork) {
  // The station reports SySt and an ignore list. The None case of SecurityWrittenTest serves
  // neither, and there Next goes on to SWan without a question.
  ServeShaped({.capabilities = {"WPA-", "AES-", "SySt"}, .ignoreList = true});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_SECURITY_NONE));
  ShownAlert alert;
  AnswerAlert(&alert);  // OK stays on the page
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_EQ(alert.title, "Unsecured Wireless Network");
}

struct NextCase {
  const char *name;
  std::vector<const char *> capabilities;
  int32_t role;
  const char *next;
};

class SecurityNextPageTest : public WirelessSecurityPageTest, public testing::WithParamInterface<NextCase> {};

TEST_P(SecurityNextPageTest, TheNextPageFollowsRegionSupportAndRole) {
  const NextCase &c = GetParam();
  // The station is configured and its password is already filled in, so Next has nothing to refuse
  // and the result depends on the role.
  ServeShaped({.capabilities = c.capabilities});
  assistant().networkRole = c.role;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), c.next);
}

// Neither station has 802n, so the region page is not a possible answer here; the cases that lead
// to WOpt are in SecurityRegionTest.
INSTANTIATE_TEST_SUITE_P(
    Stations, SecurityNextPageTest,
    testing::Values(NextCase{"NoRegionCreates", {"WPA-", "AES-"}, kRoleCreate, "SWan"},
                    NextCase{"NoRegionRoams", {"WPA-", "AES-"}, kRoleExtendWired, "CnfC"}),
    [](const testing::TestParamInfo<NextCase> &info) { return std::string(info.param.name); });

// ---- The computer's region among the station's ----

// Empty: a country that cannot be read, as in a C locale.
std::string gCountry;
// The provider holds plain function pointers, which cannot capture a test's data, so the country
// is passed through the global. When it is empty the function returns false and leaves *code as it
// was.
bool ComputerCountry(std::string *code) {
  if (gCountry.empty()) return false;
  *code = gCountry;
  return true;
}
// SetComputerLocaleProvider gets the address of this object, so it has static storage and outlives
// the SetUp that installs it.
const ComputerLocaleProvider kComputerInCountry = {nullptr, ComputerCountry};

struct RegionCase {
  const char *name;
  const char *country;
  std::vector<int32_t> regions;  // the station's; it is in the last
  int32_t role;
  const char *next;
  int32_t stored;  // syRe after Next
  // True unless a case says otherwise, so just the two configured cases at the end of the list
  // spell out false.
  bool unconfigured = true;
};

class SecurityRegionTest : public WirelessSecurityPageTest, public testing::WithParamInterface<RegionCase> {
 protected:
  // The provider is installed once the base fixture is ready and is removed in TearDown before the
  // base is taken down. The country itself is set later, in the test body.
  void SetUp() override {
    WirelessSecurityPageTest::SetUp();
    SetComputerLocaleProvider(&kComputerInCountry);
  }
  void TearDown() override {
    // Runs even when the test failed, so the country left in gCountry does not reach the tests
    // that follow.
    SetComputerLocaleProvider(nullptr);
    WirelessSecurityPageTest::TearDown();
  }
};

// Stations report their region as a number and offer the regions of their
// regulatory data; the computer's region found there is stored on a new
// station, a configured one keeps its own, and the region page is skipped.
// A country that cannot be read, or has no region number, is none of them:
// the station keeps its region and the page asks. What the station holds
// after a write is read back.
TEST_P(SecurityRegionTest, TheComputersRegionIsLookedUpInTheStationsRegions) {
  const RegionCase &c = GetParam();
  // Set before the station is served and the page is shown, so no step of this test sees the
  // country of the case before.
  gCountry = c.country;
  // 802n is what separates these stations from those of SecurityNextPageTest; with it, WOpt
  // becomes a possible next page.
  ServeShaped({.capabilities = {"WPA-", "AES-", "802n"}, .unconfigured = c.unconfigured, .regions = c.regions});
  assistant().networkRole = c.role;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(Int("syRe"), c.stored);
  WriteAndReadBack();
  EXPECT_EQ(StationInt("syRe"), c.stored);
}

// DEU is region 16: with {0, 16, 3} a new station moves from 3 to 16 and goes to SWan, while with
// {0, 3} it stays at 3 and goes to WOpt. A configured station offered 16 also skips WOpt but keeps
// 3. For USA the region found is 50, in a list without 0.
INSTANTIATE_TEST_SUITE_P(
    Countries, SecurityRegionTest,
    testing::Values(RegionCase{"Offered", "DEU", {0, 16, 3}, kRoleCreate, "SWan", 16},
                    RegionCase{"OfferedWhenRoaming", "DEU", {16}, kRoleExtendWired, "CnfC", 16},
                    RegionCase{"OfferedAsTheStandInOfRegionZero", "USA", {50, 3}, kRoleCreate, "SWan", 50},
                    RegionCase{"NotOffered", "DEU", {0, 3}, kRoleCreate, "WOpt", 3},
                    RegionCase{"CountryUnreadable", "", {0, 3}, kRoleCreate, "WOpt", 3},
                    RegionCase{"CountryWithoutRegion", "XXX", {0, 3}, kRoleCreate, "WOpt", 3},
                    RegionCase{"OfferedToAConfiguredStation", "DEU", {0, 16, 3}, kRoleCreate, "SWan", 3, false},
                    RegionCase{"OfferedToAConfiguredStationRoaming", "DEU", {16, 3}, kRoleExtendWired, "CnfC", 3,
                               false}),
    [](const testing::TestParamInfo<RegionCase> &info) { return std::string(info.param.name); });

// ---- Problem mode ----

TEST_F(WirelessSecurityPageTest, TheOpenNetworkProblemIsSecuredWithoutAskingTheName) {
  ServeShaped({.capabilities = {"WPA-", "AES-", "SySt"}, .kind = kKindNone, .ignoreList = true,
               .problems = {C("opNW")}});
  // The problem list has to be taken from the served station before NextProblemPage can name a
  // page for it.
  ASSERT_TRUE(assistant().UpdateProblemState());
  // Set before the page is built, since the page comes up with problemMode already true.
  window_->summaryMode = true;
  ASSERT_EQ(PropertyCodeToString(assistant().NextProblemPage()), "WSec");
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->problemMode);
  EXPECT_NE(page->layout.FindTextBlock("ProblemCodeTitle", false), nullptr) << "the problem's header";
  EXPECT_EQ(page->layout.FindControlForCode(C("raNm")), nullptr) << "no network name in problem mode";
  EXPECT_TRUE(Ticked(Item(page, IDC_SECURITY_NONE)));
  // With no name field on the page, the name has to come through Next unchanged, so it is kept
  // here for comparison.
  const std::string name = RadioText("raNm");
  Press(Item(page, IDC_SECURITY_WPA));
  TypePassword(page, u"orchard-pass-2");
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_EQ(Mode(), 7);
  EXPECT_EQ(RadioText("bsSK"), "orchard-pass-2");
  EXPECT_EQ(RadioText("raNm"), name);
  // Next does two things here: it stores the new security and records that the problem was
  // answered by a configuration change.
  EXPECT_EQ(assistant().GetProblemResolution(C("opNW")), kProblemConfigChanged);
  Shot("wireless_security_problem");
}

struct RefusalCase {
  const char *name;
  Shape shape;
  UINT radio;  // pressed first; 0: none
  const char16_t *networkName;
  const char16_t *password;
  const char *message;  // part of the alert's text
  bool nameFocused;
};

class SecurityRefusalTest : public WirelessSecurityPageTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SecurityRefusalTest, ARefusalAlertsKeepsTextAndFocusAndWritesNothing) {
  const RefusalCase &c = GetParam();
  ServeShaped(c.shape);
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  if (c.radio) Press(Item(page, c.radio));
  // Taken after the button is pressed, because pressing it already stores the mode. For NoWEPKey
  // the mode is 3 by now and has to be 3 after the refusal; a value taken earlier would blame Next
  // for the button's edit.
  const int32_t mode = Mode();
  const std::string name = RadioText("raNm");
  const std::string password = RadioText("bsSK");
  Retype(Item(page, "raNm"), c.networkName);
  TypePassword(page, c.password);
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_NE(alert.message.find(c.message), std::string::npos) << alert.message;
  // The focus must be on the field that caused the refusal, so the user can correct it at once.
  CWnd *field = c.nameFocused ? Item(page, "raNm") : Password(page);
  EXPECT_TRUE(Focused(field));
  EXPECT_EQ(TextOf(Item(page, "raNm")), CString(c.networkName).ToUtf8());
  EXPECT_EQ(TextOf(Password(page)), CString(c.password).ToUtf8());
  EXPECT_EQ(Mode(), mode);
  EXPECT_EQ(RadioText("raNm"), name) << "nothing written";
  EXPECT_EQ(RadioText("bsSK"), password);
}

// Each input has a single thing wrong. The empty name comes with a valid password, seven77 has 7
// characters where 8 are needed, and "twelve chars" has 12 where a Transitional Security Network
// needs 13.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SecurityRefusalTest,
    testing::Values(
        RefusalCase{"EmptyName", {}, 0, u"", u"long enough password", "network name", true},
        RefusalCase{"ShortWPAPassword", {}, 0, u"Orchard", u"seven77", "between 8 and 63", false},
        RefusalCase{"NoWEPKey", {.capabilities = {}}, IDC_SECURITY_WEP, u"Orchard", u"", "128 bit", false},
        RefusalCase{"ShortTSNPassword",
                    {.capabilities = {"WPA-", "AES-", "TSN-"}, .kind = kKindWPAWPA2, .tsn = true},
                    IDC_SECURITY_WEP,
                    u"Orchard",
                    u"twelve chars",
                    "13 characters",
                    false}),
    [](const testing::TestParamInfo<RefusalCase> &info) { return std::string(info.param.name); });

// ---- What reaches the station ----

struct WrittenCase {
  const char *name;
  Shape shape;
  UINT radio;
  // Null types nothing, as for no security, where the password fields are hidden.
  const char16_t *password;
  // Holds the bsSM mode, the raWM kind and the password as read back, so {7, kKindWPA2,
  // "meadow-pass"} is WPA2 with a passphrase.
  StationSecurity written;
};

class SecurityWrittenTest : public WirelessSecurityPageTest, public testing::WithParamInterface<WrittenCase> {};

// Continue's name, security and password, written and read back from the
// station: a passphrase as typed, a WEP key as its bytes.
TEST_P(SecurityWrittenTest, TheChosenSecurityReachesTheStation) {
  const WrittenCase &c = GetParam();
  ServeShaped(c.shape);
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // Differs from the name the station starts with, so finding it after the write shows that
  // Continue's name was sent.
  Retype(Item(page, "raNm"), u"Meadow");
  Press(Item(page, c.radio));
  if (c.password) TypePassword(page, c.password);
  EXPECT_EQ(Next(page), "SWan");
  WriteAndReadBack();
  EXPECT_EQ(StationText(AnyRadioPath(C("raNm"))), "Meadow");
  ExpectStationSecurity(c.written);
}

// A WEP key is compared as hexadecimal: thirteenchars is 13 bytes, 74 for t, 68 for h and so on up
// to 73 for s, 26 digits in all. Typing 26 digits gives those bytes directly. The Transitional
// case uses the same button and the same 13 characters, but the password stays text and the mode
// is 8.
INSTANTIATE_TEST_SUITE_P(
    Securities, SecurityWrittenTest,
    testing::Values(
        WrittenCase{"WPA2Personal", {}, IDC_SECURITY_WPA, u"meadow-pass", {7, kKindWPA2, "meadow-pass"}},
        WrittenCase{"WPAPersonal", {.capabilities = {"WPA-"}}, IDC_SECURITY_WPA, u"meadow-pass", {4, 3, "meadow-pass"}},
        WrittenCase{"WEPOfThirteenCharacters", {.capabilities = {}}, IDC_SECURITY_WEP, u"thirteenchars",
                    {3, kKindWEP128, "746869727465656E6368617273"}},
        WrittenCase{"WEPOfTwentySixHexDigits", {.capabilities = {}}, IDC_SECURITY_WEP,
                    u"00112233445566778899AABBCC", {3, kKindWEP128, "00112233445566778899AABBCC"}},
        WrittenCase{"Transitional",
                    {.capabilities = {"WPA-", "AES-", "TSN-"}, .kind = kKindWPAWPA2, .tsn = true},
                    IDC_SECURITY_WEP, u"thirteenchars", {8, kKindWPAWPA2, "thirteenchars"}},
        WrittenCase{"None", {}, IDC_SECURITY_NONE, nullptr, {1, kKindNone, ""}}),
    [](const testing::TestParamInfo<WrittenCase> &info) { return std::string(info.param.name); });

struct TakenBackCase {
  const char *name;
  std::vector<const char *> capabilities;
  UINT radio;
  const char16_t *password;
  UINT answer;  // to the question Next asks; 0: an alert
};

class SecurityTakenBackTest : public WirelessSecurityPageTest, public testing::WithParamInterface<TakenBackCase> {};

// Whatever keeps the page after the name was stored takes back what Next
// stored: each radio keeps its own name, and the password its value.
TEST_P(SecurityTakenBackTest, AKeptPageRecordsNothingOnEitherRadio) {
  const TakenBackCase &c = GetParam();
  Serve(kSimProductSRP, [&c](SimStation &sim) {
    ASSERT_TRUE(SimProfile_AddDualBand(&sim));
    SetCapabilities(sim, c.capabilities);
    SetNumber(sim, "raWM", kKindWPA2);
    ReportIgnoreList(sim);
  });
  // The path of the second radio's name. The page has one name field for both radios, so this is
  // where a name stored for the two of them would show.
  std::string radio5;
  MakeRadioKeyPath(&radio5, 1, C("raNm"));
  ASSERT_EQ(StationText(radio5), "Orchard-5");
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  Press(Item(page, c.radio));
  Retype(Item(page, "raNm"), u"Meadow");
  // Set, not typed: typing keeps to what the keyboard sends.
  for (CWnd *field : {Password(page), Verify(page)}) {
    // A null password leaves the fields alone, and the field itself is checked because the lookup
    // may find none.
    if (c.password && field) field->SetWindowText(c.password);
  }
  // Taken after the button and the text, because pressing the button already edits the mode. The
  // comparison below then covers just what Next stored and had to take back.
  session().SaveEditsSnapshot();
  ShownAlert alert;
  if (c.answer) {
    AnswerAlertWith(c.answer, &alert);
  } else {
    AnswerAlert(&alert);
  }
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_FALSE(session().EditsChangedSinceSnapshot());
  std::string name5;
  EXPECT_EQ(session().GetStringAtPath(radio5.c_str(), &name5), 0);
  EXPECT_EQ(name5, "Orchard-5");
  // The typed name stays on the page although the session has its old names back, so the user can
  // correct the input and go on.
  EXPECT_EQ(TextOf(Item(page, "raNm")), "Meadow");
}

// The cases stop Next at different checks: the password's length, a question about the key and the
// open network. The declined key has 12 characters but 13 bytes in UTF-8, the byte count of a 128
// bit WEP key.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SecurityTakenBackTest,
    testing::Values(TakenBackCase{"ShortPassword", {"WPA-", "AES-", "wiPL"}, IDC_SECURITY_WPA, u"seven77", 0},
                    TakenBackCase{"NonASCIIWEPKeyDeclined", {"wiPL"}, IDC_SECURITY_WEP, u"elevenchars\u00e9",
                                  IDCANCEL},
                    TakenBackCase{"OpenNetworkNotConfirmed", {"WPA-", "AES-", "SySt", "wiPL"}, IDC_SECURITY_NONE,
                                  nullptr, 0}),
    [](const testing::TestParamInfo<TakenBackCase> &info) { return std::string(info.param.name); });

// A configured station whose radios each keep their own settings and their
// own password (with the key made from it): Continue untouched goes on,
// records no edit, and each radio still holds its own password once
// written and read back.
TEST_F(WirelessSecurityPageTest, RadiosWithPasswordsOfTheirOwnKeepThemThroughContinueUntouched) {
  const char *const passwords[] = {"orchard-pass", "orchard-five-pass"};
  Serve(kSimProductSRP, [&passwords](SimStation &sim) {
    ASSERT_TRUE(SimProfile_AddDualBand(&sim));
    SetCapabilities(sim, {"RsIN", "afup", "SySt", "wiPL", "sbDB", "WPA-", "AES-"});
    const std::vector<uint8_t> keyBytes(32, 0x5a);
    KVOwned key(KVDataCreate(nullptr, keyBytes.data(), static_cast<int32_t>(keyBytes.size())));
    // Returns a new object that the caller has to release, so both results go straight into a
    // KVOwned. strlen leaves the terminating zero out of the data.
    const auto credential = [](const char *password) {
      return KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(password), static_cast<int32_t>(strlen(password)));
    };
    KVOwned twoGHz(credential(passwords[0]));
    KVOwned fiveGHz(credential(passwords[1]));
    KVOwned wifi;
    // Five values per radio, in the order of the placeholders: channel 6 and mode 3 for the first,
    // channel 36 and mode 4 for the second, each followed by the kind, its own password and the
    // key they share.
    ASSERT_EQ(KVCreateFormatted(nullptr, wifi.out(),
                                "{radios=[{raNm=Orchard;raCh=%iraMd=%iraWM=%iraCr=%OraWE=%O}"
                                "{raNm=Orchard-5;raCh=%iraMd=%iraWM=%iraCr=%OraWE=%O}]}",
                                6, 3, kKindWPA2, twoGHz.get(), key.get(), 36, 4, kKindWPA2, fiveGHz.get(), key.get()),
              0);
    ASSERT_EQ(sim.SetProperty(CodeOf("WiFi"), wifi.get()), 0);
    SetNumber(sim, "ctim", 1700000000);
    ReportIgnoreList(sim);
  });
  // An unconfigured station would be proposed a new security when the page is shown, and that edit
  // would defeat the check for unsaved changes.
  ASSERT_FALSE(session().IsUnconfigured());
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // One pair of fields serves two radios and shows the first one's password. Storing that text for
  // both would overwrite orchard-five-pass, which the loop at the end would catch.
  EXPECT_EQ(TextOf(Password(page)), passwords[0]);
  EXPECT_EQ(TextOf(Verify(page)), passwords[0]);
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_FALSE(session().HasUnsavedChanges());
  WriteAndReadBack();
  for (int32_t radio : {0, 1}) {
    EXPECT_EQ(StationText(MakeRadioKeyPath(radio, C("bsSK"))), passwords[radio]) << radio;
    EXPECT_EQ(StationInt(MakeRadioKeyPath(radio, C("bsSM"))), 7) << radio;
  }
}

// ---- Reconfigure mode ----

TEST_F(WirelessSecurityPageTest, ReconfigurePopupClearsAPasswordOfTheOtherKindAndLimitsTheFields) {
  ServeShaped({.capabilities = {"WPA-", "AES-", "TSN-"}, .kind = kKindWPAWPA2, .tsn = true});
  // Reconfigure mode is set before the page is built, because it gives the page a popup for the
  // security in place of the buttons.
  assistant().reconfigureMode = true;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // Choosing to change is what lets the popup be used; the check below confirms it is enabled
  // before a value is chosen.
  Press(Item(page, IDC_RECONFIGURE_CHANGE));
  CWnd *popup = Item(page, "bsSM");
  ASSERT_TRUE(Enabled(popup));
  const std::vector<int32_t> choices = Choices(popup);
  for (int32_t value : choices) EXPECT_TRUE(value < 9 || value > 12) << "no enterprise item: " << value;
  EXPECT_EQ(Mode(), 8);
  EXPECT_EQ(TextOf(Password(page)), "orchard-pass");

  Choose(popup, 7);
  EXPECT_EQ(RadioText("bsSK"), "orchard-pass") << "a TSN password serves WPA2 too";
  // Looked up and checked again after the popup changed, since Retype works on the control it is
  // given.
  ASSERT_NE(Password(page), nullptr);
  Retype(Password(page), u"caf\u00e9 au lait");
  EXPECT_EQ(TextOf(Password(page)), "caf au lait") << "ASCII only";
  Retype(Password(page), std::u16string(70, u'x').c_str());
  EXPECT_EQ(TextOf(Password(page)).size(), 64u);
  EXPECT_NE(page->layout.FindControl("encryptionDescription"), nullptr);

  Choose(popup, 8);
  EXPECT_EQ(Mode(), 8);
  EXPECT_EQ(RadioText("bsSK"), "") << "a WPA password is no TSN key";
  EXPECT_EQ(TextOf(Password(page)), "");
  // The limit follows the chosen security: 70 characters were cut to 64 for WPA2, and 20 are cut
  // to 13 here.
  Retype(Password(page), std::u16string(20, u'x').c_str());
  EXPECT_EQ(TextOf(Password(page)).size(), 13u);
}

// Reconfigured with the change chosen: the popup's security and a new
// password reach the station, the network name as it was.
TEST_F(WirelessSecurityPageTest, AReconfiguredSecurityReachesTheStation) {
  ServeShaped({});
  assistant().reconfigureMode = true;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_RECONFIGURE_CHANGE));
  // Mode 5 differs from the station's WPA2, so the write has a change to send. It is stored as
  // kind 4, the kind a Transitional Security Network also has; there rTSN tells them apart.
  Choose(Item(page, "bsSM"), 5);
  TypePassword(page, u"meadow-pass");
  // In reconfigure mode Next accepts the page but gives "----" where the other tests get SWan.
  EXPECT_EQ(Next(page), "----");
  WriteAndReadBack();
  EXPECT_EQ(StationText(AnyRadioPath(C("raNm"))), "Orchard");
  ExpectStationSecurity({5, kKindWPAWPA2, "meadow-pass"});
}

// ---- Looks ----

TEST_F(WirelessSecurityPageTest, ScreenshotsOfTheVariants) {
  ServeShaped({.unconfigured = true});
  assistant().networkChoiceId = IDC_CHOICE_CREATE;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(TextOf(Item(page, "raNm")).empty()) << "a created network is proposed a name";
  Shot("assistant_wireless_security_new.png");
}

TEST_F(WirelessSecurityPageTest, ScreenshotOfTSN) {
  ServeShaped({.capabilities = {"WPA-", "AES-", "TSN-"}, .kind = kKindWPAWPA2, .tsn = true});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->tsnInUse);
  EXPECT_EQ(page->MoreInfoKey().ToUtf8(), "SecurityMoreInfoTSN");
  // A Transitional Security Network is shown under the WEP button, so that button does not mean
  // mode 3 on such a station.
  EXPECT_TRUE(Ticked(Item(page, IDC_SECURITY_WEP)));
  Shot("assistant_wireless_security_tsn.png");
}

TEST_F(WirelessSecurityPageTest, TwoChoicesHoldThePasswordBetweenThem) {
  // TSN- is offered but the kind is WPA2 without rTSN. That difference from the station of
  // ScreenshotOfTSN takes the WEP choice away and leaves two.
  ServeShaped({.capabilities = {"WPA-", "AES-", "TSN-"}});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Item(page, IDC_SECURITY_WEP), nullptr) << "a TSN-capable station not using it gets no WEP";
  CRect description, field, none;
  Item(page, IDC_SECURITY_WPA_TEXT)->GetWindowRect(&description);
  Password(page)->GetWindowRect(&field);
  Item(page, IDC_SECURITY_NONE)->GetWindowRect(&none);
  // Window rectangles are in screen coordinates, where y grows downwards, so a larger top lies
  // further down.
  EXPECT_GT(field.top, description.bottom);
  EXPECT_LT(field.bottom, none.top) << "the password sits between the two choices";
  EXPECT_EQ(page->MoreInfoKey().ToUtf8(), "SecurityMoreInfoWPA2None");
  Shot("assistant_wireless_security_two_choices.png");
}

TEST_F(WirelessSecurityPageTest, ScreenshotOfEnterprise) {
  // The kind is WPA2 as in the default shape, so the raEA flag alone selects the enterprise
  // choice. It has no shared password, so the field is hidden.
  ServeShaped({.enterprise = true});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->enterprise);
  EXPECT_TRUE(Ticked(Item(page, IDC_SECURITY_ENTERPRISE)));
  EXPECT_FALSE(Shown(Password(page)));
  Shot("assistant_wireless_security_enterprise.png");
}

TEST_F(WirelessSecurityPageTest, ScreenshotOfReconfigure) {
  ServeShaped({.kind = kKindNone});
  assistant().reconfigureMode = true;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // The popup takes the place of the security buttons in this mode, so finding one of them would
  // mean the ordinary page was built.
  EXPECT_NE(Item(page, "bsSM"), nullptr);
  EXPECT_EQ(Item(page, IDC_SECURITY_WPA), nullptr);
  Shot("assistant_wireless_security_reconfigure.png");
}

}  // namespace
