// The DHCP and NAT tabs of the Internet section: the range's host checks,
// the private network that moves the LAN address and the reservations, the
// lease unit, the limits of the reservation list, and the default host's
// checks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/controls/control_access.h"
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/dhcp_reservation_pages.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/mini_assistant_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_xml.h"
#include "manual/internet/dhcp_options_sub_page.h"
#include "manual/internet/nat_options_sub_page.h"
#include "platform/res/res_table_ids.h"
#include "tests/manual/internet/internet_sim_fixture.h"

namespace {

using four_char_codes::C;

// Names the lease unit popup, whose item data holds the seconds of each unit. The helpers also use
// it as a neutral place on the tab to move the focus to.
constexpr UINT kLeaseUnitPopup = 28784;

// Drives the DHCP tab through its real controls and checks the session afterwards. Controls are
// fetched by id at each use, because a refill of the pages can make them anew and leave an older
// pointer stale.
class DHCPSubPageSimTest : public InternetSimTest {
 protected:
  DHCPOptionsSubPage &Page() { return page_->dhcpPage; }
  CWnd *Item(UINT id) { return Page().GetDlgItem(id); }
  // The DHCP tab on a station with reservations, sharing mode 0.
  void ShowDHCP(const char *reservations) {
    Show({C("SySt"), C("GstN"), C("NDeH"), C("DRes")});
    // Both modes get the same list, so the current value and the device's value start out equal. A
    // test that needs them to differ calls SetReservations again with one mode.
    SetReservations(reservations, kModeDevice);
    SetReservations(reservations, kModeCurrent);
    SetInts({{"bsRM", 0}});
    ShowTab(&Page());
  }
  // {dhcpReservations: [...]} from a plist array body.
  void SetReservations(const char *array, int32_t mode) {
    // The array body is pasted in unescaped, so callers must pass well-formed plist markup. An
    // empty string gives an empty array, which is still a value and not a missing one.
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") +
                      "<dict><key>dhcpReservations</key><array>" + array + "</array></dict></plist>";
    KVOwned value;
    // A failed assertion in this helper returns from the helper only, so the calling test goes on
    // and may report follow-up failures.
    ASSERT_EQ(KVLXMLReadBytes(nullptr, xml.data(), xml.size(), value.out()), 0) << xml;
    ASSERT_EQ(session_->SetValue(C("DRes"), value.get(), mode), 0);
  }
  // An empty result can mean no value, a value without the array, or an array without rows. Rows
  // that have no ipv4Address are skipped, so the result can be shorter than the array.
  std::vector<std::string> ReservedAddresses() {
    std::vector<std::string> addresses;
    KVTypeRef value = session_->GetValue(C("DRes"));
    KVTypeRef array = nullptr;
    if (!value || KVExtractFormatted(value, &array, "dhcpReservations:KVArray") != 0) return addresses;
    for (int32_t i = 0; i < KVArrayGetCount(array); ++i) {
      char *text = nullptr;
      if (KVExtractFormatted(KVArrayGetValueAtIndex(array, i), &text, "ipv4Address:utf8") == 0) {
        addresses.push_back(text);
        // The extracted text belongs to the caller; the vector has its own copy by now.
        free(text);
      }
    }
    return addresses;
  }
  void Type(UINT id, const char16_t *text) {
    CWnd *field = Item(id);
    ASSERT_NE(field, nullptr) << id;
    // The focus goes in before the text, so that a later Leave really takes it out of this field
    // and sets off whatever the page does then.
    field->SetFocus();
    Retype(field, text);
    ui::test::Pump();
  }
  // Moves the focus out of the field, as Tab does.
  void Leave() {
    Item(kLeaseUnitPopup)->SetFocus();
    ui::test::Pump();
  }
  // Every row has the same hardware address and type, so tests tell rows apart by address. Neither
  // argument is escaped for XML.
  static std::string Reservation(const char *address, const char *description) {
    return std::string("<dict><key>description</key><string>") + description +
           "</string><key>type</key><integer>2</integer><key>macAddress</key><string>00:11:22:33:44:55</string>"
           "<key>ipv4Address</key><string>" +
           address + "</string></dict>";
  }
  std::string Reservations(int count) {
    std::string rows;
    for (int i = 0; i < count; ++i) rows += Reservation(("10.0.1." + std::to_string(10 + i)).c_str(), "Host");
    return rows;
  }
};

// One entry typed into the beginning host, and the range expected after it. When leave is false
// the focus stays in the field, so the row shows what typing alone does.
struct HostCase {
  const char16_t *typed;
  bool leave;
  const char *shown;
  const char *begin;
  const char *end;
};

TEST_F(DHCPSubPageSimTest, TheEndingAddressStandsUnderTheBeginningAddressAndFollowsItsNetwork) {
  ShowDHCP("");
  WDLayoutManager &layout = Page().layoutManager;
  // Looks the field up at each call instead of keeping a pointer, because it is read again after
  // the typed octet has refilled the pages.
  auto endingThirdOctet = [&] {
    return layout.FindCompanionForCode(C("dhEn"), (std::string(kIPv4ThirdOctetSuffix) + kTextBlockSuffix).c_str());
  };
  // The beginning's parts have ids of their own, while the ending's network and third octet are
  // found as companions of dhEn; the dhEn control itself is the host. These pointers are used only
  // before anything is typed.
  const struct {
    const char *part;
    CWnd *beginning;
    CWnd *ending;
  } parts[] = {
      {"network", Item(kDHCPNetworkPopupId), layout.FindCompanionForCode(C("dhEn"), kIPv4NetworkSuffix)},
      {"third octet", Item(kDHCPThirdOctetId), endingThirdOctet()},
      {"host", Item(kDHCPHostId), layout.FindControlForCode(C("dhEn"))},
  };
  for (const auto &part : parts) {
    SCOPED_TRACE(part.part);
    ASSERT_NE(part.beginning, nullptr);
    ASSERT_NE(part.ending, nullptr);
    const CRect beginning = ControlRectInParent(part.beginning);
    const CRect ending = ControlRectInParent(part.ending);
    EXPECT_EQ(ending.left, beginning.left);
    EXPECT_GT(ending.top, beginning.top) << "the ending address is on the row below";
  }
  EXPECT_EQ(CRect(ControlRectInParent(parts[2].ending)).Width(),
            CRect(ControlRectInParent(parts[2].beginning)).Width());
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("manual-internet-dhcp-range")));

  // A third octet typed for the beginning is the ending's too.
  Type(kDHCPThirdOctetId, u"5");
  Leave();
  EXPECT_EQ(Text("dhEn"), "10.0.5.200");
  EXPECT_EQ(WindowText(endingThirdOctet()), "5");
}

// The third octet of the DHCP range holding the keyboard is made again by a
// refill of the pages, after the rows before it that stay: the field made in
// its place takes the keyboard.
TEST_F(DHCPSubPageSimTest, TheFocusedThirdOctetKeepsTheKeyboardThroughARefill) {
  ShowDHCP("");
  ASSERT_NE(Item(kDHCPThirdOctetId), nullptr);
  Item(kDHCPThirdOctetId)->SetFocus();
  // Makes sure the field has the focus before the refill; otherwise the last check would prove
  // nothing.
  ASSERT_EQ(CWnd::GetFocus()->GetSafeHwnd(), Item(kDHCPThirdOctetId)->GetSafeHwnd());
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  ASSERT_NE(Item(kDHCPThirdOctetId), nullptr);
  CWnd *focus = CWnd::GetFocus();
  // Window handles are compared, not CWnd pointers, and a lost focus counts as null, so it fails
  // the check instead of crashing the test.
  EXPECT_EQ(focus ? focus->GetSafeHwnd() : nullptr, Item(kDHCPThirdOctetId)->GetSafeHwnd());
}

TEST_F(DHCPSubPageSimTest, TheBeginningHostStaysInsideTheRange) {
  ShowDHCP("");
  // The rows build on each other. Typing 0 gives 1 at once, but only leaving the field raises 1 to
  // 2. Typing 254 is cut to 253 and pushes the ending from 200 to 254, so that the range keeps an
  // address above its beginning. Going back to 20 does not bring the ending back to 200.
  const HostCase cases[] = {
      {u"0", false, "1", "10.0.1.1", "10.0.1.200"},   {u"1", true, "2", "10.0.1.2", "10.0.1.200"},
      {u"254", false, "253", "10.0.1.253", "10.0.1.254"}, {u"20", true, "20", "10.0.1.20", "10.0.1.254"},
  };
  for (const HostCase &c : cases) {
    Type(kDHCPHostId, c.typed);
    if (c.leave) Leave();
    EXPECT_EQ(WindowText(Item(kDHCPHostId)), c.shown);
    EXPECT_EQ(Text("dhBg"), c.begin);
    EXPECT_EQ(Text("dhEn"), c.end);
  }
  EXPECT_EQ(WindowText(Control(Page(), C("dhEn"))), "254");
  // The ending is limited while it is typed, without leaving the field: 300 becomes 254.
  Type(C("dhEn"), u"300");
  EXPECT_EQ(WindowText(Control(Page(), C("dhEn"))), "254");
}

TEST_F(DHCPSubPageSimTest, AnotherNetworkMovesTheLANAddressAndEveryReservation) {
  ShowDHCP((Reservation("10.0.1.5", "NAS") + Reservation("10.0.1.9", "TV")).c_str());
  auto *network = dynamic_cast<CComboBox *>(Item(kDHCPNetworkPopupId));
  ASSERT_NE(network, nullptr);
  // Item 2 is the 192.168.1 network. Only the network part changes: hosts 2 and 200 of the range,
  // 1 of the LAN address, and 5 and 9 of the reservations all stay.
  ui::test::ChooseComboItem(network, 2);
  ui::test::Pump();
  EXPECT_EQ(Text("dhBg"), "192.168.1.2");
  EXPECT_EQ(Text("dhEn"), "192.168.1.200");
  EXPECT_EQ(Text("laIP"), "192.168.1.1");
  EXPECT_EQ(ReservedAddresses(), (std::vector<std::string>{"192.168.1.5", "192.168.1.9"}));
  ASSERT_NE(Page().reservationList, nullptr);
  EXPECT_EQ(Page().reservationList->GetItemText(1, 0).ToUtf8(), "192.168.1.9");
}

struct LeaseCase {
  int32_t seconds;
  uint32_t unit;
  const char *shown;
};

TEST_F(DHCPSubPageSimTest, AnotherLeaseUnitConvertsTheNumber) {
  ShowDHCP("");
  // Two days are 172800 seconds, and 172800 / 60 gives 2880 minutes. Twelve hours are half a day
  // and 90 seconds are a fraction of an hour; both show 1, since the number never drops to 0 here.
  const LeaseCase cases[] = {{12 * 3600, 86400, "1"}, {2 * 86400, 60, "2880"}, {90, 3600, "1"}};
  for (const LeaseCase &c : cases) {
    SetInts({{"dhLe", c.seconds}});
    auto *unit = dynamic_cast<CComboBox *>(Item(kLeaseUnitPopup));
    ASSERT_NE(unit, nullptr);
    // The unit is found by its seconds in the item data, so the test depends on neither the order
    // nor the wording of the popup's items.
    for (int i = 0; i < unit->GetCount(); ++i) {
      if (unit->GetItemData(i) == c.unit) ui::test::ChooseComboItem(unit, i);
    }
    ui::test::Pump();
    EXPECT_EQ(WindowText(Control(Page(), C("dhLe"))), c.shown) << c.seconds;
  }
}

// The longest lease of each unit that the station keeps in its seconds is
// written and read back; a longer one refuses the page with an alert that
// names the field, and the station keeps the lease it had.
TEST_F(DHCPSubPageSimTest, ALeaseLongerThanTheStationKeepsRefusesThePage) {
  ShowDHCP("");
  std::string label;
  // The expected alert is built from the label resource, so rewording the label does not break the
  // test.
  ASSERT_EQ(SharedResourceWrangler::LookupUTF8String(kLabelsTable, "dhLe", &label), 0);
  const std::string tooHigh = "The value for \"" + label + "\" is too high.";
  constexpr uint32_t kDay = 86400;
  constexpr uint32_t kHour = 3600;
  constexpr uint32_t kMinute = 60;
  // The limit is the largest signed 32-bit number, 2147483647. 24855 days are 2147472000 seconds
  // and fit, one more day does not; 596523 hours are 2147482800, and 35791394 minutes are
  // 2147483640. The order matters: a refused row expects the lease left by the accepted row before
  // it.
  struct Case {
    uint32_t unit;
    const char16_t *typed;
    bool accepted;
    int32_t held;  // dhLe at the station afterwards
  } cases[] = {
      {kDay, u"24855", true, 24855 * kDay},      {kDay, u"30000", false, 24855 * kDay},
      {kDay, u"99999", false, 24855 * kDay},     {kHour, u"596523", true, 596523 * kHour},
      {kHour, u"596524", false, 596523 * kHour}, {kMinute, u"35791394", true, 35791394 * kMinute},
      {kMinute, u"99999999", false, 35791394 * kMinute},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.typed).ToUtf8());
    auto *unit = dynamic_cast<CComboBox *>(Item(kLeaseUnitPopup));
    ASSERT_NE(unit, nullptr);
    for (int i = 0; i < unit->GetCount(); ++i) {
      if (unit->GetItemData(i) == c.unit) ui::test::ChooseComboItem(unit, i);
    }
    ui::test::Pump();
    Type(C("dhLe"), c.typed);
    // Checks that the field took every digit. A shortened number would have Validate judge a
    // different lease from the one in the table.
    ASSERT_EQ(WindowText(Control(Page(), C("dhLe"))), CString(c.typed).ToUtf8()) << "the unit's digits";
    std::string message = "(none)";
    // The answer is queued before Validate, because the alert is modal and would hold up the test.
    // The "(none)" text stays when no alert came.
    if (!c.accepted) AnswerAlert(nullptr, &message);
    EXPECT_EQ(Page().Validate(true), c.accepted);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(message, c.accepted ? "(none)" : tooHigh);
    if (c.accepted) {
      ASSERT_TRUE(sheet_->CommitAllPages());
      WriteAndReadBack();
    } else {
      EXPECT_EQ(CWnd::GetFocus(), Control(Page(), C("dhLe")));
      // Nothing is committed after a refusal. The configuration is read afresh, so the check below
      // sees the station's lease and not the refused text.
      ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
      ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
    }
    EXPECT_EQ(Int("dhLe"), c.held);
    // Refills the controls from the held values, so the next row does not start with a refused
    // number still in the field.
    sheet_->PopulateAllPages(true);
    ui::test::Pump();
  }
}

TEST_F(DHCPSubPageSimTest, AddStopsAtTwentyFiveReservationsOrAFullRange) {
  ShowDHCP(Reservations(24).c_str());
  CWnd *add = Item(IDC_ADD_DHCP_RESERVATION);
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->IsWindowEnabled());
  EXPECT_FALSE(Item(IDC_REMOVE_DHCP_RESERVATION)->IsWindowEnabled()) << "nothing selected";
  // Only the current list grows to 25 and the device's stays at 24, so the button must follow the
  // current one.
  SetReservations(Reservations(25).c_str(), kModeCurrent);
  sheet_->PopulateAllPages(false);
  EXPECT_FALSE(Item(IDC_ADD_DHCP_RESERVATION)->IsWindowEnabled());

  // The range .10 to .12 has three addresses, and the three rows reserve exactly those. Moving the
  // ending to .13 below frees one, and Add comes back although the list is the same.
  SetText("dhEn", "10.0.1.12");
  SetText("dhBg", "10.0.1.10");
  SetReservations(Reservations(3).c_str(), kModeCurrent);
  sheet_->PopulateAllPages(false);
  EXPECT_FALSE(Item(IDC_ADD_DHCP_RESERVATION)->IsWindowEnabled()) << "every address reserved";
  SetText("dhEn", "10.0.1.13");
  sheet_->PopulateAllPages(false);
  EXPECT_TRUE(Item(IDC_ADD_DHCP_RESERVATION)->IsWindowEnabled());
}

TEST_F(DHCPSubPageSimTest, EditHandsTheAssistantTheRowsIndexAndAddANewRow) {
  ShowDHCP((Reservation("10.0.1.5", "NAS") + Reservation("10.0.1.6", "TV")).c_str());
  auto *list = static_cast<CListCtrl *>(Item(IDC_DHCP_RESERVATION_LIST));
  ASSERT_NE(list, nullptr);
  // Rows count from 0, so this selects the second reservation, and Edit must hand over 1. Add must
  // hand over -1 even though a row is selected.
  list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  ui::test::Pump();
  const struct {
    UINT button;
    int32_t index;
  } cases[] = {{IDC_EDIT_DHCP_RESERVATION, 1}, {IDC_ADD_DHCP_RESERVATION, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.index);
    // Starts at -2, which neither button hands over, so an assistant opened without a number as
    // its context fails the check.
    int32_t handed = -2;
    ui::test::OnNextModal([&handed](CDialog *dialog) {
      auto *assistant = dynamic_cast<MiniAssistant *>(dialog);
      ASSERT_NE(assistant, nullptr);
      if (KVIsNumber(assistant->context)) KVNumberGetValue(assistant->context, kKVNumberSInt32Type, &handed);
      // Cancelling leaves the reservations as they were for the next button.
      dialog->EndDialog(IDCANCEL);
    });
    ui::test::Click(Item(c.button));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(handed, c.index);
  }
}

TEST_F(DHCPSubPageSimTest, EmptyReservationListsWriteNothing) {
  ShowDHCP("");
  // This reference is only compared, never read. The same reference after StoreSettings shows that
  // no new value was put in.
  KVTypeRef before = session_->GetValue(C("DRes"));
  EXPECT_TRUE(Page().StoreSettings());
  EXPECT_EQ(session_->GetValue(C("DRes")), before) << "not written";
  // Once the page was edited, a list that empties one the station has is
  // written.
  SetReservations(Reservation("10.0.1.5", "NAS").c_str(), kModeDevice);
  before = session_->GetValue(C("DRes"));
  // Set by hand in place of a real edit. It is what lets the empty list on the page replace the
  // one row the device has; the first half of the test stores with no edit made.
  Page().userEdited = 1;
  EXPECT_TRUE(Page().StoreSettings());
  EXPECT_NE(session_->GetValue(C("DRes")), before);
  EXPECT_TRUE(ReservedAddresses().empty());
}

// A reservation outside the network of the range, held by the station: its
// assistant shows the reservation's own address, and Finish stores the
// address shown, the host as the user leaves it; the station holds it once
// written.
struct OutsideReservationCase {
  const char *name;
  const char16_t *host;  // typed; null: left as shown
  const char *stored;
};

// Takes the DHCP helpers from the fixture and adds the parameter, so each case runs as a test of
// its own with a new sheet.
class DHCPOutsideReservationTest : public DHCPSubPageSimTest,
                                   public testing::WithParamInterface<OutsideReservationCase> {};

TEST_P(DHCPOutsideReservationTest, AReservationOutsideTheRangesNetworkKeepsItsNetwork) {
  const OutsideReservationCase &c = GetParam();
  WendockAssistant assistant;  // the mapping page is built only while it exists
  const std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">") +
                          "<dict><key>dhcpReservations</key><array>" + Reservation("192.168.5.9", "NAS") +
                          "</array></dict></plist>";
  KVOwned held;
  ASSERT_EQ(KVLXMLReadBytes(nullptr, xml.data(), xml.size(), held.out()), 0);
  // The reservation is put into the simulated station before Show, so it arrives the way a stored
  // one does, and not through SetReservations as in the other tests.
  ASSERT_EQ(station_.SetProperty(C("DRes"), held.get()), 0);
  Show({C("SySt"), C("GstN"), C("NDeH"), C("DRes")});
  SetInts({{"bsRM", 0}});
  ShowTab(&Page());
  auto *list = static_cast<CListCtrl *>(Item(IDC_DHCP_RESERVATION_LIST));
  ASSERT_NE(list, nullptr);
  list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  ui::test::Pump();
  // These texts stay if the handler stops early. Its assertions return from the lambda only, so
  // the checks after the click have to show the failure.
  std::string network = "(not shown)", host = "(not shown)";
  ui::test::OnNextModal([&](CDialog *dialog) {
    auto *mini = dynamic_cast<MiniAssistant *>(dialog);
    ASSERT_NE(mini, nullptr);
    // Each press is followed by a step of the clock, so that work the assistant puts off to a
    // timer is done before the next page is looked at.
    const auto press = [mini](UINT id) {
      mini->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
      ui::test::AdvanceClock(10);
    };
    ui::test::AdvanceClock(10);
    press(ID_WIZNEXT);
    auto *page = dynamic_cast<MiniAssistantPage *>(mini->GetActivePage());
    ASSERT_NE(page, nullptr);
    network = WindowText(page->layout.FindControl("ipv4Address.ipv4Network"));
    CWnd *hostField = page->GetDlgItem(IDC_DHCP_RESERVATION_HOST);
    host = WindowText(hostField);
    if (c.host) {
      // The old host is cleared first, so typing 12 over 9 cannot leave a mix of both.
      hostField->SetWindowText(u"");
      ui::test::Type(hostField, c.host);
      ui::test::Pump();
    }
    press(ID_WIZFINISH);
  });
  ui::test::Click(Item(IDC_EDIT_DHCP_RESERVATION));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(network, "192.168.5.");
  EXPECT_EQ(host, "9");
  // Checked twice: here as Finish left it in the session, and below from the device's value after
  // the write.
  EXPECT_EQ(ReservedAddresses(), std::vector<std::string>{c.stored});
  ASSERT_TRUE(sheet_->CommitAllPages());
  WriteAndReadBack();
  KVTypeRef rows = nullptr;
  ASSERT_EQ(KVExtractFormatted(session_->GetValue(C("DRes"), kModeDevice), &rows, "dhcpReservations:KVArray"), 0);
  ASSERT_EQ(KVArrayGetCount(rows), 1);
  char *address = nullptr;
  ASSERT_EQ(KVExtractFormatted(KVArrayGetValueAtIndex(rows, 0), &address, "ipv4Address:utf8"), 0);
  // An expectation and not an assertion, so a mismatch still reaches the free below.
  EXPECT_STREQ(address, c.stored);
  free(address);
}

// The case name becomes part of the test's name, so it must be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Hosts, DHCPOutsideReservationTest,
                         testing::Values(OutsideReservationCase{"LeftAsShown", nullptr, "192.168.5.9"},
                                         OutsideReservationCase{"Retyped", u"12", "192.168.5.12"}),
                         [](const auto &info) { return std::string(info.param.name); });

struct RangeCheckCase {
  UINT id;
  const char16_t *text;
  bool valid;
};

TEST_F(DHCPSubPageSimTest, HostsAndThirdOctetOutsideTheRangeAreRefused) {
  ShowDHCP("");
  // Each refused text is followed by a valid one for the same field, because Validate looks at the
  // whole page: a third octet left at 255 would spoil the rows for the ending. Host 1 is refused
  // because the range begins at 2.
  const RangeCheckCase cases[] = {{kDHCPThirdOctetId, u"255", false}, {kDHCPThirdOctetId, u"254", true},
                                  {C("dhEn"), u"1", false},           {C("dhEn"), u"254", true}};
  for (const RangeCheckCase &c : cases) {
    CWnd *field = Item(c.id);
    ASSERT_NE(field, nullptr);
    field->SetWindowText(c.text);
    std::string message;
    if (!c.valid) AnswerAlert(nullptr, &message);
    EXPECT_EQ(Page().Validate(true), c.valid) << c.id;
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    if (!c.valid) {
      // A refused page puts the focus into the field at fault.
      EXPECT_EQ(CWnd::GetFocus(), field);
    }
  }
}

class NATSubPageSimTest : public InternetSimTest {
 protected:
  NATOptionsSubPage &Page() { return page_->natPage; }
};

// One text for the default host, with the address expected at the station once it is written.
struct DefaultHostCase {
  const char16_t *host;
  bool valid;
  const char *stored;  // null: not stored
};

TEST_F(NATSubPageSimTest, TheDefaultHostIsNoneOrTwoTo255) {
  Show();
  SetInts({{"bsRM", 0}});
  ShowTab(&Page());
  CWnd *host = Control(Page(), C("nDMZ"));
  ASSERT_NE(host, nullptr);
  // The host is joined to the LAN's network, so 2 is stored as 10.0.1.2. Both 0 and an empty field
  // mean no default host and are stored as an empty text. Unlike the DHCP range, 255 is accepted
  // here.
  const DefaultHostCase cases[] = {{u"1", false, nullptr},       {u"256", false, nullptr},        {u"2", true, "10.0.1.2"},
                                   {u"254", true, "10.0.1.254"}, {u"255", true, "10.0.1.255"}, {u"0", true, ""},
                                   {u"", true, ""}};
  for (const DefaultHostCase &c : cases) {
    host->SetWindowText(c.host);
    if (!c.valid) AnswerAlert(nullptr, nullptr);
    EXPECT_EQ(Page().Validate(true), c.valid);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    // Refused rows stop here, so their text never reaches StoreSettings.
    if (!c.stored) continue;
    EXPECT_TRUE(Page().StoreSettings());
    WriteAndReadBack();
    EXPECT_EQ(Text("nDMZ"), c.stored);
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
    // The refill may have made the field anew, so the pointer is fetched again before the next
    // row.
    host = Control(Page(), C("nDMZ"));
    ASSERT_NE(host, nullptr);
  }
}

TEST_F(NATSubPageSimTest, ItsLabelsTakeAColumnWiderByFifty) {
  Show();
  SetInts({{"bsRM", 0}});
  ShowTab(&Page());
  // The control column begins at 200: labels would have 150 pixels.
  ASSERT_EQ(Page().layoutManager.ColumnX(), 200);
  EXPECT_EQ(Page().layoutManager.LabelWidth(), 200);
  // Filled again, and indented, the column keeps its width.
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  // If each fill added its 50 to the width already there, this would be 250.
  EXPECT_EQ(Page().layoutManager.LabelWidth(), 200);
  Page().layoutManager.Indent();
  // One indent adds 20 to the widened column, and Outdent takes it back.
  EXPECT_EQ(Page().layoutManager.LabelWidth(), 220);
  Page().layoutManager.Outdent();
}

TEST_F(NATSubPageSimTest, ConfigurePortMappingsShowsTheAdvancedSection) {
  Show();
  SetInts({{"bsRM", 0}});
  ShowTab(&Page());
  CWnd *button = Page().GetDlgItem(IDC_CONFIGURE_PORT_MAPPINGS);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(WindowText(button), "Configure Port Mappings...");
  ui::test::Click(button);
  ui::test::Pump();
  // The button leads out of the Internet section, so the sheet's active page is checked and not
  // the section's tab.
  EXPECT_EQ(sheet_->GetActivePage(), sheet_->GetPageByCode(kPageAdvanced));
}

}  // namespace
