// The Logging and Statistics tab (syslog, SNMP and its community, the way
// to the logs) and the PPP Dial-in tab of the Advanced section.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "station/common/station_constants.h"
#include "tests/manual/advanced/advanced_sim_fixture.h"

namespace {

using four_char_codes::C;

// Drives two tabs of the sheet as a user would and checks what the controls show, what the session
// holds and what the simulated station receives. Tests that write follow one path: station values
// are set, Show reads them and builds the sheet, controls are changed, StoreSettings moves the
// edits into the session, and WriteAndReadBack sends them and reads the station again. Value asks
// the session, so it proves a write only after that read. In the loops CloseSheet comes before
// each new Show, while the station keeps its values from case to case.
constexpr UINT IDS_INVALID_ADDRESS = 530;

class LoggingDialInSimTest : public AdvancedSimTest {
 protected:
  // Looks in the list WriteAndReadBack returns, which leaves out ctim, WAU, lcVs, acFN and acRB,
  // so asking for one of those gives false even when it was sent.
  bool Sent(const std::vector<std::string> &codes, const char *code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  }
};

TEST_F(LoggingDialInSimTest, TurningDialInOffGreysTheAccountAndSkipsItsPasswordCheck) {
  Show({C("SySt"), C("ReDI")});
  PPPDialInSubPage &dialIn = page_->dialInPage;
  ShowTab(&dialIn);
  CWnd *box = Control(dialIn, C("bsDI"));
  ASSERT_NE(box, nullptr);
  // The box is clicked only when it is off, so the test goes on with dial-in on whatever the
  // station held.
  if (!Checked(box)) ui::test::Click(box);
  for (uint32_t code : {C("pdUN"), C("pdPW"), C("pdAR"), C("pdID"), C("pdMC")})
    EXPECT_TRUE(Enabled(Control(dialIn, code))) << PropertyCodeToString(code);
  Retype(Control(dialIn, C("pdPW")), u"one");
  Retype(dialIn.layoutManager.FindVerifyField(C("pdPW")), u"two");
  EXPECT_FALSE(dialIn.Validate(false)) << "the pair differs";
  // The two passwords are left different, so only switching dial-in off can make the second
  // Validate pass where the first failed.
  ui::test::Click(box);
  for (uint32_t code : {C("pdUN"), C("pdPW"), C("pdAR"), C("pdID"), C("pdMC")})
    EXPECT_FALSE(Enabled(Control(dialIn, code))) << PropertyCodeToString(code);
  EXPECT_TRUE(dialIn.Validate(false)) << "dial-in is off";
}

TEST_F(LoggingDialInSimTest, TheDialInAccountIsShownAsTheStationHoldsItAndWrittenAsEdited) {
  // One account as the station holds it; rings, idle and maximum become pdAR, pdID and pdMC and
  // are compared with the data of the chosen popup items, not with their text.
  struct Case {
    const char *name;
    bool dialIn;            // as the station holds it
    const char *account;
    int32_t rings, idle, maximum;
  };
  const Case cases[] = {
      {"dial-in on", true, "dialer", 2, 300, 3600},
      {"dial-in off", false, "", 3, 600, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetStation(C("hw01"), "<integer>0</integer>");  // a modem
    SetStation(C("pdFl"), c.dialIn ? "<integer>1</integer>" : "<integer>0</integer>");
    SetStation(C("pdUN"), std::string("<string>") + c.account + "</string>");
    SetStation(C("pdPW"), c.dialIn ? "<string>sesame</string>" : "<string></string>");
    SetStation(C("pdAR"), "<integer>" + std::to_string(c.rings) + "</integer>");
    SetStation(C("pdID"), "<integer>" + std::to_string(c.idle) + "</integer>");
    SetStation(C("pdMC"), "<integer>" + std::to_string(c.maximum) + "</integer>");
    CloseSheet();
    Show({C("SySt"), C("ReDI")});
    PPPDialInSubPage &dialIn = page_->dialInPage;
    ShowTab(&dialIn);
    EXPECT_EQ(Checked(Control(dialIn, C("bsDI"))), c.dialIn);
    EXPECT_EQ(WindowText(Control(dialIn, C("pdUN"))), c.account);
    EXPECT_EQ(WindowText(Control(dialIn, C("pdPW"))), c.dialIn ? "sesame" : "");
    EXPECT_EQ(WindowText(dialIn.layoutManager.FindVerifyField(C("pdPW"))), c.dialIn ? "sesame" : "");
    for (auto [code, value] : {std::pair{C("pdAR"), c.rings}, std::pair{C("pdID"), c.idle},
                               std::pair{C("pdMC"), c.maximum}}) {
      auto *popup = dynamic_cast<CComboBox *>(Control(dialIn, code));
      ASSERT_NE(popup, nullptr) << PropertyCodeToString(code);
      // Without a selection GetCurSel gives -1, which is no index to ask item data for, so the
      // test stops here first.
      ASSERT_GE(popup->GetCurSel(), 0) << PropertyCodeToString(code);
      EXPECT_EQ(static_cast<int32_t>(popup->GetItemData(popup->GetCurSel())), value) << PropertyCodeToString(code);
    }
    // The user's account: dial-in on, a name, a matching pair, other times.
    if (!c.dialIn) ui::test::Click(Control(dialIn, C("bsDI")));
    Retype(Control(dialIn, C("pdUN")), u"remote");
    Retype(Control(dialIn, C("pdPW")), u"opensesame");
    Retype(dialIn.layoutManager.FindVerifyField(C("pdPW")), u"opensesame");
    // None of the new times equals one from either case (rings 2 and 3, idle 300 and 600, maximum
    // 3600 and 0), so a popup that was not stored would be noticed below.
    Choose(dialIn, C("pdAR"), 4);
    Choose(dialIn, C("pdID"), 1800);
    Choose(dialIn, C("pdMC"), 900);
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(page_->StoreSettings());
    const std::vector<std::string> sent = WriteAndReadBack();
    EXPECT_TRUE(Sent(sent, "pdUN"));
    // The box is found under bsDI, but the station keeps the choice in pdFl; in the second case it
    // goes from 0 to 1.
    EXPECT_EQ(Value(C("pdFl")), "<integer>1</integer>");
    EXPECT_EQ(Value(C("pdUN")), "<string>remote</string>");
    EXPECT_EQ(Value(C("pdPW")), "<string>opensesame</string>");
    EXPECT_EQ(Value(C("pdAR")), "<integer>4</integer>");
    EXPECT_EQ(Value(C("pdID")), "<integer>1800</integer>");
    EXPECT_EQ(Value(C("pdMC")), "<integer>900</integer>");
  }
}

// Rings the popup does not offer, as a file or an older utility leaves them.
TEST_F(LoggingDialInSimTest, TheStationsOwnRingsAreShownAsItsValueAndKept) {
  SetStation(C("hw01"), "<integer>0</integer>");
  SetStation(C("pdFl"), "<integer>1</integer>");
  SetStation(C("pdUN"), "<string>dialer</string>");
  SetStation(C("pdAR"), "<integer>9</integer>");
  Show({C("SySt"), C("ReDI")});
  PPPDialInSubPage &dialIn = page_->dialInPage;
  ShowTab(&dialIn);
  auto *rings = dynamic_cast<CComboBox *>(Control(dialIn, C("pdAR")));
  ASSERT_NE(rings, nullptr);
  EXPECT_EQ(rings->GetCount(), 8);
  EXPECT_EQ(WindowText(rings), "9 (Current)");
  // Another field is edited so that there is something to write; the rings are left alone and have
  // to come back as 9, not as one of the offered choices.
  Retype(Control(dialIn, C("pdUN")), u"remote");
  ASSERT_TRUE(page_->Validate(false));
  ASSERT_TRUE(page_->StoreSettings());
  WriteAndReadBack();
  EXPECT_EQ(Value(C("pdUN")), "<string>remote</string>");
  EXPECT_EQ(Value(C("pdAR")), "<integer>9</integer>");
}

TEST_F(LoggingDialInSimTest, TheDefaultCommunityTypedOverAnotherIsWritten) {
  Preset({C("SySt"), C("SAcC"), C("snCS")}, [this] {
    ASSERT_EQ(session_->SetBool(C("bsSN"), true), 0);
    ASSERT_EQ(session_->SetString(C("snCS"), "public"), 0);
  });
  Show({C("SySt"), C("SAcC"), C("snCS")});
  SNMPLoggingSubPage &logging = page_->loggingPage;
  EXPECT_EQ(WindowText(Control(logging, C("snCS"))), "public");
  // The default is typed where the station holds public, so it has to be sent; a store that
  // skipped defaults would leave public in place. The temporary CString lives until the call
  // returns, which keeps the pointer from GetString valid for Retype.
  Retype(Control(logging, C("snCS")), CString(StationConstants_Get()->snmpCommunity).GetString());
  ASSERT_TRUE(page_->StoreSettings());
  const std::vector<std::string> sent = WriteAndReadBack();
  EXPECT_TRUE(Sent(sent, "snCS"));
  EXPECT_EQ(Value(C("snCS")), std::string("<string>") + StationConstants_Get()->snmpCommunity + "</string>");
}

TEST_F(LoggingDialInSimTest, AStationWithoutCommunityShowsTheDefaultAndWritesNothingUntouched) {
  Preset({C("SySt"), C("SAcC"), C("snCS")}, [this] { ASSERT_EQ(session_->SetBool(C("bsSN"), true), 0); });
  Show({C("SySt"), C("SAcC"), C("snCS")});
  SNMPLoggingSubPage &logging = page_->loggingPage;
  EXPECT_EQ(WindowText(Control(logging, C("snCS"))), StationConstants_Get()->snmpCommunity);
  // Storing with nothing typed must not take the displayed default for an edit, so the session
  // stays unchanged and the write after it does not carry snCS.
  ASSERT_TRUE(page_->StoreSettings());
  EXPECT_FALSE(session_->HasUnsavedChanges());
  EXPECT_FALSE(Sent(WriteAndReadBack(), "snCS"));
}

TEST_F(LoggingDialInSimTest, SNMPOffClearsOverWANAndOnAgainRestoresIt) {
  Preset({C("SySt"), C("SAcC"), C("snCS")}, [this] {
    ASSERT_EQ(session_->SetBool(C("bsSN"), true), 0);
    // Over WAN starts on, since from off neither the clearing nor the restoring could be seen.
    ASSERT_EQ(session_->SetBool(C("bsSW"), true), 0);
  });
  Show({C("SySt"), C("SAcC"), C("snCS")});
  SNMPLoggingSubPage &logging = page_->loggingPage;
  CWnd *snmp = Control(logging, C("bsSN"));
  CWnd *overWAN = Control(logging, C("bsSW"));
  ASSERT_NE(overWAN, nullptr);
  EXPECT_TRUE(Checked(overWAN));
  ui::test::Click(snmp);
  EXPECT_FALSE(Checked(overWAN));
  EXPECT_FALSE(Enabled(overWAN));
  EXPECT_FALSE(Enabled(Control(logging, C("snCS"))));
  ui::test::Click(snmp);
  EXPECT_TRUE(Checked(overWAN));
  EXPECT_TRUE(Enabled(overWAN));
  EXPECT_TRUE(Enabled(Control(logging, C("snCS"))));
}

TEST_F(LoggingDialInSimTest, SNMPOnDisablesAMappingOfUDP161AndTellsTheUser) {
  // SNMP starts off, so that the one click below turns it on; the enabled mapping set next takes
  // UDP 161, the standard SNMP port.
  Preset({C("SySt"), C("SAcC"), C("FrWl")}, [this] { ASSERT_EQ(session_->SetBool(C("bsSN"), false), 0); });
  SetStation(C("fire"),
             "<dict><key>entries</key><array><dict><key>description</key><string>Monitor</string>"
             "<key>entryEnabled</key><true/><key>udpPublicPorts</key><string>161</string>"
             "<key>hosts</key><array><string>10.0.1.9</string></array></dict></array></dict>");
  Show({C("SySt"), C("SAcC"), C("FrWl")});
  SNMPLoggingSubPage &logging = page_->loggingPage;
  // WindowText also gives (none) when the dialog lacks the message control, so the comparison
  // below fails both when no alert came and when it had no message field.
  std::string message = "(none)";
  AnswerAlert(&message);
  ui::test::Click(Control(logging, C("bsSN")));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_NE(message, "(none)");
  // The entry is already off in the session here, without StoreSettings; the firewall tab's list
  // is looked at afterwards to see that it follows.
  EXPECT_NE(Value(C("fire")).find("<key>entryEnabled</key><false/>"), std::string::npos) << Value(C("fire"));
  ShowTab(&page_->firewallPage);
  EXPECT_FALSE(page_->firewallPage.List()->GetCheck(0)) << "the pages were filled again";
}

TEST_F(LoggingDialInSimTest, ARemoteSessionHasNoLogsButton) {
  // Set before Show, which builds the page; the button is then missing altogether, not merely
  // disabled.
  session_->SetRemote(true);
  Show({C("SySt")});
  EXPECT_EQ(page_->loggingPage.GetDlgItem(IDC_LOGS_AND_STATISTICS), nullptr);
}

TEST_F(LoggingDialInSimTest, ASyslogAddressMustBeIPv4) {
  Show({C("SySt"), C("SysL")});
  SNMPLoggingSubPage &logging = page_->loggingPage;
  EXPECT_EQ(WindowText(logging.GetDlgItem(IDC_LOGS_AND_STATISTICS)), "Log Messages") << "on the LAN";
  Retype(Control(logging, C("slCl")), u"10.0.1");
  std::string message;
  AnswerAlert(&message);
  EXPECT_FALSE(page_->Validate(true));
  CString expected;
  expected.LoadString(IDS_INVALID_ADDRESS);
  EXPECT_EQ(message, expected.ToUtf8());
  Retype(Control(logging, C("slCl")), u"10.0.1.20");
  EXPECT_TRUE(page_->Validate(true));
  EXPECT_EQ(page_->loggingPage.userEdited, 1);
  ASSERT_TRUE(page_->StoreSettings());
  EXPECT_EQ(Value(C("slCl")), "<string>10.0.1.20</string>");
  EXPECT_TRUE(Sent(WriteAndReadBack(), "slCl"));
}

// A syslog field is shown only where the station takes it; what is shown
// reaches the station, and the SNMP choice is written either way.
TEST_F(LoggingDialInSimTest, SyslogFieldsAreShownOnlyWhereTheStationTakesThemAndWritten) {
  struct Case {
    const char *name;
    bool syslog;
  };
  const Case cases[] = {{"with syslog", true}, {"without syslog", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CloseSheet();
    if (c.syslog) {
      Show({C("SySt"), C("SAcC"), C("SysL")});
    } else {
      Show({C("SySt"), C("SAcC")});
    }
    SNMPLoggingSubPage &logging = page_->loggingPage;
    // Read and not assumed, because the second case starts from what the first one wrote: if SNMP
    // was on at first, the first case writes false and the second writes true.
    const bool snmpBefore = Checked(Control(logging, C("bsSN")));
    EXPECT_EQ(Control(logging, C("slCl")) != nullptr, c.syslog);
    EXPECT_EQ(Control(logging, C("slvl")) != nullptr, c.syslog);
    if (c.syslog) {
      Retype(Control(logging, C("slCl")), u"10.0.1.30");
      Choose(logging, C("slvl"), 3);
    }
    ui::test::Click(Control(logging, C("bsSN")));
    ASSERT_TRUE(page_->Validate(false));
    ASSERT_TRUE(page_->StoreSettings());
    WriteAndReadBack();
    EXPECT_EQ(Value(C("bsSN")), snmpBefore ? "<false/>" : "<true/>");
    if (c.syslog) {
      EXPECT_EQ(Value(C("slCl")), "<string>10.0.1.30</string>");
      EXPECT_EQ(Value(C("slvl")), "<integer>3</integer>");
    }
  }
}

// One change at a time, as a user makes it, written and read back.
TEST_F(LoggingDialInSimTest, EachLoggingSettingChangedAloneReachesTheStation) {
  // One edit and the value it should leave on the station; edit takes the page as an argument
  // because each case gets a new sheet.
  struct Case {
    const char *name;
    std::function<void(SNMPLoggingSubPage &)> edit;
    uint32_t code;
    const char *expected;
  };
  const Case cases[] = {
      {"syslog address", [](SNMPLoggingSubPage &page) { Retype(Control(page, C("slCl")), u"10.0.1.44"); },
       C("slCl"), "<string>10.0.1.44</string>"},
      {"syslog level", [](SNMPLoggingSubPage &page) { Choose(page, C("slvl"), 7); }, C("slvl"),
       "<integer>7</integer>"},
      {"SNMP over WAN", [](SNMPLoggingSubPage &page) { ui::test::Click(Control(page, C("bsSW"))); }, C("bsSW"),
       "<true/>"},
      {"SNMP off", [](SNMPLoggingSubPage &page) { ui::test::Click(Control(page, C("bsSN"))); }, C("bsSN"),
       "<false/>"},
      {"community", [](SNMPLoggingSubPage &page) { Retype(Control(page, C("snCS")), u"private"); }, C("snCS"),
       "<string>private</string>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CloseSheet();
    // All five values are set again for each case, which undoes the edit before it: after SNMP
    // off, for example, bsSN is back to true, so the community field is enabled for the last case.
    // Each preset also differs from the expected result, such as level 2 against 7.
    Preset({C("SySt"), C("SAcC"), C("snCS"), C("SysL")}, [this] {
      ASSERT_EQ(session_->SetString(C("slCl"), "10.0.1.2"), 0);
      ASSERT_EQ(session_->SetInt(C("slvl"), 2), 0);
      ASSERT_EQ(session_->SetBool(C("bsSN"), true), 0);
      ASSERT_EQ(session_->SetBool(C("bsSW"), false), 0);
      ASSERT_EQ(session_->SetString(C("snCS"), "public"), 0);
    });
    Show({C("SySt"), C("SAcC"), C("snCS"), C("SysL")});
    SNMPLoggingSubPage &logging = page_->loggingPage;
    c.edit(logging);
    ASSERT_TRUE(page_->Validate(false));
    ASSERT_TRUE(page_->StoreSettings());
    WriteAndReadBack();
    EXPECT_EQ(Value(c.code), c.expected);
  }
}

}  // namespace
