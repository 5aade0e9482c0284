// The IPv4 address builders on a session read from the simulated station
// (DHCP range 10.0.1.2 to 10.0.1.200): what the network popup, prefix and
// host fields show and what they store back.
#include <algorithm>
#include <vector>

#include "app/layout/layout_compound_ids.h"
#include "tests/app/layout/layout_sim_fixture.h"

using four_char_codes::C;

namespace {

// Checks how the layout manager splits an IPv4 property into fields and joins what was typed back
// into an address. Depending on the property and the sharing mode, an address shows as a network
// popup or a prefix text, a separate third octet, and a host field. Each test sets bsRM before
// building, because the mode decides which of these parts appear. Storing a property reads its
// controls, so it has to be built first, and Reset clears the built controls before another round
// on the same session.
constexpr int32_t kNoSharingMode = 0;  // bsRM: DHCP and NAT
constexpr int32_t kNatOnlyMode = 2;

std::string Dotted(uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
         std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

}  // namespace

class LayoutAddressTest : public LayoutSimTest {
 protected:
  CWnd *Child(UINT id) { return page_->GetDlgItem(id); }
};

TEST_F(LayoutAddressTest, GuestNetworkFieldsShowItsNetworkAndTheRange) {
  SetInt("bsRM", kNoSharingMode);
  SetText("bsGD", "172.16.5.2");
  ASSERT_EQ(Text("bsGD"), "172.16.5.2");
  CWnd *built = manager_->AddPropertyControlByCode(C("bsGD"), true, false, 0, false);
  // The cast gives null for any other class, so the comparison with built below also proves that
  // the builder returned a combo box.
  auto *popup = dynamic_cast<CComboBox *>(Child(kGuestNetworkPopupId));
  ASSERT_NE(built, nullptr);
  ASSERT_EQ(built, popup);
  ASSERT_EQ(popup->GetCount(), 3);
  EXPECT_EQ(TextOf(popup), "172.16");
  // Each item carries its first two octets as a number, here 172 * 256 + 16 = 44048.
  EXPECT_EQ(popup->GetItemData(popup->GetCurSel()), (172u << 8) | 16);
  ASSERT_NE(Child(kGuestThirdOctetId), nullptr);
  EXPECT_EQ(TextOf(Child(kGuestThirdOctetId)), "5");
  EXPECT_EQ(manager_->FindControl("Guest DHCP Range.ipv4Host"), nullptr) << "no host field";
  CWnd *range = manager_->FindControl("Guest DHCP Range.range.TextBlock");
  ASSERT_NE(range, nullptr);
  EXPECT_EQ(TextOf(range), "2 to 200");
  EXPECT_EQ(manager_->CursorY(), 20 + 28);

  // The user picks another network and third octet; the router is host 2.
  ui::test::ChooseComboItem(popup, 0);
  Retype(Child(kGuestThirdOctetId), u"9");
  // Popup item 0 stands for 10.0, the third octet is 9 and the host stays 2, which together make
  // 10.0.9.2.
  EXPECT_EQ(Dotted(manager_->ComposeIPv4Address(C("bsGD"))), "10.0.9.2");
  EXPECT_EQ(manager_->StoreComposedIPv4Property(C("bsGD")), 0);
  EXPECT_EQ(Text("bsGD"), "10.0.9.2");
  Retype(Child(kGuestThirdOctetId), u"");
  // Zero stands for "no address", so an emptied octet must not be read as the number 0.
  EXPECT_EQ(manager_->ComposeIPv4Address(C("bsGD")), 0u);
  EXPECT_EQ(manager_->StoreComposedIPv4Property(C("bsGD")), kNotConvertibleErr)
      << "nothing that forms an address is stored";
  EXPECT_EQ(Text("bsGD"), "10.0.9.2");
}

TEST_F(LayoutAddressTest, StoredHostOctetGoesIntoTheRightNetwork) {
  struct Case {
    uint32_t code;
    const char *key, *stored;
    const char16_t *typed;
    const char *prefix, *shownHost, *written;
  } cases[] = {
      // The default host follows the network of the DHCP range.
      {C("nDMZ"), "nDMZ", "192.168.1.20", u"30", "192.168.1.", "20", "10.0.1.30"},
      {C("nDMZ"), "nDMZ", "10.0.1.20", u"31", "10.0.1.", "20", "10.0.1.31"},
      // Unset: the network of the DHCP range, an empty host field.
      {C("nDMZ"), "nDMZ", "", u"40", "10.0.1.", "", "10.0.1.40"},
      {C("nDMZ"), "nDMZ", "0.0.0.0", u"41", "10.0.1.", "", "10.0.1.41"},
      {C("dhEn"), "dhEn", "10.0.1.200", u"150", "10.0", "200", "10.0.1.150"},
  };
  SetInt("bsRM", kNoSharingMode);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.stored);
    // Removes the controls of the previous case, so that the new ones are built from the value set
    // next.
    manager_->Reset();
    SetText(c.key, c.stored);
    CWnd *host = manager_->AddPropertyControlByCode(c.code, true, false, 0, false);
    ASSERT_NE(host, nullptr);
    // The property code doubles as the control's id, which is how other tests find a field by its
    // code.
    EXPECT_EQ(host->GetDlgCtrlID(), static_cast<int>(c.code));
    CWnd *prefix = manager_->FindControl(std::string(c.key) + ".ipv4Network");
    ASSERT_NE(prefix, nullptr);
    EXPECT_EQ(TextOf(prefix), c.prefix);
    EXPECT_EQ(TextOf(host), c.shownHost);
    // The prefix text starts 3 pixels below the top of the edit field.
    EXPECT_EQ(RectOf(host).top, RectOf(prefix).top - 3);
    Retype(host, c.typed);
    EXPECT_EQ(manager_->StoreProperty(c.code), 0);
    EXPECT_EQ(Text(c.key), c.written);
  }
}

TEST_F(LayoutAddressTest, GuestHostFieldSetsTheThirdOctet) {
  SetInt("bsRM", kNoSharingMode);
  SetText("bsGD", "172.16.42.2");
  // For the guest network the returned field edits the third octet, not the last one: it starts at
  // 42 and takes the 7 typed below.
  CEdit *host = manager_->AddIPv4HostProperty(C("bsGD"), false, 0);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(TextOf(manager_->FindControl("bsGD.ipv4Network")), "172.16");
  CWnd *third = manager_->FindIPv4ThirdOctetText(C("bsGD"));
  ASSERT_NE(third, nullptr);
  EXPECT_EQ(TextOf(third), "42");
  Retype(host, u"7");
  // Storing bsGD is checked through gnBg, the start of the guest range, which has to follow the
  // new network.
  EXPECT_EQ(manager_->StoreIPv4HostProperty(C("bsGD")), 0);
  // 172.16.7.0 is written; the guest range keeps the main range's host.
  EXPECT_EQ(Text("gnBg"), "172.16.7.2");
}

TEST_F(LayoutAddressTest, BadHostOctetsAndAddressesStoreAndBuildNothing) {
  SetInt("bsRM", kNoSharingMode);
  SetText("nDMZ", "10.0.1.20");
  CWnd *host = manager_->AddPropertyControlByCode(C("nDMZ"), true, false, 0, false);
  ASSERT_NE(host, nullptr);
  // An empty field, the first number above 255, and one far above it. Each must be refused and
  // leave the stored address alone.
  for (const char16_t *typed : {u"", u"256", u"9999"}) {
    SCOPED_TRACE(CString(typed).ToUtf8());
    Retype(host, typed);
    EXPECT_EQ(manager_->StoreProperty(C("nDMZ")), kNotConvertibleErr);
    EXPECT_EQ(Text("nDMZ"), "10.0.1.20");
  }
  manager_->Reset();
  SetText("nDMZ", "10.0.1");
  // Three octets are no address, so the builder gives null and must not leave half of its controls
  // behind.
  EXPECT_EQ(manager_->AddIPv4HostProperty(C("nDMZ"), true, 0), nullptr);
  // The page is itself an entry of the registry, so one is the count of an empty page.
  EXPECT_EQ(manager_->Registry().size(), 1u) << "only the page";
}

TEST_F(LayoutAddressTest, DHCPStartIsComposedByConnectionSharingMode) {
  // Without sharing: the network popup, third-octet and host fields.
  SetInt("bsRM", kNoSharingMode);
  ASSERT_NE(manager_->AddIPv4NetworkFields(C("dhBg"), true, kDHCPNetworkPopupId, kDHCPThirdOctetId, kDHCPHostId),
            nullptr);
  EXPECT_EQ(TextOf(Child(kDHCPNetworkPopupId)), "10.0");
  EXPECT_EQ(TextOf(Child(kDHCPThirdOctetId)), "1");
  EXPECT_EQ(TextOf(Child(kDHCPHostId)), "2");
  EXPECT_EQ(Dotted(manager_->ComposeIPv4Address(C("dhBg"))), "10.0.1.2");
  // Item 2 is 192.168. The third octet keeps its 1, so with host 9 the result is 192.168.1.9.
  ui::test::ChooseComboItem(Child(kDHCPNetworkPopupId), 2);
  Retype(Child(kDHCPHostId), u"9");
  EXPECT_EQ(Dotted(manager_->ComposeIPv4Address(C("dhBg"))), "192.168.1.9");
  EXPECT_EQ(manager_->StoreProperty(C("dhBg")), 0);
  EXPECT_EQ(Text("dhBg"), "192.168.1.9");

  // NAT only: the prefix and the host field of the property.
  manager_->Reset();
  SetText("dhBg", "10.0.1.2");
  SetInt("bsRM", kNatOnlyMode);
  CWnd *host = manager_->AddPropertyControlByCode(C("dhBg"), true, false, 0, false);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(TextOf(manager_->FindControl("dhBg.ipv4Network")), "10.0.1.");
  EXPECT_EQ(manager_->FindIPv4ThirdOctetText(C("dhBg")), nullptr) << "the third octet is part of the prefix";
  Retype(host, u"7");
  // The prefix "10.0.1." already holds three octets, so only the 7 from the host field is added.
  EXPECT_EQ(Dotted(manager_->ComposeIPv4Address(C("dhBg"))), "10.0.1.7");
  EXPECT_EQ(manager_->StoreProperty(C("dhBg")), 0);
  EXPECT_EQ(Text("dhBg"), "10.0.1.7");
}

TEST_F(LayoutAddressTest, NetworkFieldsAreNotBuiltTwice) {
  SetInt("bsRM", kNoSharingMode);
  ASSERT_NE(manager_->AddIPv4NetworkFields(C("dhBg"), false, kDHCPNetworkPopupId, kDHCPThirdOctetId, kDHCPHostId),
            nullptr);
  size_t built = manager_->Registry().size();
  // The second call uses the same ids. It gives null and adds nothing, so the registry keeps its
  // size and no id is on the page twice.
  EXPECT_EQ(manager_->AddIPv4NetworkFields(C("dhBg"), false, kDHCPNetworkPopupId, kDHCPThirdOctetId, kDHCPHostId),
            nullptr);
  EXPECT_EQ(manager_->Registry().size(), built);
  EXPECT_EQ(TextOf(Child(kDHCPHostId)), "") << "not loaded";
}

TEST_F(LayoutAddressTest, RangeLineAndFieldPairAndAPageOfThem) {
  ui::SetTextMetrics(nullptr);  // the page as it shows
  SetInt("bsRM", kNoSharingMode);
  SetText("nDMZ", "10.0.1.20");
  SetText("waD1", "10.0.1.1");
  SetText("waD2", "10.0.1.3");
  // The cursor is noted because the range line is checked by how far it moves it, not by a fixed
  // position.
  int32_t top = manager_->CursorY();
  CStatic *network = manager_->AddDHCPRangeFields(C("dhBg"));
  ASSERT_NE(network, nullptr);
  EXPECT_EQ(TextOf(network), "10.0");
  EXPECT_EQ(TextOf(manager_->FindIPv4ThirdOctetText(C("dhBg"))), "1");
  EXPECT_EQ(TextOf(manager_->FindControl("dhBg.range.TextBlock")), "2 to 200");
  EXPECT_EQ(manager_->CursorY(), top + 25) << "below the labelled value";

  manager_->AddPropertyControlByCode(C("nDMZ"), true, false, 0, false);
  ASSERT_NE(manager_->AddIPv4NetworkFields(C("dhEn"), true, kDHCPNetworkPopupId, kDHCPThirdOctetId, kDHCPHostId),
            nullptr);
  CEdit *first = manager_->AddIPv4FieldPair(C("waD1"), C("waD2"), true, 0);
  ASSERT_NE(first, nullptr);
  // The builder returns only the first field; the second is found by its property code.
  CWnd *second = Child(C("waD2"));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TextOf(second), "10.0.1.3");
  // The two fields share the column of 250 with a gap of 8: 121 + 8 + 121 = 250.
  EXPECT_EQ(RectOf(first).Width(), (250 - 8) / 2);
  EXPECT_EQ(RectOf(second), CRect(RectOf(first).right + 8, RectOf(first).top, RectOf(first).right + 8 + (250 - 8) / 2,
                                  RectOf(first).top + 20));
  // Each half is narrower than the column, and the full width has to be back for whatever is built
  // next.
  EXPECT_EQ(manager_->ColumnWidth(), 250) << "restored";
  Screenshot("layout_address_builders.png");
}

TEST_F(LayoutAddressTest, TypedHostReachesTheStationThroughStoreAll) {
  SetInt("bsRM", kNoSharingMode);
  SetText("nDMZ", "10.0.1.20");
  CWnd *host = manager_->AddPropertyControlByCode(C("nDMZ"), true, false, 0, false);
  ASSERT_NE(host, nullptr);
  Retype(host, u"77");
  // The typed value is now in the session. The write below carries it on to the station.
  ASSERT_EQ(manager_->StoreAllProperties(), 0);
  EXPECT_EQ(Text("nDMZ"), "10.0.1.77");

  // Forgets the requests made so far, so that the sets examined below belong to this write.
  station_.ClearRequests();
  ASSERT_EQ(session_->WriteConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  // The write runs in the background, so the station's record is read only after it has reported
  // completion.
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_WRITE_DONE));
  std::vector<SimSetRequest> sets = station_.Script().Sets();
  ASSERT_FALSE(sets.empty());
  const std::vector<uint32_t> &written = sets.back().codes;
  // Other properties may be sent along; what counts is that the edited one is among them.
  EXPECT_NE(std::find(written.begin(), written.end(), C("nDMZ")), written.end());
}
