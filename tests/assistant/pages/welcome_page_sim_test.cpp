// The welcome page in the main window, its station served by the simulated
// station and listed by discovery, the clients asking to join it reported
// by a DNS-SD manager over a scripted dns_sd: the text of each state, a
// redraw only when something changed, the firmware offer, the enrollee
// details and their requests as the station received them, and the older
// login only with the user's consent.
#include <dns_sd.h>

#include <cstdlib>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "app/password/less_secure_warning.h"
#include "app/prefs/program_preferences.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/welcome_page.h"
#include "core/dnssd/client_manager.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_extractor.h"
#include "core/stores/prefs.h"
#include "station/common/station_constants.h"
#include "station/discovery/enrollee_records.h"
#include "station/session/firmware_source.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"
#include "tests/support/fake_dnssd.h"

namespace {

using four_char_codes::C;

// The browse and the TXT queries run against the scripted dns_sd under this type; TearDown counts
// the live browses of it to see that none is left.
constexpr char kEnrolleeType[] = "_testenrollee._tcp";
// Joins an enrollee to the station: Enrollee puts it into the TXT record as waMA, and
// HeldEnrollees looks the records up by the same value, so the two must agree.
constexpr char kStationWAN[] = "00:11:24:AB:CD:F0";
constexpr uint16_t kTXTType = 16;
constexpr int32_t kDefaultSettings = 0x40;
constexpr int32_t kNeedsAttention = 0x20;
// A PIN whose checksum digit is right, and one whose is not.
constexpr char16_t kGoodPIN[] = u"12345670";
// Weighted 3, 1, 3, 1 and so on, the first seven digits give 3*(1+3+5+7) + (2+4+6) = 60. A last
// digit of 0 keeps the sum a multiple of ten; this 8 makes it 68.
constexpr char16_t kBadPIN[] = u"12345678";

// Firmware the catalogue offers, whatever the product.
class OfferedFirmware : public FirmwareSource {
 public:
  OfferedFirmware(std::string version, std::string source) : version_(std::move(version)), source_(std::move(source)) {}
  // Answers 0 whatever the product and writes through both pointers unchecked, so the caller has
  // to pass both.
  int32_t GetNewestFirmwareVersion(int32_t, std::string *version, std::string *source) override {
    *version = version_;
    *source = source_;
    return 0;
  }
  // Fails and leaves the outputs untouched, so this source gives a version only through
  // GetNewestFirmwareVersion.
  int32_t FindNewestCachedFirmware(int32_t, std::string *, std::string *) override { return -6727; }

 private:
  std::string version_, source_;
};

// Fixture that joins the simulated station, the scripted dns_sd and the page. RegisterEnrollees
// comes before Enrollee, which answers the browse it started; ShowStation may come before or after
// Enrollee. A request is then pressed with PressUnderProgress and read back with Received.
class WelcomePageTest : public MainWindowSimTest {
 protected:
  void TearDown() override {
    // Only a test that called Offer has a source to put back. In the others savedSource_ is still
    // null, and restoring it would remove the source in use. It has to happen here because
    // offered_ dies with the fixture.
    if (GetFirmwareSource() == &offered_) SetFirmwareSource(savedSource_);
    if (manager_) {
      // Unregistered before it is deleted, so that discovery is not left with a manager that is
      // gone.
      Discovery_RegisterEnrolleeManager(nullptr);
      TallyhoManager_Delete(manager_);
      manager_ = nullptr;
    }
    MainWindowSimTest::TearDown();
    // Messages are pumped while the count is polled, which gives the browse time to end. dnssd_ is
    // a member and so still exists after the base class has torn down.
    EXPECT_TRUE(PumpUntil([this] { return dnssd_.CountLive(kEnrolleeType, 0) == 0; }));
  }

  // The station served with syFl flags, listed with its device record and
  // selected; the welcome page shows it.
  AssistantWelcomePage *ShowStation(int32_t flags, uint32_t product = kSimProductSRP) {
    SimProfile_Apply(&sim_, product, StationConstants_Get()->factoryPassword);
    StartAndList(product);
    listed_.SetIntProperty(C("syFl"), flags, kModeDevice);
    GiveListedRecord();
    AdvertiseFollowingRestarts();
    return Page();
  }
  AssistantWelcomePage *Page() {
    // Null when another page is active. The check is an EXPECT because a function returning a
    // value cannot use ASSERT, so the tests assert the pointer themselves before using it.
    auto *page = dynamic_cast<AssistantWelcomePage *>(window_->assistant.ActiveAssistantPage());
    EXPECT_NE(page, nullptr);
    return page;
  }
  // A manager of enrollee records registered before the station is listed.
  void RegisterEnrollees() {
    ASSERT_EQ(TallyhoManager_Create(&manager_), 0);
    ASSERT_EQ(Discovery_RegisterEnrolleeManager(manager_), 0);
    ASSERT_EQ(TallyhoManager_StartBrowse(manager_, kEnrolleeType, nullptr), 0);
    // Type 0 finds the browse itself, where Enrollee passes kTXTType to find a record query. A
    // negative result means there is none.
    browse_ = dnssd_.Find(kEnrolleeType, 0);
    ASSERT_GE(browse_, 0);
  }
  // An enrollee of the station (txt pairs besides waMA) as the manager
  // reports it; waits until the registration holds count records.
  void Enrollee(const std::string &instance, std::vector<std::string> pairs, size_t count) {
    // Plays both halves of a discovery: the browse reply names the instance, the manager then
    // queries its TXT record, and the answer to that query carries the pairs. count is the total
    // held afterwards, not the number added.
    FakeDNSSDReply found;
    found.name = instance;
    // The reply's type ends in a dot, as DNS-SD reports it, while the browse was started without
    // one.
    found.type = std::string(kEnrolleeType) + ".";
    ASSERT_TRUE(dnssd_.Reply(browse_, found));
    char full[kDNSServiceMaxDomainName];
    // Builds the name the manager will query, so that the query can be found by it: "Phone"
    // becomes "Phone._testenrollee._tcp.local.".
    ASSERT_EQ(DNSServiceConstructFullName(full, instance.c_str(), found.type.c_str(), "local."), 0);
    int query = -1;
    // The lambda also stores the handle it finds, so query is ready for the TXT reply once the
    // wait succeeds.
    ASSERT_TRUE(PumpUntil([&] { return (query = dnssd_.Find(full, kTXTType)) >= 0; }));
    // Without this pair the record would not match the station's WAN address and the wait below
    // would never reach count.
    pairs.push_back(std::string("waMA=") + kStationWAN);
    FakeDNSSDReply txt;
    txt.rrtype = kTXTType;
    txt.rdata = FakeDNSSD::TXT(pairs);
    ASSERT_TRUE(dnssd_.Reply(query, txt));
    ASSERT_TRUE(PumpUntil([&] { return HeldEnrollees() == count; }));
  }
  // The enrollee records the registration holds for the station.
  static size_t HeldEnrollees() {
    // Builds the smallest record the lookup can match, a txt dictionary holding just waMA, instead
    // of using the listed station. It therefore works before the station is listed too.
    KVOwned record(KVDictionaryCreateStandard());
    KVOwned txt(KVDictionaryCreateStandard());
    KVOwned mac(KVStringCreateWithCString(nullptr, kStationWAN, kKVStringEncodingUTF8));
    KVDictionarySetValue(txt.get(), KVSTR("waMA"), mac.get());
    KVDictionarySetValue(record.get(), KVSTR("txt"), txt.get());
    KVOwned list(Discovery_CopyRecordsWithSameWANMAC(record.get()));
    // No list at all counts as zero, and the array is not asked for its count then.
    return list.get() ? static_cast<size_t>(KVArrayGetCount(list.get())) : 0;
  }
  void Offer(const std::string &version, const std::string &source) {
    // Assigned in place, so the address handed to SetFirmwareSource is that of a member which
    // lives until TearDown.
    offered_ = OfferedFirmware(version, source);
    // Call Offer once per test: a second call would save &offered_ itself, and TearDown would then
    // put that back instead of the earlier source.
    savedSource_ = GetFirmwareSource();
    SetFirmwareSource(&offered_);
  }

  static std::string Dump(CWnd *page) { return ui::test::Dump(page); }
  static std::string TextOf(CWnd *control) {
    // A missing control reads differently from an empty one, so a comparison with "" fails when
    // the control is not there.
    if (!control) return "<none>";
    CString text;
    control->GetWindowText(text);
    return text.ToUtf8();
  }
  static std::string Bottom(AssistantWelcomePage *page) { return TextOf(page->GetDlgItem(IDC_WELCOME_BOTTOM_TEXT)); }
  // The text of the key with the product's short name.
  static std::string WithProduct(std::string key, uint32_t product = kSimProductSRP) {
    CString name;
    ProductNameForModel(static_cast<int32_t>(product), &name, true);
    return FormatLocalized(GeneralText(key.c_str()).GetString(), name.GetString()).ToUtf8();
  }
  static std::string StateText(const char *key) {
    std::string full = key;
    // Some product names need another article, for which the strings have a second key, such as
    // "FoundConfiguredBaseStation.alternateArticle". The question is put for kSimProductSRP, so
    // StateText holds for that product only.
    if (PropertyValueUsesAlternateArticle(C("syWD"), kSimProductSRP)) full += ".alternateArticle";
    return WithProduct(full);
  }
  static void TypePIN(CWnd *page, const char16_t *pin) {
    // One digit goes into each of eight fields whose IDs follow IDC_ENROLLEE_PIN_FIRST without a
    // gap; pin must have at least eight characters. Pumping after each digit lets the page react
    // before the next.
    for (UINT i = 0; i < 8; ++i) {
      CWnd *field = page->GetDlgItem(IDC_ENROLLEE_PIN_FIRST + i);
      ASSERT_NE(field, nullptr);
      const char16_t digit[] = {pin[i], 0};
      ui::test::Type(field, digit);
      ui::test::Pump();
    }
  }
  // The dictionaries the station received, decoded.
  const std::deque<KVOwned> &Received() {
    // Decodes everything again on each call. The objects from an earlier call are released here,
    // so a reference or pointer taken from them must not be used afterwards.
    received_.clear();
    for (const std::vector<uint8_t> &bytes : sim_.Script().Dictionaries()) {
      KVTypeRef object = nullptr;
      EXPECT_EQ(KVBinaryRead(nullptr, bytes.data(), bytes.size(), &object), 0);
      received_.emplace_back(object);
    }
    return received_;
  }
  static std::string TextAt(KVTypeRef object, const char *path) {
    char *text = nullptr;
    // A path that is absent gives "<missing>", which lets a test check that a field was not sent.
    // The extracted text is allocated for the caller, hence the copy and the free below.
    if (KVExtractFormatted(object, &text, path) != 0 || !text) return "<missing>";
    std::string result(text);
    free(text);
    return result;
  }
  // Presses a button whose operation runs under the progress dialog: the
  // dialog stays until the station's answer closes it.
  void PressUnderProgress(CWnd *button, const std::function<void(CDialog *)> &during = nullptr) {
    // The handler is queued before the click, since the click may not return until the dialog
    // closes. During runs ahead of FinishProgress, so a handler it queues is in place for a dialog
    // that opens on top of this one.
    ui::test::OnNextModal([during](CDialog *open) {
      if (during) during(open);
      FinishProgress(open);
    });
    ASSERT_TRUE(ui::test::Click(button));
    ui::test::Pump();
    // A handler still waiting would mean that the progress dialog never opened.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }

  FakeDNSSD dnssd_;
  TallyhoManagerRef manager_ = nullptr;
  int browse_ = -1;
  OfferedFirmware offered_{"", ""};
  FirmwareSource *savedSource_ = nullptr;
  std::deque<KVOwned> received_;
};

// One page is led through all the states. The enrollee case has to be last, because its record
// stays registered; it also repeats the flags of the first case, which shows that an access
// request wins over default settings.
TEST_F(WelcomePageTest, EachStateHasItsTextAndBottomText) {
  struct Case {
    int32_t flags;
    bool enrollee;
    const char *state;
    const char *bottom;  // null: empty
    int32_t shown;
  } cases[] = {
      {kDefaultSettings, false, "FoundDefaultBaseStation", "ContinueDefault", kWelcomeDefaultSettings},
      {kNeedsAttention, false, "FoundBaseStationNeedsAttention", "ContinueResolve", kWelcomeNeedsAttention},
      {0, false, "FoundConfiguredBaseStation", "ContinueOrManual", kWelcomeConfigured},
      {kDefaultSettings, true, "FoundBaseStationWithEnrollee", nullptr, kWelcomeAccessRequest},
  };
  RegisterEnrollees();
  AssistantWelcomePage *page = ShowStation(kDefaultSettings);
  ASSERT_NE(page, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.state);
    if (c.enrollee) Enrollee("Phone", {"mac=02:aa:bb:cc:dd:01", "model=Phone", "name=Kim's Phone", "af=0"}, 1);
    listed_.SetIntProperty(C("syFl"), c.flags, kModeDevice);
    window_->assistant.discovery()->AddOrUpdateDevice(new BaseStation(listed_), true, listedRecord_.get());
    ui::test::Pump();
    // Called directly, so the check does not depend on whether the new record has already made the
    // page redraw.
    page->ShowBaseStation(window_->selectedDevice);
    EXPECT_EQ(page->shownState(), c.shown);
    const std::string dump = Dump(page);
    EXPECT_NE(dump.find(StateText(c.state)), std::string::npos) << dump;
    EXPECT_EQ(Bottom(page), c.bottom ? WithProduct(c.bottom) : "");
    // Name and MAC; the version without an offer; MakeSure without a list.
    EXPECT_NE(dump.find("Attic"), std::string::npos);
    EXPECT_EQ(page->layout.FindControl("Enrollees_List") != nullptr, c.enrollee);
    EXPECT_EQ(dump.find(GeneralText("MakeSure").ToUtf8()) != std::string::npos, !c.enrollee);
    // The flags alone do not tell the first case from the last, which would overwrite the
    // screenshot.
    if (c.flags == kDefaultSettings && !c.enrollee) {
      ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotFile("welcome_default.png")));
    }
    if (c.flags == kNeedsAttention) {
      ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotFile("welcome_attention.png")));
    }
  }
}

TEST_F(WelcomePageTest, WithoutASelectionItInvitesToSelectOrRescan) {
  AssistantWelcomePage *page = ShowStation(0);
  ASSERT_NE(page, nullptr);
  // Only the page is told that nothing is selected. The window keeps its selection, which is why
  // Refresh below finds the configured station again.
  page->ShowBaseStation(nullptr);
  EXPECT_NE(Dump(page).find(GeneralText("NothingSelected").ToUtf8()), std::string::npos);
  EXPECT_NE(page->GetDlgItem(IDC_WELCOME_RESCAN), nullptr);
  EXPECT_EQ(Bottom(page), "");
  EXPECT_EQ(page->shownState(), kWelcomeNothing);
  ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotFile("welcome_nothing_selected.png")));
  // A rescan shows that it looks, then the selection again.
  page->OnRescanNotice();
  EXPECT_NE(Dump(page).find(GeneralText("progDiscovering").ToUtf8()), std::string::npos);
  page->Refresh();
  EXPECT_EQ(page->shownState(), kWelcomeConfigured);
}

TEST_F(WelcomePageTest, TheSameStationAgainIsNotDrawnAgain) {
  AssistantWelcomePage *page = ShowStation(0);
  ASSERT_NE(page, nullptr);
  CWnd *name = page->layout.FindControl("syNm");
  ASSERT_NE(name, nullptr);
  // The marker is written into the control behind the page's back; any redraw would replace it
  // with the station's name.
  name->SetWindowText(u"marked");
  page->ShowBaseStation(window_->selectedDevice);
  // The control is looked up again rather than reusing name, since a redraw may have replaced it.
  EXPECT_EQ(TextOf(page->layout.FindControl("syNm")), "marked");
  // A new name is.
  listed_.SetStringProperty(C("syNm"), "Cellar", kModeDevice);
  window_->assistant.discovery()->AddOrUpdateDevice(new BaseStation(listed_), true, listedRecord_.get());
  ui::test::Pump();
  page->ShowBaseStation(window_->selectedDevice);
  EXPECT_EQ(TextOf(page->layout.FindControl("syNm")), "Cellar");
}

TEST_F(WelcomePageTest, NewerFirmwareIsOfferedWithItsButton) {
  // Installed before the station is listed, so the offer is already there when the page first
  // looks for one.
  Offer("7.6.1", "");  // build 0 of the station's 7.6.1b3
  SimProfile_Apply(&sim_, kSimProductSRP, StationConstants_Get()->factoryPassword);
  StartAndList(kSimProductSRP);
  // The steps of ShowStation are spelled out here because the version has to be set before the
  // station is advertised.
  listed_.SetStringProperty(C("syVs"), "7.6.1b3", kModeDevice);
  listed_.SetIntProperty(C("syFl"), 0, kModeDevice);
  AdvertiseFollowingRestarts();
  AssistantWelcomePage *page = Page();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->updateShown());
  EXPECT_NE(page->GetDlgItem(IDC_WELCOME_UPDATE), nullptr);
  EXPECT_EQ(TextOf(page->layout.FindControl("bsNV")), "7.6.1");
  EXPECT_EQ(TextOf(page->layout.FindControl("syVs")), "7.6.1b3");
  // The advice to make sure gives way to the offer.
  EXPECT_EQ(Dump(page).find(GeneralText("MakeSure").ToUtf8()), std::string::npos);
  EXPECT_NE(Dump(page).find(WithProduct("FoundBaseStationNeedsUpdate")), std::string::npos);
  ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotFile("welcome_update_offered.png")));
}

// Calls the comparison directly, without window or station. Sources count only when the station
// has one: 76100.2 beats 76100.1 at the same version, but is no offer to a station without a
// source. An empty version is no offer yet still counts as parsed; unreadable text does not.
TEST(WelcomeFirmwareOffer, ComparesBySourceVersionThenByNumVersion) {
  struct Case {
    const char *station, *stationSource, *offered, *offeredSource;
    bool offer, parsed;
  } cases[] = {
      {"7.6.1", "", "7.6.2", "", true, true},
      {"7.6.2", "", "7.6.1", "", false, true},
      {"7.6.1b3", "", "7.6.1", "", true, true},   // build 0 above any build
      {"7.6.1", "", "7.6.1b3", "", false, true},
      {"7.6.1b3", "", "7.6.1b4", "", true, true},
      {"7.6.1", "", "7.6.1", "", false, true},
      {"7.6.1", "76100.1", "7.6.1", "76100.2", true, true},  // a newer source
      {"7.6.2", "76100.2", "7.6.1", "76100.1", false, true},
      {"7.6.1", "", "7.6.1", "76100.2", false, true},  // no source on the station
      {"7.6.1", "", "", "", false, true},
      {"", "", "7.6.1", "", false, true},
      {"7.6.1", "", "seven", "", false, false},
      {"junk", "", "7.6.1", "", false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.station) + " / " + c.offered + " " + c.offeredSource);
    // Starts false, so an expected true has to come from the function.
    bool parsed = false;
    EXPECT_EQ(WelcomeOffersFirmware(c.station, c.stationSource, c.offered, c.offeredSource, &parsed), c.offer);
    EXPECT_EQ(parsed, c.parsed);
  }
}

TEST_F(WelcomePageTest, APINKeepsAuthorizeDisabledUntilItsChecksumHolds) {
  RegisterEnrollees();
  // Two networks make the page show a chooser, where the enrollee with a single one gets plain
  // text.
  Enrollee("Printer", {"mac=02:aa:bb:cc:dd:02", "model=Printer", "name=Hall Printer", "af=20", "ssid1=Home",
                       "ssid2=Home Guest"}, 1);
  AssistantWelcomePage *page = ShowStation(0);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->shownState(), kWelcomeAccessRequest);
  CWnd *authorize = page->GetDlgItem(IDC_ENROLLEE_AUTHORIZE);
  ASSERT_NE(authorize, nullptr);
  EXPECT_FALSE(authorize->IsWindowEnabled());
  ASSERT_NE(page->GetDlgItem(IDC_ENROLLEE_NETWORK), nullptr);
  TypePIN(page, kBadPIN);
  EXPECT_FALSE(authorize->IsWindowEnabled());
  // A wrong PIN sends nothing, whatever reaches the command.
  int alerts = 0;
  ui::test::OnNextModal([&alerts](CDialog *alert) {
    ++alerts;
    alert->EndDialog(IDOK);
  });
  // Sent straight to the page, past the disabled button, so it is the command's own check of the
  // PIN that must refuse.
  page->SendMessage(WM_COMMAND, IDC_ENROLLEE_AUTHORIZE);
  ui::test::Pump();
  EXPECT_EQ(alerts, 1);
  EXPECT_TRUE(sim_.Script().Dictionaries().empty());
  // Emptied first, so that each field holds a single digit of the good PIN.
  for (UINT i = 0; i < 8; ++i) page->GetDlgItem(IDC_ENROLLEE_PIN_FIRST + i)->SetWindowText(u"");
  TypePIN(page, kGoodPIN);
  EXPECT_TRUE(authorize->IsWindowEnabled());
  ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotFile("welcome_enrollee_pin.png")));
  PressUnderProgress(authorize);
  const std::deque<KVOwned> &received = Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(TextAt(received[0].get(), "pin:utf8"), "12345670");
  // No network was chosen in the test, so the first one offered is what goes out.
  EXPECT_EQ(TextAt(received[0].get(), "authorizedSSIDs.[0]:utf8"), "Home");
  uint8_t mac[6] = {};
  ASSERT_EQ(KVExtractFormatted(received[0].get(), mac, "mac:mac"), 0);
  // The last byte tells this printer's address, ending in 02, from the phone's in the other tests,
  // ending in 01.
  EXPECT_EQ(mac[5], 0x02);
}

TEST_F(WelcomePageTest, TheAccessTimeGoesOutAsTheRequestsTTL) {
  struct Case {
    uint32_t choice;  // the chooser's item data
    // The first two choices are markers and are translated: 1 goes out as -1 and 4294967295 as -2.
    // The others go out unchanged. Read as a signed 32-bit number, 4294967295 would be -1 and so
    // be taken for the first choice.
    int32_t ttl;
  } cases[] = {{1, -1}, {4294967295u, -2}, {86400, 86400}, {2592000, 2592000}};
  RegisterEnrollees();
  Enrollee("Phone", {"mac=02:aa:bb:cc:dd:01", "model=Phone", "name=Kim's Phone", "af=0", "ssid1=Home"}, 1);
  AssistantWelcomePage *page = ShowStation(0);
  ASSERT_NE(page, nullptr);
  // One network: shown, not chosen, and not sent.
  EXPECT_EQ(page->GetDlgItem(IDC_ENROLLEE_NETWORK), nullptr);
  EXPECT_EQ(TextOf(page->layout.FindControl("CorvaWiFiConnectSelectNetwork")), "Home");
  ASSERT_TRUE(ui::test::Screenshot(window_, ScreenshotFile("welcome_enrollee.png")));
  auto *times = dynamic_cast<CComboBox *>(page->GetDlgItem(IDC_ENROLLEE_TIME_LIMIT));
  ASSERT_NE(times, nullptr);
  EXPECT_EQ(static_cast<uint32_t>(times->GetItemData(times->GetCurSel())), 1u) << "Until I Revoke first";
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].ttl);
    // The item is found by its data, so the test does not depend on the order or wording of the
    // list.
    for (int item = 0; item < times->GetCount(); ++item) {
      if (static_cast<uint32_t>(times->GetItemData(item)) == cases[i].choice) ui::test::ChooseComboItem(times, item);
    }
    PressUnderProgress(page->GetDlgItem(IDC_ENROLLEE_AUTHORIZE));
    const std::deque<KVOwned> &received = Received();
    // The station's record of dictionaries grows with each round, so the newest is at index i.
    ASSERT_EQ(received.size(), i + 1);
    int32_t ttl = 0;
    EXPECT_EQ(KVExtractFormatted(received[i].get(), &ttl, "ttl:int"), 0);
    EXPECT_EQ(ttl, cases[i].ttl);
    EXPECT_EQ(TextAt(received[i].get(), "pin:utf8"), "<missing>");
    EXPECT_EQ(TextAt(received[i].get(), "authorizedSSIDs.[0]:utf8"), "<missing>");
  }
}

TEST_F(WelcomePageTest, IgnoreTellsTheStationWhomToIgnore) {
  RegisterEnrollees();
  Enrollee("Phone", {"mac=02:aa:bb:cc:dd:01", "model=Phone", "name=Kim's Phone", "af=0"}, 1);
  AssistantWelcomePage *page = ShowStation(0);
  ASSERT_NE(page, nullptr);
  PressUnderProgress(page->GetDlgItem(IDC_ENROLLEE_IGNORE));
  std::vector<std::string> functions;
  for (const SimFunctionCall &call : sim_.Script().Calls()) functions.push_back(call.function);
  // Comparing the whole list also shows that nothing else was called; the request is a function
  // call, and no dictionary goes with it.
  EXPECT_EQ(functions, std::vector<std::string>{"snapjoin.ignoreEnrollee"});
  EXPECT_TRUE(sim_.Script().Dictionaries().empty());
}

TEST_F(WelcomePageTest, TheOlderLoginIsUsedOnlyWithTheUsersConsent) {
  struct Case {
    const char *name;
    UINT answer;
    size_t sent;
  } cases[] = {{"cancel", IDCANCEL, 0}, {"continue", IDOK, 1}};
  // A stored consent would let the older login go ahead without the warning this test waits for.
  ASSERT_NO_FATAL_FAILURE(StoreLessSecureConsent(false));
  RegisterEnrollees();
  Enrollee("Phone", {"mac=02:aa:bb:cc:dd:01", "model=Phone", "name=Kim's Phone", "af=0"}, 1);
  AssistantWelcomePage *page = ShowStation(0, kSimProductExchange);
  ASSERT_NE(page, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared each round, so that the check inside the warning sees only requests of the current
    // attempt.
    sim_.ClearRequests();
    int warnings = 0;
    // The warning opens on top of the progress dialog, so its handler is queued from inside that
    // dialog's own handler.
    PressUnderProgress(page->GetDlgItem(IDC_ENROLLEE_AUTHORIZE), [&](CDialog *) {
      ui::test::OnNextModal([&](CDialog *warning) {
        ++warnings;
        // Looked at while the warning is still unanswered: up to this point no request may have
        // used the older login.
        for (const SimRequest &request : sim_.Requests()) {
          EXPECT_FALSE(SimRequest_IsLessSecure(request)) << "the older login before the consent";
        }
        warning->SendMessage(WM_COMMAND, c.answer);
      });
    });
    // Both rounds must ask, so cancelling does not count as an answer for the next attempt.
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(Received().size(), c.sent);
  }
}

}  // namespace
