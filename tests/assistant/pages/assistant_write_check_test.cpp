// The station's own checks in the assistant, on a session read from the
// simulated station: pages with typed addresses run them at Continue, and
// Writ runs them first on every pending setting, a refusal going back to the
// page where the setting is changed. A refusal alerts the validator's text,
// focuses the field and writes nothing to the station.
#include <string>

#include "assistant/pages/internet_ethernet_page.h"
#include "assistant/pages/internet_modem_page.h"
#include "assistant/pages/network_name_page.h"
#include "assistant/pages/radio_settings.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

constexpr int32_t kManually = 1024;
constexpr const char *kRouterElsewhere =
    "The router address you have entered is not compatible with your WAN IP address.";

class WriteCheckTest : public AssistantPagesTest {
 protected:
  // Next refused with an alert of message, the field focused and keeping
  // typed, and nothing new in the session.
  void ExpectRefusal(AssistantConfigPage *page, const char *field, const std::string &typed, const char *message) {
    session().SaveEditsSnapshot();
    ShownAlert alert;
    AnswerAlert(&alert);
    EXPECT_EQ(Next(page), "refused");
    EXPECT_EQ(alert.count, 1);
    EXPECT_EQ(alert.message, message);
    EXPECT_TRUE(Focused(Item(page, field))) << field;
    EXPECT_EQ(TextOf(Item(page, field)), typed);
    EXPECT_FALSE(session().EditsChangedSinceSnapshot());
  }
  // The session reads again what the station holds.
  void ReadAgain() {
    const size_t reads = sink_.Count(WM_WD_CONFIG_READ_DONE);
    ASSERT_EQ(session().ReadConfigurationAsync(sink_.hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(PumpUntil([&] {
      return sink_.Count(WM_WD_CONFIG_READ_DONE) > reads || sink_.Count(WM_WD_CONFIG_READ_FAILED) > 0;
    }));
    ASSERT_EQ(sink_.Count(WM_WD_CONFIG_READ_FAILED), 0u);
  }
  // Writ as the flow runs it, from the confirmation page, which is shown
  // first; refused with an alert, the id of the page shown then.
  std::string RefusedWrite(ShownAlert *alert) {
    EXPECT_NE(Show<AssistantConfigPage>("CnfC"), nullptr);
    ui::test::OnNextModal([alert](CDialog *dialog) {
      CWnd *message = dialog->GetDlgItem(IDC_ERROR_MESSAGE);
      if (!message) {
        ADD_FAILURE() << "a dialog other than an alert: the write went ahead";
        dialog->EndDialog(IDCANCEL);
        return;
      }
      ++alert->count;
      alert->message = TextOf(message);
      dialog->EndDialog(IDOK);
    });
    assistant().CreatePage(C("Writ"));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert";
    AssistantConfigPage *page = assistant().ActiveAssistantPage();
    return page ? PropertyCodeToString(page->pageId()) : "none";
  }
};

// ---- At Continue ----

TEST_F(WriteCheckTest, EthernetManuallyRefusesAddressesTheStationRefuses) {
  const char *fields[] = {"waIP", "waSM", "waRA"};
  struct Case {
    const char *name;
    const char16_t *typed[3];  // address, mask, router
    size_t refused;            // index of the refused field
    const char *message;
  };
  const Case cases[] = {
      {"no_address", {u"0.0.0.0", u"255.255.255.0", u"10.0.1.1"}, 0, "A value for \"IP Address\" is required."},
      {"no_mask", {u"10.0.1.2", u"0.0.0.0", u"10.0.1.1"}, 1, "The value for \"Subnet Mask\" is invalid."},
      {"router_elsewhere", {u"10.0.1.2", u"255.255.255.0", u"10.0.2.1"}, 2, kRouterElsewhere},
  };
  Serve(kSimProductSRP);
  const std::string address = StationText("waIP");
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(session().SetInt(C("waCV"), kManually), 0);
    auto *page = Show<AssistantInternetEthernetPage>("Enet");
    ASSERT_NE(page, nullptr);
    for (size_t i = 0; i < 3; ++i) Retype(Item(page, fields[i]), c.typed[i]);
    Retype(Item(page, "waD1"), u"10.0.1.1");
    ExpectRefusal(page, fields[c.refused], CString(c.typed[c.refused]).ToUtf8(), c.message);
    assistant().RemovePage(page);
  }
  EXPECT_EQ(Writes(), 0u);
  ReadAgain();
  EXPECT_EQ(StationText("waIP"), address);
}

// Addresses the station takes pass and reach it as typed.
TEST_F(WriteCheckTest, EthernetManuallyWritesAddressesTheStationTakes) {
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetInt(C("waCV"), kManually), 0);
  auto *page = Show<AssistantInternetEthernetPage>("Enet");
  ASSERT_NE(page, nullptr);
  const struct {
    const char *code;
    const char16_t *typed;
    const char *stored;
  } fields[] = {{"waIP", u"10.0.1.2", "10.0.1.2"},
                {"waSM", u"255.255.255.0", "255.255.255.0"},
                {"waRA", u"10.0.1.1", "10.0.1.1"},
                {"waD1", u"10.0.1.53", "10.0.1.53"}};
  for (const auto &field : fields) Retype(Item(page, field.code), field.typed);
  ASSERT_EQ(Next(page), "CnfC");
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  EXPECT_EQ(StationInt("waCV"), kManually);
  for (const auto &field : fields) EXPECT_EQ(StationText(field.code), field.stored) << field.code;
}

TEST_F(WriteCheckTest, TheModemPageChecksATypedDNSServerAsTypedAndByTheStation) {
  struct Case {
    const char *name;
    const char16_t *dns;
  };
  const Case cases[] = {{"malformed", u"10.0.1.300"}, {"broadcast", u"255.255.255.255"}};
  Serve(kSimProductSRP);
  ASSERT_EQ(session().SetBool(C("bsUA"), false), 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto *page = Show<AssistantInternetModemPage>("Modm");
    ASSERT_NE(page, nullptr);
    Retype(Item(page, "moUN"), u"orchard");
    Retype(Item(page, "moPN"), u"5551234");
    Retype(Item(page, "waD1"), c.dns);
    ExpectRefusal(page, "waD1", CString(c.dns).ToUtf8(), "The value for \"DNS Server(s)\" is invalid.");
    assistant().RemovePage(page);
  }
  EXPECT_EQ(Writes(), 0u);
}

// ---- Before Writ ----

TEST_F(WriteCheckTest, ANetworkNameLongerThanTheStationTakesGoesBackToTheNamePage) {
  Serve(kSimProductSRP);
  const std::string path = AnyRadioPath(C("raNm"));
  const std::string before = StationText(path);
  auto *page = Show<AssistantNetworkNamePage>("NNam");
  ASSERT_NE(page, nullptr);
  const char16_t *euros = u"\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac\u20ac";
  // Typing keeps to the station's 32 bytes: ten of these three-byte signs.
  Retype(page->layout.FindControlForCode(C("raNm")), euros);
  ShownAlert nonASCII;
  AnswerAlert(&nonASCII);
  ASSERT_EQ(Next(page), "BaPW");
  std::string stored;
  ASSERT_EQ(session().GetStringAtPath(path.c_str(), &stored), 0);
  EXPECT_EQ(stored.size(), 30u);
  // Eleven, as an edit that no page checked.
  ASSERT_EQ(session().SetStringAtPath(path.c_str(), CString(euros).ToUtf8().c_str()), 0);
  ShownAlert alert;
  EXPECT_EQ(RefusedWrite(&alert), "NNam");
  EXPECT_EQ(alert.count, 1);
  EXPECT_EQ(alert.message, "The value for \"Wireless Network Name\" is too long.");
  EXPECT_TRUE(Focused(page->layout.FindControlForCode(C("raNm"))));
  EXPECT_EQ(Writes(), 0u);
  ReadAgain();
  EXPECT_EQ(StationText(path), before);
}

TEST_F(WriteCheckTest, ARouterOutsideTheSubnetGoesBackToTheEthernetPage) {
  Serve(kSimProductSRP);
  const std::string before = StationText("waRA");
  ASSERT_EQ(session().SetInt(C("waCV"), kManually), 0);
  auto *page = Show<AssistantInternetEthernetPage>("Enet");
  ASSERT_NE(page, nullptr);
  Retype(Item(page, "waIP"), u"10.0.1.2");
  Retype(Item(page, "waSM"), u"255.255.255.0");
  Retype(Item(page, "waRA"), u"10.0.1.1");
  Retype(Item(page, "waD1"), u"10.0.1.1");
  ASSERT_EQ(Next(page), "CnfC");
  // Changed after the page accepted it, as no page would.
  ASSERT_EQ(session().SetString(C("waRA"), "10.0.2.1"), 0);
  ShownAlert alert;
  EXPECT_EQ(RefusedWrite(&alert), "Enet");
  EXPECT_EQ(alert.count, 1);
  EXPECT_EQ(alert.message, kRouterElsewhere);
  EXPECT_TRUE(Focused(Item(page, "waRA")));
  EXPECT_EQ(TextOf(Item(page, "waRA")), "10.0.2.1");
  EXPECT_EQ(Writes(), 0u);
  ReadAgain();
  EXPECT_EQ(StationText("waRA"), before);
}

}  // namespace
