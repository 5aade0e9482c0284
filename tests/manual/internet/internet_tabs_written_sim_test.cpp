// What the Internet section's tabs write: each connection type's account,
// the modem's dialling options, the TCP/IP fields typed by hand and the DHCP
// and NAT fields, written to the simulated station and read back from it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/manual/internet/internet_sim_fixture.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// A field typed or a popup chosen on a tab, and what the station then holds
// (a text, or a number when text is null).
struct Edit {
  uint32_t code;
  const char16_t *typed;  // null: a popup, chosen by number
  int32_t number;
  bool verifyTwin;  // also typed into the password's verify twin
};

struct Expected {
  const char *code;
  const char *text;  // null: the number
  int32_t number;
};

class InternetTabsWrittenSimTest : public InternetSimTest {
 protected:
  void Apply(ConfigPage &tab, const std::vector<Edit> &edits) {
    ShowTab(&tab);
    for (const Edit &edit : edits) {
      SCOPED_TRACE(PropertyCodeToString(edit.code));
      if (!edit.typed) {
        Choose(tab, edit.code, edit.number);
        continue;
      }
      CWnd *field = Control(tab, edit.code);
      ASSERT_NE(field, nullptr);
      Retype(field, edit.typed);
      if (edit.verifyTwin) Retype(tab.layoutManager.FindVerifyField(edit.code), edit.typed);
    }
  }
  void WriteAndCompare(const std::vector<Expected> &expected) {
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(page_->StoreSettings());
    WriteAndReadBack();
    for (const Expected &e : expected) {
      if (e.text) {
        EXPECT_EQ(Text(e.code), e.text) << e.code;
      } else {
        EXPECT_EQ(Int(e.code), e.number) << e.code;
      }
    }
  }
};

struct AccountCase {
  const char *name;
  int32_t type;
  std::vector<Edit> edits;
  std::vector<Expected> expected;
};

TEST_F(InternetTabsWrittenSimTest, EachConnectionTypesAccountReachesTheStation) {
  const AccountCase cases[] = {
      {"PPPoE",
       2,
       {{C("peUN"), u"pppuser", 0, false},
        {C("pePW"), u"pppsecret", 0, true},
        {C("peSN"), u"provider", 0, false},
        {C("bsPC"), nullptr, 1, false},
        {C("peID"), nullptr, 600, false}},
       {{"bsIC", nullptr, 2},
        {"peUN", "pppuser", 0},
        {"pePW", "pppsecret", 0},
        {"peSN", "provider", 0},
        {"bsPC", nullptr, 1},
        {"peID", nullptr, 600}}},
      {"modem",
       3,
       {{C("moPN"), u"5551234", 0, false},
        {C("moAP"), u"5559876", 0, false},
        {C("moUN"), u"dialer", 0, false},
        {C("moPW"), u"modemsecret", 0, true}},
       {{"bsIC", nullptr, 3},
        {"moPN", "5551234", 0},
        {"moAP", "5559876", 0},
        {"moUN", "dialer", 0},
        {"moPW", "modemsecret", 0}}},
  };
  for (const AccountCase &c : cases) {
    SCOPED_TRACE(c.name);
    Show();
    ASSERT_EQ(session_->SetBool(C("bsUA"), false), 0);
    SetInts({{"bsIC", c.type}, {"bsPC", 0}});
    Apply(page_->connectionPage, c.edits);
    WriteAndCompare(c.expected);
    CloseSheet();
  }
}

TEST_F(InternetTabsWrittenSimTest, TheModemsDiallingOptionsReachTheStation) {
  Show();
  SetInts({{"bsIC", 3}, {"moID", 0}, {"moMP", 1}, {"bsTP", 1}});
  ASSERT_EQ(session_->SetBool(C("moAD"), false), 0);
  SetText("moPN", "5551234");
  SetText("moUN", "dialer");
  sheet_->PopulateAllPages(false);
  Apply(page_->modemPage, {{C("moID"), nullptr, 900, false},
                           {C("moMP"), nullptr, 2, false},
                           {C("bsTP"), nullptr, 2, false}});
  ui::test::Click(Control(page_->modemPage, C("moAD")));
  WriteAndCompare({{"moID", nullptr, 900}, {"moMP", nullptr, 2}, {"bsTP", nullptr, 2}});
  bool automatic = false;
  EXPECT_EQ(session_->GetBool(C("moAD"), automatic), 0);
  EXPECT_TRUE(automatic);
}

TEST_F(InternetTabsWrittenSimTest, TheTCPIPFieldsTypedByHandReachTheStation) {
  Show({C("SySt"), C("GstN"), C("NDeH"), C("i6G2")});
  SetInts({{"bsIC", 1}, {"waCV", 768}});
  ShowTab(&page_->tcpipPage);
  Choose(page_->tcpipPage, C("waCV"), 1024);
  Apply(page_->tcpipPage, {{C("waIP"), u"192.0.2.10", 0, false},
                           {C("waSM"), u"255.255.255.0", 0, false},
                           {C("waRA"), u"192.0.2.1", 0, false},
                           {C("waD1"), u"192.0.2.53", 0, false},
                           {C("waD2"), u"198.51.100.53", 0, false},
                           {C("6NS1"), u"2001:db8::53", 0, false},
                           {C("6NS2"), u"2001:db8::54", 0, false},
                           {C("waDN"), u"example.net", 0, false}});
  WriteAndCompare({{"waCV", nullptr, 1024},
                   {"waIP", "192.0.2.10", 0},
                   {"waSM", "255.255.255.0", 0},
                   {"waRA", "192.0.2.1", 0},
                   {"waD1", "192.0.2.53", 0},
                   {"waD2", "198.51.100.53", 0},
                   {"6NS1", "2001:db8::53", 0},
                   {"6NS2", "2001:db8::54", 0},
                   {"waDN", "example.net", 0}});
}

TEST_F(InternetTabsWrittenSimTest, TheDHCPClientIDReachesTheStation) {
  Show();
  SetInts({{"bsIC", 1}, {"waCV", 768}});
  Apply(page_->tcpipPage, {{C("waDC"), u"client-7", 0, false}});
  WriteAndCompare({{"waCV", nullptr, 768}, {"waDC", "client-7", 0}});
}

TEST_F(InternetTabsWrittenSimTest, TheDHCPAndNATFieldsReachTheStation) {
  Show({C("SySt"), C("GstN"), C("NDeH"), C("NPMP"), C("dh95"), C("DMes")});
  ASSERT_EQ(session_->SetBool(C("naFl"), false), 0);
  SetInts({{"bsRM", 0}});
  Apply(page_->dhcpPage, {{C("dhMg"), u"Welcome", 0, false}, {C("dh95"), u"10.0.1.50", 0, false}});
  Apply(page_->natPage, {{C("nDMZ"), u"9", 0, false}});
  ui::test::Click(Control(page_->natPage, C("naFl")));
  WriteAndCompare({{"dhMg", "Welcome", 0}, {"dh95", "10.0.1.50", 0}, {"nDMZ", "10.0.1.9", 0}});
  bool portMapping = false;
  EXPECT_EQ(session_->GetBool(C("naFl"), portMapping), 0);
  EXPECT_TRUE(portMapping);
}

// In each mode that shares addresses, with and without the modem tab, the
// DHCP tab shows what the station holds, whether the station was read in
// that mode or the user chose it, and what is typed there reaches the
// station.
TEST_F(InternetTabsWrittenSimTest, TheDHCPTabShowsAndWritesTheStationInEveryModeThatSharesAddresses) {
  struct Case {
    int32_t type;
    int32_t mode;
    int32_t chosenFrom;  // -1: the station is read in the mode
  };
  // The modem's sharing is fixed: the user does not choose it.
  const Case cases[] = {{1, kSharingDHCPAndNAT, -1},        {1, kSharingDHCPOnly, -1},
                        {3, kSharingDHCPAndNAT, -1},        {3, kSharingDHCPOnly, -1},
                        {2, kSharingDHCPAndNAT, -1},        {1, kSharingDHCPAndNAT, kSharingOff},
                        {1, kSharingDHCPOnly, kSharingOff}, {1, kSharingDHCPAndNAT, kSharingNATOnly},
                        {1, kSharingDHCPOnly, kSharingNATOnly}};
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << ", mode " << c.mode << " from " << c.chosenFrom);
    const std::string held = "held " + std::to_string(++round);
    const std::string typed = "typed " + std::to_string(round);
    Show({C("SySt"), C("GstN"), C("NDeH"), C("DMes")});
    SetInts({{"bsIC", c.type}, {"bsRM", c.chosenFrom < 0 ? c.mode : c.chosenFrom}});
    SetText("dhMg", held.c_str());
    SetText("moPN", "5551234");
    SetText("moUN", "dialer");
    WriteAndReadBack();
    CloseSheet();
    Show({C("SySt"), C("GstN"), C("NDeH"), C("DMes")});
    if (c.chosenFrom >= 0) {
      // The station is read in the mode the choice starts from, NAT only
      // too, though the popup does not offer it.
      ASSERT_EQ(Int("bsRM"), c.chosenFrom);
      ASSERT_FALSE(page_->InSheet(&page_->dhcpPage));
      Choose(page_->connectionPage, C("bsRM"), c.mode);
      ui::test::AdvanceClock(250);
    }
    ASSERT_TRUE(page_->InSheet(&page_->dhcpPage)) << ::testing::PrintToString(Tabs());
    ShowTab(&page_->dhcpPage);
    EXPECT_EQ(WindowText(Control(page_->dhcpPage, C("dhMg"))), held);
    EXPECT_NE(Control(page_->dhcpPage, C("dhLe")), nullptr);
    const std::u16string typed16(typed.begin(), typed.end());
    Apply(page_->dhcpPage, {{C("dhMg"), typed16.c_str(), 0, false}});
    WriteAndCompare({{"bsIC", nullptr, c.type}, {"bsRM", nullptr, c.mode}, {"dhMg", typed.c_str(), 0}});
    CloseSheet();
  }
}

// The sharing flags as the station holds them after each restart.
class SharingHeldSimTest : public InternetTabsWrittenSimTest {
 protected:
  void SetUp() override {
    InternetTabsWrittenSimTest::SetUp();
    station_.SetRestartObserver([this](bool listening, const SimStore &store) {
      if (!listening) return;
      for (uint32_t code : {C("raDS"), C("raNA")}) {
        auto value = store.find(code);
        stored_[code] = value != store.end() && value->second.size() == 1 && value->second[0] != 0;
      }
    });
  }
  void TearDown() override {
    station_.SetRestartObserver(nullptr);
    InternetTabsWrittenSimTest::TearDown();
  }
  // Sets the station's DHCP and NAT flags as set elsewhere; -1 leaves the
  // flag out, as an older station does.
  void Hold(int dhcp, int nat) {
    for (auto [code, on] : {std::pair{C("raDS"), dhcp}, std::pair{C("raNA"), nat}}) {
      if (on < 0) {
        station_.RemoveProperty(code);
      } else {
        ASSERT_EQ(station_.SetProperty(code, on ? kKVBooleanTrue : kKVBooleanFalse), 0);
      }
    }
    ASSERT_EQ(station_.SetProperty(C("raWB"), kKVBooleanFalse), 0);
  }
  void ShowHeld() { Show({C("SySt"), C("GstN"), C("NDeH"), C("DMes")}); }
  bool Enabled(uint32_t code) {
    CWnd *popup = Control(page_->connectionPage, code);
    return popup && popup->IsWindowEnabled();
  }

  std::map<uint32_t, bool> stored_;
};

// A station set elsewhere to NAT without DHCP, a mode the popup does not
// offer: the tab shows it as the station's, with the NAT tab alone, and
// nothing is pending after the read. Update with another edit keeps it; each
// choice reaches the station.
TEST_F(SharingHeldSimTest, AStationHeldInNATOnlyKeepsItUntilTheUserChoosesAnother) {
  struct Case {
    int32_t chosen;  // -1: none, another setting is edited
    bool dhcp;
    bool nat;
  };
  const Case cases[] = {{-1, false, true},
                        {kSharingDHCPOnly, true, false},
                        {kSharingDHCPAndNAT, true, true},
                        {kSharingOff, false, false}};
  const std::vector<int32_t> natTabs = {16, 17, 20};  // connection, TCP/IP, NAT
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "chosen " << c.chosen);
    Hold(0, 1);
    ShowHeld();
    EXPECT_EQ(Chosen(page_->connectionPage, C("bsRM")), kSharingNATOnly);
    EXPECT_TRUE(Enabled(C("bsRM")));
    EXPECT_EQ(Tabs(), natTabs);
    // Nothing is pending after the read, and no sharing flag once the pages
    // commit as leaving Manual Setup does.
    EXPECT_FALSE(session_->HasUnsavedChanges());
    ASSERT_TRUE(sheet_->CommitAllPages());
    for (uint32_t code : {C("raDS"), C("raNA"), C("raWB")}) {
      bool flag = false;
      EXPECT_NE(session_->GetBool(code, flag, kModeChanged), 0) << PropertyCodeToString(code);
    }
    if (c.chosen >= 0) {
      Choose(page_->connectionPage, C("bsRM"), c.chosen);
      ui::test::AdvanceClock(250);
    } else {
      SetText("syCt", "admin@example.net");
    }
    WriteAndCompare({{"bsRM", nullptr, c.chosen >= 0 ? c.chosen : kSharingNATOnly}});
    EXPECT_EQ(stored_[C("raDS")], c.dhcp);
    EXPECT_EQ(stored_[C("raNA")], c.nat);
    EXPECT_FALSE(session_->HasUnsavedChanges());
    CloseSheet();
  }
}

// Over PPPoE or a modem the page forces sharing with DHCP and NAT: a station
// held there in NAT only is shown so, and Update writes it, though the user
// changed nothing (leaving asks nothing).
TEST_F(SharingHeldSimTest, OverPPPAStationHeldInNATOnlyIsWrittenAsTheForcedSharing) {
  for (int32_t type : {2, 3}) {
    SCOPED_TRACE(testing::Message() << "type " << type);
    ShowHeld();
    SetInts({{"bsIC", type}});
    SetText("moPN", "5551234");
    SetText("moUN", "dialer");
    WriteAndReadBack();
    CloseSheet();
    Hold(0, 1);
    ShowHeld();
    EXPECT_EQ(Chosen(page_->connectionPage, C("bsRM")), kSharingDHCPAndNAT);
    EXPECT_FALSE(Enabled(C("bsRM")));
    EXPECT_FALSE(session_->HasUnsavedChanges());
    // The check before a write finds nothing to say about the sharing.
    session_->ValidateSettings();
    const std::string problems = CompactXML(session_->ValidationErrors());
    EXPECT_EQ(problems.find("bsRM"), std::string::npos) << problems;
    WriteAndCompare({{"bsIC", nullptr, type}, {"bsRM", nullptr, kSharingDHCPAndNAT}});
    EXPECT_TRUE(stored_[C("raDS")]);
    EXPECT_TRUE(stored_[C("raNA")]);
    CloseSheet();
  }
}

// Revert after a choice shows the station as the read did.
TEST_F(SharingHeldSimTest, RevertShowsAStationHeldInNATOnlyAsTheReadDid) {
  Hold(0, 1);
  ShowHeld();
  const int32_t shown = Chosen(page_->connectionPage, C("bsRM"));
  const std::vector<int32_t> tabs = Tabs();
  Choose(page_->connectionPage, C("bsRM"), kSharingDHCPOnly);
  ui::test::AdvanceClock(250);
  ASSERT_EQ(Int("bsRM"), kSharingDHCPOnly);
  ASSERT_EQ(session_->DiscardChanges(), 0);
  sheet_->PopulateAllPages(true);
  ui::test::Pump();
  EXPECT_EQ(Chosen(page_->connectionPage, C("bsRM")), shown);
  EXPECT_EQ(Tabs(), tabs);
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

// A configuration file saved from a station held in NAT only holds what the
// station holds, opens as the station did, and imported into a station that
// shares with DHCP and NAT gives it NAT only.
TEST_F(SharingHeldSimTest, AFileSavedFromAStationHeldInNATOnlyHoldsNATOnly) {
  Hold(0, 1);
  BaseStationConfigWin file;
  ReadIntoConfigurationFile(&file);
  bool dhcp = true;
  bool nat = false;
  EXPECT_EQ(file.GetBool(C("raDS"), dhcp), 0);
  EXPECT_EQ(file.GetBool(C("raNA"), nat), 0);
  EXPECT_FALSE(dhcp);
  EXPECT_TRUE(nat);
  EXPECT_FALSE(file.HasUnsavedChanges());
  ShowSession(&file);
  page_ = static_cast<InternetPage *>(sheet_->GetPageByCode(kPageInternet));
  ASSERT_NE(page_, nullptr);
  EXPECT_EQ(Chosen(page_->connectionPage, C("bsRM")), kSharingNATOnly);
  CloseSheet();

  Hold(1, 1);
  ShowHeld();
  ASSERT_EQ(Chosen(page_->connectionPage, C("bsRM")), kSharingDHCPAndNAT);
  KVOwned settings(file.CopyEffectiveSettings());
  ASSERT_NE(settings.get(), nullptr);
  ASSERT_EQ(session_->ImportSettings(settings.get(), true), 0);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(Chosen(page_->connectionPage, C("bsRM")), kSharingNATOnly);
  WriteAndCompare({{"bsRM", nullptr, kSharingNATOnly}});
  EXPECT_FALSE(stored_[C("raDS")]);
  EXPECT_TRUE(stored_[C("raNA")]);
}

// Older stations leave out one flag or both: the mode shown is the one the
// flags read give, nothing is pending, and a choice reaches the station.
TEST_F(SharingHeldSimTest, AStationWithoutOneOfTheSharingFlagsShowsWhatItReadsAndTakesAChoice) {
  struct Case {
    int dhcp;  // -1: left out
    int nat;
    int32_t shown;
  };
  const Case cases[] = {{-1, -1, kSharingDHCPAndNAT}, {-1, 0, kSharingDHCPOnly}, {-1, 1, kSharingDHCPAndNAT},
                        {0, -1, kSharingNATOnly},     {1, -1, kSharingDHCPAndNAT}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "raDS " << c.dhcp << ", raNA " << c.nat);
    Hold(c.dhcp, c.nat);
    ShowHeld();
    EXPECT_EQ(Chosen(page_->connectionPage, C("bsRM")), c.shown);
    EXPECT_FALSE(session_->HasUnsavedChanges());
    Choose(page_->connectionPage, C("bsRM"), kSharingOff);
    ui::test::AdvanceClock(250);
    WriteAndCompare({{"bsRM", nullptr, kSharingOff}});
    EXPECT_FALSE(stored_[C("raDS")]);
    EXPECT_FALSE(stored_[C("raNA")]);
    CloseSheet();
  }
}

// A field shown on a tab is one whose text the station takes: a field the
// station has no setting for is not shown at all.
struct OfferedFieldCase {
  const char *name;
  std::initializer_list<uint32_t> features;
  bool dhcpTab;  // else the TCP/IP tab
  uint32_t code;
  const char16_t *typed;
  bool shown;
};

TEST_F(InternetTabsWrittenSimTest, EveryFieldShownReachesTheStation) {
  const OfferedFieldCase cases[] = {
      {"IPv6 DNS with i6G2", {C("SySt"), C("i6G2")}, false, C("6NS1"), u"2001:db8::53", true},
      {"IPv6 DNS without i6G2", {C("SySt")}, false, C("6NS1"), u"2001:db8::53", false},
      {"secondary IPv6 DNS without i6G2", {C("SySt")}, false, C("6NS2"), u"2001:db8::54", false},
      {"DHCP message with DMes", {C("SySt"), C("DMes")}, true, C("dhMg"), u"Welcome", true},
      {"DHCP message without DMes", {C("SySt")}, true, C("dhMg"), u"Welcome", false},
  };
  for (const OfferedFieldCase &c : cases) {
    SCOPED_TRACE(c.name);
    Show(c.features);
    SetInts({{"bsIC", 1}, {"waCV", 768}, {"bsRM", 0}});
    ConfigPage &tab = c.dhcpTab ? static_cast<ConfigPage &>(page_->dhcpPage) : page_->tcpipPage;
    ShowTab(&tab);
    CWnd *field = Control(tab, c.code);
    EXPECT_EQ(field != nullptr, c.shown);
    if (field) {
      Retype(field, c.typed);
      const std::string typed = CString(c.typed).ToUtf8();
      WriteAndCompare({{PropertyCodeToString(c.code).c_str(), typed.c_str(), 0}});
    }
    CloseSheet();
  }
}

}  // namespace
