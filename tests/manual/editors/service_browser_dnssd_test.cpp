// The local-service browser in the private test network (scripts/dnssd-netns)
// with services published by avahi-daemon: instances listed and sorted by
// name and interface, IPv6-only ones never listed, withdrawn ones removed,
// and the port-mapping editor taking a chosen computer of the station's
// network as its host and refusing one outside. Each wait is for the row
// itself, bounded in real time.
#include "manual/editors/service_browser_dialog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "manual/editors/edit_port_mapping_dialog.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/manual/editors/editors_fixture.h"
#include "tests/support/avahi_publisher.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/virtual_clock.h"

namespace {

using four_char_codes::C;

// Runs the service browser against services published on a real network link, alone and opened
// from the port-mapping editor. Publishers are created first, then the browser is shown, and its
// modal handler waits with PumpUntil until the expected rows have arrived before it selects,
// withdraws or closes anything. Results come from other processes and threads in their own time,
// so the tests wait for a state of the list and do not count on a fixed delay. The browser hands
// back a service type and an IPv4 address, which the editor turns into the host of a mapping.
constexpr UINT IDS_INVALID_IP_ADDRESS = 530;
// The same index serves two lists: the browser's service type for _http._tcp and the item in the
// editor's port combos that the later tests choose before opening the browser.
constexpr int kHTTP = 5;

// Pumps until done() holds (20 s of real time at most): the daemon and the
// stack's worker answer in real time.
bool PumpUntil(const std::function<bool()> &done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    // Pumping comes before the test, since arriving results reach the list through the message
    // loop.
    ui::test::Pump();
    if (done()) return true;
    // The short sleep gives the daemon and the worker thread time to run instead of spinning
    // through the whole wait.
    usleep(5000);
  }
  return false;
}

std::vector<std::string> Names(TrystwoodPortMappingDialog *browser) {
  std::vector<std::string> names;
  for (int i = 0; i < browser->list.GetItemCount(); ++i) names.push_back(browser->list.GetItemText(i, 0).ToUtf8());
  return names;
}

// True when at least that many rows carry exactly this name, so further rows do not make it fail.
// Asking for one row and negating the answer tests that the name is gone altogether.
bool Lists(TrystwoodPortMappingDialog *browser, const std::string &name, size_t rows) {
  size_t count = 0;
  for (const std::string &listed : Names(browser)) count += listed == name;
  return count >= rows;
}

class ServiceBrowserTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    // Skipping here leaves SetUp before the simulated station is started; googletest then leaves
    // out the test body but still calls TearDown.
    if (getenv("WD_IN_DNSSD_NETNS") == nullptr) GTEST_SKIP() << "needs scripts/dnssd-netns";
    LayoutSimTest::SetUp();
  }
};

TEST_F(ServiceBrowserTest, InstancesAreListedSortedUpdatedAndRemoved) {
  AvahiPublisher web({"-s", "Web", "_http._tcp", "80"});
  AvahiPublisher upper({"-s", "ALPHA", "_http._tcp", "8080"});
  // The host name gets an address record for IPv6 alone, and the service below points at that host
  // with -H. The instance can therefore be found but has no IPv4 address to offer.
  AvahiPublisher six({"-a", "-R", "wdsix.local", "2001:db8::5"});
  AvahiPublisher sixService({"-s", "-H", "wdsix.local", "Six", "_http._tcp", "80"});
  TrystwoodPortMappingDialog browser;
  int type = kHTTP;
  uint32_t address = 0;
  ui::test::OnNextModal([&](CDialog *) {
    EXPECT_FALSE(IsControlEnabled(&browser, IDC_SERVICE_TYPE_POPUP)) << "the caller chose the type";
    EXPECT_FALSE(IsControlEnabled(&browser, IDOK));
    // Each instance is seen on both ends of the link: two rows, in the
    // order of their interfaces, the names compared without case.
    ASSERT_TRUE(PumpUntil([&] { return Lists(&browser, "Web", 2) && Lists(&browser, "ALPHA", 2); }));
    EXPECT_EQ(Names(&browser), (std::vector<std::string>{"ALPHA", "ALPHA", "Web", "Web"}));
    // The size is asserted, not just expected, because the next check indexes into the results.
    ASSERT_EQ(browser.results.size(), 4u);
    EXPECT_LT(browser.results[0].interfaceIndex, browser.results[1].interfaceIndex);
    EXPECT_TRUE(ui::test::Screenshot(&browser, ScreenshotFile("editor-service-browser")));
    EXPECT_EQ(browser.list.GetItemCount(), 4) << "Six, with only an IPv6 address, is never listed";
    browser.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ui::test::Pump();
    EXPECT_TRUE(IsControlEnabled(&browser, IDOK));
    ui::test::Click(browser.GetDlgItem(IDOK));
  });
  ASSERT_TRUE(browser.Run(type, address));
  EXPECT_EQ(type, kHTTP);
  EXPECT_EQ(address >> 8, 0xC00002u) << "192.0.2.x in host order";
}

TEST_F(ServiceBrowserTest, AWithdrawnInstanceLeavesTheListAndADoubleClickChooses) {
  AvahiPublisher gone({"-s", "Gone", "_ssh._tcp", "22"});
  AvahiPublisher stays({"-s", "Stays", "_ssh._tcp", "22"});
  TrystwoodPortMappingDialog browser;
  int type = 3;
  uint32_t address = 0;
  ui::test::OnNextModal([&](CDialog *) {
    ASSERT_TRUE(PumpUntil([&] { return Lists(&browser, "Gone", 2) && Lists(&browser, "Stays", 2); }));
    // "Gone" sorts before "Stays", so row 0 belongs to the instance about to be withdrawn, and the
    // check on the OK button below depends on that.
    browser.list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ui::test::Pump();
    gone.Withdraw();
    // The stack drops a withdrawn record a second (of the virtual clock)
    // after its goodbye, which comes in real time.
    const auto goneFromList = [&] { return !Lists(&browser, "Gone", 1); };
    // Two clocks are at work: PumpUntil waits in real time for the goodbye to arrive, and on each
    // try AdvanceUntil moves the virtual clock on so that the record can expire.
    ASSERT_TRUE(PumpUntil([&] { return AdvanceUntil(goneFromList, 2000); }));
    EXPECT_EQ(Names(&browser), (std::vector<std::string>{"Stays", "Stays"}));
    EXPECT_EQ(browser.results.size(), 2u);
    EXPECT_FALSE(IsControlEnabled(&browser, IDOK)) << "the selected row went with its instance";
    // No OK is clicked: the double click alone must end the dialog with the row's address.
    ui::test::DoubleClickListItem(&browser.list, 1);
  });
  ASSERT_TRUE(browser.Run(type, address));
  EXPECT_EQ(type, 3);
  EXPECT_EQ(address >> 8, 0xC00002u) << "192.0.2.x in host order";
}

TEST_F(ServiceBrowserTest, AnOutOfRangeTypeBrowsesTheFirstAndClosingWithResultsQueuedLeaksNothing) {
  AvahiPublisher files({"-s", "Files", "_cfpovertcp._tcp", "548"});
  AvahiPublisher web({"-s", "Web", "_http._tcp", "80"});
  TrystwoodPortMappingDialog browser;
  // 9 lies outside the browser's types. Seeing "Files" but not "Web" shows that the first type is
  // browsed instead, and the variable itself must still read 9 after Cancel.
  int type = 9;
  uint32_t address = 0;
  ui::test::OnNextModal([&](CDialog *) {
    ASSERT_TRUE(PumpUntil([&] { return Lists(&browser, "Files", 1); }));
    EXPECT_FALSE(Lists(&browser, "Web", 1));
    ui::test::Click(browser.GetDlgItem(IDCANCEL));
  });
  EXPECT_FALSE(browser.Run(type, address));
  EXPECT_EQ(type, 9) << "Cancel hands back nothing";
  EXPECT_EQ(address, 0u);
  // Further results still arrive for the closed dialog; the window's drop
  // hook and the failed posts free them (the sanitizer checks).
}

TEST_F(ServiceBrowserTest, TheEditorRefusesAComputerOutsideTheStationsNetwork) {
  AvahiPublisher far({"-a", "-R", "wdfar.local", "192.168.5.7"});
  AvahiPublisher farService({"-s", "-H", "wdfar.local", "Far", "_http._tcp", "80"});
  KVOwned entry(KVDictionaryCreateStandard());
  EditPortMappingDialog editor;
  ui::test::OnNextModal([&](CDialog *shown) {
    SetControlText(shown, IDC_PORT_MAP_HOST, u"9");
    ui::test::ChooseComboItem(shown->GetDlgItem(IDC_PORT_MAP_PUBLIC_PORT), kHTTP);
    // The dialogs nest: the editor opens the browser, and choosing there raises the alert. Each
    // handler is queued just before the click that opens its dialog, so that no other dialog takes
    // it.
    ui::test::OnNextModal([&](CDialog *dialog) {
      auto *browser = static_cast<TrystwoodPortMappingDialog *>(dialog);
      ASSERT_TRUE(PumpUntil([&] { return Lists(browser, "Far", 1); }));
      browser->list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
      ui::test::Pump();
      ui::test::OnNextModal([](CDialog *alert) {
        EXPECT_EQ(FieldText(alert, IDC_ERROR_MESSAGE), StringResource(IDS_INVALID_IP_ADDRESS));
        alert->EndDialog(IDOK);
      });
      ui::test::Click(browser->GetDlgItem(IDOK));
    });
    ui::test::Click(shown->GetDlgItem(IDC_PORT_MAP_BROWSE));
    // No handler left over means that both the browser and the alert did appear.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_HOST), "9") << "the host field is kept";
    ui::test::Click(shown->GetDlgItem(IDCANCEL));
  });
  EXPECT_FALSE(editor.RunAdd(entry.get(), session_.get(), nullptr));
}

TEST_F(ServiceBrowserTest, AComputerChosenInTheStationsNetworkBecomesTheMappingsHost) {
  AvahiPublisher web({"-s", "Web", "_http._tcp", "80"});
  // The station's range is moved to the test link's network before the editor opens, so that a
  // computer found at 192.0.2.x counts as inside it.
  ASSERT_EQ(session_->SetString(C("dhBg"), "192.0.2.20"), 0);
  KVOwned entry(KVDictionaryCreateStandard());
  EditPortMappingDialog editor;
  uint32_t chosen = 0;
  ui::test::OnNextModal([&](CDialog *shown) {
    ui::test::ChooseComboItem(shown->GetDlgItem(IDC_PORT_MAP_PUBLIC_PORT), kHTTP);
    ui::test::ChooseComboItem(shown->GetDlgItem(IDC_PORT_MAP_PRIVATE_PORT), kHTTP);
    ui::test::OnNextModal([&](CDialog *dialog) {
      auto *browser = static_cast<TrystwoodPortMappingDialog *>(dialog);
      ASSERT_TRUE(PumpUntil([&] { return Lists(browser, "Web", 1); }));
      // The last byte is read before the double click, which closes the browser. It is not known
      // beforehand which end of the link comes first, so the expected host is taken from the row
      // itself.
      chosen = browser->results[0].address.ip[3];
      ui::test::DoubleClickListItem(&browser->list, 0);
    });
    ui::test::Click(shown->GetDlgItem(IDC_PORT_MAP_BROWSE));
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(FieldText(shown, IDC_PORT_MAP_HOST), std::to_string(chosen));
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  ASSERT_TRUE(editor.RunAdd(entry.get(), session_.get(), nullptr));
  EXPECT_NE(CompactXML(entry.get()).find("<string>192.0.2." + std::to_string(chosen) + "</string>"),
            std::string::npos)
      << CompactXML(entry.get());
}

}  // namespace
