// The network selection pages ('SlNt', 'Repl') on a station read from the
// simulated station, with this computer's scans from the test WLAN service
// and saved configurations in the user's temporary configuration folder:
// the order and sources of the list, the widening of 'Repl', leaving with
// nothing, a scanned network or a saved configuration chosen.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "assistant/pages/confirm_page.h"
#include "assistant/pages/network_choice_pages.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/select_network_page.h"
#include "assistant/sheet/wireless_answers.h"
#include "platform/ui/ui_test_controls.h"
#include "station/files/saved_configurations.h"
#include "station/handle/prepare_upload.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/support/scanned_networks.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;
using wdtest::AddScannedNetwork;

// Drives the pages from chosen inputs to the settings that end up on the station. A test first
// fills wlan_ with scans and known profiles and writes configuration files with SaveConfiguration,
// then starts the station with ServeWith and opens a page with Show, so that the page finds its
// sources ready. It selects a row by name, goes on with Next, or with GoNext and GoBack where the
// way back matters, and checks the session and the assistant's role. Tests that call
// WriteAndReadBack also check the simulated station itself, which shows settings left over from an
// abandoned or failed choice.
constexpr uint8_t kBarn[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x01};
constexpr uint8_t kNeighbour[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x02};
// The same address as kDenMAC, as bytes: scans and ConfigurationFileName take this form,
// SaveConfiguration takes the text. The two must be changed together, or the duplicate check and
// the path of Den's file no longer match.
constexpr uint8_t kDen[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x09};
// The byte form of the address the tests pass as text when they save Attic; it is needed to find
// that file again.
constexpr uint8_t kAttic[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x0A};
constexpr uint8_t kSelf[6] = {0x00, 0x11, 0x24, 0xAB, 0xCD, 0xEF};  // the served station
constexpr char kDenMAC[] = "00:1A:2B:3C:4D:09";
// A scanned network with this product number is listed as a base station; the tests give 0 to a
// network that is not one.
constexpr uint8_t kBaseProduct = 120;

class NetworkSelectionPagesTest : public AssistantPagesTest {
 protected:
  NetworkSelectionPagesTest() { wlan_.interfaces = {wdtest::FakeWlan::Interface("wlan0")}; }

  // The station with WPA2 and these capabilities; with sbDB it has a
  // 5 GHz radio beside its 2.4 GHz one.
  void ServeWith(const std::vector<const char *> &capabilities) {
    // The std::string on the right makes the search compare text; two const char pointers would be
    // compared by address.
    const bool bothBands = std::find(capabilities.begin(), capabilities.end(), std::string("sbDB")) !=
                           capabilities.end();
    Serve(kSimProductSRP, [&](SimStation &sim) {
      if (bothBands) {
        ASSERT_TRUE(SimProfile_AddDualBand(&sim));
      }
      // The capabilities every test gets. The caller's list is appended to them, so sbDB itself
      // comes in from there, while wiPL is added here only for a station with both bands.
      std::vector<const char *> all = {"BSTA", "802n", "WPA-", "AES-"};
      if (bothBands) all.push_back("wiPL");
      all.insert(all.end(), capabilities.begin(), capabilities.end());
      SetCapabilities(sim, all);
    });
  }

  // A saved configuration of a station named name with that radio MAC,
  // changed by edit before it is saved; radio secrets never reach the file.
  void SaveConfiguration(const char *name, const char *mac,
                         const std::function<void(BaseStationConfigWin &)> &edit = nullptr) {
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    // The name and MAC must be in place before the export. Tests that alter the file on disk find
    // it through ConfigurationFileName with the same two values.
    ASSERT_EQ(station->SetStringProperty(C("raMA"), mac, kModeDevice), 0);
    ASSERT_EQ(station->SetStringProperty(C("syNm"), name, kModeDevice), 0);
    KVOwned exported;
    ASSERT_EQ(station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
    BaseStationConfigWin file;
    ASSERT_EQ(file.OpenWithSettings(exported.get()), 0);
    // Runs on the opened copy after the name and MAC are set and before the file is written, so
    // what it sets takes the place of the fixture's values.
    if (edit) edit(file);
    ASSERT_EQ(file.SaveExportCopy(), 0);
  }

  // The rows of the list: name and source.
  static std::vector<std::pair<std::string, std::string>> Rows(CWnd *page) {
    std::vector<std::pair<std::string, std::string>> rows;
    auto *list = dynamic_cast<CListCtrl *>(Item(page, IDC_NETWORK_LIST));
    // A page without the list control gives no rows, so a comparison with the expected rows fails
    // instead of a null pointer being used.
    for (int i = 0; list && i < list->GetItemCount(); ++i) {
      rows.emplace_back(list->GetItemText(i, 0).ToUtf8(), list->GetItemText(i, 1).ToUtf8());
    }
    return rows;
  }
  static std::vector<std::string> Names(CWnd *page) {
    std::vector<std::string> names;
    for (const auto &row : Rows(page)) names.push_back(row.first);
    return names;
  }
  static void Select(CWnd *page, const std::string &name) {
    auto *list = dynamic_cast<CListCtrl *>(Item(page, IDC_NETWORK_LIST));
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->GetItemCount(); ++i) {
      if (list->GetItemText(i, 0).ToUtf8() == name) {
        // The first row of that name is taken. Pumping afterwards lets the page handle the
        // selection before the test presses Continue.
        ui::test::ClickListItem(list, i);
        ui::test::Pump();
        return;
      }
    }
    // A missing row must be reported here: the page would otherwise go on with nothing selected,
    // which it accepts, and the test would fail later for a less obvious reason.
    FAIL() << name << " is not listed";
  }
  int32_t RadioInt(const char *code) {
    // Returned if the read fails; it matches none of the modes the tests expect. The check is an
    // EXPECT because an ASSERT cannot be used in a function that returns a value.
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(AnyRadioPath(CodeOf(code)).c_str(), &value), 0) << code;
    return value;
  }
  std::string RadioText(const char *code) {
    std::string text;
    // Tells a failed read from a setting that is really empty, as bsSK is expected to be after an
    // import.
    EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(CodeOf(code)).c_str(), &text), 0) << code;
    return text;
  }
  std::string ButtonText(CWnd *page) { return TextOf(Item(page, IDC_NETWORK_LIST_BUTTON)); }
  // The assistant's own Continue and Go Back: the id of the page then shown.
  std::string GoNext() {
    assistant().OnGoNext(0, 0);
    // The page id is read only after the pending messages have run, so that it is the id of the
    // page finally shown.
    ui::test::Pump();
    return PropertyCodeToString(assistant().ActiveAssistantPage()->pageId());
  }
  std::string GoBack() {
    assistant().OnGoBack(0, 0);
    ui::test::Pump();
    return PropertyCodeToString(assistant().ActiveAssistantPage()->pageId());
  }

  static constexpr char kConfigured[] = "Configured Wendock wireless device";
  static constexpr char kScanned[] = "Found on a wireless network";
};

TEST_F(NetworkSelectionPagesTest, SavedConfigurationsComeFirstAndAStationIsListedOnce) {
  SaveConfiguration("Den", kDenMAC);
  SaveConfiguration("Attic", "00:1A:2B:3C:4D:0A");
  // Cellar carries Den's MAC, so it is the same device under another name: the saved entry stays
  // and the scanned one is dropped. Self is dropped because its MAC is the served station's, and
  // Neighbour because its product number is 0.
  AddScannedNetwork(wlan_, "Cellar", kDen, kBaseProduct);  // the saved Den's radio
  AddScannedNetwork(wlan_, "Barn", kBarn, kBaseProduct);
  AddScannedNetwork(wlan_, "Neighbour", kNeighbour, 0);
  AddScannedNetwork(wlan_, "Self", kSelf, kBaseProduct);
  ServeWith({});
  auto *page = Show<SelectNetworkPage>("SlNt");
  ASSERT_NE(page, nullptr);
  using Rows_ = std::vector<std::pair<std::string, std::string>>;
  // Attic was saved after Den yet comes first, so the saved entries are in name order. Barn
  // follows them because scanned entries form a second group, not because of its name.
  EXPECT_EQ(Rows(page), (Rows_{{"Attic", kConfigured}, {"Den", kConfigured}, {"Barn", kScanned}}))
      << "base stations only, the station itself and a MAC already listed left out";
  EXPECT_EQ(ButtonText(page), "Rescan");
  {
    // The page is already open, so the service's data is changed under its lock. The block ends
    // before the button is pressed, so that the rescan is not held up by it.
    std::lock_guard<std::mutex> hold(wlan_.lock());
    const uint8_t garage[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x03};
    AddScannedNetwork(wlan_, "Garage", garage, kBaseProduct);
  }
  Press(Item(page, IDC_NETWORK_LIST_BUTTON));
  // Neighbour now appears although it is no base station, and Garage because it was added since
  // the first scan. Cellar and Self stay out: widening the list does not lift the check for
  // duplicates or for the station itself.
  EXPECT_EQ(Names(page), (std::vector<std::string>{"Attic", "Den", "Barn", "Garage", "Neighbour"}))
      << "Rescan scans again and lists every network";
  EXPECT_EQ(ButtonText(page), "Rescan");
  Shot("network_selection_slnt");
}

TEST_F(NetworkSelectionPagesTest, ContinueWithNothingSelectedGoesToSecurityAndChangesNothing) {
  SaveConfiguration("Den", kDenMAC);
  AddScannedNetwork(wlan_, "Barn", kBarn, kBaseProduct);
  ServeWith({"sbDB"});
  for (const char *id : {"SlNt", "Repl"}) {
    SCOPED_TRACE(id);
    auto *page = Show<SelectNetworkPage>(id);
    ASSERT_NE(page, nullptr);
    // Read after the page is shown, so that the comparison covers only what Continue does, not
    // what opening the page may do.
    const int32_t role = assistant().networkRole;
    EXPECT_EQ(Next(page), "WSec");
    EXPECT_FALSE(session().HasUnsavedChanges());
    EXPECT_EQ(assistant().networkRole, role);
    // Takes the page away before the other one is shown. Both passes share one session, so the
    // second check for unsaved changes covers the first pass too.
    assistant().RemovePage(page);
  }
}

// The list and button text expected when 'Repl' opens, then the same two after one press of the
// button; profiles are the networks this computer already knows.
struct ReplaceListCase {
  const char *name;
  std::vector<std::u16string> profiles;
  std::vector<std::string> first;
  const char *firstButton;
  std::vector<std::string> second;
  const char *secondButton;
};

class ReplaceListTest : public NetworkSelectionPagesTest, public testing::WithParamInterface<ReplaceListCase> {};

TEST_P(ReplaceListTest, KnownNetworksFirstThenEveryNetwork) {
  const ReplaceListCase &c = GetParam();
  AddScannedNetwork(wlan_, "Barn", kBarn, kBaseProduct);
  AddScannedNetwork(wlan_, "Neighbour", kNeighbour, 0);
  for (const std::u16string &profile : c.profiles) wlan_.profiles.push_back({profile, u"<WLANProfile/>"});
  ServeWith({});
  auto *page = Show<ReplaceNetworkPage>("Repl");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Names(page), c.first);
  EXPECT_EQ(ButtonText(page), c.firstButton);
  EXPECT_EQ(TextOf(page->layout.FindTextBlock("ReplaceNetworkTopDescription", false)),
            "Choose the wireless network of the device you want to replace.");
  // What the press does depends on the button's text: More Choices widens a narrowed list, while
  // Rescan scans again and, with the same networks in range, gives the same rows.
  Press(Item(page, IDC_NETWORK_LIST_BUTTON));
  EXPECT_EQ(Names(page), c.second);
  EXPECT_EQ(ButtonText(page), c.secondButton);
}

// With Barn known, the list opens with Barn alone and the button offers the rest. With only
// Neighbour known, no known network is a base station (its product number is 0), so the narrow
// list would be empty and the page opens with every network and Rescan, just as with no known
// network at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceListTest,
    testing::Values(
        ReplaceListCase{"NoKnownNetworkListsEveryNetwork", {}, {"Barn", "Neighbour"}, "Rescan",
                        {"Barn", "Neighbour"}, "Rescan"},
        ReplaceListCase{"AKnownBaseStationOnly", {u"Barn"}, {"Barn"}, "More Choices", {"Barn", "Neighbour"},
                        "Fewer Choices"},
        ReplaceListCase{"AKnownNetworkThatIsNoBaseStation", {u"Neighbour"}, {"Barn", "Neighbour"}, "Rescan",
                        {"Barn", "Neighbour"}, "Rescan"}),
    [](const testing::TestParamInfo<ReplaceListCase> &info) { return std::string(info.param.name); });

TEST_F(NetworkSelectionPagesTest, AScannedNetworkBringsItsNameAndSecurity) {
  AddScannedNetwork(wlan_, "Barn", kBarn, kBaseProduct);
  ServeWith({});
  const int32_t role = assistant().networkRole;
  auto *page = Show<SelectNetworkPage>("SlNt");
  ASSERT_NE(page, nullptr);
  // Checked before and after: showing the page leaves the flag down, and continuing with a scanned
  // network raises it.
  EXPECT_FALSE(assistant().choiceFlag);
  Select(page, "Barn");
  EXPECT_EQ(Next(page), "Wird") << "a station serving one band at a time chooses how to use the wired network";
  EXPECT_EQ(RadioText("raNm"), "Barn");
  EXPECT_EQ(RadioInt("bsSM"), 5) << "WPA2 Personal";
  EXPECT_EQ(assistant().networkRole, role);
  EXPECT_TRUE(assistant().choiceFlag);
  // The test fixes no value for raMd. It keeps what the choice put into the session and expects
  // the same value on the station after the write.
  const int16_t radioMode = static_cast<int16_t>(RadioInt("raMd"));
  // The password the security page then asks for, and the write.
  ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), "barn password"), 0);
  WriteAndReadBack();
  EXPECT_EQ(StationText(GuestPath("raNm")), "Barn");
  EXPECT_EQ(StationInt(GuestPath("bsSM")), 5);
  EXPECT_EQ(StationInt(GuestPath("raMd")), radioMode);
}

TEST_F(NetworkSelectionPagesTest, ASavedConfigurationIsImportedWithoutNameOrSecretAndAsksThePassword) {
  SaveConfiguration("Den", kDenMAC, [](BaseStationConfigWin &file) {
    ASSERT_EQ(file.SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), "Den Network"), 0);
    ASSERT_EQ(file.SetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), 5), 0);
    // Set on purpose so that the empty bsSK further down proves something: the secret was given to
    // the configuration, yet it does not come back out of the saved file.
    ASSERT_EQ(file.SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), "a long secret"), 0);
  });
  ServeWith({"sbDB"});
  // Read before the choice, because the file has a syNm of its own, "Den", which must not replace
  // it.
  const std::string stationName = Text("syNm");
  auto *page = Show<SelectNetworkPage>("SlNt");
  ASSERT_NE(page, nullptr);
  Select(page, "Den");
  EXPECT_EQ(Next(page), "WSec") << "the saved copy holds no password";
  EXPECT_EQ(RadioText("raNm"), "Den Network");
  EXPECT_EQ(RadioInt("bsSM"), 5);
  EXPECT_EQ(RadioText("bsSK"), "");
  EXPECT_EQ(Text("syNm"), stationName) << "the station keeps its own name";
  // This holds the saved configuration's name, "Den", not the name of its wireless network, "Den
  // Network".
  EXPECT_EQ(assistant().choiceNetworkName, "Den");
  EXPECT_EQ(assistant().networkRole, kRoleExtendWired);
}

// A saved configuration that cannot be brought into the session, because
// the file no longer reads or because the station refuses one of its
// settings: Continue is refused with the alert of a file that cannot be
// read, and none of the file's settings reach the station.
struct DamagedSavedCase {
  const char *name;
  const char *page;
  // True: the file still parses but holds one setting of the wrong type. False: the file is cut in
  // half.
  bool readable;
};

class DamagedSavedTest : public NetworkSelectionPagesTest, public testing::WithParamInterface<DamagedSavedCase> {};

TEST_P(DamagedSavedTest, IsToldAndNoneOfItsSettingsReachTheStation) {
  const DamagedSavedCase &c = GetParam();
  SaveConfiguration("Den", kDenMAC, [](BaseStationConfigWin &file) {
    ASSERT_EQ(file.SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), "Den Network"), 0);
    ASSERT_EQ(file.SetString(C("syCt"), "Den's contact"), 0);
  });
  const std::string path = ConfigurationFolderPath() + "/" + ConfigurationFileName("Den", kDen);
  std::string text = ReadFileText(path);
  if (c.readable) {
    // The second radio's network name given as a number: the first radio's
    // name is taken before it is refused.
    const std::string name = "<string>Den Network</string>";
    // The name must occur twice, once for each radio. The second search starts behind the first
    // match, so the first radio's name stays valid and is taken before the bad value is met; this
    // is the case in which a half-done import has to be undone.
    const size_t first = text.find(name);
    ASSERT_NE(first, std::string::npos);
    const size_t second = text.find(name, first + name.size());
    ASSERT_NE(second, std::string::npos);
    text.replace(second, name.size(), "<integer>7</integer>");
  } else {
    // Half the text keeps the beginning but loses the closing elements, so the file can no longer
    // be read as a whole.
    text.resize(text.size() / 2);
  }
  WriteFileText(path, text);
  ServeWith({"sbDB"});
  // The station's own values, read before the choice. They are what must still be there at the
  // end, in place of "Den Network" and "Den's contact".
  const std::string network = RadioText("raNm");
  const std::string contact = Text("syCt");
  auto *page = Show<SelectNetworkPage>(c.page);
  ASSERT_NE(page, nullptr);
  // The damaged file is still listed under its name, even when cut in half, so the damage shows
  // only when Continue tries to import it.
  Select(page, "Den");
  ShownAlert alert;
  // Must be set up before Next, which does not return until the alert has been answered.
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  CString expected;
  expected.LoadString(149);
  EXPECT_EQ(alert.message, expected.ToUtf8());
  EXPECT_EQ(assistant().choiceNetworkName, "") << "no settings were taken from it";
  EXPECT_FALSE(session().HasUnsavedChanges());
  // Written although the session reports no changes: a setting that slipped in without being
  // counted as a change would show up on the station here.
  WriteAndReadBack();
  EXPECT_EQ(StationText(GuestPath("raNm")), network);
  EXPECT_EQ(StationText("syCt"), contact);
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedSavedTest,
                         testing::Values(DamagedSavedCase{"UnreadableOnSlNt", "SlNt", false},
                                         DamagedSavedCase{"RefusedOnSlNt", "SlNt", true},
                                         DamagedSavedCase{"RefusedOnRepl", "Repl", true}),
                         [](const testing::TestParamInfo<DamagedSavedCase> &info) {
                           return std::string(info.param.name);
                         });

// A saved configuration imported, then left by going back to the page and
// choosing another entry: none of the first file's settings reach the
// station, not even one the second entry does not carry, and the summary
// names only what was chosen last.
struct AbandonedImportCase {
  const char *name;
  const char *page;
  // The row chosen after going back; network is the name the station must have in the end.
  const char *second;
  const char *network;
  // What the summary's header says of the source; null: no source.
  const char *source;
};

class AbandonedImportTest : public NetworkSelectionPagesTest,
                            public testing::WithParamInterface<AbandonedImportCase> {};

TEST_P(AbandonedImportTest, OnlyTheLastChoiceReachesTheStation) {
  const AbandonedImportCase &c = GetParam();
  SaveConfiguration("Den", kDenMAC, [](BaseStationConfigWin &file) {
    ASSERT_EQ(file.SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), "Den Network"), 0);
    ASSERT_EQ(file.SetString(C("syCt"), "Den's contact"), 0);
  });
  SaveConfiguration("Attic", "00:1A:2B:3C:4D:0A", [](BaseStationConfigWin &file) {
    ASSERT_EQ(file.SetStringAtPath(AnyRadioPath(C("raNm")).c_str(), "Attic Network"), 0);
  });
  // Attic's file carries no contact.
  const std::string attic = ConfigurationFolderPath() + "/" + ConfigurationFileName("Attic", kAttic);
  std::string text = ReadFileText(attic);
  const size_t key = text.find("<key>syCt</key>");
  ASSERT_NE(key, std::string::npos);
  const std::string close = "</string>";
  // Removes the key together with its value, up to the end of the next closing tag. With the key
  // at 100 and the tag found at 130, 130 + 9 - 100 = 39 characters go. Leaving the key without its
  // value would spoil the file for a different reason.
  text.erase(key, text.find(close, key) + close.size() - key);
  WriteFileText(attic, text);
  AddScannedNetwork(wlan_, "Barn", kBarn, kBaseProduct);
  // Makes Barn a known base station, so 'Repl' has it in the list it opens with and no press of
  // the button is needed.
  wlan_.profiles.push_back({u"Barn", u"<WLANProfile/>"});
  ServeWith({"sbDB"});
  const std::string contact = Text("syCt");
  auto *page = Show<SelectNetworkPage>(c.page);
  ASSERT_NE(page, nullptr);
  Select(page, "Den");
  // Only that the page was left matters here; which page follows depends on the entry chosen.
  // GoNext and GoBack are used because the import has to be abandoned the way the assistant itself
  // does it.
  ASSERT_NE(GoNext(), c.page);
  ASSERT_EQ(GoBack(), c.page);
  Select(page, c.second);
  ASSERT_NE(GoNext(), c.page);
  auto *summary = Show<AssistantConfirmEntireConfig>("CnfC");
  ASSERT_NE(summary, nullptr);
  const std::string header = TextOf(summary->layout.FindTextBlock("SummaryHeader", false));
  EXPECT_EQ(header.find("Den"), std::string::npos) << header;
  // One check for both kinds of case. With a source, the header must contain it, such as "Attic"
  // in its quotes; with null, the words "settings from" must not appear at all.
  EXPECT_EQ(header.find(c.source ? c.source : "settings from") != std::string::npos, c.source != nullptr) << header;
  // Neither a saved file nor a scan brings a password, so one is supplied before the write.
  ASSERT_EQ(session().SetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), "a long secret"), 0);
  WriteAndReadBack();
  // Attic's file has no contact to overwrite Den's with, so "Den's contact" would still be here if
  // the first import were only covered by the second and not undone.
  EXPECT_EQ(StationText("syCt"), contact);
  EXPECT_EQ(StationText(GuestPath("raNm")), c.network);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, AbandonedImportTest,
    testing::Values(AbandonedImportCase{"AnotherFileOnSlNt", "SlNt", "Attic", "Attic Network", "\"Attic\""},
                    AbandonedImportCase{"AScannedNetworkOnSlNt", "SlNt", "Barn", "Barn", nullptr},
                    AbandonedImportCase{"AnotherFileOnRepl", "Repl", "Attic", "Attic Network", "\"Attic\""},
                    AbandonedImportCase{"AScannedNetworkOnRepl", "Repl", "Barn", "Barn", nullptr}),
    [](const testing::TestParamInfo<AbandonedImportCase> &info) { return std::string(info.param.name); });

// An entry chosen, then left by going back to the page and choosing another
// entry or none: the role the first entry gave does not stay.
struct AbandonedRoleCase {
  const char *name;
  const char *page;
  std::vector<const char *> capabilities;
  const char *first;
  const char *second;  // null: nothing selected
};

class AbandonedRoleTest : public NetworkSelectionPagesTest, public testing::WithParamInterface<AbandonedRoleCase> {};

TEST_P(AbandonedRoleTest, TheRoleIsTheOneBeforeTheFirstChoice) {
  const AbandonedRoleCase &c = GetParam();
  SaveConfiguration("Den", kDenMAC, [](BaseStationConfigWin &file) {
    ASSERT_EQ(file.SetIntAtPath(AnyRadioPath(C("bsNM")).c_str(), 1), 0);  // joins
  });
  AddScannedNetwork(wlan_, "Barn", kBarn, kBaseProduct);
  wlan_.profiles.push_back({u"Barn", u"<WLANProfile/>"});
  ServeWith(c.capabilities);
  auto *page = Show<SelectNetworkPage>(c.page);
  ASSERT_NE(page, nullptr);
  // The role before any choice, which the test expects to find again at the end.
  const int32_t role = assistant().networkRole;
  Select(page, c.first);
  ASSERT_NE(GoNext(), c.page);
  // Without this the last check would prove nothing: a first entry that leaves the role alone
  // would pass even if roles were never put back.
  ASSERT_NE(assistant().networkRole, role) << "the first entry gave a role";
  ASSERT_EQ(GoBack(), c.page);
  // With no second entry, Continue is pressed on the page as Go Back left it. The first entry must
  // then no longer count as selected, or its role would be given again.
  if (c.second) Select(page, c.second);
  ASSERT_NE(GoNext(), c.page);
  EXPECT_EQ(assistant().networkRole, role);
}

// The capabilities are chosen so that the first entry does change the role. On 'SlNt', Barn does
// so with sbDB but not without it, as AScannedNetworkBringsItsNameAndSecurity shows. On 'Repl',
// Barn serves as the second entry because it gives no role of its own there.
INSTANTIATE_TEST_SUITE_P(
    Choices, AbandonedRoleTest,
    testing::Values(AbandonedRoleCase{"NothingAfterAScannedNetworkOnSlNt", "SlNt", {"sbDB"}, "Barn", nullptr},
                    AbandonedRoleCase{"NothingAfterAFileOnSlNt", "SlNt", {"sbDB"}, "Den", nullptr},
                    AbandonedRoleCase{"AScannedNetworkAfterAFileOnRepl", "Repl", {}, "Den", "Barn"},
                    AbandonedRoleCase{"NothingAfterAFileOnRepl", "Repl", {}, "Den", nullptr}),
    [](const testing::TestParamInfo<AbandonedRoleCase> &info) { return std::string(info.param.name); });

// A scanned network chosen for the Ethernet network, then left by going
// back to the choice of how the station joins: the summary's Update asks
// only whether to go on while the station restarts, not to unplug a
// replaced device.
TEST_F(NetworkSelectionPagesTest, GoingBackPastTheScannedNetworkReplacesNoDevice) {
  AddScannedNetwork(wlan_, "Barn", kBarn, kBaseProduct);
  ServeWith({});
  auto *choice = Show<JoinExpandWiredChoicePage>("JEWC");
  ASSERT_NE(choice, nullptr);
  Press(Item(choice, IDC_CHOICE_ETHERNET));
  ASSERT_EQ(GoNext(), "SlNt");
  // This page was made by the assistant on the way from 'JEWC', not by Show, so it is taken from
  // the assistant.
  Select(assistant().ActiveAssistantPage(), "Barn");
  ASSERT_EQ(GoNext(), "Wird");
  ASSERT_EQ(GoBack(), "SlNt");
  ASSERT_EQ(GoBack(), "JEWC");
  // The scanned network raised this flag on the way to 'Wird'. It must be down again once the
  // choice page is back, since the network is no longer part of the setup.
  EXPECT_FALSE(assistant().choiceFlag);
  // Uses the pointer from the start of the test, which relies on the assistant keeping the page
  // object through Continue and Go Back.
  Press(Item(choice, IDC_CHOICE_WIRELESS_OFF));
  ASSERT_EQ(GoNext(), "CnfC");
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(assistant().ActiveAssistantPage()), "Writ");
  // Exactly one alert, and the text check shows that it is the one about the restart.
  EXPECT_EQ(alert.count, 1);
  EXPECT_NE(alert.message.find("temporarily unavailable"), std::string::npos) << alert.message;
}

// Scan results given as the WLAN client gives them, for security types the
// test WLAN service cannot show.
class ScanDictionaries : public WirelessAnswers {
 public:
  explicit ScanDictionaries(WendockAssistant &assistant) : assistant_(assistant) {}
  // Loads the prepared array into the assistant at once, in place of a real scan. The array has to
  // be filled before the page asks for networks.
  void ScanWirelessNetworks() override { assistant_.LoadScanListFromWLAN(networks.get()); }
  KVOwned networks{KVArrayCreateStandard()};

 private:
  WendockAssistant &assistant_;
};

struct ScannedSecurityCase {
  // The scan's security type and enterprise flag go in as raWM and raEA; mode is the bsSM expected
  // in the session and next the page that follows.
  int32_t type;
  bool enterprise;
  int32_t mode;
  const char *next;
};

class ScannedSecurityTest : public NetworkSelectionPagesTest,
                            public testing::WithParamInterface<ScannedSecurityCase> {
 protected:
  // Outlives the window, which keeps a pointer to it.
  std::unique_ptr<ScanDictionaries> scans_;
};

TEST_P(ScannedSecurityTest, TheSecurityTypeGivesTheMode) {
  const ScannedSecurityCase &c = GetParam();
  ServeWith({});
  // Can be made only after ServeWith, as it takes the assistant, and has to be handed over before
  // Show, so that the page's list comes from these dictionaries and not from wlan_.
  scans_ = std::make_unique<ScanDictionaries>(assistant());
  KVOwned network;
  // The arguments go in pairs, a code and then its value, in the order of the six pairs in the
  // format. The flag is passed as 1 or 0, and syWD marks Barn as a base station.
  ASSERT_EQ(KVCreateFormatted(nullptr, network.out(), "{%kC=%s%kC=%s%kC=%i%kC=%i%kC=%b%kC=%i}", C("raNm"), "Barn",
                              C("raMA"), "00:1A:2B:3C:4D:01", C("raMd"), 2, C("raWM"), c.type, C("raEA"),
                              c.enterprise ? 1 : 0, C("syWD"), kBaseProduct),
            0);
  ASSERT_EQ(KVArrayAppendValue(scans_->networks.get(), network.get()), 0);
  assistant().SetWirelessAnswers(scans_.get());
  auto *page = Show<ReplaceNetworkPage>("Repl");
  ASSERT_NE(page, nullptr);
  Select(page, "Barn");
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(RadioInt("bsSM"), c.mode);
}

// The flag separates modes of one type: type 4 gives 5 without it and 10 with it, type 5 gives 7
// and 12. Types 0 and 6 both end in mode 1, which needs no password, so the page goes straight to
// the summary; the other rows stop at the security page.
INSTANTIATE_TEST_SUITE_P(Types, ScannedSecurityTest,
                         testing::Values(ScannedSecurityCase{0, false, 1, "CnfC"},
                                         ScannedSecurityCase{1, false, 2, "WSec"},
                                         ScannedSecurityCase{2, false, 3, "WSec"},
                                         ScannedSecurityCase{4, false, 5, "WSec"},
                                         ScannedSecurityCase{4, true, 10, "WSec"},
                                         ScannedSecurityCase{5, false, 7, "WSec"},
                                         ScannedSecurityCase{5, true, 12, "WSec"},
                                         ScannedSecurityCase{6, true, 1, "CnfC"}));

// The first four numbers are written to the saved file as bsNM, bsSM, bsWM and bsIC; next and role
// are what choosing that file on 'Repl' must lead to.
struct SavedModeCase {
  const char *name;
  int32_t networkMode;
  int32_t securityMode;
  int32_t wdsMode;
  int32_t connection;
  const char *next;
  int32_t role;
};

class ReplaceSavedTest : public NetworkSelectionPagesTest, public testing::WithParamInterface<SavedModeCase> {};

TEST_P(ReplaceSavedTest, TheSavedNetworkModeChoosesPageAndRole) {
  const SavedModeCase &c = GetParam();
  SaveConfiguration("Den", kDenMAC, [&c](BaseStationConfigWin &file) {
    // The network mode sets the WDS mode too: a WDS station's is set after it.
    const std::string networkMode = AnyRadioPath(C("bsNM"));
    const std::string wdsMode = AnyRadioPath(C("bsWM"));
    // In the other modes the WDS mode goes first, so that the network mode, set after it, has the
    // last word on both.
    if (c.networkMode != kRadioModeWDS) {
      ASSERT_EQ(file.SetIntAtPath(wdsMode.c_str(), c.wdsMode), 0);
    }
    ASSERT_EQ(file.SetIntAtPath(networkMode.c_str(), c.networkMode), 0);
    if (c.networkMode == kRadioModeWDS) {
      ASSERT_EQ(file.SetIntAtPath(wdsMode.c_str(), c.wdsMode), 0);
    }
    ASSERT_EQ(file.SetIntAtPath(AnyRadioPath(C("bsSM")).c_str(), c.securityMode), 0);
    ASSERT_EQ(file.SetInt(C("bsIC"), c.connection), 0);
  });
  ServeWith({});
  auto *page = Show<ReplaceNetworkPage>("Repl");
  ASSERT_NE(page, nullptr);
  Select(page, "Den");
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(assistant().networkRole, c.role);
  EXPECT_EQ(RadioInt("bsNM"), c.networkMode) << "the saved mode reached the session";
}

// The first two rows differ only in security: mode 5 needs a password and stops at 'WSec', mode 1
// goes on to the summary. Network mode 10 is decided by the WDS mode: with 1 the station is
// treated like one that creates a network, with 3 it gets kRoleWDS and goes to 'ExtN'. Joined and
// WirelessOff share the page 'Join' and are told apart by the role alone.
INSTANTIATE_TEST_SUITE_P(
    Modes, ReplaceSavedTest,
    testing::Values(SavedModeCase{"CreatedSecured", 0, 5, 1, 1, "WSec", kRoleCreate},
                    SavedModeCase{"CreatedOpen", 0, 1, 1, 1, "CnfC", kRoleCreate},
                    SavedModeCase{"Joined", 1, 5, 1, 1, "Join", kRoleJoin},
                    SavedModeCase{"WirelessOff", 3, 5, 1, 1, "Join", kRoleWirelessOff},
                    SavedModeCase{"WDSMain", 10, 5, 1, 1, "WSec", kRoleCreate},
                    SavedModeCase{"WDSRemote", 10, 5, 3, 1, "ExtN", kRoleWDS}),
    [](const testing::TestParamInfo<SavedModeCase> &info) { return std::string(info.param.name); });

}  // namespace
