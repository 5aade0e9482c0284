// The TCP/IP tab of the Internet section: read-only addresses through DHCP
// with the renewal button only where a renewal can work, fields by hand,
// the address checks, the renewal followed by a re-read of the WAN values
// from the simulated station, and monitor events while DHCP configures.
#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_builder.h"
#include "manual/internet/tcpip_options_sub_page.h"
#include "station/session/session_messages.h"
#include "tests/manual/internet/internet_sim_fixture.h"
#include "tests/support/virtual_clock.h"

namespace {

using four_char_codes::C;

// Drives the TCP/IP tab on a simulated station and checks which rows it shows, whether they can be
// edited and what reaches the station. A test opens the sheet, sets the connection method, then
// acts through the popup, typed text, a click or a message sent to the sheet, and reads the
// controls back. Values set with kModeDevice stand for what the station reported, while SetInts
// and Choose make the user's edits, and the tab depends on both. The sheet must be open before any
// helper here is used, since they all go through page_.
class TCPIPOptionsSimTest : public InternetSimTest {
 protected:
  TCPIPOptionsSubPage &Page() { return page_->tcpipPage; }
  // Looks the control up afresh on each call. A row changes between an edit control and another
  // kind of window when the method changes, so a pointer kept across Choose or SetInts may no
  // longer be the row's control.
  CWnd *Field(uint32_t code) { return Control(Page(), code); }
  CWnd *RenewButton() { return Page().GetDlgItem(IDC_RENEW_DHCP_LEASE); }
  // Ethernet through DHCP, as the station reports it, on the TCP/IP tab.
  void ShowDHCP(std::initializer_list<uint32_t> features) {
    Show(features);
    // The reported value goes in before SetInts, because SetInts fills the pages again and they
    // must find both values in place.
    ASSERT_EQ(session_->SetInt(C("waCV"), 768, kModeDevice), 0);
    SetInts({{"waCV", 768}, {"bsIC", 1}});
    ShowTab(&Page());
  }
  static std::string Hint(CWnd *field) {
    // Starts zeroed, so a field without a cue gives an empty text, distinct from "(none)" for a
    // missing field. The 64 counts characters, not bytes.
    char16_t text[64] = {};
    if (!field) return "(none)";
    field->SendMessage(EM_GETCUEBANNER, reinterpret_cast<WPARAM>(text), 64);
    return CString(text).ToUtf8();
  }
  // Goes by the control's class, not its style. Null also gives false, so a check for a read-only
  // row needs its own check that the row exists.
  static bool IsEditable(CWnd *window) { return dynamic_cast<CEdit *>(window) != nullptr; }
  void SendMonitorEvent(const char *format, const char *a, const char *b) {
    // Holds one reference until the method returns; the message needs a second one, which KVRetain
    // adds.
    KVOwned event;
    ASSERT_EQ(KVCreateFormatted(nullptr, event.out(), format, a, b), 0);
    // The sheet releases what it receives.
    sheet_->SendMessage(WM_WD_MONITOR_EVENT, reinterpret_cast<WPARAM>(KVRetain(event.get())), 0);
  }
};

struct RenewCase {
  bool remote;
  int32_t reported;  // waCV as the station reported it
  bool shown;
};

TEST_F(TCPIPOptionsSimTest, TheRenewButtonOnlyForALocalStationThatRenewsAndUsesDHCP) {
  ShowDHCP({C("SySt"), C("DHRn")});
  // The third case keeps 768 as the edit while the station reported 1024, so the button must
  // follow the reported method. The last case repeats the first to show that a hidden button comes
  // back.
  const RenewCase cases[] = {
      {false, 768, true}, {true, 768, false}, {false, 1024, false}, {false, 768, true}};
  for (const RenewCase &c : cases) {
    session_->SetRemote(c.remote);
    ASSERT_EQ(session_->SetInt(C("waCV"), c.reported, kModeDevice), 0);
    SetInts({{"waCV", 768}});
    EXPECT_EQ(RenewButton() != nullptr, c.shown) << c.remote << " " << c.reported;
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
      ASSERT_NE(Field(code), nullptr);
      EXPECT_FALSE(IsEditable(Field(code))) << "read only";
    }
    if (!c.shown) continue;
    CRect button, popup;
    RenewButton()->GetWindowRect(&button);
    Field(C("waCV"))->GetWindowRect(&popup);
    EXPECT_EQ(button.right, popup.right) << "aligned with the popup";
  }
}

TEST_F(TCPIPOptionsSimTest, ManuallyTheFieldsAreEditableAndAnEmptyAddressIsStoredAsZeros) {
  ShowDHCP({C("SySt")});
  EXPECT_EQ(RenewButton(), nullptr) << "a station that cannot renew";
  Choose(Page(), C("waCV"), 1024);
  EXPECT_EQ(Int("waCV"), 1024);
  for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) EXPECT_TRUE(IsEditable(Field(code)));
  EXPECT_EQ(Field(C("waDC")), nullptr) << "the client ID only with DHCP";
  // The empty text is accepted and Validate itself puts the zeros in the field, so the text is
  // read only after that call.
  Retype(Field(C("waIP")), u"");
  Retype(Field(C("waSM")), u"255.255.255.0");
  EXPECT_TRUE(Page().Validate(true));
  EXPECT_EQ(WindowText(Field(C("waIP"))), "0.0.0.0");
  Choose(Page(), C("waCV"), 768);
  EXPECT_FALSE(IsEditable(Field(C("waIP"))));
}

struct AddressCase {
  uint32_t code;
  const char16_t *text;
  bool valid;
};

TEST_F(TCPIPOptionsSimTest, AnInvalidAddressIsRefusedAndFocused) {
  ShowDHCP({C("SySt")});
  Choose(Page(), C("waCV"), 1024);
  // Refused are a part above 255, an address of three parts and a part that is not a number. An
  // empty DNS server is allowed.
  const AddressCase cases[] = {{C("waD2"), u"10.0.1.300", false}, {C("waD1"), u"10.0.1", false},
                               {C("waRA"), u"10.0.1.x", false},   {C("waD2"), u"", true},
                               {C("waD2"), u"10.0.1.254", true}};
  for (const AddressCase &c : cases) {
    Retype(Field(c.code), c.text);
    std::string title, message;
    if (!c.valid) AnswerAlert(&title, &message);
    EXPECT_EQ(Page().Validate(true), c.valid) << PropertyCodeToString(c.code);
    // Zero shows that the alert came up and used its handler; one left over would answer a later
    // case's alert.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    if (c.valid) continue;
    EXPECT_EQ(title, "Note");
    EXPECT_EQ(message, "The IP Address does not appear to be valid. Make sure it is correct and try again.");
    EXPECT_EQ(CWnd::GetFocus(), Field(c.code));
    // Clears the refused text, or the next case's Validate would fail on this field instead of
    // judging its own.
    Retype(Field(c.code), u"");
  }
}

// What a re-read after a renewal reports reaches the read-only rows too.
TEST_F(TCPIPOptionsSimTest, ReReadWANValuesReloadTheShownRows) {
  ShowDHCP({C("SySt")});
  ASSERT_EQ(session_->SetString(C("waIP"), "203.0.113.7", kModeDevice), 0);
  ASSERT_EQ(session_->SetString(C("waC1"), "203.0.113.1", kModeDevice), 0);
  KVOwned result;
  // Only waIP is named, yet the cue of waD1 has to pick up the new waC1 as well.
  ASSERT_EQ(KVCreateFormatted(nullptr, result.out(), "{setting=%C}", C("waIP")), 0);
  // The sheet releases what it receives.
  sheet_->SendMessage(WM_WD_SETTING_REFRESHED, reinterpret_cast<WPARAM>(KVRetain(result.get())), 0);
  EXPECT_EQ(WindowText(Field(C("waIP"))), "203.0.113.7");
  EXPECT_EQ(Hint(Field(C("waD1"))), "203.0.113.1");
}

TEST_F(TCPIPOptionsSimTest, AFailedRenewalEnablesTheButtonAgain) {
  ShowDHCP({C("SySt"), C("DHRn")});
  // Makes the station answer the renewal with status -6, so the button has to come back without a
  // successful renewal.
  SimFunctionKnobs refused;
  refused.status = -6;
  station_.Script().SetFunction("dhcp.client.lease.action", refused);
  ui::test::Click(RenewButton());
  ASSERT_TRUE(AdvanceUntil([&] { return RenewButton()->IsWindowEnabled() != FALSE; }));
}

TEST_F(TCPIPOptionsSimTest, MonitorEventsUpdateTheFieldsOnlyThroughDHCP) {
  ShowDHCP({C("SySt")});
  // Keys are four characters long and follow the previous value directly: after the first %s, waC1
  // is the next key.
  SendMonitorEvent("{waIP=%swaC1=%s}", "198.51.100.9", "198.51.100.1");
  EXPECT_EQ(WindowText(Field(C("waIP"))), "198.51.100.9");
  EXPECT_EQ(Hint(Field(C("waD1"))), "198.51.100.1");
  SendMonitorEvent("{waCD=%swaRA=%s}", "example.net", "198.51.100.254");
  EXPECT_EQ(Hint(Field(C("waDN"))), "example.net");
  EXPECT_EQ(WindowText(Field(C("waRA"))), "198.51.100.254");

  Choose(Page(), C("waCV"), 1024);
  // The typed address differs from the one in the event that follows, so an overwrite would show.
  Retype(Field(C("waIP")), u"10.1.1.1");
  SendMonitorEvent("{waIP=%swaC1=%s}", "192.0.2.1", "192.0.2.2");
  EXPECT_EQ(WindowText(Field(C("waIP"))), "10.1.1.1") << "typed by hand";
  EXPECT_NE(Hint(Field(C("waD1"))), "192.0.2.2");
}

// Bits of its own the station holds beside the method (bits 8 to 11): the
// method decides the popup and the rows, and a choice keeps those bits.
enum class AddressRows { kNone, kReadOnly, kEditable };

struct OwnBitsCase {
  int32_t held;
  int32_t shown;  // the item selected
  AddressRows rows;
  int32_t chosen;
  int32_t readBack;
};

TEST_F(TCPIPOptionsSimTest, TheStationsOwnBitsLeaveTheMethodAsShownAndChosen) {
  // For 0x334D the method bits are 0x300, which is 768. Choosing 1024 (0x400) replaces only those
  // and keeps 0x304D, giving 0x344D.
  const OwnBitsCase cases[] = {{0x34D, 768, AddressRows::kReadOnly, 1024, 0x44D},
                               {0x44D, 1024, AddressRows::kEditable, 768, 0x34D},
                               {0x334D, 768, AddressRows::kReadOnly, 1024, 0x344D},
                               // No method: the station's item, and no address rows.
                               {0x4D, 0x4D, AddressRows::kNone, 768, 0x34D}};
  for (const OwnBitsCase &c : cases) {
    SCOPED_TRACE(c.held);
    KVOwned held;
    ASSERT_EQ(KVCreateFormatted(nullptr, held.out(), "%i", c.held), 0);
    ASSERT_EQ(station_.SetProperty(C("waCV"), held.get()), 0);
    // The end of each round opens the sheet again to check the read back value, so from the second
    // round on one is still open here.
    if (sheet_) CloseSheet();
    Show({C("SySt"), C("DHRn")});
    ShowTab(&Page());
    EXPECT_EQ(Chosen(Page(), C("waCV")), c.shown);
    EXPECT_EQ(Field(C("waIP")) != nullptr, c.rows != AddressRows::kNone);
    if (Field(C("waIP"))) {
      EXPECT_EQ(IsEditable(Field(C("waIP"))), c.rows == AddressRows::kEditable);
    }
    EXPECT_EQ(RenewButton() != nullptr, c.shown == 768) << "renewal where the station uses DHCP";
    Choose(Page(), C("waCV"), c.chosen);
    if (c.chosen == 1024) Retype(Field(C("waIP")), u"10.1.2.3");
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    EXPECT_EQ(Int("waCV"), c.readBack);
    CloseSheet();
    ShowSession(session_.get());
    // ShowSession opens a new sheet without setting page_, which would still point at the closed
    // sheet's page.
    page_ = static_cast<InternetPage *>(sheet_->GetPageByCode(kPageInternet));
    ShowTab(&Page());
    EXPECT_EQ(Chosen(Page(), C("waCV")), c.chosen) << "read back";
  }
}

// The station's own item chosen again after another method leaves the
// station as it was.
TEST_F(TCPIPOptionsSimTest, TheStationsItemChosenAgainWritesNothing) {
  KVOwned held;
  ASSERT_EQ(KVCreateFormatted(nullptr, held.out(), "%i", 0x4D), 0);
  ASSERT_EQ(station_.SetProperty(C("waCV"), held.get()), 0);
  Show({C("SySt")});
  ShowTab(&Page());
  Choose(Page(), C("waCV"), 1024);
  // The item for a value without a method carries the whole held value, 0x4D, as its data.
  Choose(Page(), C("waCV"), 0x4D);
  EXPECT_EQ(Field(C("waIP")), nullptr);
  // An unrelated edit gives the write something to send, so the read back shows that waCV stayed
  // as it was through a real write.
  TypeStationName(u"Other");
  ASSERT_TRUE(sheet_->CommitAllPages());
  WriteAndReadBack();
  EXPECT_EQ(Int("waCV"), 0x4D);
}

}  // namespace
