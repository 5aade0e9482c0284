// The Advanced section's table tabs: port mappings with their entry editor
// and limit, the service firewall and the IPv6 firewall with their mini
// assistants, private addresses that follow a moved DHCP network, and the
// tables' lists refilled.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/controls/control_access.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/ipv6_firewall_page.h"
#include "assistant/mini/mini_assistant.h"
#include "core/kv/kv.h"
#include "manual/editors/edit_port_mapping_dialog.h"
#include "tests/manual/advanced/advanced_sim_fixture.h"
#include "tests/manual/refilled_windows.h"

namespace {

using four_char_codes::C;

// Feeds the Advanced page hand-written table XML, works its tabs with clicks and window messages,
// and checks what the session holds afterwards. Port mappings are put in the session through
// Preset, while the firewall and IPv6 tables are set on the station, in both cases before the page
// opens. Show takes the feature codes the tab needs, and ShowTab brings the tab forward. A handler
// for a dialog has to be queued before the click that opens it. Edits left in a page reach the
// session through StoreSettings, which therefore comes before WriteAndReadBack.
std::string Mapping(const std::string &address, int publicPort) {
  // Ports are stored as strings, and the private port is fixed at 80, so a test tells its rows
  // apart by address and public port.
  return "<dict><key>PORT_MAP_PRIV_IP</key><string>" + address +
         "</string><key>PORT_MAP_PRIV_PORT</key><string>80</string><key>PORT_MAP_PUB_PORT</key><string>" +
         std::to_string(publicPort) + "</string></dict>";
}

// Builds one entry with a single host. The port is 80 whatever the type, so an "IMAP Mail" entry
// carries 80 too; the tests here look at the text, state and host instead.
std::string FirewallEntry(const char *description, const char *type, bool enabled, const char *host) {
  std::string entry = "<dict>";
  // A null description leaves the key out altogether instead of storing an empty string, which is
  // how a test gets a row that has to show its service's name.
  if (description) entry += std::string("<key>description</key><string>") + description + "</string>";
  // entryEnabled and its value stay next to each other, because the check box test searches for
  // that exact pair of tags.
  entry += std::string("<key>type</key><string>") + type + "</string><key>entryEnabled</key>" +
           (enabled ? "<true/>" : "<false/>") + "<key>hosts</key><array><string>" + host +
           "</string></array><key>tcpPublicPorts</key><string>80</string></dict>";
  return entry;
}

// Adds what the table tabs' tests share: finding a tab's buttons and moving the DHCP network under
// a table that is already shown.
class MappingSubPagesSimTest : public AdvancedSimTest {
 protected:
  // Buttons are found by number. On the port mapping tab 28689 adds, 28690 removes and 28691
  // edits; 28705 removes a firewall entry, and 28707 and 28708 add and remove an IPv6 exception.
  CWnd *Button(ConfigPage &page, UINT id) { return page.GetDlgItem(id); }
  // The DHCP range moved to 192.168.1, as the DHCP tab's network change does.
  void MoveDHCPNetwork() {
    SetText("dhBg", "192.168.1.2");
    SetText("dhEn", "192.168.1.200");
    // The refill comes after both ends of the range are set, so the pages never see a range with
    // one end in each network.
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
  }
};

// Starts one row below the limit of 20, adds the last one through the editor and removes another,
// following the buttons' state at each step.
TEST_F(MappingSubPagesSimTest, TheTwentiethMappingDisablesAddAndRemovingOneEnablesIt) {
  Preset({C("SySt")}, [this] {
    std::string rows = "<array>";
    for (int i = 0; i < 19; ++i) rows += Mapping("10.0.1." + std::to_string(10 + i), 8000 + i);
    SetSession(C("pmTa"), rows + "</array>");
  });
  Show({C("SySt")});
  PortMappingSubPage &mappings = page_->portMappingPage;
  ShowTab(&mappings);
  CListCtrl *list = mappings.List();
  ASSERT_EQ(Rows(list).size(), 19u);
  EXPECT_EQ(Rows(list)[0], "Port(s): 8000");
  EXPECT_TRUE(Enabled(Button(mappings, 28689)));
  // Nothing is selected yet, so there is no row for the remove and edit buttons to act on.
  EXPECT_FALSE(Enabled(Button(mappings, 28690)));
  EXPECT_FALSE(Enabled(Button(mappings, 28691)));
  ui::test::OnNextModal([](CDialog *dialog) {
    // Only the last part of the address is entered; the stored mapping is expected to hold
    // 10.0.1.40.
    SetControlText(dialog, IDC_PORT_MAP_HOST, CString(u"40"));
    SetControlText(dialog, IDC_PORT_MAP_PUBLIC_PORT, CString(u"9000"));
    SetControlText(dialog, IDC_PORT_MAP_PRIVATE_PORT, CString(u"22"));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ui::test::Click(Button(mappings, 28689));
  // A handler still queued would mean that the click opened no editor.
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_EQ(Rows(list).size(), 20u);
  EXPECT_EQ(Rows(list)[19], "Port(s): 9000");
  EXPECT_FALSE(Enabled(Button(mappings, 28689))) << "20 rows";
  // Edit without a selected row adds, as a double click beside the rows
  // does; a full table opens no editor.
  list->SetItemState(-1, 0, LVIS_SELECTED);
  // The command is sent straight to the page, because the edit button is disabled while no row is
  // selected. No handler is queued, as no editor may open.
  mappings.SendMessage(WM_COMMAND, MAKEWPARAM(28691, BN_CLICKED), 0);
  EXPECT_EQ(Rows(list).size(), 20u);
  // Row 3 is the mapping with public port 8003, which the last check of this test looks for.
  Select(list, 3);
  EXPECT_TRUE(Enabled(Button(mappings, 28690)));
  ui::test::Click(Button(mappings, 28690));
  EXPECT_EQ(Rows(list).size(), 19u);
  EXPECT_TRUE(Enabled(Button(mappings, 28689)));
  ASSERT_TRUE(page_->StoreSettings());
  EXPECT_EQ(WriteAndReadBack(), (std::vector<std::string>{"pmTa"}));
  KVTypeRef stored = session_->GetValue(C("pmTa"));
  ASSERT_TRUE(KVIsArray(stored));
  // 19 at first, one added and one removed.
  EXPECT_EQ(KVArrayGetCount(stored), 19);
  EXPECT_NE(Value(C("pmTa")).find("10.0.1.40"), std::string::npos);
  EXPECT_EQ(Value(C("pmTa")).find("8003"), std::string::npos) << "the removed row";
}

TEST_F(MappingSubPagesSimTest, APortMappingFollowsTheMovedDHCPNetwork) {
  Preset({C("SySt")}, [this] { SetSession(C("pmTa"), "<array>" + Mapping("10.0.1.5", 8080) + "</array>"); });
  Show({C("SySt")});
  ShowTab(&page_->portMappingPage);
  MoveDHCPNetwork();
  ASSERT_TRUE(page_->StoreSettings());
  const std::vector<std::string> sent = WriteAndReadBack();
  // Searched for instead of compared with the whole list, since the DHCP range was changed too and
  // pmTa need not be the only code sent.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "pmTa"), sent.end());
  EXPECT_NE(Value(C("pmTa")).find("192.168.1.5"), std::string::npos) << Value(C("pmTa"));
  // The old address must be replaced, not kept beside the new one.
  EXPECT_EQ(Value(C("pmTa")).find("10.0.1.5"), std::string::npos);
}

// The same move for a firewall entry, whose host stands in an array inside the entry and not in a
// plain string of its own.
TEST_F(MappingSubPagesSimTest, AFirewallEntrysHostsFollowTheMovedDHCPNetwork) {
  SetStation(C("fire"), "<dict><key>entries</key><array>" + FirewallEntry("Web", "HTTP", true, "10.0.1.7") +
                            "</array></dict>");
  Show({C("SySt"), C("FrWl")});
  ShowTab(&page_->firewallPage);
  MoveDHCPNetwork();
  ASSERT_TRUE(page_->StoreSettings());
  const std::vector<std::string> sent = WriteAndReadBack();
  EXPECT_NE(std::find(sent.begin(), sent.end(), "fire"), sent.end());
  EXPECT_NE(Value(C("fire")).find("192.168.1.7"), std::string::npos) << Value(C("fire"));
}

// A firewall table without its entries shows no rows and stops no Update:
// the other edits reach the station and the table stays as it holds it.
TEST_F(MappingSubPagesSimTest, AFirewallTableWithoutEntriesLetsTheOtherEditsBeWritten) {
  // The entries key is missing here, unlike the empty array used in a later test.
  const std::string table = "<dict><key>firewallEnabled</key><true/></dict>";
  SetStation(C("fire"), table);
  Show({C("SySt"), C("FrWl")});
  ShowTab(&page_->firewallPage);
  EXPECT_TRUE(Rows(page_->firewallPage.List()).empty());
  // An edit unrelated to the firewall, set in the session, which StoreSettings must let through.
  ASSERT_EQ(session_->SetString(C("syNm"), "Den"), 0);
  ASSERT_TRUE(page_->StoreSettings());
  EXPECT_EQ(WriteAndReadBack(), (std::vector<std::string>{"syNm"}));
  // Compared as a whole, so that an empty entries array added by the page would show.
  EXPECT_EQ(Value(C("fire")), table);
  std::string name;
  EXPECT_EQ(session_->GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Den");
}

// The first entry has a description and shows it; the second has none and shows its service's
// name. The check boxes follow entryEnabled.
TEST_F(MappingSubPagesSimTest, FirewallRowsShowTheirDescriptionOrServiceAndTheirState) {
  SetStation(C("fire"), "<dict><key>entries</key><array>" + FirewallEntry("Web", "HTTP", true, "10.0.1.7") +
                            FirewallEntry(nullptr, "IMAP Mail", false, "10.0.1.8") + "</array></dict>");
  Show({C("SySt"), C("FrWl")});
  FirewallSubPage &firewall = page_->firewallPage;
  ShowTab(&firewall);
  CListCtrl *list = firewall.List();
  CString service;
  // The expected text comes from the same string lookup by service name, so the test does not
  // depend on its wording.
  SharedResourceWrangler::FindString("IMAP Mail", &service);
  EXPECT_EQ(Rows(list), (std::vector<std::string>{"Web", service.ToUtf8()}));
  EXPECT_TRUE(list->GetCheck(0));
  EXPECT_FALSE(list->GetCheck(1));
  EXPECT_EQ(WindowText(firewall.layoutManager.FindLabel(C("fire"))), "Allow:");
  ASSERT_TRUE(page_->StoreSettings());
  // Setting the check boxes while the rows are filled must not count as the user's change.
  EXPECT_FALSE(session_->HasUnsavedChanges()) << "rows read and left alone";
}

// Enabling an entry goes through the assistant, so the check mark may stay only if the assistant
// is finished.
TEST_F(MappingSubPagesSimTest, CheckingADisabledRowOpensTheAssistantAndCancellingLeavesItUnchecked) {
  SetStation(C("fire"), "<dict><key>entries</key><array>" + FirewallEntry("Web", "HTTP", false, "10.0.1.7") +
                            "</array></dict>");
  Show({C("SySt"), C("FrWl")});
  FirewallSubPage &firewall = page_->firewallPage;
  ShowTab(&firewall);
  // Keeps this text when no dialog opens, which makes the failed comparison below readable.
  std::string opened = "(none)";
  ui::test::OnNextModal([&opened](CDialog *dialog) {
    // Any other kind of dialog gives null here and fails the test.
    auto *sheet = dynamic_cast<MiniAssistant *>(static_cast<CWnd *>(dialog));
    ASSERT_NE(sheet, nullptr);
    opened = PropertyCodeToString(sheet->settingCode);
    dialog->EndDialog(IDCANCEL);
  });
  firewall.List()->SetCheck(0, TRUE);
  // Lets messages still queued by the check box change run before the results are read.
  ui::test::Pump();
  EXPECT_EQ(opened, "fire");
  EXPECT_FALSE(firewall.List()->GetCheck(0));
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

TEST_F(MappingSubPagesSimTest, ClearingARowsCheckBoxWritesTheTableAtOnce) {
  SetStation(C("fire"), "<dict><key>entries</key><array>" + FirewallEntry("Web", "HTTP", true, "10.0.1.7") +
                            "</array></dict>");
  Show({C("SySt"), C("FrWl")});
  ShowTab(&page_->firewallPage);
  // No handler is queued: switching an entry off asks nothing, whereas switching one on opens the
  // assistant.
  page_->firewallPage.List()->SetCheck(0, FALSE);
  ui::test::Pump();
  // Read without a StoreSettings call, since the change must not wait for one.
  EXPECT_NE(Value(C("fire")).find("<key>entryEnabled</key><false/>"), std::string::npos) << Value(C("fire"));
}

TEST_F(MappingSubPagesSimTest, AFirewallWithoutEntriesBeforeAndAfterWritesNothing) {
  SetStation(C("fire"), "<dict><key>entries</key><array/></dict>");
  Show({C("SySt"), C("FrWl")});
  ShowTab(&page_->firewallPage);
  // Going to another tab makes the page leave the firewall tab before the store, and neither step
  // may produce a change out of an empty table.
  ShowTab(&page_->loggingPage);
  ASSERT_TRUE(page_->StoreSettings());
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

// Runs the assistant from the add button to Finish and expects the new exception in the list and
// in 6fwl without a StoreSettings call.
TEST_F(MappingSubPagesSimTest, AnIPv6ExceptionFromTheAssistantIsWrittenAtOnce) {
  SetStation(C("6cfg"), "<integer>5</integer>");
  SetStation(C("6sfw"), "<true/>");
  SetStation(C("6fwl"), "<dict><key>entries</key><array/></dict>");
  Show({C("SySt"), C("ip6N"), C("ip6F"), C("i6NR")});
  IPv6FirewallSubPage &exceptions = page_->ipv6FirewallPage;
  ShowTab(&exceptions);
  EXPECT_EQ(WindowText(exceptions.layoutManager.FindLabel(C("6fwl"))), "Exceptions:");
  ui::test::OnNextModal([](CDialog *dialog) {
    auto *sheet = dynamic_cast<MiniAssistant *>(static_cast<CWnd *>(dialog));
    ASSERT_NE(sheet, nullptr);
    // Time here moves only when the test advances it, so anything the opening assistant has timed
    // gets its turn before the active page is used.
    ui::test::AdvanceClock(10);
    CPropertyPage *page = sheet->GetActivePage();
    ASSERT_NE(page, nullptr);
    // Emptied first, because typing would otherwise add to any text already in the field.
    page->GetDlgItem(IDC_IPV6_FIREWALL_DESCRIPTION)->SetWindowText(u"");
    ui::test::Type(page->GetDlgItem(IDC_IPV6_FIREWALL_DESCRIPTION), u"Camera");
    ui::test::Type(page->GetDlgItem(IDC_IPV6_FIREWALL_HOST), u"2001:db8::7");
    ui::test::Click(page->GetDlgItem(IDC_IPV6_FIREWALL_ALL));
    // Finish belongs to the sheet and not to the page, so its command is sent there.
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
    ui::test::AdvanceClock(10);
  });
  ui::test::Click(exceptions.GetDlgItem(28707));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(Rows(exceptions.List()), (std::vector<std::string>{"Camera"}));
  EXPECT_NE(Value(C("6fwl")).find("2001:db8::7"), std::string::npos) << Value(C("6fwl"));
}

// Edits the second of two mappings, so that the first shows whether a neighbouring row is left
// alone.
TEST_F(MappingSubPagesSimTest, AnEditedPortMappingReachesTheStationAsTyped) {
  Preset({C("SySt")}, [this] {
    SetSession(C("pmTa"), "<array>" + Mapping("10.0.1.5", 8080) + Mapping("10.0.1.6", 8081) + "</array>");
  });
  Show({C("SySt")});
  PortMappingSubPage &mappings = page_->portMappingPage;
  ShowTab(&mappings);
  Select(mappings.List(), 1);
  ui::test::OnNextModal([](CDialog *dialog) {
    SetControlText(dialog, IDC_PORT_MAP_HOST, CString(u"77"));
    SetControlText(dialog, IDC_PORT_MAP_PUBLIC_PORT, CString(u"2222"));
    // The private port is a combo box; its fourth choice, index 3, is stored as port 22.
    static_cast<CComboBox *>(dialog->GetDlgItem(IDC_PORT_MAP_PRIVATE_PORT))->SetCurSel(3);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ui::test::Click(Button(mappings, 28691));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_TRUE(page_->StoreSettings());
  EXPECT_EQ(WriteAndReadBack(), (std::vector<std::string>{"pmTa"}));
  EXPECT_EQ(Value(C("pmTa")), "<array>" + Mapping("10.0.1.5", 8080) +
                                  "<dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.77</string>"
                                  "<key>PORT_MAP_PRIV_PORT</key><string>22</string>"
                                  "<key>PORT_MAP_PUB_PORT</key><string>2222</string></dict></array>");
}

// Removes the first of two entries and checks the list, the entry count and the stored text.
TEST_F(MappingSubPagesSimTest, ARemovedFirewallEntryReachesTheStation) {
  SetStation(C("fire"), "<dict><key>entries</key><array>" + FirewallEntry("Web", "HTTP", true, "10.0.1.7") +
                            FirewallEntry("Mail", "IMAP Mail", true, "10.0.1.8") + "</array></dict>");
  Show({C("SySt"), C("FrWl")});
  FirewallSubPage &firewall = page_->firewallPage;
  ShowTab(&firewall);
  Select(firewall.List(), 0);
  ui::test::Click(Button(firewall, 28705));
  EXPECT_EQ(Rows(firewall.List()), (std::vector<std::string>{"Mail"}));
  ASSERT_TRUE(page_->StoreSettings());
  EXPECT_EQ(WriteAndReadBack(), (std::vector<std::string>{"fire"}));
  EXPECT_EQ(KVArrayGetCount(session_->GetValueAtPath("fire.entries")), 1);
  // The surrounding tags matter: a search for Mail alone would also match the service type "IMAP
  // Mail".
  EXPECT_NE(Value(C("fire")).find("<string>Mail</string>"), std::string::npos) << Value(C("fire"));
  EXPECT_EQ(Value(C("fire")).find("<string>Web</string>"), std::string::npos) << Value(C("fire"));
}

// Changes the three options and the exception list in one go, so that a single store has to carry
// them all.
TEST_F(MappingSubPagesSimTest, TheIPv6FirewallOptionsAndARemovedExceptionReachTheStation) {
  SetStation(C("6cfg"), "<integer>5</integer>");
  SetStation(C("6sfw"), "<true/>");
  // All three start off, so one click on each has to leave it on.
  for (uint32_t code : {C("6pmp"), C("6trd"), C("6sec")}) SetStation(code, "<false/>");
  SetStation(C("6fwl"), "<dict><key>entries</key><array><dict><key>description</key><string>Camera</string>"
                        "</dict></array></dict>");
  Show({C("SySt"), C("ip6N"), C("ip6F"), C("i6NR"), C("6pmp"), C("6trd"), C("6sec")});
  IPv6FirewallSubPage &exceptions = page_->ipv6FirewallPage;
  ShowTab(&exceptions);
  EXPECT_EQ(WindowText(Control(exceptions, C("6pmp"))), "Allow Port Mapping Protocol");
  EXPECT_EQ(WindowText(Control(exceptions, C("6trd"))), "Allow Teredo tunnels");
  EXPECT_EQ(WindowText(Control(exceptions, C("6sec"))), "Allow incoming IPSec authentication");
  for (uint32_t code : {C("6pmp"), C("6trd"), C("6sec")}) {
    ASSERT_TRUE(ui::test::Click(Control(exceptions, code))) << PropertyCodeToString(code);
  }
  Select(exceptions.List(), 0);
  ui::test::Click(Button(exceptions, 28708));
  EXPECT_TRUE(Rows(exceptions.List()).empty());
  ASSERT_TRUE(page_->StoreSettings());
  WriteAndReadBack();
  for (const char *code : {"6pmp", "6trd", "6sec"}) {
    // Starts false for each code, so a read that sets nothing cannot pass as on.
    bool on = false;
    EXPECT_EQ(session_->GetBoolAtPath(code, on), 0) << code;
    EXPECT_TRUE(on) << code;
  }
  // Removing the last exception leaves an empty array, not a table without its entries key.
  EXPECT_EQ(Value(C("6fwl")), "<dict><key>entries</key><array/></dict>");
}

// Each table tab with a row selected and its list scrolled to the end,
// refilled: the section shows what it shows filled with new controls.
TEST_F(MappingSubPagesSimTest, TablesRefilledWithRowsSelectedAndScrolledShowWhatNewControlsShow) {
  std::string mappings = "<array>", firewall, exceptions, members;
  // Twelve rows make each list longer than its window. The arrays stay open here and are closed
  // where the presets use them.
  for (int i = 0; i < 12; ++i) {
    const std::string n = std::to_string(i);
    mappings += Mapping("10.0.1." + std::to_string(10 + i), 8000 + i);
    firewall +=
        FirewallEntry(("Web " + n).c_str(), "HTTP", i % 2 == 0, ("10.0.1." + std::to_string(20 + i)).c_str());
    exceptions += "<dict><key>description</key><string>Camera " + n + "</string></dict>";
    members +=
        "<dict><key>name</key><string>member" + n + "</string><key>password</key><string>pw</string></dict>";
  }
  const struct Tab {
    const char *name;
    std::function<void()> preset;
    std::vector<uint32_t> features;
    // A function instead of a pointer to the tab, because each pass builds a new sheet and the tab
    // exists only once page_ has been found in it.
    TableSubPage &(*page)(AdvancedPage &);
  } tabs[] = {
      {"port mappings",
       [&] { Preset({C("SySt")}, [&] { SetSession(C("pmTa"), mappings + "</array>"); }); },
       {C("SySt")},
       [](AdvancedPage &p) -> TableSubPage & { return p.portMappingPage; }},
      {"firewall",
       [&] { SetStation(C("fire"), "<dict><key>entries</key><array>" + firewall + "</array></dict>"); },
       {C("SySt"), C("FrWl")},
       [](AdvancedPage &p) -> TableSubPage & { return p.firewallPage; }},
      {"IPv6 firewall",
       [&] {
         SetStation(C("6cfg"), "<integer>5</integer>");
         SetStation(C("6sfw"), "<true/>");
         SetStation(C("6fwl"), "<dict><key>entries</key><array>" + exceptions + "</array></dict>");
       },
       {C("SySt"), C("ip6N"), C("ip6F"), C("i6NR")},
       [](AdvancedPage &p) -> TableSubPage & { return p.ipv6FirewallPage; }},
      {"Nubimesh members",
       [&] {
         SetStation(C("dDsk"), "<dict><key>.DeskoMembers</key><array>" + members +
                                   "</array><key>diskName</key><string>Attic</string></dict>");
       },
       {C("SySt"), C("HrMM"), C("HrMU")},
       [](AdvancedPage &p) -> TableSubPage & { return p.nubimeshPage; }},
  };
  for (const Tab &tab : tabs) {
    SCOPED_TRACE(tab.name);
    tab.preset();
    SetFeatures(tab.features);
    ReadAndShow();
    // Fetched again in each pass, since the sheet that held the previous page was closed.
    page_ = static_cast<AdvancedPage *>(sheet_->GetPageByCode(kPageAdvanced));
    ASSERT_NE(page_, nullptr);
    TableSubPage &table = tab.page(*page_);
    ShowTab(&table);
    CListCtrl *list = table.List();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->GetItemCount(), 10);
    // Row 2 is near the top and the list is then scrolled to its last row, so the selection and
    // the scroll position are two separate states to get past the refill.
    Select(list, 2);
    ASSERT_TRUE(list->EnsureVisible(list->GetItemCount() - 1, FALSE));
    // Were all rows visible, the top index would stay 0 and the scrolled case would go untested.
    ASSERT_GT(list->GetTopIndex(), 0);
    ExpectARefillShowsWhatNewControlsShow(sheet_, page_);
    // The next pass presets another table and needs a sheet of its own.
    CloseSheet();
  }
}

}  // namespace
