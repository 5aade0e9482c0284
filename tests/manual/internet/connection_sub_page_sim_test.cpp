// The connection tab of the Internet section: the controls of each type, the
// sharing mode forced for PPPoE and modem, the read-only type of stations
// that join or extend a network, the question before the guest network is
// turned off, and the modem account with and without the online service.
#include <gtest/gtest.h>

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "tests/manual/internet/internet_sim_fixture.h"
#include "tests/manual/refilled_windows.h"

namespace {

using four_char_codes::C;

constexpr char kGuestEnabled[] = "WiFi.radios.[*].bsGE";

class ConnectionSubPageSimTest : public InternetSimTest {
 protected:
  InternetSubPage &Page() { return page_->connectionPage; }
  CWnd *Field(uint32_t code) { return Control(Page(), code); }
  bool Enabled(uint32_t code) { return Field(code) && Field(code)->IsWindowEnabled(); }
  // The popup of code, null when the value is shown some other way.
  CComboBox *Popup(uint32_t code) { return dynamic_cast<CComboBox *>(Field(code)); }
  bool GuestOn() {
    bool on = false;
    EXPECT_EQ(session_->GetBoolAtPath(kGuestEnabled, on), 0);
    return on;
  }
  std::string SharingText() {
    for (const char *key : {"bsRM.DHCPAndNAT", "bsRM.description"}) {
      if (Page().layoutManager.FindTextBlock(key, false)) return key;
    }
    return "(none)";
  }
};

TEST_F(ConnectionSubPageSimTest, PPPoEForcesSharingAndDisablesTheIdlePopupWhileAlwaysOn) {
  Show();
  SetInts({{"bsRM", 1}, {"bsPC", 0}});
  Choose(Page(), C("bsIC"), 2);
  EXPECT_EQ(Int("bsIC"), 2);
  EXPECT_EQ(Int("bsRM"), 0) << "PPPoE shares one address";
  EXPECT_EQ(SharingText(), "bsRM.DHCPAndNAT");
  ASSERT_NE(Popup(C("bsRM")), nullptr);
  EXPECT_FALSE(Enabled(C("bsRM")));
  for (uint32_t code : {C("peUN"), C("pePW"), C("peSN"), C("bsPC")}) {
    EXPECT_NE(Field(code), nullptr) << PropertyCodeToString(code);
  }
  EXPECT_NE(Page().layoutManager.FindVerifyField(C("pePW")), nullptr);
  EXPECT_FALSE(Enabled(C("peID"))) << "always on";
  Choose(Page(), C("bsPC"), 1);
  EXPECT_EQ(Int("bsPC"), 1);
  EXPECT_TRUE(Enabled(C("peID")));
  Choose(Page(), C("bsPC"), 0);
  EXPECT_FALSE(Enabled(C("peID")));
}

TEST_F(ConnectionSubPageSimTest, EthernetConfiguresThroughDHCPAndOffersTheSharingModes) {
  Show();
  SetInts({{"waCV", 1024}, {"bsIC", 3}});
  EXPECT_EQ(SharingText(), "bsRM.DHCPAndNAT");
  EXPECT_FALSE(Enabled(C("bsRM")));
  Choose(Page(), C("bsIC"), 1);
  EXPECT_EQ(Int("waCV"), 768);
  EXPECT_EQ(SharingText(), "bsRM.description");
  EXPECT_TRUE(Enabled(C("bsRM")));
  EXPECT_EQ(Field(C("moPN")), nullptr);
}

struct ModeCase {
  int32_t networkMode;
  int32_t wdsMode;  // -1: not set
  bool typeEditable;
};

TEST_F(ConnectionSubPageSimTest, StationsThatJoinOrExtendShowTheTypeReadOnly) {
  Show();
  const ModeCase cases[] = {{0, -1, true}, {1, -1, false}, {20, -1, false}, {3, -1, true},
                            {10, 1, true}, {10, 2, false}, {10, 0, true}};
  for (const ModeCase &c : cases) {
    SetInt("WiFi.radios.[*].bsNM", c.networkMode);
    if (c.wdsMode >= 0) SetInt("WiFi.radios.[*].bsWM", c.wdsMode);
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
    EXPECT_EQ(Page().IsWANConfigurable(), c.typeEditable) << c.networkMode << "/" << c.wdsMode;
    EXPECT_EQ(Popup(C("bsIC")) != nullptr, c.typeEditable) << c.networkMode << "/" << c.wdsMode;
    EXPECT_NE(Field(C("bsIC")), nullptr) << "shown either way";
    EXPECT_NE(Field(C("bsRM")), nullptr);
  }
}

struct GuestCase {
  int32_t newMode;
  int answer;
  int32_t storedMode;
  bool guestOn;
};

TEST_F(ConnectionSubPageSimTest, TurningTheGuestNetworkOffIsAskedFirst) {
  Show();
  const GuestCase cases[] = {{1, IDCANCEL, 0, true}, {3, IDCANCEL, 0, true}, {1, IDOK, 1, false}};
  for (const GuestCase &c : cases) {
    ASSERT_EQ(session_->SetBoolAtPath(kGuestEnabled, true), 0);
    SetInts({{"bsRM", 0}});
    std::string title, message;
    AnswerAlert(&title, &message, c.answer);
    Choose(Page(), C("bsRM"), c.newMode);
    ui::test::AdvanceClock(250);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "asked";
    EXPECT_EQ(title, "Connection Sharing");
    EXPECT_NE(message.find("guest network"), std::string::npos) << message;
    EXPECT_NE(message.find("Are you sure you want to change this setting?"), std::string::npos) << message;
    EXPECT_EQ(Int("bsRM"), c.storedMode);
    EXPECT_EQ(Chosen(Page(), C("bsRM")), c.storedMode) << "the popup shows what is stored";
    EXPECT_EQ(GuestOn(), c.guestOn);
  }
  // Without the guest network nothing is asked.
  SetInts({{"bsRM", 0}});
  Choose(Page(), C("bsRM"), 3);
  ui::test::AdvanceClock(250);
  EXPECT_EQ(Int("bsRM"), 3);
}

TEST_F(ConnectionSubPageSimTest, SharingAgainResetsTheDHCPRange) {
  Show();
  ASSERT_EQ(session_->SetBoolAtPath(kGuestEnabled, false), 0);
  SetText("dhBg", "192.168.5.20");
  SetText("dhEn", "192.168.5.30");
  SetInts({{"bsRM", 3}});
  Choose(Page(), C("bsRM"), 0);
  ui::test::AdvanceClock(250);
  EXPECT_EQ(Int("bsRM"), 0);
  EXPECT_EQ(Text("dhBg"), "10.0.1.2");
  EXPECT_EQ(Text("dhEn"), "10.0.1.200");
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{16, 17, 19, 20}));
}

// The refill after the change stores every page first: the TCP/IP tab must
// not store its old "Using DHCP" over the manual configuration.
TEST_F(ConnectionSubPageSimTest, DistributingARangeConfiguresTheWANByHand) {
  Show();
  ASSERT_EQ(session_->SetBoolAtPath(kGuestEnabled, false), 0);
  SetText("waIP", "10.1.2.3");
  SetInts({{"bsRM", 0}, {"waCV", 768}});
  Choose(Page(), C("bsRM"), 1);
  ui::test::AdvanceClock(250);
  EXPECT_EQ(Int("waCV"), 1024);
  // The field shows no address for 0.0.0.0 and stores it so.
  EXPECT_TRUE(Text("waIP").empty() || Text("waIP") == "0.0.0.0") << Text("waIP");
}

TEST_F(ConnectionSubPageSimTest, TheOnlineServiceWritesItsRealmAndAnEmptyPassword) {
  Show();
  ASSERT_EQ(session_->SetBool(C("bsUA"), false), 0);
  SetInts({{"bsIC", 3}});
  SetText("moUN", "someone");
  SetText("moPW", "secret");
  sheet_->PopulateAllPages(false);
  ASSERT_EQ(Page().offersAOL, 1);
  auto *aol = dynamic_cast<CButton *>(Field(C("bsUA")));
  ASSERT_NE(aol, nullptr);
  EXPECT_NE(Field(C("moUN")), nullptr);
  ui::test::Click(aol);
  bool aolOn = false;
  EXPECT_EQ(session_->GetBool(C("bsUA"), aolOn), 0);
  EXPECT_TRUE(aolOn);
  EXPECT_EQ(Field(C("moUN")), nullptr) << "no account fields";
  EXPECT_EQ(Field(C("moPW")), nullptr);
  Retype(Field(C("moPN")), u"5551234");
  EXPECT_TRUE(Page().Validate(true));
  EXPECT_TRUE(Page().StoreSettings());
  EXPECT_EQ(Text("moUN"), StationConstants_Get()->aolRealm);
  EXPECT_EQ(Text("moPW"), "");
  EXPECT_EQ(Text("moPN"), "5551234");
}

struct BlankCase {
  const char16_t *phone;
  const char16_t *account;
  uint32_t focused;  // 0: valid
};

TEST_F(ConnectionSubPageSimTest, AModemWithoutPhoneOrAccountIsRefusedWithANote) {
  Show();
  ASSERT_EQ(session_->SetBool(C("bsUA"), false), 0);
  SetInts({{"bsIC", 3}});
  const BlankCase cases[] = {{u"", u"me", C("moPN")}, {u"5551234", u"", C("moUN")}, {u"5551234", u"me", 0}};
  for (const BlankCase &c : cases) {
    Retype(Field(C("moPN")), c.phone);
    Retype(Field(C("moUN")), c.account);
    std::string title, message;
    if (c.focused) AnswerAlert(&title, &message);
    EXPECT_EQ(Page().Validate(true), c.focused == 0);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    if (!c.focused) continue;
    EXPECT_EQ(title, "Note");
    EXPECT_EQ(message.rfind("Some fields were left blank", 0), 0u) << message;
    EXPECT_EQ(CWnd::GetFocus(), Field(c.focused));
    EXPECT_TRUE(Page().Validate(false)) << "checked only with alerts";
  }
}

}  // namespace

namespace {

// The user's choices of connection type, sharing and connect mode, each
// followed by a refill: every page shows what a fill of new controls shows,
// though the user's choice had disabled, enabled or made controls.
TEST_F(ConnectionSubPageSimTest, ARefillAfterTheUsersChoicesShowsWhatNewControlsShow) {
  Show();
  struct Step {
    uint32_t code;
    int32_t value;
  } steps[] = {
      {C("bsIC"), 2}, {C("bsPC"), 1}, {C("bsPC"), 0}, {C("bsIC"), 1}, {C("bsRM"), 1}, {C("bsRM"), 3},
      {C("bsRM"), 0}, {C("bsIC"), 3}, {C("bsIC"), 2}, {C("bsIC"), 1}, {C("bsRM"), 1},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(testing::Message() << PropertyCodeToString(step.code) << " " << step.value);
    if (Field(step.code) == nullptr) continue;
    Choose(Page(), step.code, step.value);
    ExpectARefillShowsWhatNewControlsShow(sheet_, sheet_);
    // The next choice is made on controls that lived through a refill.
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
  }
}

}  // namespace
