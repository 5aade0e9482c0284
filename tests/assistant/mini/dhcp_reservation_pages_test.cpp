// The DHCP-reservation mini assistant on a station with a DHCP range
// 10.0.1.2-10.0.1.200 and two reservations (.2 and .3).
#include "assistant/mini/dhcp_reservation_pages.h"

#include <algorithm>
#include <string>
#include <vector>

#include "tests/assistant/mini/mini_assistant_fixture.h"

namespace {

using four_char_codes::C;

// The tests run the DRes assistant on a session seeded with these two rows, go from the name page
// DHNa to the mapping page DHMa through ToMapping, and leave with Finish or Cancel. RunWith gets
// null for a new reservation or a row to edit, and in one test the row's index as well. What
// Finish produces is read from sheet.settings after the run, while the session supplies the range
// and the addresses already taken. In the rows, type 2 goes with macAddress and type 1 with
// clientID.
constexpr char kReservations[] =
    "<dict><key>dhcpReservations</key><array>"
    "<dict><key>description</key><string>NAS</string><key>type</key><integer>2</integer>"
    "<key>macAddress</key><string>00:11:22:33:44:55</string><key>ipv4Address</key><string>10.0.1.2</string></"
    "dict>"
    "<dict><key>description</key><string>TV</string><key>type</key><integer>1</integer>"
    "<key>clientID</key><string>tv</string><key>ipv4Address</key><string>10.0.1.3</string></dict>"
    "</array></dict>";

// The seeded range starts at .2, and .2 and .3 are reserved, so .4 is the first free address
// unless a test changes the range.
class DHCPReservationTest : public MiniAssistantTest {
 protected:
  void SetUp() override {
    MiniAssistantTest::SetUp();
    Open([](BaseStation &station) {
      ASSERT_EQ(station.AddCapability(C("DRes")), 0);
      SetText(station, "dhBg", "10.0.1.2");
      SetText(station, "dhEn", "10.0.1.200");
      SetValue(station, "DRes", kReservations);
    });
  }

  // The first reservation (NAS) as the manual page hands it over.
  static KVTypeRef EditedRow() {
    // The caller owns the returned object and has to hold it in a KVOwned.
    return PlistObject(
        "<dict><key>description</key><string>NAS</string><key>type</key><integer>2</integer>"
        "<key>macAddress</key><string>00:11:22:33:44:55</string>"
        "<key>ipv4Address</key><string>10.0.1.2</string></dict>");
  }

  // On the name page: the type chosen, on to the mapping page.
  static void ToMapping(MiniAssistant &s, bool byMAC) {
    // Next stays disabled while the description is blank, so a new reservation needs a name first.
    // An edited row, or a second visit after Back, already has one and keeps it.
    if (TextOf(s, IDC_DHCP_RESERVATION_DESCRIPTION).empty())
      Retype(s, IDC_DHCP_RESERVATION_DESCRIPTION, u"Printer");
    // The type has to be chosen before Next, because the mapping page is laid out for it.
    ui::test::Click(Item(s, byMAC ? IDC_DHCP_RESERVATION_BY_MAC : IDC_DHCP_RESERVATION_BY_CLIENT_ID));
    Press(s, ID_WIZNEXT);
    ASSERT_EQ(PageCode(s), "DHMa");
  }
  static MiniAssistantPage *Page(MiniAssistant &s) {
    return dynamic_cast<MiniAssistantPage *>(s.GetActivePage());
  }
};

TEST_F(DHCPReservationTest, ABlankDescriptionKeepsNextDisabled) {
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_FALSE(RunWith(sheet, "DRes", nullptr, nullptr, [&](MiniAssistant &s) {
    EXPECT_EQ(PageCode(s), "DHNa");
    EXPECT_EQ(Text(&s), "DHCP Reservation Setup Assistant");
    EXPECT_FALSE(NextEnabled(s));
    // MAC address is the type selected when nothing has been chosen yet.
    EXPECT_EQ(s.GetActivePage()->IsDlgButtonChecked(IDC_DHCP_RESERVATION_BY_MAC),
              static_cast<UINT>(BST_CHECKED));
    // Pressing the disabled Next must not turn the page either.
    Press(s, ID_WIZNEXT);
    EXPECT_EQ(PageCode(s), "DHNa");
    Retype(s, IDC_DHCP_RESERVATION_DESCRIPTION, u"Printer");
    EXPECT_TRUE(NextEnabled(s));
    Screenshot(&s, "mini_dhcp_name_page.png");
    // Blanking the field again shows that the button follows every edit and does not stay enabled
    // once a name was typed.
    Retype(s, IDC_DHCP_RESERVATION_DESCRIPTION, u"");
    EXPECT_FALSE(NextEnabled(s));
    Press(s, IDCANCEL);
  }));
}

// One entry typed on the mapping page. The expected state of Finish also decides how the run ends:
// with Finish if enabled, otherwise with Cancel.
struct MappingCase {
  const char *name;
  bool editing;  // the NAS reservation (10.0.1.2) rather than a new one
  bool byMAC;
  const char16_t *identifier;  // as typed: the MAC edit puts in the ':'s
  // Only the last part of the address: "10" stands for 10.0.1.10.
  const char16_t *host;
  bool finish;
};

TEST_F(DHCPReservationTest, FinishWaitsForAnIdentifierAndAFreeHost) {
  // Host 254 is accepted although the DHCP range ends at 200, so the range does not limit what may
  // be typed; 1 and 255 are refused. Host 3 belongs to the TV row and is refused for a new and for
  // an edited reservation alike, while 2 passes only when the NAS row that holds it is being
  // edited.
  const MappingCase cases[] = {
      {"five MAC pairs", false, true, u"0011223344", u"10", false},
      {"six MAC pairs", false, true, u"001122334466", u"10", true},
      {"any client ID", false, false, u"printer-7 #2", u"10", true},
      {"no identifier", false, false, u"", u"10", false},
      {"host 1", false, true, u"001122334466", u"1", false},
      {"host 255", false, true, u"001122334466", u"255", false},
      {"host 254", false, true, u"001122334466", u"254", true},
      {"no host", false, true, u"001122334466", u"", false},
      {"another's address", false, true, u"001122334466", u"3", false},
      {"another's address when editing", true, true, u"001122334455", u"3", false},
      {"its own address", true, true, u"001122334455", u"2", true},
  };
  for (const MappingCase &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned row(c.editing ? EditedRow() : nullptr);
    // A deep copy, so that a change made inside the row during the run shows up in the comparison
    // below. Another reference to the same object would always compare equal.
    KVOwned before(row.get() ? KVCreateDeepCopy(nullptr, row.get()) : nullptr);
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    // No index is passed even when editing, so the page has to recognise the row's own address
    // from the row itself.
    const bool finished = RunWith(sheet, "DRes", row.get(), nullptr, [&](MiniAssistant &s) {
      ToMapping(s, c.byMAC);
      Retype(s, IDC_DHCP_RESERVATION_IDENTIFIER, c.identifier);
      Retype(s, IDC_DHCP_RESERVATION_HOST, c.host);
      EXPECT_EQ(FinishEnabled(s), c.finish);
      EXPECT_TRUE(Shown(s.GetDlgItem(ID_WIZBACK)));
      // A refused entry cannot be forced through.
      if (!c.finish) {
        // Calls the handler directly, past the disabled button, so the page itself must refuse the
        // entry.
        EXPECT_FALSE(s.GetActivePage()->OnWizardFinish());
      }
      Press(s, c.finish ? ID_WIZFINISH : IDCANCEL);
    });
    EXPECT_EQ(finished, c.finish);
    // Even a finished edit leaves the caller's row as it was; the new values go into the sheet's
    // settings.
    if (row.get()) {
      EXPECT_TRUE(KVEqual(row.get(), before.get()));
    }
  }
}

TEST_F(DHCPReservationTest, ANewReservationStartsAtTheFirstFreeAddress) {
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, "DRes", nullptr, nullptr, [&](MiniAssistant &s) {
    ToMapping(s, true);
    // .2 and .3 are taken, so the search from the start of the range stops at .4.
    EXPECT_EQ(TextOf(s, IDC_DHCP_RESERVATION_HOST), "4");
    // The network part is a control of its own, and the host field holds just the last number.
    EXPECT_EQ(Text(Page(s)->layout.FindControl("ipv4Address.ipv4Network")), "10.0.1.");
    // No wireless interface here: no "This Computer".
    EXPECT_EQ(Item(s, IDC_DHCP_RESERVATION_THIS_COMPUTER), nullptr);
    Retype(s, IDC_DHCP_RESERVATION_IDENTIFIER, u"0a0b0c0d0e0f");
    EXPECT_EQ(TextOf(s, IDC_DHCP_RESERVATION_IDENTIFIER), "0a:0b:0c:0d:0e:0f");
    EXPECT_TRUE(FinishEnabled(s));
    Screenshot(&s, "mini_dhcp_mapping_page.png");
    Press(s, ID_WIZFINISH);
  }));
  KVOwned expected(
      PlistObject("<dict><key>description</key><string>Printer</string><key>type</key><integer>2</integer>"
                  "<key>macAddress</key><string>0a:0b:0c:0d:0e:0f</string><key>ipv4Address</"
                  "key><string>10.0.1.4</string></dict>"));
  // Compares the whole dictionary, so a key too many fails as much as a wrong value. The address
  // is the shown prefix "10.0.1." joined with the proposed host "4".
  EXPECT_TRUE(KVEqual(sheet.settings, expected.get())) << CompactXML(sheet.settings);
}

TEST_F(DHCPReservationTest, FinishKeepsOnlyTheIdentifierOfTheType) {
  // A row that carries both identifiers, saved by client ID.
  KVOwned row(PlistObject(
      "<dict><key>description</key><string>TV</string><key>type</key><integer>2</integer>"
      "<key>macAddress</key><string>00:11:22:33:44:77</string><key>clientID</key><string>tv</string>"
      "<key>ipv4Address</key><string>10.0.1.3</string></dict>"));
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, "DRes", row.get(), nullptr, [&](MiniAssistant &s) {
    // The row comes in as type 2, by MAC address; this switches it to client ID, which makes its
    // MAC address the leftover that Finish has to drop.
    ToMapping(s, false);
    EXPECT_EQ(TextOf(s, IDC_DHCP_RESERVATION_IDENTIFIER), "tv");
    EXPECT_EQ(TextOf(s, IDC_DHCP_RESERVATION_HOST), "3");
    Press(s, ID_WIZFINISH);
  }));
  EXPECT_FALSE(KVDictionaryContainsKey(sheet.settings, KVSTR("macAddress")));
  EXPECT_TRUE(KVEqual(KVDictionaryGetValue(sheet.settings, KVSTR("clientID")), KVSTR("tv")));
  EXPECT_TRUE(KVEqual(KVDictionaryGetValue(sheet.settings, KVSTR("ipv4Address")), KVSTR("10.0.1.3")));
}

TEST_F(DHCPReservationTest, TheMappingPageNamesEachFieldOnce) {
  const struct {
    bool byMAC;
    const char *identifier;
  } cases[] = {{true, "MAC Address:"}, {false, "DHCP Client ID:"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.identifier);
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, "DRes", nullptr, nullptr, [&](MiniAssistant &s) {
      ToMapping(s, c.byMAC);
      EXPECT_EQ(LabelBeside(s.GetActivePage(), Item(s, IDC_DHCP_RESERVATION_IDENTIFIER)), c.identifier);
      std::vector<std::string> seen;
      for (std::string text : ShownTexts(s.GetActivePage())) {
        // Without the colon, "IPv4 Address:" and "IPv4 Address" count as the same name, so a
        // caption repeated as a field label is caught.
        if (!text.empty() && text.back() == ':') text.pop_back();
        // Blank texts are no names; two empty controls would otherwise be reported as a repeat.
        if (text.empty()) continue;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), text), 0) << "shown twice: " << text;
        seen.push_back(text);
      }
      // The loop only rules out repeats, so this also makes sure that the label is there at all.
      EXPECT_EQ(std::count(seen.begin(), seen.end(), "IPv4 Address"), 1);
      if (c.byMAC) Screenshot(&s, "mini_dhcp_reservation_mapping.png");
      Press(s, IDCANCEL);
    }));
  }
}

TEST_F(DHCPReservationTest, TheMappingPageEndsWithWhatDoneDoesToTheReservation) {
  // Owns the row that the second case merely points to, so it has to outlive the loop.
  KVOwned nas(EditedRow());
  const ClosingCase cases[] = {
      {"a new reservation", nullptr, -1, "Click Done to add this reservation.", "save"},
      {"the reservation of index 0", nas.get(), 0, "Click Done to save your changes to this reservation.",
       "add this reservation"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    KVOwned index(Index(c.index));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    // Here the index goes along with the row, as it does for an entry edited in the list.
    EXPECT_FALSE(RunWith(sheet, "DRes", c.row, index.get(), [&](MiniAssistant &s) {
      ToMapping(s, true);
      ExpectClosing(s.GetActivePage(), c);
      if (c.row) Screenshot(&s, "mini_dhcp_reservation_mapping_edit.png");
      Press(s, IDCANCEL);
    }));
  }
}

TEST_F(DHCPReservationTest, GoingBackToChangeTheTypeRebuildsTheMappingPage) {
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(RunWith(sheet, "DRes", nullptr, nullptr, [&](MiniAssistant &s) {
    ToMapping(s, true);
    // Kept to show after Back and Next that the same page object was laid out again, not replaced
    // by a new one.
    MiniAssistantPage *mapping = Page(s);
    EXPECT_NE(mapping->layout.FindControl("macAddress"), nullptr);
    // Too short for a MAC address; the same text is typed again below as a client ID, where it is
    // enough for Finish.
    Retype(s, IDC_DHCP_RESERVATION_IDENTIFIER, u"00:11");
    Press(s, ID_WIZBACK);
    EXPECT_EQ(PageCode(s), "DHNa");
    ToMapping(s, false);
    EXPECT_EQ(Page(s), mapping);
    EXPECT_EQ(mapping->layout.FindControl("macAddress"), nullptr);
    EXPECT_NE(mapping->layout.FindControl("clientID"), nullptr);
    // What was typed for the old type must not be carried into the field of the new one.
    EXPECT_EQ(TextOf(s, IDC_DHCP_RESERVATION_IDENTIFIER), "");
    EXPECT_FALSE(FinishEnabled(s));
    Retype(s, IDC_DHCP_RESERVATION_IDENTIFIER, u"00:11");
    EXPECT_TRUE(FinishEnabled(s)) << "any text is a client ID";
    Press(s, ID_WIZFINISH);
  }));
  // Type 1 is the client ID, so the second choice wins over the MAC address chosen first.
  EXPECT_EQ(Number(sheet.settings, "type"), 1);
}

TEST_F(DHCPReservationTest, WithoutTheSetupAssistantOrAFreeAddressFinishStaysDisabled) {
  for (bool withAssistant : {false, true}) {
    SCOPED_TRACE(withAssistant ? "every address reserved" : "no setup assistant");
    // The first pass runs without the assistant, so the second has to create it again before it
    // can test the full range.
    if (!withAssistant) assistant_.reset();
    if (withAssistant) {
      assistant_ = std::make_unique<WendockAssistant>();
      // A range of the two reserved addresses only.
      ASSERT_EQ(session_->SetString(C("dhEn"), "10.0.1.3"), 0);
    }
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_FALSE(RunWith(sheet, "DRes", nullptr, nullptr, [&](MiniAssistant &s) {
      ToMapping(s, false);
      // In both passes there is no address to offer, and the page leaves out the host field
      // altogether.
      EXPECT_EQ(Item(s, IDC_DHCP_RESERVATION_HOST), nullptr);
      // Any text is a valid client ID, so with this typed only the lack of an address can keep
      // Finish disabled.
      if (withAssistant) Retype(s, IDC_DHCP_RESERVATION_IDENTIFIER, u"client");
      EXPECT_FALSE(FinishEnabled(s));
      EXPECT_FALSE(s.GetActivePage()->OnWizardFinish());
      Press(s, IDCANCEL);
    }));
  }
}

}  // namespace
