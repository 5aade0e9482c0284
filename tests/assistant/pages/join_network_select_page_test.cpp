// The choice of the network to join ('Join') or to extend ('ExtN') on a
// station read from the simulated station, with this computer's WLAN
// service on wlan0: the networks offered from the station's scan or this
// computer's (never Enterprise ones, nor 5 GHz ones the station cannot use),
// the security a typed or chosen name selects, when the password is asked
// again, the offer to extend, what Continue stores and what it refuses
// (alert, page, text and focus kept, nothing recorded).
#include "assistant/pages/join_network_select_page.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/join_or_extend_page.h"
#include "assistant/pages/radio_settings.h"
#include "core/kv/kv_format_builder.h"
#include "core/wireless/vendor_element_ouis.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// bsSM.
constexpr int32_t kNone = 1;
// The item data of the security popup and the values stored in bsSM. ShownSecurity returns one of
// these, or -1 when nothing is selected.
constexpr int32_t kWPAWPA2 = 5;
constexpr int32_t kWPA2 = 7;
constexpr int32_t kTSN = 8;

// Served as the station's raCr credential; the page shows it in its password field, which lets the
// tests tell a kept password from one that is asked again.
constexpr char kStoredPassword[] = "orchard-pass";

// Records of the station's own scan.
constexpr char kOpenCafe[] = "<dict><key>SSID_STR</key><string>Cafe</string></dict>";
constexpr char kPersonalHome[] =
    "<dict><key>SSID_STR</key><string>Home</string><key>CAPABILITIES</key><integer>17</integer>"
    "<key>RSN_IE</key><dict><key>IE_KEY_RSN_AUTHSELS</key><array><integer>2</integer></array></dict></dict>";
// Apart from the name, this differs from Home only in the AUTHSELS entry, 1 instead of 2, so that
// entry alone decides that Corp is left out of the list.
constexpr char kEnterpriseCorp[] =
    "<dict><key>SSID_STR</key><string>Corp</string><key>CAPABILITIES</key><integer>17</integer>"
    "<key>RSN_IE</key><dict><key>IE_KEY_RSN_AUTHSELS</key><array><integer>1</integer></array></dict></dict>";
// Channel 40 lies in the 5 GHz band. The other records state no channel, so the band rule can drop
// only this one.
constexpr char k5GHzFast[] =
    "<dict><key>SSID_STR</key><string>Fast</string><key>CHANNEL</key><integer>40</integer></dict>";
// A network of the maker's product 120, and one whose station is a WDS main.
constexpr char kProductBarn[] =
    "<dict><key>SSID_STR</key><string>Barn</string>"
    "<key>CORVA_IE</key><dict><key>CORVA_IE_PRODUCT_ID</key><integer>120</integer></dict></dict>";
constexpr char kMainLoft[] =
    "<dict><key>SSID_STR</key><string>Loft</string>"
    "<key>DWDS_IE</key><dict><key>IE_KEY_DWDS_ROLE</key><integer>1</integer></dict></dict>";

// A record whose maker element's flags say not to join it.
KVTypeRef FlaggedRecord() {
  // Builds a vendor element byte by byte: id 221, then the length 7, which counts what follows:
  // three OUI bytes, the type, the product and two flag bytes. The length must be changed along
  // with the array.
  const MakerOUIs ouis = MakerOUIs_Get();
  const uint8_t element[] = {221,
                             7,
                             static_cast<uint8_t>(ouis.first >> 16),
                             static_cast<uint8_t>(ouis.first >> 8),
                             static_cast<uint8_t>(ouis.first),
                             kMakerGeneralIEType,
                             120,
                             0x00,
                             0x08};
  // %D takes two arguments, the bytes and their count. The caller owns the returned record, and
  // gets null with a recorded failure if it could not be built.
  KVTypeRef record = nullptr;
  EXPECT_EQ(KVCreateFormatted(nullptr, &record, "{SSID_STR=Flagged;IE=%D}", element, sizeof element), 0);
  return record;
}

// Only the last byte of the BSSID varies, so entries of one scan need different values of last.
// The default of 2437000 kHz is channel 6 in the 2.4 GHz band; Terrace passes 5180000, which is in
// the 5 GHz band.
WlanBss Bss(const std::string &ssid, uint8_t last, uint32_t frequencyKHz = 2437000) {
  WlanBss entry;
  entry.ssid = ssid;
  const uint8_t bssid[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
  std::memcpy(entry.bssid, bssid, 6);
  entry.frequencyKHz = frequencyKHz;
  return entry;
}

// Security counts as enabled exactly when a cipher is given, so a call with the name alone
// describes an open network.
WlanNetwork Network(const std::string &ssid, DOT11_AUTH_ALGORITHM auth = DOT11_AUTH_ALGO_80211_OPEN,
                    DOT11_CIPHER_ALGORITHM cipher = DOT11_CIPHER_ALGO_NONE) {
  WlanNetwork network;
  network.ssid = ssid;
  network.bssCount = 1;
  network.securityEnabled = cipher != DOT11_CIPHER_ALGO_NONE;
  network.auth = auth;
  network.cipher = cipher;
  return network;
}

// raWM of a station using WPA2 Personal.
constexpr int32_t kKindWPA2 = 5;
// A product old enough to offer WEP and Transitional Security Networks.
constexpr int32_t kOlderProduct = 104;

// The defaults describe a configured station with its own scan, so a test names only what differs.
// Giving capabilities replaces the default pair rather than adding to it, which is why the tests
// repeat "WPA-" and "AES-" when they need them.
struct Shape {
  std::vector<const char *> capabilities = {"WPA-", "AES-"};
  bool unconfigured = false;
  bool stationScan = true;
  int32_t product = 0;  // 0: the profile's
  std::vector<uint32_t> problems = {};
};

class JoinNetworkPageTest : public AssistantPagesTest {
 protected:
  // This computer's wireless interface and its scan: a personal network, an
  // Enterprise one, a 5 GHz one and one with blanks around its name.
  JoinNetworkPageTest() {
    // The two lists describe the same networks and must agree in their names: bss carries the
    // frequency, which rules out Terrace, and networks carries the authentication, which rules out
    // Office.
    wlan_.interfaces = {wdtest::FakeWlan::Interface("wlan0")};
    wlan_.bss = {Bss("Neighbour", 1), Bss("Office", 2), Bss("Terrace", 3, 5180000), Bss("  Porch ", 4)};
    wlan_.networks = {Network("Neighbour", DOT11_AUTH_ALGO_RSNA_PSK, DOT11_CIPHER_ALGO_CCMP),
                      Network("Office", DOT11_AUTH_ALGO_RSNA, DOT11_CIPHER_ALGO_CCMP), Network("Terrace"),
                      Network("  Porch ")};
  }

  void ServeShaped(const Shape &shape) {
    // An ASSERT in this callback leaves only the callback, not the test, so a failed setup is
    // recorded while the test body goes on.
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetCapabilities(sim, shape.capabilities);
      // The length comes from strlen, so the terminating zero is not part of the credential.
      KVOwned credential(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(kStoredPassword),
                                      static_cast<int32_t>(std::strlen(kStoredPassword))));
      ASSERT_EQ(sim.SetProperty(CodeOf("raCr"), credential.get()), 0);
      SetNumber(sim, "raWM", kKindWPA2);
      if (shape.product != 0) SetNumber(sim, "syWD", shape.product);
      if (shape.unconfigured) SetNumber(sim, "syFl", kUnconfiguredFlag);
      if (!shape.problems.empty()) {
        ReportIgnoreList(sim);
        ASSERT_TRUE(SimProfile_SetProblems(&sim, shape.problems));
      }
      // Stopping here leaves the station without scan results, the condition under which the page
      // offers this computer's networks. Anything that both kinds of station need has to be set
      // above this line.
      if (!shape.stationScan) return;
      const char *xml[] = {kOpenCafe, kPersonalHome, kEnterpriseCorp, k5GHzFast, kProductBarn, kMainLoft};
      // One slot for each of the six XML records and the last for the flagged one. The count must
      // match the seven %O in the format string below, as the variable arguments are not checked
      // against it.
      KVOwned records[7];
      for (size_t i = 0; i < std::size(xml); ++i) records[i].reset(ParseCompactXML(xml[i]));
      records[6].reset(FlaggedRecord());
      KVOwned scan;
      ASSERT_EQ(KVCreateFormatted(nullptr, scan.out(), "{scan_results=[{a=[%O%O%O%O%O%O%O]}]}",
                                  records[0].get(), records[1].get(), records[2].get(), records[3].get(),
                                  records[4].get(), records[5].get(), records[6].get()),
                0);
      ASSERT_EQ(sim.SetProperty(CodeOf("raSR"), scan.get()), 0);
    });
  }
  AssistantJoinNetworkSelectPage *ShowPage(const char *id = "Join") {
    // The same page class serves joining and extending, and the id tells it which of the two it
    // is.
    return Show<AssistantJoinNetworkSelectPage>(id);
  }

  static CComboBox *NameList(AssistantJoinNetworkSelectPage *page) {
    return dynamic_cast<CComboBox *>(page->layout.FindControlForCode(C("raNm")));
  }
  static CWnd *Security(AssistantJoinNetworkSelectPage *page) {
    return page->layout.FindControlForCode(C("bsSM"));
  }
  static CWnd *Password(AssistantJoinNetworkSelectPage *page) {
    return page->layout.FindControlForCode(C("bsSK"));
  }
  static CWnd *Verify(AssistantJoinNetworkSelectPage *page) {
    return page->layout.FindVerifyField(C("bsSK"));
  }
  // Gives -1 when the control is missing, is not a popup or has no selection, so a comparison with
  // a real security fails instead of reading invalid item data.
  static int32_t ShownSecurity(AssistantJoinNetworkSelectPage *page) {
    auto *popup = dynamic_cast<CComboBox *>(Security(page));
    return popup && popup->GetCurSel() >= 0 ? static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()))
                                            : -1;
  }
  static std::vector<std::string> Names(AssistantJoinNetworkSelectPage *page) {
    std::vector<std::string> names;
    CComboBox *list = NameList(page);
    // A missing list gives an empty result, so the comparison in the test fails with a readable
    // difference. The names come in the list's own order, so the tests check the sorting too.
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString text;
      list->GetLBText(i, text);
      names.push_back(text.ToUtf8());
    }
    return names;
  }
  // Opens the list (which fills it again) and picks the network.
  static void Pick(AssistantJoinNetworkSelectPage *page, const char16_t *name) {
    // Opening the list fills it again, so the index is looked up only after it has been opened and
    // closed; one found earlier could point at another network.
    CComboBox *list = NameList(page);
    ASSERT_NE(list, nullptr);
    list->ShowDropDown(TRUE);
    ui::test::Pump();
    list->ShowDropDown(FALSE);
    const int index = list->FindStringExact(-1, name);
    ASSERT_GE(index, 0) << CString(name).ToUtf8();
    ui::test::ChooseComboItem(list, index);
    ui::test::Pump();
  }
  static void TypePassword(AssistantJoinNetworkSelectPage *page, const char16_t *text) {
    // Both fields exist only while the chosen security uses a password, so the network and the
    // security must be settled before this is called.
    Retype(Password(page), text);
    Retype(Verify(page), text);
  }
  // Picks the network, then the security when not 0 (else the network's),
  // then types the password when there is one.
  static void ChooseNetwork(AssistantJoinNetworkSelectPage *page, const char16_t *network, int32_t security,
                            const char16_t *password) {
    // The order is fixed. Picking a network sets its own security, which would overwrite one
    // chosen earlier, and the security decides whether there are password fields at all. For WEP
    // on the open Cafe: pick Cafe, choose 2, then type "abcde".
    Pick(page, network);
    if (security != 0) {
      Choose(Security(page), security);
      ui::test::Pump();
    }
    if (password) TypePassword(page, password);
  }
  // Reads the session, not the station, so it shows what Continue recorded before any write. If
  // the read fails the result is -1, which no test expects.
  int32_t RadioInt(const char *code) {
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(AnyRadioPath(CodeOf(code)).c_str(), &value), 0) << code;
    return value;
  }
  std::string RadioText(const char *code) {
    std::string text;
    EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(CodeOf(code)).c_str(), &text), 0) << code;
    return text;
  }
};

// ---- The networks offered ----

TEST_F(JoinNetworkPageTest, TheStationsScanOffersNeitherEnterpriseNorFlaggedNor5GHzOnlyNetworks) {
  ServeShaped({});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // Of the seven records three are missing: Corp is Enterprise, Fast is on 5 GHz and Flagged says
  // not to join it. The other four come sorted, although the scan lists Cafe first.
  EXPECT_EQ(Names(page), (std::vector<std::string>{"Barn", "Cafe", "Home", "Loft"}));
  const std::vector<int32_t> securities = Choices(Security(page));
  EXPECT_TRUE(std::none_of(securities.begin(), securities.end(), [](int32_t value) {
    return value >= 9 && value <= 12;
  })) << "no Enterprise security is offered";
  // Shown and left, the page records nothing.
  EXPECT_FALSE(session().HasUnsavedChanges());
}

TEST_F(JoinNetworkPageTest, AStationThatCanUse5GHzOnlyNetworksIsOfferedThem) {
  // Only "802a" is added to the default capabilities, so the appearance of Fast is due to it; Corp
  // and Flagged stay out.
  ServeShaped({.capabilities = {"WPA-", "AES-", "802a"}});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Names(page), (std::vector<std::string>{"Barn", "Cafe", "Fast", "Home", "Loft"}));
}

TEST_F(JoinNetworkPageTest, WithoutAStationScanThisComputersNetworksAreOfferedTrimmed) {
  ServeShaped({.stationScan = false});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // Office uses Enterprise authentication; Terrace is on 5 GHz.
  EXPECT_EQ(Names(page), (std::vector<std::string>{"Neighbour", "Porch"}));
  Pick(page, u"Neighbour");
  // This computer's scan gives only WPA personal authentication here, and the page settles on the
  // mixed WPA/WPA2 value, whereas Home in the station's scan, with its RSN element, selects plain
  // WPA2.
  EXPECT_EQ(ShownSecurity(page), kWPAWPA2) << "the WLAN's WPA";
}

// ---- Names and security ----

TEST_F(JoinNetworkPageTest, TypingANameSelectsItsNetworkAndSecurityAndAnUnknownOneNone) {
  ServeShaped({});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  CComboBox *list = NameList(page);
  Retype(list, u"Home");
  // The sorted list is Barn, Cafe, Home, Loft, so Home stands at index 2. Typing must select the
  // entry and not just show its text.
  EXPECT_EQ(list->GetCurSel(), 2) << "the list is sorted";
  EXPECT_EQ(ShownSecurity(page), kWPA2);
  EXPECT_NE(Password(page), nullptr);
  EXPECT_NE(page->selectedNetwork, nullptr);
  Retype(list, u"Nowhere");
  EXPECT_EQ(TextOf(list), "Nowhere") << "the typed text stays";
  EXPECT_EQ(ShownSecurity(page), kNone);
  EXPECT_EQ(Password(page), nullptr) << "no password for an open network";
  // Cleared along with the security, so that a typed name unknown to the scan does not keep the
  // record of the network chosen before it.
  EXPECT_EQ(page->selectedNetwork, nullptr);
  // A name differing only in case is another network.
  Retype(list, u"home");
  EXPECT_EQ(ShownSecurity(page), kNone);
}

TEST_F(JoinNetworkPageTest, AnotherNetworkAsksThePasswordAgainTheSameSecurityKeepsIt) {
  ServeShaped({});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  Pick(page, u"Home");
  ASSERT_NE(Verify(page), nullptr);
  // The stored password stays in its field while the verify field is emptied, so the user cannot
  // continue with the old network's password by oversight.
  EXPECT_EQ(TextOf(Password(page)), kStoredPassword);
  EXPECT_EQ(TextOf(Verify(page)), "") << "a chosen network asks the password again";
  // The security chosen again, unchanged: the stored password stands.
  Choose(Security(page), kWPA2);
  ui::test::Pump();
  // Choosing the security that is already selected counts as staying with it, and the verify field
  // is filled again from the stored password.
  EXPECT_EQ(TextOf(Verify(page)), kStoredPassword);
  // Another security asks again.
  Choose(Security(page), kWPAWPA2);
  ui::test::Pump();
  EXPECT_EQ(TextOf(Verify(page)), "");
  Choose(Security(page), kWPAWPA2);
  ui::test::Pump();
  // The comparison is with the security last chosen, not with the network's own: after the change
  // to WPA/WPA2, choosing that value a second time restores the verify field.
  EXPECT_EQ(TextOf(Verify(page)), kStoredPassword);
  Pick(page, u"Cafe");
  Pick(page, u"Home");
  // Going through the open network and back must not bring back the earlier confirmation, although
  // Home was chosen before.
  EXPECT_EQ(TextOf(Verify(page)), "");
}

// ---- Extending ----

struct OfferCase {
  const char *name;
  std::vector<const char *> capabilities;
  bool unconfigured;
  const char16_t *network;
  bool offered;
};

class ExtendOfferTest : public JoinNetworkPageTest, public testing::WithParamInterface<OfferCase> {};

TEST_P(ExtendOfferTest, ExtendingIsOfferedByTheStationAndTheNetwork) {
  const OfferCase &c = GetParam();
  ServeShaped({.capabilities = c.capabilities, .unconfigured = c.unconfigured});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  Pick(page, c.network);
  // The box is created only when extending is offered, so its presence is the whole answer; there
  // is no disabled state to look for.
  EXPECT_EQ(Item(page, IDC_EXTEND_NETWORK) != nullptr, c.offered);
}

// A configured station needs only the DWDS capability. An unconfigured one also depends on the
// network: plain Cafe is not enough, while Barn with its product id and Loft with its WDS role
// each are.
INSTANTIATE_TEST_SUITE_P(
    Stations, ExtendOfferTest,
    testing::Values(OfferCase{"ConfiguredWithDWDS", {"DWDS"}, false, u"Cafe", true},
                    OfferCase{"ConfiguredWithoutDWDS", {}, false, u"Cafe", false},
                    OfferCase{"UnconfiguredOnAPlainNetwork", {"DWDS"}, true, u"Cafe", false},
                    OfferCase{"UnconfiguredOnTheMakersProduct", {"DWDS"}, true, u"Barn", true},
                    OfferCase{"UnconfiguredOnAWDSMain", {"DWDS"}, true, u"Loft", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JoinNetworkPageTest, TickingExtendStoresJoinAndExtendAndLeadsToTheStationChoice) {
  ServeShaped({.capabilities = {"WPA-", "AES-", "DWDS"}});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  Pick(page, u"Cafe");
  CWnd *box = Item(page, IDC_EXTEND_NETWORK);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(Ticked(box));
  // The warning exists from the start but is hidden, so it is found by name and tested for
  // visibility rather than for presence.
  EXPECT_FALSE(Shown(page->layout.FindControl("JoinNetworkExtendWarning")));
  Press(box);
  EXPECT_TRUE(Shown(page->layout.FindControl("JoinNetworkExtendWarning")));
  Shot("join-extend-offer.png");
  EXPECT_EQ(Next(page), "ExtB");
  // Ticking the box changes what Continue does on the same page: 20 is stored instead of the 1
  // that a plain join stores, and the assistant goes on to "ExtB" instead of "CnfC".
  EXPECT_EQ(RadioInt("bsNM"), 20);
  EXPECT_EQ(assistant().networkRole, kRoleExtend);
  EXPECT_EQ(RadioText("raNm"), "Cafe");
}

// ---- Continue ----

struct ContinueCase {
  // What differs between the two ids of the page. The values common to both, bsRM 3 and waCV 768,
  // are written into the test itself.
  const char *page;
  int32_t mode;
  int32_t wdsMode;
  const char *next;
  int32_t role;
};

class JoinContinueTest : public JoinNetworkPageTest, public testing::WithParamInterface<ContinueCase> {};

TEST_P(JoinContinueTest, ContinueStoresTheModesBridgeSharingAndDHCP) {
  const ContinueCase &c = GetParam();
  // A station that can join and can extend by WDS, so that it reads back
  // the modes written.
  ServeShaped({.capabilities = {"WPA-", "AES-", "BSTA", "WDS-"}});
  auto *page = ShowPage(c.page);
  ASSERT_NE(page, nullptr);
  // Picking Home empties the verify field, so a password has to be typed in both fields before
  // Continue can be accepted.
  Pick(page, u"Home");
  TypePassword(page, u"long enough");
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(RadioInt("bsNM"), c.mode);
  EXPECT_EQ(RadioInt("bsWM"), c.wdsMode);
  EXPECT_EQ(Int("bsRM"), 3);
  EXPECT_EQ(Int("waCV"), 768);
  EXPECT_EQ(RadioText("raNm"), "Home");
  EXPECT_EQ(RadioInt("bsSM"), kWPA2);
  EXPECT_EQ(RadioText("bsSK"), "long enough");
  EXPECT_EQ(assistant().networkRole, c.role);
  Shot(std::string(c.page) + "-network.png");
  // Up to here the checks read the session. After the write the same settings are read from the
  // station, which shows that the modes were accepted and not only recorded.
  WriteAndReadBack();
  EXPECT_EQ(StationInt(AnyRadioPath(C("bsNM"))), c.mode);
  EXPECT_EQ(StationInt(AnyRadioPath(C("bsWM"))), c.wdsMode);
  EXPECT_EQ(StationText(AnyRadioPath(C("raNm"))), "Home");
}

// "Join" stores mode 1 with WDS mode 0 and goes to the summary; "ExtN" stores 10 with 2 and goes
// on to "ExtB".
INSTANTIATE_TEST_SUITE_P(Pages, JoinContinueTest,
                         testing::Values(ContinueCase{"Join", 1, 0, "CnfC", kRoleJoin},
                                         ContinueCase{"ExtN", 10, 2, "ExtB", kRoleWDS}),
                         [](const auto &info) { return std::string(info.param.page); });

struct WrittenCase {
  const char *name;
  const char16_t *network;
  int32_t security;  // 0: the network's
  const char16_t *password;
  // The security, the kind and the key as the station holds them, in the form that
  // ExpectStationSecurity compares.
  StationSecurity written;
};

class JoinWrittenTest : public JoinNetworkPageTest, public testing::WithParamInterface<WrittenCase> {};

// The join choice and the network's name, security and key, written and
// read back from the station.
TEST_P(JoinWrittenTest, TheJoinedNetworkReachesTheStation) {
  const WrittenCase &c = GetParam();
  // The older product is needed for the WEP cases, since only such a station offers those
  // securities in the popup.
  ServeShaped({.capabilities = {"WPA-", "AES-", "BSTA"}, .product = kOlderProduct});
  // Starts one page earlier than the other tests, so the join choice made there is part of what
  // reaches the station.
  auto *choice = Show<AssistantJoinOrExtendNetworkPage>("JoEx");
  ASSERT_NE(choice, nullptr);
  EXPECT_EQ(Next(choice), "Join");
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  ChooseNetwork(page, c.network, c.security, c.password);
  EXPECT_EQ(Next(page), "CnfC");
  WriteAndReadBack();
  EXPECT_EQ(StationInt(AnyRadioPath(C("bsNM"))), 1);
  EXPECT_EQ(StationInt(AnyRadioPath(C("bsWM"))), 0);
  EXPECT_EQ(StationInt("bsRM"), 3);
  EXPECT_EQ(StationInt("waCV"), 768);
  EXPECT_EQ(StationText(AnyRadioPath(C("raNm"))), CString(c.network).ToUtf8());
  ExpectStationSecurity(c.written);
}

// WEP keys are held as the hexadecimal form of the typed characters: "abcde" becomes 6162636465,
// five characters giving ten digits, and thirteen characters give twenty-six. The WPA2 password is
// held as typed, and an open network leaves the key empty.
INSTANTIATE_TEST_SUITE_P(
    Securities, JoinWrittenTest,
    testing::Values(WrittenCase{"Open", u"Cafe", 0, nullptr, {kNone, 0, ""}},
                    WrittenCase{"WPA2Personal", u"Home", 0, u"long enough", {kWPA2, kKindWPA2, "long enough"}},
                    WrittenCase{"WEP40", u"Cafe", 2, u"abcde", {2, 1, "6162636465"}},
                    WrittenCase{"WEP128", u"Cafe", 3, u"thirteenchars", {3, 2, "746869727465656E6368617273"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(JoinNetworkPageTest, AsTheNetworkNamesProblemPageItKeepsTheModeAndGoesOnToTheNextProblem) {
  ServeShaped({.capabilities = {"WPA-", "AES-", "SySt"}, .problems = {C("raNN")}});
  // The problems have to be collected before the next problem page can be asked for. The
  // assertions stop the test if this page would not be the one that the assistant opens for raNN.
  ASSERT_TRUE(assistant().UpdateProblemState());
  window_->summaryMode = true;
  ASSERT_EQ(assistant().NextProblemPage(), C("Join"));
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->problemMode);
  std::string title;
  assistant().ProblemTitle(C("raNN"), &title);
  // The dump holds the texts of the whole page, so one copy serves both the search for the
  // problem's title and the check that the usual heading is absent.
  const std::string dump = ui::test::Dump(page);
  EXPECT_NE(dump.find(title), std::string::npos) << dump;
  EXPECT_EQ(dump.find("Choose the wireless network"), std::string::npos) << "the problem's header only";
  Pick(page, u"Cafe");
  EXPECT_EQ(Next(page), "PrbS");
  // In problem mode only the network is being corrected, so the mode keeps its old value 0, where
  // the ordinary page would have stored 1.
  EXPECT_EQ(RadioInt("bsNM"), 0) << "the station's own mode";
  EXPECT_EQ(assistant().networkRole, kRoleExtend);
  EXPECT_EQ(RadioText("raNm"), "Cafe");
}

// ---- Refusals ----

struct RefusalCase {
  const char *name;
  const char16_t *network;
  int32_t security;  // 0: the network's
  const char16_t *password;
  // "242" selects the problems table and any other value the page titles table, so a row with a
  // message from a third table would need the test changed as well.
  const char *table;
  const char *message;
  int32_t product;
};

class JoinRefusalTest : public JoinNetworkPageTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(JoinRefusalTest, ARefusedPasswordKeepsThePageTextAndFocusAndRecordsNothing) {
  const RefusalCase &c = GetParam();
  // The capabilities cover both rows, so the refusal comes from the password's length and not from
  // a security that the station does not offer.
  ServeShaped({.capabilities = {"WPA-", "AES-", "DWDS", "TSN-"}, .product = c.product});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  ChooseNetwork(page, c.network, c.security, c.password);
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  // The expected text is taken from the string tables by key, so the test follows the wording and
  // checks only which message was chosen.
  EXPECT_EQ(
      alert.message,
      LocalizedText(c.table == std::string("242") ? kProblemsTable : kPageTitlesTable, c.message).ToUtf8());
  EXPECT_EQ(TextOf(Password(page)), CString(c.password).ToUtf8());
  EXPECT_EQ(TextOf(NameList(page)), CString(c.network).ToUtf8());
  EXPECT_TRUE(Focused(Password(page)));
  // Covers the network and the security too: both were valid, yet nothing of the page may be
  // recorded when one field is refused.
  EXPECT_FALSE(session().HasUnsavedChanges());
}

// "seven77" has 7 characters, one below the 8 that a WPA passphrase needs. "twelve chars" has 12,
// long enough for WPA, so the second row shows that a Transitional network has a rule of its own.
INSTANTIATE_TEST_SUITE_P(Passwords, JoinRefusalTest,
                         testing::Values(RefusalCase{"ShortWPA", u"Home", 0, u"seven77", "537",
                                                     "badWPAPasswordLength", 0},
                                         RefusalCase{"TransitionalOfTwelveCharacters", u"Cafe", kTSN,
                                                     u"twelve chars", "242", "vErr.iTSN", kOlderProduct}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(JoinNetworkPageTest, ANameTheCatalogueRefusesIsToldAndNothingRecorded) {
  ServeShaped({});
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // The text is 35 bytes long, 3 more than the 32 that an SSID can hold.
  const char16_t *tooLong = u"a network name longer than 32 bytes";
  Retype(NameList(page), tooLong);
  // An unknown name counts as an open network, so there is no password to object to and the
  // refusal can only concern the name.
  ASSERT_EQ(ShownSecurity(page), kNone);
  ShownAlert alert;
  // Takes the place of AnswerAlert because the screenshot must be taken while the alert is open.
  // The message is read before the click on OK, which closes the dialog and its controls.
  ui::test::OnNextModal([&alert](CDialog *dialog) {
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("join-refusal.png")));
    ++alert.count;
    CString text;
    dialog->GetDlgItem(IDC_ERROR_MESSAGE)->GetWindowText(text);
    alert.message = text.ToUtf8();
    EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(IDOK)));
  });
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_FALSE(alert.message.empty());
  EXPECT_EQ(TextOf(NameList(page)), CString(tooLong).ToUtf8());
  EXPECT_FALSE(session().HasUnsavedChanges());
}

}  // namespace
