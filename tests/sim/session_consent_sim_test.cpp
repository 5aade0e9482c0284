// Consent to the less secure logins through the session controller: every
// operation, before and after the first read, logs in less securely only
// when the user consented (the preference the warning's check box stores for
// the station), and otherwise fails with kSecureLoginUnavailableErr and sends
// nothing less secure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/loop/task_queue.h"
#include "core/stores/prefs.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/login_consent.h"
#include "station/model/base_station.h"
#include "tests/sim/session_async_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

KVStringRef const kConsentKey = KVSTR("dont-warn-user-less-secure-config");
KVStringRef const kProgramDomain = KVSTR("com.corva.wendock.wdutil");
constexpr uint8_t kStationMAC[6] = {0x00, 0x11, 0x24, 0x0A, 0x0B, 0x0C};
constexpr char kStationMACText[] = "00:11:24:0A:0B:0C";
constexpr uint8_t kOtherMAC[6] = {0x00, 0x11, 0x24, 0x0A, 0x0B, 0x0E};

// A station as its advertisement describes it.
std::unique_ptr<BaseStation> Advertised(const uint8_t mac[6], uint32_t product) {
  auto station = std::make_unique<BaseStation>();
  char text[18];
  snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
           mac[5]);
  station->SetStringProperty(C("waMA"), text, kModeDevice);
  station->SetIntProperty(C("syWD"), static_cast<int32_t>(product), kModeDevice);
  return station;
}

class SessionConsentTest : public SessionAsyncTest {
 public:
  void SetUp() override {
    SessionAsyncTest::SetUp();
    ASSERT_EQ(TaskQueue_Initialize(), 0);
  }

  void StoreConsent(bool consent) { ASSERT_EQ(LoginConsent_Store(kStationMAC, consent), 0); }

  // A station of the product known from its advertisement (with the radio
  // MAC a read caches), opened by a new controller.
  void OpenStation(uint32_t product, uint32_t logins) {
    ASSERT_TRUE(SimProfile_Apply(&station_, product, kSessionPassword));
    KVOwned mac(KVStringCreateWithCString(nullptr, "00:11:24:0A:0B:0D", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("raMA"), mac.get()), 0);
    KVOwned wanMAC(KVStringCreateWithCString(nullptr, kStationMACText, kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("waMA"), wanMAC.get()), 0);
    station_.SetLogins(logins);
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    session_ = std::make_unique<BaseStationConfigWin>();
    session_->SetDevice(Advertised(kStationMAC, product).get());
    session_->SetPassword(kSessionPassword);
    ASSERT_EQ(session_->ConnectToAddress(station_.Entry().c_str(), {}), 0);
  }

  // The result of an operation just started: its start error, or what its
  // next done or failed message reports (messages are counted as they are
  // dispatched, so the ones of earlier operations are already in).
  int32_t Await(int32_t started, UINT done, UINT failed) {
    if (started != 0) return started;
    size_t doneBefore = sink_->Count(done);
    size_t failedBefore = sink_->Count(failed);
    if (!PumpUntil([&] { return sink_->Count(done) > doneBefore || sink_->Count(failed) > failedBefore; }))
      return 1;
    if (sink_->Count(done) > doneBefore) return 0;
    SessionMessage message = sink_->Last(failed);
    return message.setting.empty() ? static_cast<int32_t>(message.wParam) : message.result;
  }

  size_t LessSecureRequests() const {
    std::vector<SimRequest> requests = station_.Requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), SimRequest_IsLessSecure));
  }
};

// A controller consents by the preference stored for the station it is
// given, and for no other: a new one, before it knows its station, does not.
TEST_F(SessionConsentTest, AControllerConsentsOnlyByThePreferenceStoredForItsStation) {
  EXPECT_TRUE(BaseStationConfigWin().SecureLoginOnly());
  StoreConsent(true);
  EXPECT_TRUE(BaseStationConfigWin().SecureLoginOnly());
  struct Case {
    const char *name;
    const uint8_t *mac;
    bool programWideFlag;  // the single flag stored before
    bool loggedInBySRP;    // the station logged in by SRP before
    bool secureOnly;
  } cases[] = {
      {"the station that consented", kStationMAC, false, false, false},
      {"another station", kOtherMAC, false, false, true},
      {"under the program-wide flag", kStationMAC, true, false, true},
      {"once it logged in by SRP", kStationMAC, false, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.programWideFlag) {
      ASSERT_EQ(Prefs_SetAppValue(kConsentKey, kKVBooleanTrue, kProgramDomain), 0);
    } else {
      StoreConsent(true);
    }
    if (c.loggedInBySRP) {
      ASSERT_EQ(LoginConsent_NoteSecureLogin(kStationMAC), 0);
    }
    BaseStationConfigWin controller;
    controller.SetDevice(Advertised(c.mac, kSimProductSRP).get());
    EXPECT_EQ(controller.SecureLoginOnly(), c.secureOnly);
  }
}

// A read refused for want of consent and started again with it, as the
// main window does after the warning: the older product, as advertised,
// logs in by the older exchange without being asked for the secure login.
TEST_F(SessionConsentTest, ReadAgainWithConsentLogsInAsTheAdvertisedProduct) {
  ASSERT_NO_FATAL_FAILURE(OpenStation(kSimProductExchange, kSimLoginExchange));
  ASSERT_EQ(Await(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), WM_WD_CONFIG_READ_DONE,
                  WM_WD_CONFIG_READ_FAILED),
            kSecureLoginUnavailableErr);
  EXPECT_EQ(LessSecureRequests(), 0u);
  station_.ClearRequests();
  session_->SetSecureLoginOnly(false);
  ASSERT_EQ(Await(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), WM_WD_CONFIG_READ_DONE,
                  WM_WD_CONFIG_READ_FAILED),
            0);
  std::vector<SimRequest> requests = station_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front().command, kSimCommandExchange);
  for (const SimRequest &request : requests) EXPECT_NE(request.command, kSimCommandSRP);
}

// A read by SRP marks the station. A host that later copies its MAC from
// another address and refuses SRP gets no less secure login, although the
// user consented for the station: the consent stored does not cover a
// station that logged in by SRP, so nothing carrying the password reaches
// the host until the user answers for this connection.
TEST_F(SessionConsentTest, AHostCopyingAStationReadBySRPGetsNothingLessSecure) {
  StoreConsent(true);
  ASSERT_NO_FATAL_FAILURE(OpenStation(kSimProductSRP, kSimLoginAll));
  ASSERT_EQ(Await(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), WM_WD_CONFIG_READ_DONE,
                  WM_WD_CONFIG_READ_FAILED),
            0);
  EXPECT_TRUE(LoginConsent_HasLoggedInSecurely(kStationMAC));
  session_->Close();

  SimStation impostor;
  ASSERT_TRUE(SimProfile_Apply(&impostor, kSimProductSRP, "its own"));
  impostor.SetLogins(kSimLoginExchange | kSimLoginPlain);
  ASSERT_EQ(impostor.Start("127.0.0.1", 0), 0);
  session_->SetDevice(Advertised(kStationMAC, kSimProductSRP).get());
  session_->SetPassword(kSessionPassword);
  EXPECT_TRUE(session_->SecureLoginOnly());
  ASSERT_EQ(session_->ConnectToAddress(impostor.Entry().c_str(), {}), 0);
  EXPECT_EQ(Await(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), WM_WD_CONFIG_READ_DONE,
                  WM_WD_CONFIG_READ_FAILED),
            kSecureLoginUnavailableErr);
  std::vector<SimRequest> received = impostor.Requests();
  EXPECT_FALSE(received.empty());
  for (const SimRequest &request : received) {
    EXPECT_FALSE(SimRequest_IsLessSecure(request)) << "command " << request.command;
    EXPECT_FALSE(impostor.Carries(request, kSessionPassword)) << "command " << request.command;
  }
  session_->Close();
}

// At the handle, whoever gives the consent: an SRP login after it voids it,
// so a host that then refuses SRP gets nothing less secure until consent is
// given again.
TEST_F(SessionConsentTest, AnSRPLoginVoidsTheHandlesConsentGivenBefore) {
  ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kSessionPassword));
  station_.SetLogins(kSimLoginAll);
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, station_.Entry().c_str(), kSessionPassword), 0);
  BaseStationHandle_SetLessSecureConsent(handle, true);
  EXPECT_EQ(BaseStationHandle_SendCommand(handle, C("lebl")), 0);
  station_.SetLogins(kSimLoginExchange | kSimLoginPlain);
  station_.ClearRequests();
  EXPECT_EQ(BaseStationHandle_SendCommand(handle, C("lebl")), kSecureLoginUnavailableErr);
  EXPECT_EQ(LessSecureRequests(), 0u);
  BaseStationHandle_SetLessSecureConsent(handle, true);
  EXPECT_EQ(BaseStationHandle_SendCommand(handle, C("lebl")), 0);
  EXPECT_GT(LessSecureRequests(), 0u);
  BaseStationHandle_Close(handle);
}

struct Operation {
  const char *name;
  bool readFirst;  // runs on a station read before (by the secure login)
  std::function<int32_t(SessionConsentTest *, BaseStationConfigWin *, HWND, uint32_t product)> run;
};

const Operation kOperations[] = {
    {"Read", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       return test->Await(session->ReadConfigurationAsync(window, nullptr, nullptr), WM_WD_CONFIG_READ_DONE,
                          WM_WD_CONFIG_READ_FAILED);
     }},
    {"Write", true,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       EXPECT_EQ(session->SetString(C("syNm"), "Den"), 0);
       return test->Await(session->WriteConfigurationAsync(window, nullptr, nullptr), WM_WD_CONFIG_WRITE_DONE,
                          WM_WD_CONFIG_WRITE_FAILED);
     }},
    {"Command", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       return test->Await(session->SendCommandAsync(window, C("lebl")), WM_WD_COMMAND_DONE,
                          WM_WD_COMMAND_FAILED);
     }},
    {"Restart", false,
     [](SessionConsentTest *, BaseStationConfigWin *session, HWND, uint32_t) {
       return session->RestartDevice();
     }},
    {"Refresh", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       KVOwned codes;
       EXPECT_EQ(KVCreateFormatted(nullptr, codes.out(), "[%C]", C("syNm")), 0);
       return test->Await(session->RefreshSettingsAsync(codes.get(), window), WM_WD_SETTING_REFRESHED,
                          WM_WD_SETTING_REFRESH_FAILED);
     }},
    {"FetchSetting", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       return test->Await(session->FetchSettingAsync(window, C("syNm")), WM_WD_SETTING_REFRESHED,
                          WM_WD_SETTING_REFRESH_FAILED);
     }},
    {"StatusPoll", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       BaseStationHandle_AddCapability(session->GetHandle(), C("SySt"));
       session->AddPollRequest(C("bsSS"), window, 60);
       return test->Await(0, WM_WD_STATUS_READY, WM_WD_STATUS_FAILED);
     }},
    {"Monitor", false,
     [](SessionConsentTest *, BaseStationConfigWin *session, HWND window, uint32_t) {
       BaseStationHandle_AddCapability(session->GetHandle(), C("AMon"));
       session->SetDefaultMonitorFilters();
       return session->StartMonitoring(window);
     }},
    {"Firmware", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t product) {
       std::vector<uint8_t> image = SimProfile_FirmwareImage(product);
       return test->Await(session->UploadFirmwareDataAsync(window, image.data(), image.size()),
                          WM_WD_FIRMWARE_UPLOAD_DONE, WM_WD_FIRMWARE_UPLOAD_FAILED);
     }},
    {"EnrolleeAuthorization", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       KVOwned request;
       EXPECT_EQ(KVCreateFormatted(nullptr, request.out(), "{pin=12345670}"), 0);
       return test->Await(session->SendEnrolleeAuthorizationAsync(request.get(), window),
                          WM_WD_ENROLLEE_AUTHORIZE_DONE, WM_WD_ENROLLEE_AUTHORIZE_FAILED);
     }},
    {"EnrolleeIgnored", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       KVOwned info;
       EXPECT_EQ(KVCreateFormatted(nullptr, info.out(), "{name=Printer}"), 0);
       return test->Await(session->SetEnrolleeIgnoredAsync(info.get(), true, window),
                          WM_WD_ENROLLEE_IGNORE_DONE, WM_WD_ENROLLEE_IGNORE_FAILED);
     }},
    {"RenewDHCP", false,
     [](SessionConsentTest *test, BaseStationConfigWin *session, HWND window, uint32_t) {
       return test->Await(session->RenewDHCPAsync(window), WM_WD_DHCP_RENEW_DONE, WM_WD_DHCP_RENEW_FAILED);
     }},
};

// The station offers only the less secure logins at the time of the
// operation; it is known as a newer product or as an older one (102) whose
// advertisement names it.
struct ConsentCase {
  const Operation *operation;
  uint32_t product;
  bool consent;
};

void PrintTo(const ConsentCase &c, std::ostream *out) {
  *out << c.operation->name << " of product " << c.product
       << (c.consent ? " with consent" : " without consent");
}

class OperationConsentTest : public SessionConsentTest, public ::testing::WithParamInterface<ConsentCase> {};

TEST_P(OperationConsentTest, LogsInLessSecurelyOnlyWithConsent) {
  const ConsentCase &c = GetParam();
  StoreConsent(c.consent);
  constexpr uint32_t kLessSecure = kSimLoginExchange | kSimLoginPlain;
  ASSERT_NO_FATAL_FAILURE(OpenStation(c.product, c.operation->readFirst ? kSimLoginAll : kLessSecure));
  if (c.operation->readFirst) {
    // Read by the secure login, even with consent; then the station stops
    // offering it.
    session_->SetSecureLoginOnly(true);
    ASSERT_EQ(Await(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), WM_WD_CONFIG_READ_DONE,
                    WM_WD_CONFIG_READ_FAILED),
              0);
    session_->SetSecureLoginOnly(!c.consent);
    station_.SetLogins(kLessSecure);
    station_.ClearRequests();
  }
  int32_t result = c.operation->run(this, session_.get(), Window(), c.product);
  if (c.consent) {
    EXPECT_NE(result, kSecureLoginUnavailableErr);
    EXPECT_GT(LessSecureRequests(), 0u);
  } else {
    EXPECT_EQ(result, kSecureLoginUnavailableErr);
    EXPECT_EQ(LessSecureRequests(), 0u);
  }
}

std::vector<ConsentCase> AllCases() {
  std::vector<ConsentCase> cases;
  for (const Operation &operation : kOperations) {
    for (uint32_t product : {kSimProductSRP, kSimProductExchange}) {
      for (bool consent : {false, true}) cases.push_back({&operation, product, consent});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, OperationConsentTest, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<ConsentCase> &info) {
                           return std::string(info.param.operation->name) +
                                  (info.param.product == kSimProductSRP ? "Newer" : "Older") +
                                  (info.param.consent ? "WithConsent" : "WithoutConsent");
                         });

}  // namespace

namespace {

// Consent stored for a station before it first logged in by SRP was given
// for a station that spoke only the older login. Once a read of the
// controller proves SRP, a host that takes the station's address and MAC
// and refuses SRP gets nothing less secure from any operation of that
// controller, so never the saved password.
class ConsentBeforeSRPTest : public SessionConsentTest, public ::testing::WithParamInterface<const Operation *> {};

TEST_P(ConsentBeforeSRPTest, LetsNoOperationLogInLessSecurelyAfterAReadBySRP) {
  StoreConsent(true);
  ASSERT_NO_FATAL_FAILURE(OpenStation(kSimProductSRP, kSimLoginAll));
  ASSERT_FALSE(session_->SecureLoginOnly());
  ASSERT_EQ(Await(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), WM_WD_CONFIG_READ_DONE,
                  WM_WD_CONFIG_READ_FAILED),
            0);
  EXPECT_TRUE(session_->SecureLoginOnly()) << "the warning would not ask again";
  station_.SetLogins(kSimLoginExchange | kSimLoginPlain);
  station_.ClearRequests();
  EXPECT_EQ(GetParam()->run(this, session_.get(), Window(), kSimProductSRP), kSecureLoginUnavailableErr);
  EXPECT_EQ(LessSecureRequests(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Operations, ConsentBeforeSRPTest,
                         ::testing::ValuesIn([] {
                           std::vector<const Operation *> all;
                           for (const Operation &operation : kOperations) all.push_back(&operation);
                           return all;
                         }()),
                         [](const ::testing::TestParamInfo<const Operation *> &info) {
                           return std::string(info.param->name);
                         });

}  // namespace
