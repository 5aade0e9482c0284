// The port-mapping mini assistant on a session read from the simulated
// station over loopback (its DHCP range 10.0.1.2-10.0.1.200 and its own
// ports as read), with a firewall table of one mapping of public TCP 80.
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/port_mapping_pages.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_xml.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/support/station_builder.h"

namespace {

using four_char_codes::C;

// Drives the port-mapping assistant end to end on a session read from the simulated station. SetUp
// puts a one-entry firewall table into the session. The test then registers a handler and calls
// Run, which blocks until the sheet closes, so the typing and button presses happen inside that
// handler. The finished entry is read from sheet.settings afterwards, while the session's own
// table is compared with a copy made beforehand.
class PortMappingSimTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    LayoutSimTest::SetUp();
    // The simulated product has no firewall table: the model is given one,
    // as the firewall page would have left it.
    ASSERT_EQ(session_->GetHandle()->model->AddCapability(C("FrWl")), 0);
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>firewallEnabled</key><true/><key>entries</key><array>"
        "<dict><key>description</key><string>Web</string><key>entryEnabled</key><true/>"
        "<key>tcpPublicPorts</key><string>80</string><key>tcpPrivatePorts</key><string>80</string>"
        "<key>udpPublicPorts</key><string></string><key>udpPrivatePorts</key><string></string>"
        "<key>hosts</key><array><string>10.0.1.50</string></array></dict></array></dict></plist>";
    KVOwned firewall;
    ASSERT_EQ(KVLXMLReadBytes(nullptr, xml.data(), xml.size(), firewall.out()), 0);
    ASSERT_EQ(session_->SetValue(C("fire"), firewall.get()), 0);
  }

  // Looked up anew on each call, because Next puts another page in place and a kept pointer would
  // belong to the old one.
  static CWnd *Item(MiniAssistant &sheet, UINT id) {
    CPropertyPage *page = sheet.GetActivePage();
    return page ? page->GetDlgItem(id) : nullptr;
  }
  static void Enter(MiniAssistant &sheet, UINT id, const char16_t *text) {
    Retype(Item(sheet, id), text);
    ui::test::Pump();
  }
  // A hidden button counts as not enabled. The style bit tells the button's own state, whether or
  // not the sheet around it is on screen.
  static bool NextEnabled(MiniAssistant &sheet) {
    CWnd *next = sheet.GetDlgItem(ID_WIZNEXT);
    return next && (next->GetStyle() & WS_VISIBLE) && next->IsWindowEnabled();
  }
  // The command goes straight to the sheet, so it arrives even when the button is disabled. Check
  // NextEnabled first where that matters.
  static void Press(MiniAssistant &sheet, UINT id) {
    sheet.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    ui::test::AdvanceClock(10);
  }
};

TEST_F(PortMappingSimTest, ANewMappingIsCheckedAgainstTheStationAsRead) {
  WendockAssistant assistant;
  // A deep copy, since comparing the live table with itself at the end would hide a change made in
  // place.
  KVOwned before(KVCreateDeepCopy(nullptr, session_->GetValue(C("fire"))));
  // -1 is no row of the table, so Run is asked for a new entry and not for an edit of row 0.
  int32_t newEntry = -1;
  KVOwned index(KVNumberCreate(nullptr, kKVNumberSInt32Type, &newEntry));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  sheet.SetWizardMode();
  ui::test::OnNextModal([&](CDialog *) {
    ui::test::AdvanceClock(10);
    auto *page = dynamic_cast<FirewallMiniAssistantServicePage *>(sheet.GetActivePage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TextOf(Item(sheet, IDC_PORT_MAP_PRIVATE_ADDRESS)), "10.0.1.201");
    // Public port 80 is taken by the Web entry. The private port differs from that entry's 80, so
    // the clash must come from the public side alone.
    Enter(sheet, IDC_PORT_MAP_TCP_PUBLIC, u"80");
    Enter(sheet, IDC_PORT_MAP_TCP_PRIVATE, u"8080");
    EXPECT_FALSE(NextEnabled(sheet));
    EXPECT_NE(page->tcpError().find("already exists"), std::string::npos) << page->tcpError();
    // 5009 is not in the firewall table. The error has to come from the station's own ports.
    Enter(sheet, IDC_PORT_MAP_TCP_PUBLIC, u"5009");
    EXPECT_NE(page->tcpError().find("5009"), std::string::npos) << page->tcpError();
    Enter(sheet, IDC_PORT_MAP_TCP_PUBLIC, u"8443");
    EXPECT_TRUE(NextEnabled(sheet));
    Press(sheet, ID_WIZNEXT);
    Enter(sheet, IDC_PORT_MAP_DESCRIPTION, u"Tunnel");
    Press(sheet, ID_WIZFINISH);
  });
  EXPECT_TRUE(sheet.Run(C("fire"), nullptr, index.get()));
  KVTypeRef entry = sheet.settings;
  EXPECT_TRUE(KVEqual(KVDictionaryGetValue(entry, KVSTR("tcpPublicPorts")), KVSTR("8443")));
  EXPECT_TRUE(KVEqual(KVDictionaryGetValue(entry, KVSTR("description")), KVSTR("Tunnel")));
  // The assistant changes nothing of the station's table itself.
  EXPECT_TRUE(KVEqual(session_->GetValue(C("fire")), before.get()));
}

}  // namespace
