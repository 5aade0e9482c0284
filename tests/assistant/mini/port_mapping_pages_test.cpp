// The port-mapping and IPv6-firewall mini assistants on a station with a
// DHCP range ending at 10.0.1.200 and one mapping of public TCP 80.
#include "assistant/mini/port_mapping_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/layout/layout_ids.h"
#include "assistant/mini/ipv6_firewall_page.h"
#include "tests/assistant/mini/mini_assistant_fixture.h"

namespace {

using four_char_codes::C;

// The starting list that the port mapping tests share: a single entry at index 0 which sends
// public TCP port 80 to port 80 of 10.0.1.50. Tests pass index 0 to edit this entry and -1 to add
// another, and hand over a copy of its row when the page should open filled. The cases of a
// duplicate port depend on its public TCP 80 and on its UDP ports being empty, so changing it
// changes which cases are refused.
constexpr char kFirewall[] =
    "<dict><key>firewallEnabled</key><true/><key>entries</key><array>"
    "<dict><key>description</key><string>Web</string><key>entryEnabled</key><true/>"
    "<key>tcpPublicPorts</key><string>80</string><key>tcpPrivatePorts</key><string>80</string>"
    "<key>udpPublicPorts</key><string></string><key>udpPrivatePorts</key><string></string>"
    "<key>hosts</key><array><string>10.0.1.50</string></array></dict>"
    "</array></dict>";

// Must follow the number of services the popup offers. With the prompt, the separator and
// "Custom..." the popup then counts 15 + 3 = 18 items, which the first test checks.
constexpr int kServices = 15;
// "Custom..." comes directly after the last service, so its place moves with kServices.
constexpr int kCustomItem = kFirstServiceItem + kServices;

// Opens a station with a DHCP range and one mapping, and adds shorthands for the service page. Its
// tests press Next, Finish or Cancel inside a running sheet and then compare the sheet's settings
// or the session's value with what they expect.
class PortMappingTest : public MiniAssistantTest {
 protected:
  void SetUp() override {
    MiniAssistantTest::SetUp();
    Open([](BaseStation &station) {
      ASSERT_EQ(station.AddCapability(C("wTHO")), 0);
      ASSERT_EQ(station.AddCapability(C("FrWl")), 0);
      SetText(station, "dhBg", "10.0.1.2");
      SetText(station, "dhEn", "10.0.1.200");
      ASSERT_EQ(station.SetIntProperty(C("snAF"), 0, kModeDevice), 0);  // SNMP on
      SetValue(station, "fire", kFirewall);
    });
  }
  static FirewallMiniAssistantServicePage *ServicePage(MiniAssistant &s) {
    // Null once the sheet has moved on to the description page, so it is to be called while the
    // service page is active.
    return dynamic_cast<FirewallMiniAssistantServicePage *>(s.GetActivePage());
  }
  static int Selected(MiniAssistant &s) {
    auto *popup = dynamic_cast<CComboBox *>(Item(s, IDC_PORT_MAP_SERVICE));
    // A popup that isn't there gives -2, which can't be mistaken for the -1 that GetCurSel returns
    // when nothing is selected.
    return popup ? popup->GetCurSel() : -2;
  }
  // The five fields of the service page, in the order shown.
  static void Fill(MiniAssistant &s, const char16_t *tcpPublic, const char16_t *udpPublic,
                   const char16_t *address, const char16_t *tcpPrivate, const char16_t *udpPrivate) {
    // All five fields are typed, the empty texts too, so nothing proposed by the page or left from
    // an earlier step remains. The parameters follow the page, both public fields before the
    // address and both private ones after it, not TCP first and then UDP.
    Retype(s, IDC_PORT_MAP_TCP_PUBLIC, tcpPublic);
    Retype(s, IDC_PORT_MAP_UDP_PUBLIC, udpPublic);
    Retype(s, IDC_PORT_MAP_PRIVATE_ADDRESS, address);
    Retype(s, IDC_PORT_MAP_TCP_PRIVATE, tcpPrivate);
    Retype(s, IDC_PORT_MAP_UDP_PRIVATE, udpPrivate);
  }
};

TEST_F(PortMappingTest, AServiceFillsItsPortsAndAnEditedPortMakesItCustom) {
  KVOwned index(Index(-1));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "fire", nullptr, index.get(), [&](MiniAssistant &s) {
    EXPECT_EQ(Text(&s), "Port Mapping Setup Assistant");
    auto *popup = dynamic_cast<CComboBox *>(Item(s, IDC_PORT_MAP_SERVICE));
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetCount(), kServices + 3);
    EXPECT_EQ(Selected(s), 0);
    CString text;
    popup->GetLBText(kFirstServiceItem + 3, text);
    ASSERT_EQ(text.ToUtf8(), "Remote Login - SSH");
    popup->GetLBText(kCustomItem, text);
    EXPECT_EQ(text.ToUtf8(), "Custom...");
    EXPECT_FALSE(NextEnabled(s));
    // Item 3 after the first service is the SSH entry whose name was checked above. Choosing it
    // fills public and private TCP with 22 and leaves UDP empty.
    ui::test::ChooseComboItem(popup, kFirstServiceItem + 3);
    ui::test::Pump();
    EXPECT_EQ(TextOf(s, IDC_PORT_MAP_TCP_PUBLIC), "22");
    EXPECT_EQ(TextOf(s, IDC_PORT_MAP_TCP_PRIVATE), "22");
    EXPECT_EQ(TextOf(s, IDC_PORT_MAP_UDP_PUBLIC), "");
    // The address doesn't come from the service: it is the one after the end of the DHCP range,
    // 10.0.1.200.
    EXPECT_EQ(TextOf(s, IDC_PORT_MAP_PRIVATE_ADDRESS), "10.0.1.201");
    EXPECT_EQ(Selected(s), kFirstServiceItem + 3);
    // The name of the service goes into the settings as soon as it is chosen, before the
    // description page is reached.
    EXPECT_TRUE(KVEqual(KVDictionaryGetValue(s.settings, KVSTR("description")), KVSTR("Remote Login - SSH")));
    EXPECT_TRUE(NextEnabled(s));
    Screenshot(&s, "mini_port_mapping_service_page.png");
    // The separator and the prompt keep the choice.
    ui::test::ChooseComboItem(popup, 1);
    EXPECT_EQ(Selected(s), kFirstServiceItem + 3);
    // Public 2222 with private 22 fits no service, so the popup goes to "Custom..." while the
    // ports stay, and the mapping is still a valid one.
    Retype(s, IDC_PORT_MAP_TCP_PUBLIC, u"2222");
    EXPECT_EQ(Selected(s), kCustomItem);
    EXPECT_TRUE(NextEnabled(s));
    // Custom... empties the ports.
    ui::test::ChooseComboItem(popup, kCustomItem);
    ui::test::Pump();
    EXPECT_EQ(TextOf(s, IDC_PORT_MAP_TCP_PUBLIC), "");
    // Choosing "Custom..." ends on the prompt at item 0, since with no ports there is nothing
    // custom yet. Only ports that fit no service make the popup show "Custom...".
    EXPECT_EQ(Selected(s), 0);
    EXPECT_FALSE(NextEnabled(s));
    // Ports typed to match a service select it.
    Fill(s, u"548", u"", u"10.0.1.9", u"548", u"");
    EXPECT_EQ(Selected(s), kFirstServiceItem);
    // A conflict's arrow and text go with the conflict.
    FirewallMiniAssistantServicePage *page = ServicePage(s);
    // Only the public port changes here, while the private one stays at 548. Public 5009 is
    // refused and 5010 is accepted, which shows that the conflict is with that one port.
    Retype(s, IDC_PORT_MAP_TCP_PUBLIC, u"5009");
    EXPECT_NE(page->layout.FindTextBlock("tcpError", false), nullptr);
    EXPECT_NE(Item(s, IDC_PORT_MAP_TCP_ARROW), nullptr);
    EXPECT_FALSE(NextEnabled(s));
    Retype(s, IDC_PORT_MAP_TCP_PUBLIC, u"5010");
    EXPECT_EQ(page->layout.FindTextBlock("tcpError", false), nullptr);
    EXPECT_EQ(Item(s, IDC_PORT_MAP_TCP_ARROW), nullptr);
    EXPECT_TRUE(NextEnabled(s));
    Press(s, IDCANCEL);
  }));
}

// One set of texts typed into the service page and what the page has to make of it. A case that is
// not valid but has two empty keys is refused without any text: Next is disabled and no arrow
// appears. A key that isn't empty asks for both the text and the arrow of its protocol.
struct PortCase {
  const char *name;
  const char16_t *tcpPublic, *udpPublic, *address, *tcpPrivate, *udpPrivate;
  int32_t index;  // of the edited entry, -1 for a new one
  // Chooses between 2 and 0 for the session's snAF.
  bool snmpOff;
  bool valid;
  const char *tcpKey;  // table 496 key of the TCP error text, or "" (duplicate: table 494)
  const char *udpKey;
};

TEST_F(PortMappingTest, RefusedPortsKeepNextDisabledWithTheirText) {
  // A range is refused for any port inside it: 5000-5010 contains 5009. Public and private lists
  // must match in size, so 80-81, two ports, can't go to 8080 alone. The duplicate check leaves
  // out the entry being edited, so public 80 is refused for index -1 and taken for index 0. It
  // also looks at each protocol by itself, so UDP 80 is free beside TCP 80.
  const PortCase cases[] = {
      {"ranges that do not correspond", u"80-81", u"", u"10.0.1.9", u"8080", u"", 0, false, false, "", ""},
      {"private ports missing", u"8000", u"", u"10.0.1.9", u"", u"", -1, false, false, "", ""},
      {"no address", u"8000", u"", u"", u"8000", u"", -1, false, false, "", ""},
      {"address 0.0.0.0", u"8000", u"", u"0.0.0.0", u"8000", u"", -1, false, false, "", ""},
      {"a malformed list", u"80x", u"", u"10.0.1.9", u"80", u"", 0, false, false, "", ""},
      {"the configuration port", u"5000-5010", u"", u"10.0.1.9", u"6000-6010", u"", -1, false, false,
       "ConflictingPortTCPWCP", ""},
      {"SNMP on", u"", u"161", u"10.0.1.9", u"", u"161", -1, false, false, "", "ConflictingPortUDPSNMP"},
      {"SNMP off", u"", u"161", u"10.0.1.9", u"", u"161", -1, true, true, "", ""},
      {"service discovery", u"", u"5353", u"10.0.1.9", u"", u"5353", -1, true, false, "",
       "ConflictingPortNumberUDP"},
      {"both protocols", u"5009", u"5353", u"10.0.1.9", u"5009", u"5353", -1, false, false,
       "ConflictingPortTCPWCP", "ConflictingPortNumberUDP"},
      {"a second mapping of 80", u"80", u"", u"10.0.1.9", u"8080", u"", -1, false, false,
       "duplicatePortMapping", ""},
      {"the mapping of 80 itself", u"80", u"", u"10.0.1.9", u"8080", u"", 0, false, true, "", ""},
      {"UDP beside the mapping of TCP 80", u"", u"80", u"10.0.1.9", u"", u"80", -1, false, true, "", ""},
      // A field filled without its counterpart is stored as well.
      {"a one-sided list of ports", u"8080", u"6000", u"10.0.1.9", u"", u"6000", -1, false, true, "", ""},
      {"a one-sided range without its end", u"80-", u"6000", u"10.0.1.9", u"", u"6000", -1, false, false, "",
       ""},
      {"a one-sided port above 65535", u"8080", u"70000", u"10.0.1.9", u"8080", u"", -1, false, false, "",
       ""},
      {"ports above 65535", u"70000", u"", u"10.0.1.9", u"70000", u"", -1, false, false, "", ""},
      {"port 0", u"0", u"", u"10.0.1.9", u"0", u"", -1, false, false, "", ""},
  };
  for (const PortCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Set for every case, since the session is shared and would otherwise keep the choice of the
    // case before.
    ASSERT_EQ(session_->SetInt(C("snAF"), c.snmpOff ? 2 : 0), 0);
    KVOwned index(Index(c.index));
    // Copied before the sheet runs, as the value inside the session is the very thing that might
    // change.
    KVOwned before(KVCreateDeepCopy(nullptr, session_->GetValue(C("fire"))));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    RunWith(sheet, "fire", nullptr, index.get(), [&](MiniAssistant &s) {
      Fill(s, c.tcpPublic, c.udpPublic, c.address, c.tcpPrivate, c.udpPrivate);
      EXPECT_EQ(NextEnabled(s), c.valid);
      FirewallMiniAssistantServicePage *page = ServicePage(s);
      // Turns a key into the text the user should see, and an empty key into an empty string. The
      // text about a duplicate is in another table than those about conflicts.
      auto expected = [](const char *key) {
        if (!*key) return std::string();
        CString text = LocalizedText(
            std::string(key) == "duplicatePortMapping" ? kGeneralTextsTable : kAssistantTextsTable, key);
        // A key missing from the table would give an empty text, which would look the same as
        // expecting no error.
        EXPECT_FALSE(text.IsEmpty()) << key;
        return text.ToUtf8();
      };
      // The page keeps an error for each protocol, so both are compared here even though only one
      // of them is shown as text.
      EXPECT_EQ(page->tcpError(), expected(c.tcpKey));
      EXPECT_EQ(page->udpError(), expected(c.udpKey));
      EXPECT_EQ(Item(s, IDC_PORT_MAP_TCP_ARROW) != nullptr, *c.tcpKey != 0);
      EXPECT_EQ(Item(s, IDC_PORT_MAP_UDP_ARROW) != nullptr, *c.udpKey != 0);
      // Arrows lie inside the page.
      CRect client;
      page->GetClientRect(&client);
      for (UINT arrowId : {IDC_PORT_MAP_TCP_ARROW, IDC_PORT_MAP_UDP_ARROW}) {
        if (CWnd *arrow = Item(s, arrowId)) {
          CRect rect;
          arrow->GetWindowRect(&rect);
          // The arrow's rectangle comes in screen coordinates and the page's in its own, so it is
          // converted before the right edges can be compared.
          page->ScreenToClient(&rect);
          EXPECT_LE(rect.right, client.right) << arrowId;
        }
      }
      // One text: TCP's when both protocols are refused.
      const std::string shown = *c.tcpKey ? expected(c.tcpKey) : expected(c.udpKey);
      CWnd *text = page->layout.FindTextBlock(*c.tcpKey ? "tcpError" : "udpError", false);
      EXPECT_EQ(text ? Text(text) : std::string(), shown);
      // Both protocols have an error and an arrow in this case, yet the text for UDP has to be
      // left out in favour of TCP's.
      if (*c.tcpKey && *c.udpKey) {
        EXPECT_EQ(page->layout.FindTextBlock("udpError", false), nullptr);
      }
      if (std::string(c.name) == "both protocols") Screenshot(&s, "mini_port_mapping_conflicts.png");
      // Pressed even where Next is disabled: a refused page has to stay on FWSe, and a valid one
      // has to move on to FWDe.
      Press(s, ID_WIZNEXT);
      EXPECT_EQ(PageCode(s), c.valid ? "FWDe" : "FWSe");
      Press(s, IDCANCEL);
    });
    // Every case ends with Cancel, some on the second page, and neither way may touch the stored
    // list.
    EXPECT_TRUE(KVEqual(session_->GetValue(C("fire")), before.get()));
  }
}

TEST_F(PortMappingTest, ANewMappingProposesTheHostAfterTheDHCPRange) {
  const struct {
    const char *end;
    const char *proposed;
  } cases[] = {
      {"10.0.1.200", "10.0.1.201"}, {"10.0.1.253", "10.0.1.254"}, {"10.0.1.254", ""}, {"10.0.1.255", ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.end);
    ASSERT_EQ(session_->SetString(C("dhEn"), c.end), 0);
    KVOwned index(Index(-1));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    RunWith(sheet, "fire", nullptr, index.get(), [&](MiniAssistant &s) {
      EXPECT_EQ(TextOf(s, IDC_PORT_MAP_PRIVATE_ADDRESS), c.proposed);
      Press(s, IDCANCEL);
    });
  }
  // An edited entry shows its own host.
  KVOwned row(KVCreateDeepCopy(
      nullptr,
      KVArrayGetValueAtIndex(KVDictionaryGetValue(session_->GetValue(C("fire")), KVSTR("entries")), 0)));
  KVOwned index(Index(0));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  RunWith(sheet, "fire", row.get(), index.get(), [&](MiniAssistant &s) {
    EXPECT_EQ(TextOf(s, IDC_PORT_MAP_PRIVATE_ADDRESS), "10.0.1.50");
    EXPECT_EQ(TextOf(s, IDC_PORT_MAP_TCP_PUBLIC), "80");
    EXPECT_TRUE(NextEnabled(s));
    Press(s, IDCANCEL);
  });
}

// Each page is built once, as it is made: once shown, nothing makes its
// controls again (the layouts' automatic ids stay where they were).
TEST_F(PortMappingTest, EachPageIsBuiltOnceAndKeepsItsControlsOnceShown) {
  KVOwned row(KVCreateDeepCopy(
      nullptr,
      KVArrayGetValueAtIndex(KVDictionaryGetValue(session_->GetValue(C("fire")), KVSTR("entries")), 0)));
  KVOwned index(Index(0));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  // Run does not return until the sheet is closed, so the steps have to be registered before it is
  // called. They then run while the sheet is open.
  ui::test::OnNextModal([&](CDialog *) {
    for (const char *code : {"FWSe", "FWDe"}) {
      SCOPED_TRACE(code);
      EXPECT_EQ(PageCode(sheet), code);
      // Looking at the next automatic id doesn't use it up. A page that made its controls again
      // would take new ids and raise this number.
      const UINT nextId = PeekNextAutomaticId();
      // Moves the clock by the shortest timer, so that a rebuild put off to a timer would happen
      // before the ids are compared.
      ui::test::AdvanceClock(kShortestTimerMs);
      ui::test::Pump();
      EXPECT_EQ(PeekNextAutomaticId(), nextId);
      // Only the first pass presses Next, so the second pass finds the description page and checks
      // it in the same way.
      if (PageCode(sheet) == "FWSe") {
        EXPECT_EQ(TextOf(sheet, IDC_PORT_MAP_TCP_PUBLIC), "80");
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0);
        ui::test::Pump();
      }
    }
    Press(sheet, IDCANCEL);
  });
  sheet.SetWizardMode();
  EXPECT_FALSE(sheet.Run(C("fire"), row.get(), index.get()));
}

TEST_F(PortMappingTest, TheDescriptionPageStoresTheAdvertisingChoice) {
  for (bool advertise : {true, false}) {
    SCOPED_TRACE(advertise ? "advertised" : "not advertised");
    // The index is -1, so this is a new entry that nevertheless starts from given values. The type
    // has no field in this test and has to come through unchanged, while the old name and service
    // type are replaced.
    KVOwned row(PlistObject(
        "<dict><key>type</key><string>Personal Web Sharing</string><key>advertiseService</key><true/>"
        "<key>serviceName</key><string>Old</string><key>serviceType</key><string>_old._tcp</string></dict>"));
    KVOwned index(Index(-1));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_TRUE(RunWith(sheet, "fire", row.get(), index.get(), [&](MiniAssistant &s) {
      // Both ranges hold two ports, 8000-8001 and 9000-9001, so they correspond and Next is
      // enabled.
      Fill(s, u"8000-8001", u"", u"10.0.1.9", u"9000-9001", u"");
      Press(s, ID_WIZNEXT);
      ASSERT_EQ(PageCode(s), "FWDe");
      EXPECT_TRUE(Shown(Item(s, IDC_PORT_MAP_ADVERTISE)));
      EXPECT_EQ(TextOf(s, IDC_PORT_MAP_SERVICE_TYPE), "_old._tcp");
      EXPECT_FALSE(FinishEnabled(s)) << "no description yet";
      Retype(s, IDC_PORT_MAP_DESCRIPTION, u"Camera");
      EXPECT_TRUE(FinishEnabled(s));
      // Advertised, the service type is needed.
      Retype(s, IDC_PORT_MAP_SERVICE_TYPE, u"");
      EXPECT_FALSE(FinishEnabled(s));
      // Only ASCII is taken, at most 63 characters.
      Retype(s, IDC_PORT_MAP_SERVICE_TYPE, u"_cam\u00e9ra._tcp");
      EXPECT_EQ(TextOf(s, IDC_PORT_MAP_SERVICE_TYPE), "_camra._tcp");
      EXPECT_TRUE(FinishEnabled(s));
      // 40 of these characters take 80 bytes. 31 of them take 62, and the next would end at byte
      // 64, so the cut falls between two characters and never leaves half of one.
      Retype(s, IDC_PORT_MAP_SERVICE_NAME, std::u16string(40, u'\u00e9').c_str());
      // The name is cut at 63 bytes of UTF-8: 31 two-byte characters.
      std::string limited;
      for (int i = 0; i < 31; ++i) limited += "\u00e9";
      EXPECT_EQ(TextOf(s, IDC_PORT_MAP_SERVICE_NAME), limited);
      Retype(s, IDC_PORT_MAP_SERVICE_NAME, u"Front door");
      if (advertise) Screenshot(&s, "mini_port_mapping_description_page.png");
      if (!advertise) {
        ui::test::Click(Item(s, IDC_PORT_MAP_ADVERTISE));
        ui::test::Pump();
        // Without advertising the type can't be edited and is no longer needed, so emptying it
        // leaves Finish enabled.
        EXPECT_FALSE(Item(s, IDC_PORT_MAP_SERVICE_TYPE)->IsWindowEnabled());
        Retype(s, IDC_PORT_MAP_SERVICE_TYPE, u"");
        EXPECT_TRUE(FinishEnabled(s));
      }
      Press(s, ID_WIZFINISH);
    }));
    // Without advertising, both the name and the type are stored as empty strings, although "Front
    // door" was still in the name field. The keys themselves stay in the entry. A finished entry
    // is also marked as enabled.
    const std::string expected =
        std::string("<dict><key>type</key><string>Personal Web Sharing</string>") +
        "<key>advertiseService</key>" + (advertise ? "<true/>" : "<false/>") +
        "<key>serviceName</key><string>" + (advertise ? "Front door" : "") + "</string>" +
        "<key>serviceType</key><string>" + (advertise ? "_camra._tcp" : "") + "</string>" +
        "<key>tcpPublicPorts</key><string>8000-8001</string><key>udpPublicPorts</key><string></string>"
        "<key>tcpPrivatePorts</key><string>9000-9001</string><key>udpPrivatePorts</key><string></string>"
        "<key>hosts</key><array><string>10.0.1.9</string></array>"
        "<key>description</key><string>Camera</string><key>entryEnabled</key><true/></dict>";
    KVOwned want(PlistObject(expected));
    EXPECT_TRUE(KVEqual(sheet.settings, want.get()));
  }
}

TEST_F(PortMappingTest, TheDescriptionPageEndsWithWhatDoneDoesToTheMapping) {
  KVOwned web(PlistObject(
      "<dict><key>description</key><string>Web</string><key>tcpPublicPorts</key><string>80</string>"
      "<key>tcpPrivatePorts</key><string>80</string><key>hosts</key><array><string>10.0.1.50</string></array>"
      "</dict>"));
  // The last text of each case is a phrase from the other case's sentence and doesn't occur in its
  // own, which tells the two sentences apart.
  const ClosingCase cases[] = {
      {"a new mapping", nullptr, -1, "Click Done to add this port mapping.", "save"},
      {"the mapping of index 0", web.get(), 0, "Click Done to save your changes to this port mapping.",
       "add this port mapping"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned index(Index(c.index));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, "fire", c.row, index.get(), [&](MiniAssistant &s) {
      // A new mapping has to be filled in before Next works. The edited one comes with its port
      // and host, and its own port 80 is no duplicate at index 0.
      if (!c.row) Fill(s, u"8000", u"", u"10.0.1.9", u"8000", u"");
      Press(s, ID_WIZNEXT);
      ASSERT_EQ(PageCode(s), "FWDe");
      ExpectClosing(s.GetActivePage(), c);
      if (c.row) Screenshot(&s, "mini_port_mapping_description_page_edit.png");
      Press(s, IDCANCEL);
    }));
  }
}

// What is typed into the IPv6 page, whether all services are then chosen, and what should follow.
// The two stored texts matter only where the page can be finished.
struct IPv6Case {
  const char *name;
  bool all;
  const char16_t *tcp, *udp;
  bool finish;
  const char *tcpStored, *udpStored;
};

TEST_F(PortMappingTest, TheIPv6FirewallPageNeedsPortsForSpecificAccess) {
  // The last case types 22 and 500 and then chooses all services, so both ports must be stored as
  // empty: an entry that allows everything keeps no port lists. Where access is specific, one
  // protocol with ports is enough.
  const IPv6Case cases[] = {
      {"specific without ports", false, u"", u"", false, "", ""},
      {"specific TCP", false, u"22, 80-81", u"", true, "22, 80-81", ""},
      {"specific UDP", false, u"", u"500", true, "", "500"},
      {"all services", true, u"22", u"500", true, "", ""},
  };
  for (const IPv6Case &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned row(PlistObject("<dict><key>allowAll</key><false/></dict>"));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    const bool finished = RunWith(sheet, "6fwl", row.get(), nullptr, [&](MiniAssistant &s) {
      EXPECT_EQ(Text(&s), "IPv6 Firewall Setup Assistant");
      // This assistant has a single page, so it shows neither Next nor Back and ends with Finish.
      EXPECT_FALSE(Shown(s.GetDlgItem(ID_WIZNEXT)));
      EXPECT_FALSE(Shown(s.GetDlgItem(ID_WIZBACK)));
      Retype(s, IDC_IPV6_FIREWALL_DESCRIPTION, u"Server");
      Retype(s, IDC_IPV6_FIREWALL_HOST, u"2001:db8::7");
      // A description and a host alone are not enough while access is specific and no port has
      // been given.
      EXPECT_FALSE(FinishEnabled(s));
      // The port fields take digits, ',', '-' and spaces.
      Retype(s, IDC_IPV6_FIREWALL_TCP_PORTS, u"ab");
      EXPECT_EQ(TextOf(s, IDC_IPV6_FIREWALL_TCP_PORTS), "");
      Retype(s, IDC_IPV6_FIREWALL_TCP_PORTS, c.tcp);
      Retype(s, IDC_IPV6_FIREWALL_UDP_PORTS, c.udp);
      if (c.name == std::string("specific TCP")) Screenshot(&s, "mini_ipv6_firewall_page.png");
      if (c.all) {
        ui::test::Click(Item(s, IDC_IPV6_FIREWALL_ALL));
        ui::test::Pump();
        // Choosing all services takes the port fields off the page altogether instead of disabling
        // them.
        EXPECT_EQ(Item(s, IDC_IPV6_FIREWALL_TCP_PORTS), nullptr);
      }
      EXPECT_EQ(FinishEnabled(s), c.finish);
      if (!c.finish) {
        // Asks the page directly, because a disabled button alone would not show that the page
        // itself refuses to finish.
        EXPECT_FALSE(s.GetActivePage()->OnWizardFinish());
      }
      Press(s, c.finish ? ID_WIZFINISH : IDCANCEL);
    });
    EXPECT_EQ(finished, c.finish);
    if (!finished) continue;
    // The port texts are stored just as they were typed, including the space in "22, 80-81".
    const std::string expected = std::string("<dict><key>description</key><string>Server</string>") +
                                 "<key>host</key><string>2001:db8::7</string><key>allowAll</key>" +
                                 (c.all ? "<true/>" : "<false/>") + "<key>tcpPorts</key><string>" +
                                 c.tcpStored + "</string><key>udpPorts</key><string>" + c.udpStored +
                                 "</string></dict>";
    KVOwned want(PlistObject(expected));
    EXPECT_TRUE(KVEqual(sheet.settings, want.get()));
  }
}

// The host must be one IPv6 address alone and each filled port field a list
// of ports; anything else keeps Finish disabled and stores nothing.
TEST_F(PortMappingTest, TheIPv6FirewallPageTakesOnlyAnAddressAndPortLists) {
  // The addresses fail for different reasons: 2001:db8 has two groups and no "::" to stand for the
  // other six, and "::" may appear only once. A valid address followed by a prefix length, a scope
  // or any other mark is refused too. In the last case TCP 80 would do by itself, but the dash in
  // the UDP field still blocks the page.
  const struct {
    const char *name;
    const char16_t *host, *tcp, *udp;
    bool finish;
  } cases[] = {
      {"an address", u"2001:db8::7", u"80, 443", u"", true},
      {"an address in full", u"2001:db8:0:0:0:0:0:7", u"", u"500-510", true},
      {"an address cut short", u"2001:db8", u"80", u"", false},
      {"two gaps", u"2001::db8::7", u"80", u"", false},
      {"a prefix length", u"2001:db8::/64", u"80", u"", false},
      {"a scope", u"fe80::1%4", u"80", u"", false},
      {"brackets", u"[2001:db8::7]", u"80", u"", false},
      {"a mark after the address", u"2001:db8::7?", u"80", u"", false},
      {"a range without its end", u"2001:db8::7", u"80-", u"", false},
      {"a port above 65535", u"2001:db8::7", u"", u"70000", false},
      {"port 0", u"2001:db8::7", u"0", u"", false},
      {"one good list and a dash", u"2001:db8::7", u"80", u"-", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    const bool finished = RunWith(sheet, "6fwl", nullptr, nullptr, [&](MiniAssistant &s) {
      Retype(s, IDC_IPV6_FIREWALL_DESCRIPTION, u"Server");
      Retype(s, IDC_IPV6_FIREWALL_HOST, c.host);
      Retype(s, IDC_IPV6_FIREWALL_TCP_PORTS, c.tcp);
      Retype(s, IDC_IPV6_FIREWALL_UDP_PORTS, c.udp);
      EXPECT_EQ(FinishEnabled(s), c.finish);
      // Finish is pressed in every case. Where it is disabled the sheet stays open and has to be
      // cancelled, and where it works the sheet has already closed.
      Press(s, ID_WIZFINISH);
      if (!c.finish) Press(s, IDCANCEL);
    });
    EXPECT_EQ(finished, c.finish);
    // The settings start empty since no row is passed, so anything in them after a refused Finish
    // was stored too early.
    EXPECT_EQ(KVDictionaryGetCount(sheet.settings) > 0, c.finish) << "stored without Finish";
  }
}

TEST_F(PortMappingTest, AllAndBackToSpecificKeepsTheTypedPorts) {
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "6fwl", nullptr, nullptr, [&](MiniAssistant &s) {
    // A new entry allows specific ports.
    EXPECT_EQ(s.GetActivePage()->IsDlgButtonChecked(IDC_IPV6_FIREWALL_SPECIFIC),
              static_cast<UINT>(BST_CHECKED));
    Retype(s, IDC_IPV6_FIREWALL_TCP_PORTS, u"443");
    ui::test::Click(Item(s, IDC_IPV6_FIREWALL_ALL));
    // The port fields are gone while all services are chosen, so the page has to hold on to the
    // typed 443 itself and put it back when the fields return.
    ui::test::Click(Item(s, IDC_IPV6_FIREWALL_SPECIFIC));
    ui::test::Pump();
    EXPECT_EQ(TextOf(s, IDC_IPV6_FIREWALL_TCP_PORTS), "443");
    Press(s, IDCANCEL);
  }));
}

}  // namespace
