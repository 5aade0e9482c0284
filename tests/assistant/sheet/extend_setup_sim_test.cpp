// The extend and WDS set-up against two simulated stations over loopback:
// the device being set up (read into the assistant) and the main station,
// listed over this computer's wireless interface on ExtB. What main takes
// and is written with, what the device takes and keeps across its re-read
// up to Writ and then holds once written, the refusals that write nothing,
// and the role a device that cannot join a network is given.
#include <arpa/inet.h>

#include <memory>
#include <string>
#include <vector>

#include "app/prefs/saved_passwords.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "assistant/pages/network_choice_pages.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/pages/select_base_station_page.h"
#include "assistant/sheet/assistant_page_makers.h"
#include "core/kv/kv_format_builder.h"
#include "platform/net/net_arp.h"
#include "station/discovery/discovery.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/table_properties.h"
#include "station/model/table_records.h"
#include "station/session/base_station_config_win.h"
#include "station/wcp/wcp_message.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/assistant/sheet/wlan_zero_answers.h"

namespace {

using four_char_codes::C;

constexpr char kMainRadioMAC[] = "00:11:24:00:77:01";
constexpr char kMainWanMAC[] = "00:11:24:00:77:02";
constexpr char kDeviceMAC[] = "00:11:24:AB:CD:EF";  // the served device's raMA, its bs2M
constexpr int32_t kSharingNAT = 0;
constexpr int32_t kSharingBridge = 3;
constexpr int32_t kSecurityNone = 1;
constexpr int32_t kKindWPA2 = 5;  // raWM of WPA2 Personal
constexpr int32_t kSecurityWPA2 = 7;
constexpr int32_t kModeWDS = 10;
constexpr int32_t kModeExtend = 20;
// What an extending station has: it joins a network (BSTA) and extends it
// by WDS (WDS-, DWDS).
const std::vector<const char *> kExtendingDevice = {"BSTA", "WDS-", "DWDS"};
constexpr DWORD kAnswered = 0;  // SendARP's NO_ERROR

// Every address but 10.0.1.200 answers a probe.
DWORD OneAddressFree(IPAddr destination, IPAddr, void *, ULONG *) {
  return destination == htonl(0x0A0001C8) ? ERROR_BAD_NET_NAME : kAnswered;
}
DWORD EveryAddressTaken(IPAddr, IPAddr, void *, ULONG *) { return kAnswered; }

struct MainShape {
  int32_t sharing = kSharingNAT;
  std::vector<const char *> capabilities = {"WPAW", "WDS-", "DWDS"};
  int32_t peers = 0;           // other stations in main's wdLs
  bool listsDevice = false;    // the device is among them already
  bool extends = false;        // dWDS
  bool wpa2 = false;           // WPA2 Personal, as a station that offers it reports it
  bool identifies = false;     // discovery lists LEDI
};

class ExtendSetUpTest : public AssistantPagesTest {
 protected:
  void SetUp() override {
    AssistantPagesTest::SetUp();
    savedWrite_ = FindAssistantPageMaker(C("Writ"));
    WendockAssistant::RegisterPageMaker(C("Writ"), [](WendockAssistant &, uint32_t) -> AssistantConfigPage * {
      ++writes;
      return nullptr;
    });
    writes = 0;
    previousProbe_ = SetSendARPFunction(OneAddressFree);
  }
  void TearDown() override {
    WendockAssistant::RegisterPageMaker(C("Writ"), savedWrite_);
    SetSendARPFunction(previousProbe_);
    main_.Stop();
    AssistantPagesTest::TearDown();
  }

  void ServeDevice(const std::vector<const char *> &capabilities = kExtendingDevice) {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetText(sim, "syNm", "Extender");
      SetCapabilities(sim, capabilities);
    });
    assistant().SetWirelessAnswers(&wlan_);
  }
  void ServeMain(const MainShape &shape) {
    // Discovery's records carry no password: main takes the factory one.
    ASSERT_TRUE(SimProfile_Apply(&main_, kSimProductSRP, StationConstants_Get()->factoryPassword));
    SetText(main_, "raMA", kMainRadioMAC);
    SetText(main_, "waMA", kMainWanMAC);
    SetText(main_, "syNm", "Main station with a long name");
    SetText(main_, "syPW", "main-admin");
    // Connection sharing: DHCP and NAT (0), or a bridge (3) without either.
    SetFlag(main_, "raDS", shape.sharing != kSharingBridge);
    SetFlag(main_, "raNA", shape.sharing != kSharingBridge);
    SetText(main_, "laIP", "10.0.1.1");
    SetText(main_, "dhBg", "10.0.1.2");
    SetText(main_, "dhEn", "10.0.1.27");
    SetText(main_, "ntSV", "time.example.net");
    std::vector<const char *> capabilities = {"RsIN", "afup", "SySt"};
    capabilities.insert(capabilities.end(), shape.capabilities.begin(), shape.capabilities.end());
    // A station keeps only a security kind its capabilities offer.
    if (shape.wpa2) {
      capabilities.insert(capabilities.end(), {"WPA-", "AES-"});
      SetNumber(main_, "raWM", kKindWPA2);
      KVOwned password(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>("main-network-pass"), 17));
      ASSERT_EQ(main_.SetProperty(C("raCr"), password.get()), 0);
    }
    SetCapabilities(main_, capabilities);
    SetText(main_, "raNm", "Orchard");
    SetNumber(main_, "raCh", 11);
    SetNumber(main_, "raSt", 0);
    SetNumber(main_, "wdFl", 0);
    SetFlag(main_, "dWDS", shape.extends);
    SetFlag(main_, "raCA", true);
    KVOwned peers(KVArrayCreateStandard());
    for (int32_t i = 0; i < shape.peers; ++i) {
      KVOwned entry;
      const std::string mac = "00:11:24:00:66:0" + std::to_string(i);
      ASSERT_EQ(KVCreateFormatted(nullptr, entry.out(), "{%ks=%s%ks=%s}", "Description", "Peer", "PeerMAC",
                                  shape.listsDevice && i == 0 ? kDeviceMAC : mac.c_str()),
                0);
      KVArrayAppendValue(peers.get(), entry.get());
    }
    // The peers travel as a packed table.
    BaseStation packer;
    KVOwned packed;
    ASSERT_EQ(EncodeTableProperty(packer, C("wdLs"), peers.get(), packed.out()), 0);
    ASSERT_EQ(main_.SetProperty(C("wdLs"), packed.get()), 0);
    ASSERT_EQ(main_.Start("127.0.0.1", 0), 0);
    mainRecord_.SetStringProperty(C("syNm"), "Main station with a long name", kModeDevice);
    mainRecord_.SetStringProperty(C("raMA"), kMainRadioMAC, kModeDevice);
    mainRecord_.SetStringProperty(C("waMA"), kMainWanMAC, kModeDevice);
    mainRecord_.SetIntProperty(C("syWD"), kSimProductSRP, kModeDevice);
    ASSERT_EQ(mainRecord_.AddAddress(main_.Entry().c_str(), 0), 0);
    mainRecord_.interfaceName = "wlan0";
    mainRecord_.sourceFlags = kStationSourceDiscovery;
    if (shape.identifies) mainRecord_.AddCapability(C("LEDI"));
    assistant().discovery()->AddOrUpdateDevice(new BaseStation(mainRecord_), true, nullptr);
    ui::test::Pump();
  }
  // ExtB for the role, main chosen, then Continue: main read, the set-up,
  // and when it goes on the device's re-read, each under its progress.
  void ChooseMainAndContinue(int32_t role, int progressDialogs, ShownAlert *alert = nullptr) {
    assistant().networkRole = role;
    auto *page = Show<AssistantSelectBaseStationPage>("ExtB");
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetSelectedBaseStation(), nullptr);
    for (int i = 0; i < progressDialogs; ++i) {
      ui::test::OnNextModal([](CDialog *open) {
        auto *progress = dynamic_cast<ProgressDialog *>(open);
        if (!progress) open->EndDialog(IDCANCEL);
        ASSERT_NE(progress, nullptr) << ui::test::Dump(open);
        ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); }));
      });
    }
    if (alert) {
      ui::test::OnNextModal([alert, shot = alertShot_](CDialog *dialog) {
        ++alert->count;
        if (!shot.empty()) {
          EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile(shot)));
        }
        CWnd *message = dialog->GetDlgItem(IDC_ERROR_MESSAGE);
        alert->message = message ? TextOf(message) : ui::test::Dump(dialog);
        dialog->EndDialog(IDOK);
      });
    }
    uint32_t next = page->nextId;
    ASSERT_TRUE(page->ValidateAndChooseNext(&next));
    assistant().CreatePage(next);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  static void SetFlag(SimStation &sim, const char *code, bool flag) {
    ASSERT_EQ(sim.SetProperty(CodeOf(code), flag ? kKVBooleanTrue : kKVBooleanFalse), 0) << code;
  }
  // Main as a fresh read finds it, once each write's restart is over.
  std::unique_ptr<BaseStationConfigWin> ReadMain() {
    EXPECT_TRUE(main_.WaitForRestarts(Writes(main_)));
    auto read = std::make_unique<BaseStationConfigWin>();
    EXPECT_EQ(read->SetDevice(&mainRecord_), 0);
    EXPECT_EQ(read->ReadConfiguration(), 0);
    return read;
  }
  static int32_t RadioIntOf(BaseStationConfigWin *session, const char *code) {
    int32_t value = -1;
    EXPECT_EQ(session->GetIntAtPath(AnyRadioPath(CodeOf(code)).c_str(), &value), 0) << code;
    return value;
  }
  // What the device's changes at Writ hold for the code (plain or radio).
  static std::string WrittenText(BaseStationConfigWin &session, const char *code) {
    std::string text;
    session.GetString(CodeOf(code), text);
    return text;
  }
  // The device, written and read again, extends main's network.
  void ExpectDeviceExtends(const char *network) {
    WriteAndReadBack();
    EXPECT_EQ(StationInt(GuestPath("bsNM")), kModeExtend);
    EXPECT_EQ(StationInt(GuestPath("raSt")), 1);
    EXPECT_EQ(StationText(GuestPath("raNm")), network);
    EXPECT_EQ(StationInt("bsRM"), kSharingBridge);
    EXPECT_EQ(StationInt("waCV"), 768);
  }
  using AssistantPagesTest::Writes;
  static size_t Writes(const SimStation &sim) {
    size_t count = 0;
    for (const SimRequest &request : sim.Requests()) count += request.command == kWCPCommandSetProperties ? 1 : 0;
    return count;
  }

  static inline int writes = 0;
  std::string alertShot_;  // where the next alert's screenshot goes
  SimStation main_;
  BaseStation mainRecord_;
  WlanZero wlan_;
  AssistantPageMaker savedWrite_ = nullptr;
  SendARPFunction previousProbe_ = nullptr;
};

TEST_F(ExtendSetUpTest, WDSListsTheDeviceOnMainAndGivesTheDeviceMainsNetwork) {
  ServeDevice();
  ServeMain({});
  ChooseMainAndContinue(kRoleWDS, 2);
  ASSERT_EQ(writes, 1) << "the device's re-read goes on to Writ";
  std::unique_ptr<BaseStationConfigWin> main = ReadMain();
  KVTypeRef peers = main->GetValueAtPath(AnyRadioPath(C("wdLs")).c_str());
  ASSERT_TRUE(KVIsArray(peers));
  ASSERT_EQ(KVArrayGetCount(peers), 1);
  uint8_t mac[6];
  char description[32];
  ASSERT_TRUE(Settings_GetMACEntry(KVArrayGetValueAtIndex(peers, 0), mac, description, sizeof description));
  EXPECT_STREQ(description, "Extender");
  EXPECT_EQ(RadioIntOf(main.get(), "wdFl") & 5, 5);
  EXPECT_EQ(RadioIntOf(main.get(), "raSt"), 0);

  // The device, re-read, kept its edits.
  BaseStationConfigWin &device = session();
  EXPECT_EQ(Text("syPW"), "main-admin");
  EXPECT_EQ(RadioIntOf(&device, "wdFl"), 6);
  EXPECT_EQ(RadioIntOf(&device, "bsSM"), kSecurityNone);
  EXPECT_EQ(RadioIntOf(&device, "raCh"), 11);
  std::string name;
  EXPECT_EQ(device.GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name), 0);
  EXPECT_EQ(name, "Orchard");
  KVTypeRef devicePeers = device.GetValueAtPath(AnyRadioPath(C("wdLs")).c_str());
  ASSERT_TRUE(KVIsArray(devicePeers));
  ASSERT_EQ(KVArrayGetCount(devicePeers), 1);
  ASSERT_TRUE(Settings_GetMACEntry(KVArrayGetValueAtIndex(devicePeers, 0), mac, description, sizeof description));
  EXPECT_STREQ(description, "Main station with a ");  // 20 characters
  EXPECT_EQ(Int("waCV"), 1024);
  EXPECT_EQ(WrittenText(device, "waIP"), "10.0.1.200") << "the one free address";
  EXPECT_EQ(WrittenText(device, "waRA"), "10.0.1.1");
  EXPECT_EQ(WrittenText(device, "waD1"), "10.0.1.1");
  EXPECT_EQ(WrittenText(device, "waSM"), "255.255.255.0");
  EXPECT_EQ(Int("bsRM"), kSharingBridge);

  // Written, the device holds it; read again with main's administration
  // password, which the device took.
  WriteAndReadBack();
  EXPECT_EQ(StationInt(GuestPath("bsNM")), kModeWDS);
  EXPECT_EQ(StationInt(GuestPath("wdFl")), 6);
  EXPECT_EQ(StationInt(GuestPath("raSt")), 0);
  EXPECT_EQ(StationInt(GuestPath("raCh")), 11);
  EXPECT_EQ(StationText(GuestPath("raNm")), "Orchard");
  EXPECT_EQ(StationInt(GuestPath("bsSM")), kSecurityNone);
  EXPECT_EQ(StationInt("bsRM"), kSharingBridge);
  EXPECT_EQ(StationInt("waCV"), 1024);
  EXPECT_EQ(StationText("waIP"), "10.0.1.200");
  EXPECT_EQ(StationText("waRA"), "10.0.1.1");
  KVTypeRef written = device.GetValueAtPath(AnyRadioPath(C("wdLs")).c_str(), kModeDevice);
  ASSERT_TRUE(KVIsArray(written));
  ASSERT_EQ(KVArrayGetCount(written), 1);
  ASSERT_TRUE(Settings_GetMACEntry(KVArrayGetValueAtIndex(written, 0), mac, description, sizeof description));
  EXPECT_STREQ(description, "Main station with a ");
}

// A refusal is told in a text of its own; neither station is written, ExtB
// stays.
struct RefusalCase {
  const char *name;
  MainShape main;
  bool noFreeAddress;
  const char *text;
};

class WDSRefusalTest : public ExtendSetUpTest, public testing::WithParamInterface<RefusalCase> {};

TEST_P(WDSRefusalTest, MainThatCannotTakeTheDeviceIsRefusedAndNothingWritten) {
  const RefusalCase &c = GetParam();
  if (c.noFreeAddress) SetSendARPFunction(EveryAddressTaken);
  ServeDevice();
  ServeMain(c.main);
  ShownAlert alert;
  alertShot_ = std::string("refusal-") + c.name + ".png";
  ChooseMainAndContinue(kRoleWDS, 1, &alert);
  EXPECT_EQ(alert.count, 1);
  EXPECT_EQ(alert.message, LocalizedText(kPageTitlesTable, c.text).ToUtf8());
  EXPECT_EQ(Writes(main_), 0u);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(assistant().ActiveAssistantPage(), assistant().FindPageById(C("ExtB")));
  EXPECT_FALSE(session().HasUnsavedChanges()) << "the device records nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, WDSRefusalTest,
    testing::Values(RefusalCase{"FourPeers", {.peers = 4}, false, "WDSRefusedPeers"},
                    RefusalCase{"NoFreeAddress", {}, true, "WDSRefusedAddress"},
                    RefusalCase{"WPAWithoutWPAW", {.capabilities = {"WDS-", "DWDS"}, .wpa2 = true}, false,
                                "WDSRefusedSecurity"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExtendSetUpTest, AMainOnWPA2ThatCarriesWPAOverWDSGivesTheDeviceItsSecurity) {
  ServeDevice({"BSTA", "WDS-", "DWDS", "WPA-", "AES-"});
  ServeMain({.wpa2 = true});
  ChooseMainAndContinue(kRoleWDS, 2);
  ASSERT_EQ(writes, 1);
  EXPECT_EQ(RadioIntOf(&session(), "bsSM"), kSecurityWPA2);
  std::string password;
  EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(C("bsSK")).c_str(), &password), 0);
  EXPECT_EQ(password, "main-network-pass");
  WriteAndReadBack();
  ExpectStationSecurity({kSecurityWPA2, kKindWPA2, "main-network-pass"});
  EXPECT_EQ(StationInt(GuestPath("bsNM")), kModeWDS);
}

TEST_F(ExtendSetUpTest, ADeviceListedAlreadyIsNotAddedAgainNorRefusedAmongFourPeers) {
  ServeDevice();
  ServeMain({.peers = 4, .listsDevice = true});
  ChooseMainAndContinue(kRoleWDS, 2);
  EXPECT_EQ(writes, 1);
  std::unique_ptr<BaseStationConfigWin> main = ReadMain();
  KVTypeRef peers = main->GetValueAtPath(AnyRadioPath(C("wdLs")).c_str());
  ASSERT_TRUE(KVIsArray(peers));
  EXPECT_EQ(KVArrayGetCount(peers), 4);
  EXPECT_EQ(RadioIntOf(main.get(), "wdFl") & 5, 5) << "the other settings still reach main";
  WriteAndReadBack();
  EXPECT_EQ(StationInt(GuestPath("bsNM")), kModeWDS);
  EXPECT_EQ(StationInt(GuestPath("wdFl")), 6);
}

TEST_F(ExtendSetUpTest, BehindABridgingMainTheDeviceTakesNoAddressOfItsOwn) {
  ServeDevice();
  ServeMain({.sharing = kSharingBridge});
  ChooseMainAndContinue(kRoleWDS, 2);
  ASSERT_EQ(writes, 1);
  EXPECT_EQ(Int("waCV"), 768);
  // 0.0.0.0 reads back as no address.
  for (const char *code : {"waIP", "waSM", "waRA"}) EXPECT_EQ(WrittenText(session(), code), "") << code;
  WriteAndReadBack();
  EXPECT_EQ(StationInt(GuestPath("bsNM")), kModeWDS);
  EXPECT_EQ(StationInt("waCV"), 768);
  for (const char *code : {"waIP", "waSM", "waRA"}) EXPECT_EQ(StationText(code), "") << code;
}

// ---- Extend ----

TEST_F(ExtendSetUpTest, ExtendingAMainThatExtendsAlreadyWritesNothingToIt) {
  ServeDevice();
  ServeMain({.extends = true});
  ChooseMainAndContinue(kRoleExtend, 2);
  ASSERT_EQ(writes, 1);
  EXPECT_EQ(Writes(main_), 0u);
  EXPECT_EQ(RadioIntOf(&session(), "bsNM"), kModeExtend);
  std::string name;
  EXPECT_EQ(session().GetStringAtPath(AnyRadioPath(C("raNm")).c_str(), &name), 0);
  EXPECT_EQ(name, "Orchard");
  EXPECT_EQ(Int("bsRM"), kSharingBridge);
  EXPECT_EQ(Int("waCV"), 768);
  ExpectDeviceExtends("Orchard");
}

TEST_F(ExtendSetUpTest, ExtendingTurnsOnMainsExtendFlagAndWritesItOnce) {
  ServeDevice();
  ServeMain({});
  ChooseMainAndContinue(kRoleExtend, 2);
  ASSERT_EQ(writes, 1);
  EXPECT_EQ(Writes(main_), 1u);
  bool extends = false;
  EXPECT_EQ(ReadMain()->GetBoolAtPath(AnyRadioPath(C("dWDS")).c_str(), extends), 0);
  EXPECT_TRUE(extends);
  ExpectDeviceExtends("Orchard");
}

TEST_F(ExtendSetUpTest, ExtendingAMainOnWPA2GivesTheDeviceItsNetworkAndPassword) {
  ServeDevice({"BSTA", "WDS-", "DWDS", "WPA-", "AES-"});
  ServeMain({.wpa2 = true});
  ChooseMainAndContinue(kRoleExtend, 2);
  ASSERT_EQ(writes, 1);
  ExpectDeviceExtends("Orchard");
  ExpectStationSecurity({kSecurityWPA2, kKindWPA2, "main-network-pass"});
}

// A device that cannot join a network (no BSTA) is offered taking part in
// a WDS for the current network, never joining or extending it; one that
// can is offered joining.
struct JoinChoiceCase {
  const char *name;
  std::vector<const char *> capabilities;
  const char *next;
  int32_t role;
};

class JoinChoiceTest : public ExtendSetUpTest, public testing::WithParamInterface<JoinChoiceCase> {};

TEST_P(JoinChoiceTest, TheCurrentNetworkChoiceGivesTheRoleTheDeviceCanTake) {
  const JoinChoiceCase &c = GetParam();
  ServeDevice(c.capabilities);
  auto *page = Show<ReplaceJoinCreateChoicePage>("RJCC");
  ASSERT_NE(page, nullptr);
  Press(Item(page, IDC_CHOICE_JOIN));
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(assistant().networkRole, c.role);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, JoinChoiceTest,
    testing::Values(JoinChoiceCase{"WithoutBSTA", {"WDS-", "DWDS"}, "ExtN", kRoleWDS},
                    JoinChoiceCase{"WithoutBSTAOrDWDS", {"WDS-"}, "ExtN", kRoleWDS},
                    JoinChoiceCase{"Extending", kExtendingDevice, "JEWC", kRoleJoin},
                    JoinChoiceCase{"JoiningOnly", {"BSTA", "WDS-"}, "JoEx", kRoleJoin}),
    [](const auto &info) { return std::string(info.param.name); });

// The role such a device is given reaches it: it takes part in main's WDS.
TEST_F(ExtendSetUpTest, ADeviceThatCannotJoinTakesPartInMainsWDS) {
  ServeDevice({"WDS-", "DWDS"});
  ServeMain({});
  auto *choice = Show<ReplaceJoinCreateChoicePage>("RJCC");
  ASSERT_NE(choice, nullptr);
  Press(Item(choice, IDC_CHOICE_JOIN));
  ASSERT_EQ(Next(choice), "ExtN");
  ChooseMainAndContinue(assistant().networkRole, 2);
  ASSERT_EQ(writes, 1);
  WriteAndReadBack();
  EXPECT_EQ(StationInt(GuestPath("bsNM")), kModeWDS);
  EXPECT_EQ(StationInt(GuestPath("raSt")), 0);
  EXPECT_EQ(StationText(GuestPath("raNm")), "Orchard");
}

// Were such a device set to extend all the same, the station would take the
// write and not keep client mode: the set-up is refused before either
// station is written, with the station's own word for it, and ExtB stays.
TEST_F(ExtendSetUpTest, ExtendingADeviceThatCannotJoinIsToldBeforeAnythingIsWritten) {
  ServeDevice({"WDS-", "DWDS"});
  ServeMain({});
  ShownAlert alert;
  ChooseMainAndContinue(kRoleExtend, 1, &alert);
  EXPECT_EQ(alert.count, 1);
  EXPECT_EQ(alert.message, "Client mode is not supported by this Wendock wireless device.");
  EXPECT_EQ(Writes(main_), 0u) << "main keeps its extend flag as it was";
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(Writes(), 0u) << "nothing reached the device";
  EXPECT_EQ(assistant().ActiveAssistantPage(), assistant().FindPageById(C("ExtB")));
  EXPECT_FALSE(session().HasUnsavedChanges()) << "the device records nothing";
}

TEST_F(ExtendSetUpTest, AMainThatCannotBeExtendedTurnsTheRoleToJoining) {
  ServeDevice();
  ServeMain({.capabilities = {"WPAW"}});
  ChooseMainAndContinue(kRoleExtend, 2);
  EXPECT_EQ(assistant().networkRole, kRoleJoin);
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(Writes(main_), 0u);
  EXPECT_EQ(assistant().ActiveAssistantPage(), assistant().FindPageById(C("ExtB")));
}

// The device is read again for joining: what the run changed before stays
// and is what a later write sends.
TEST_F(ExtendSetUpTest, TurningToJoiningKeepsTheEditsMadeBefore) {
  ServeDevice();
  ServeMain({.capabilities = {"WPAW"}});
  ASSERT_EQ(session().SetString(C("syNm"), "Renamed"), 0);
  ChooseMainAndContinue(kRoleExtend, 2);
  ASSERT_EQ(assistant().networkRole, kRoleJoin);
  EXPECT_EQ(Text("syNm"), "Renamed");
  WriteAndReadBack();
  EXPECT_EQ(StationText("syNm"), "Renamed");
}

// Identify on the page flashes the chosen station's light until the user
// clicks OK, then turns it off and lets the station go.
TEST_F(ExtendSetUpTest, IdentifyFlashesTheChosenStationUntilOK) {
  ServeDevice();
  ServeMain({.identifies = true});
  assistant().networkRole = kRoleExtend;
  auto *page = Show<AssistantSelectBaseStationPage>("ExtB");
  ASSERT_NE(page, nullptr);
  CWnd *identify = Item(page, IDC_SELECT_STATION_IDENTIFY);
  ASSERT_TRUE(Enabled(identify));
  // The commands main received, in order.
  const auto commands = [this] {
    std::vector<std::string> codes;
    for (const SimSetRequest &set : main_.Script().Sets()) {
      for (uint32_t code : set.codes) codes.push_back(PropertyCodeToString(code));
    }
    return codes;
  };
  std::vector<std::string> whileFlashing;
  ui::test::OnNextModal([&](CDialog *box) {
    whileFlashing = commands();
    CString flashing;
    flashing.LoadString(559);
    EXPECT_NE(ui::test::Dump(box).find(flashing.ToUtf8()), std::string::npos) << ui::test::Dump(box);
    box->EndDialog(IDOK);
  });
  Press(identify);
  ASSERT_TRUE(PumpUntil([&] { return assistant().identifySession() == nullptr; }));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "the flashing light was told";
  EXPECT_EQ(whileFlashing, std::vector<std::string>{"lebl"});
  EXPECT_EQ(commands(), (std::vector<std::string>{"lebl", "lebs"}));
}

struct RememberedPasswordCase {
  const char *name;
  bool mainRefuses;
  int progressDialogs;
};

class RememberedPasswordTest : public ExtendSetUpTest,
                               public testing::WithParamInterface<RememberedPasswordCase> {};

// The device takes main's remembered password with main's written set-up
// only: refused, the device's own stays remembered.
TEST_P(RememberedPasswordTest, TheDeviceTakesMainsOnlyOnceMainIsWritten) {
  const RememberedPasswordCase &c = GetParam();
  // The device's WAN address as discovery lists it, which keys its password
  // (the rest of the listing does not matter here).
  BaseStation listed;
  listed.SetStringProperty(C("waMA"), "00:11:24:AB:CD:F0", kModeDevice);
  session().SetDevice(&listed);
  ServeDevice();
  ServeMain({});
  KVOwned devicePassword(KVStringCreateWithCString(nullptr, kPassword, kKVStringEncodingUTF8));
  ASSERT_EQ(StoreBaseStationPassword(&session(), devicePassword.get()), 0);
  std::unique_ptr<BaseStationConfigWin> main = ReadMain();
  KVOwned mainPassword(
      KVStringCreateWithCString(nullptr, StationConstants_Get()->factoryPassword, kKVStringEncodingUTF8));
  ASSERT_EQ(StoreBaseStationPassword(main.get(), mainPassword.get()), 0);
  if (c.mainRefuses) main_.SetFault({SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandSetProperties, -1});
  ShownAlert alert;
  ChooseMainAndContinue(kRoleWDS, c.progressDialogs, c.mainRefuses ? &alert : nullptr);
  EXPECT_EQ(alert.count, c.mainRefuses ? 1 : 0);
  EXPECT_EQ(writes, c.mainRefuses ? 0 : 1);
  std::string remembered;
  EXPECT_EQ(assistant().GetStoredPassword(&session(), remembered), 0);
  EXPECT_EQ(remembered, c.mainRefuses ? kPassword : StationConstants_Get()->factoryPassword);
  ForgetBaseStationPassword(&session());
  ForgetBaseStationPassword(main.get());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RememberedPasswordTest,
    testing::Values(RememberedPasswordCase{"MainWritten", false, 2}, RememberedPasswordCase{"MainRefuses", true, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ExtendSetUpTest, AMainRefusingTheWriteIsToldAndThePageStays) {
  ServeDevice();
  ServeMain({});
  main_.SetFault({SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandSetProperties, -1});
  ShownAlert alert;
  ChooseMainAndContinue(kRoleExtend, 1, &alert);
  EXPECT_EQ(alert.count, 1);
  CString accessError;
  accessError.LoadString(134);
  EXPECT_NE(alert.message.find(accessError.ToUtf8()), std::string::npos) << alert.message;
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(assistant().ActiveAssistantPage(), assistant().FindPageById(C("ExtB")));
}

struct MainWriteRefusedCase {
  const char *name;
  int32_t role;
};

class MainWriteRefusedTest : public ExtendSetUpTest, public testing::WithParamInterface<MainWriteRefusedCase> {};

// A main station that refuses its write ends the set-up with the device as
// it was: a later write of the device carries none of the set-up's settings.
TEST_P(MainWriteRefusedTest, TheDeviceKeepsNoneOfTheSetUp) {
  ServeDevice();
  ServeMain({});
  main_.SetFault({SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandSetProperties, -1});
  const int32_t sharing = Int("bsRM");
  const int32_t mode = RadioIntOf(&session(), "bsNM");
  ShownAlert alert;
  ChooseMainAndContinue(GetParam().role, 1, &alert);
  ASSERT_EQ(alert.count, 1);
  EXPECT_EQ(writes, 0);
  EXPECT_FALSE(session().HasUnsavedChanges()) << "the device records nothing";
  EXPECT_EQ(assistant().savedSettings, nullptr);
  // The user's own edit goes on to the station alone.
  ASSERT_EQ(session().SetString(C("syNm"), "Renamed"), 0);
  WriteAndReadBack();
  EXPECT_EQ(StationText("syNm"), "Renamed");
  EXPECT_EQ(StationInt("bsRM"), sharing);
  EXPECT_EQ(StationInt(GuestPath("bsNM")), mode);
}

// Edits made before the set-up, among them the radios' own, outlive its
// refused main write and reach the station with the next write.
TEST_P(MainWriteRefusedTest, TheDeviceKeepsTheEditsMadeBefore) {
  ServeDevice();
  ServeMain({});
  main_.SetFault({SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandSetProperties, -1});
  const int32_t sharing = Int("bsRM");
  ASSERT_EQ(session().SetString(C("syNm"), "Renamed"), 0);
  ASSERT_EQ(session().SetStringAtPath(GuestPath("raNm").c_str(), "Own Network"), 0);
  ShownAlert alert;
  ChooseMainAndContinue(GetParam().role, 1, &alert);
  ASSERT_EQ(alert.count, 1);
  WriteAndReadBack();
  EXPECT_EQ(StationText("syNm"), "Renamed");
  EXPECT_EQ(StationText(GuestPath("raNm")), "Own Network");
  EXPECT_EQ(StationInt("bsRM"), sharing);
}

INSTANTIATE_TEST_SUITE_P(Roles, MainWriteRefusedTest,
                         testing::Values(MainWriteRefusedCase{"Extend", kRoleExtend},
                                         MainWriteRefusedCase{"WDS", kRoleWDS}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
