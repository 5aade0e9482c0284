// The Advanced section's tabs: which sub-pages the capabilities, the
// sharing mode and the IPv6 settings show, in which order; the IPv6 tab's
// rows, checks and storing; and a section read and left alone writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/manual/advanced/advanced_sim_fixture.h"

namespace {

using four_char_codes::C;

// The expected alert text is loaded by this id, so the tests compare against the resource and do
// not repeat its wording.
constexpr UINT IDS_INVALID_ADDRESS = 530;

std::string String(UINT id) {
  CString text;
  text.LoadString(id);
  return text.ToUtf8();
}

class AdvancedPageSimTest : public AdvancedSimTest {
 protected:
  // The IPv6 tab shown for the mode, configured by hand, without blocking.
  void ShowIPv6TabConfiguredByHand(int mode) {
    // The settings have to be in place before Show, which builds the tabs and the IPv6 rows from
    // them.
    SetIPv6(mode, 0, false);
    Show({C("SySt"), C("ip6N"), C("ip6G"), C("i6NR")});
    ShowTab(&page_->ipv6Page);
  }
  // The section's checks with alerts: they pass exactly when valid, and the
  // invalid-address alert is shown exactly when they do not.
  void ExpectAddressChecks(bool valid) {
    // The text stays "(none)" unless an alert is answered. A handler is registered only for
    // invalid input, and the pending count at the end fails the test if that alert never came.
    std::string message = "(none)";
    if (!valid) AnswerAlert(&message);
    EXPECT_EQ(page_->Validate(true), valid);
    EXPECT_EQ(message, valid ? "(none)" : String(IDS_INVALID_ADDRESS));
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
};

TEST_F(AdvancedPageSimTest, WithoutIPv6NoIPv6TabsAndTheSharingModeChoosesPortMapping) {
  Show({C("SySt")});
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81}));
  EXPECT_EQ(TabTitles(), (std::vector<std::string>{"Logging and Statistics", "Port Mapping"}));
  // Code 85 is the logging tab and 81 the port mapping tab. Sharing modes 2 and 0 show the mapping
  // tab, 1 and 3 do not. In this order each refill either removes the tab or brings it back, so
  // both directions are tried on one open sheet.
  const struct {
    int32_t sharing;
    std::vector<int32_t> tabs;
  } cases[] = {{1, {85}}, {2, {85, 81}}, {3, {85}}, {0, {85, 81}}};
  for (const auto &c : cases) {
    SetInt("bsRM", c.sharing);
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
    EXPECT_EQ(Tabs(), c.tabs) << "sharing " << c.sharing;
    for (int32_t code : c.tabs) EXPECT_EQ(page_->GetSubPage(code)->populated, 1) << code;
  }
  // The sub-page codes used in these tests run from 80 to 86, so 79 and 87 are the nearest ones
  // outside and must give null.
  EXPECT_EQ(page_->GetSubPage(79), nullptr);
  EXPECT_EQ(page_->GetSubPage(87), nullptr);
}

TEST_F(AdvancedPageSimTest, IPv6WithoutItsFirewallShowsOnlyTheIPv6Tab) {
  SetIPv6(3, 0, true);
  // The list has no ip6F, and that alone keeps tab 86 away here. Blocking is off as well, but the
  // next test turns on both.
  Show({C("SySt"), C("ip6N"), C("ip6G"), C("i6NR")});
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 83}));
}

TEST_F(AdvancedPageSimTest, EveryCapabilityGivesEveryTabInItsOrder) {
  SetIPv6(5, 1, true);
  Show({C("SySt"), C("ip6N"), C("ip6G"), C("i6NR"), C("ip6F"), C("ReDI"), C("HrMM")});
  // The order of the tabs is not that of their codes: 80 comes after 81, and 86 closes the row.
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 80, 83, 84, 86}));
  EXPECT_EQ(TabTitles(), (std::vector<std::string>{"Logging and Statistics", "Port Mapping", "Nubimesh",
                                                   "IPv6", "PPP Dial-in", "IPv6 Firewall"}));
  // The main window's Nubimesh settings and Advanced commands.
  EXPECT_EQ(sheet_->SelectPage(kPageAdvanced, kPageAdvanced), &page_->nubimeshPage);
  // SelectPage returning the right page is not enough, the inner sheet must also have made it the
  // active one.
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->nubimeshPage);
  EXPECT_EQ(sheet_->SelectPage(kPageAdvanced, -1), &page_->nubimeshPage) << "the tab shown last";
}

// A refill keeps the tabs that stay, each with its window and the tab
// shown, and fills them again; the sharing mode takes the mapping tab away
// and gives it back in its place.
TEST_F(AdvancedPageSimTest, ARefillKeepsTheTabsThatStayAndFillsThemAgain) {
  SetIPv6(5, 1, true);
  Show({C("SySt"), C("ip6N"), C("ip6G"), C("i6NR"), C("ip6F"), C("ReDI"), C("HrMM")});
  ShowTab(&page_->ipv6Page);
  ConfigPropertySheet *tabs = page_->GetSubPageSheet();
  // Window handles are compared because a page destroyed and created again could have the same
  // code and title, but its old window would be gone.
  auto windows = [tabs] {
    std::vector<HWND> shown;
    for (int i = 0; i < tabs->GetPageCount(); ++i) shown.push_back(tabs->GetPage(i)->GetSafeHwnd());
    return shown;
  };
  const std::vector<HWND> before = windows();
  // Every tab must have a window already, though only one is in front. Null handles would compare
  // equal after the refill and prove nothing.
  ASSERT_EQ(std::count(before.begin(), before.end(), nullptr), 0);
  const std::vector<int32_t> every = {85, 81, 80, 83, 84, 86};
  // The mapping goes into the session while the sheet is open, so its row can appear only if the
  // refill fills a kept page again. The public port, 8080, is what the row shows.
  SetSession(C("pmTa"),
             "<array><dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.5</string><key>PORT_MAP_PRIV_PORT</key>"
             "<string>80</string><key>PORT_MAP_PUB_PORT</key><string>8080</string></dict></array>");
  // Show has already set this to 1, so it is cleared to make the 1 expected below come from the
  // refill.
  page_->ipv6FirewallPage.populated = 0;
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(Tabs(), every);
  EXPECT_EQ(windows(), before) << "kept";
  EXPECT_EQ(tabs->GetActivePage(), &page_->ipv6Page);
  EXPECT_EQ(Rows(page_->portMappingPage.List()), (std::vector<std::string>{"Port(s): 8080"})) << "filled again";
  EXPECT_EQ(page_->ipv6FirewallPage.populated, 1);

  // Sharing mode 1 drops tab 81 from the middle of the row. The tabs after it move up, and the
  // IPv6 page must stay active although its index changes from 3 to 2.
  SetInt("bsRM", 1);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 80, 83, 84, 86}));
  EXPECT_EQ(tabs->GetActivePage(), &page_->ipv6Page);
  // Mode 2 brings the tab back in second place, not at the end. Its row is there again because the
  // session kept pmTa while the tab was away.
  SetInt("bsRM", 2);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(Tabs(), every);
  EXPECT_EQ(tabs->GetActivePage(), &page_->ipv6Page);
  EXPECT_EQ(Rows(page_->portMappingPage.List()), (std::vector<std::string>{"Port(s): 8080"}));
  for (int32_t code : every) EXPECT_EQ(page_->GetSubPage(code)->populated, 1) << code;
}

TEST_F(AdvancedPageSimTest, TheServiceFirewallTakesThePortMappingTab) {
  // Sharing mode 2 shows the mapping tab on a station without FrWl, so the only difference here is
  // which page fills that place.
  Preset({C("SySt"), C("FrWl")}, [this] { SetInt("bsRM", 2); });
  Show({C("SySt"), C("FrWl")});
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 82}));
  EXPECT_EQ(TabTitles()[1], "Port Mapping");
  // Both codes lead to the firewall page, so code that asks for port mapping by 81 still finds the
  // page in use. Tabs reports it as 82 only.
  EXPECT_EQ(page_->GetSubPage(81), &page_->firewallPage);
  EXPECT_EQ(page_->GetSubPage(82), &page_->firewallPage);
}

TEST_F(AdvancedPageSimTest, BlockingInTunnelModeAddsTheIPv6FirewallTabAtTheEnd) {
  SetIPv6(1, 1, false);
  Show({C("SySt"), C("ip6N"), C("ip6G"), C("i6NR"), C("ip6F"), C("ReDI")});
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 83, 84}));
  ShowTab(&page_->ipv6Page);
  // Choosing Tunnel is not enough to add tab 86. It takes the click on 6sfw, and the tab then
  // appears at once, without a refill or a store.
  Choose(page_->ipv6Page, C("6cfg"), IPv6SubPage::kModeTunnel);
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 83, 84})) << "blocking is off";
  CWnd *blocking = Control(page_->ipv6Page, C("6sfw"));
  ASSERT_NE(blocking, nullptr);
  ui::test::Click(blocking);
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 83, 84, 86}));
  // A tab added by a click has to be filled as well, not just inserted.
  EXPECT_EQ(page_->ipv6FirewallPage.populated, 1);
  // The control is looked up again, so the test does not depend on the earlier pointer outliving
  // the change of tabs.
  ui::test::Click(Control(page_->ipv6Page, C("6sfw")));
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 83, 84}));
}

// The session holds Tunnel, as a file or another station's settings leave
// it, on a station that does not offer Tunnel.
TEST_F(AdvancedPageSimTest, AModeTheStationDoesNotOfferIsShownAsItsValueAndKept) {
  SetIPv6(IPv6SubPage::kModeHost, 1, true);
  // The list leaves out ip6G. It is the one feature added before the write further down, where the
  // station has to offer Tunnel. The sheet first opens on Host, and Tunnel is put into the session
  // only afterwards.
  Show({C("SySt"), C("ip6N"), C("i6NR"), C("ip6F")});
  SetInt("6cfg", IPv6SubPage::kModeTunnel);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 83, 86})) << "with the IPv6 firewall";
  ShowTab(&page_->ipv6Page);
  IPv6SubPage &ipv6 = page_->ipv6Page;
  EXPECT_EQ(WindowText(ipv6.layoutManager.FindLabel(C("6cfg"))), "IPv6 Mode:");
  auto *popup = dynamic_cast<CComboBox *>(Control(ipv6, C("6cfg")));
  ASSERT_NE(popup, nullptr);
  // With nothing selected GetCurSel gives -1, which is no index to ask item data for.
  ASSERT_GE(popup->GetCurSel(), 0);
  // The item must carry the real mode value, since that is what identifies the choice. The text
  // alone would not show that storing keeps it.
  EXPECT_EQ(popup->GetItemData(popup->GetCurSel()), static_cast<DWORD_PTR>(IPv6SubPage::kModeTunnel));
  EXPECT_EQ(WindowText(popup), "Tunnel (Current)");
  // The page's other edits keep it: the station holds Tunnel once written
  // (read as a station that offers it, which keeps it).
  Choose(ipv6, C("6aut"), 0);
  ASSERT_TRUE(page_->Validate(false));
  ASSERT_TRUE(page_->StoreSettings());
  SetFeatures({C("SySt"), C("ip6N"), C("ip6G"), C("i6NR"), C("ip6F")});
  WriteAndReadBack();
  EXPECT_EQ(Value(C("6cfg")), "<integer>3</integer>");
}

TEST_F(AdvancedPageSimTest, HostConfiguredAutomaticallyShowsTheTwoPopupsAndStoresOnlyTheMode) {
  ShowIPv6TabConfiguredByHand(1);
  IPv6SubPage &ipv6 = page_->ipv6Page;
  ASSERT_NE(Control(ipv6, C("6Wad")), nullptr) << "configured by hand";
  // An address is typed first so that the switch to automatic has something to discard.
  Retype(Control(ipv6, C("6Wad")), u"2001:db8::5");
  Choose(ipv6, C("6aut"), 1);
  for (uint32_t code : {C("6cfg"), C("6aut")})
    EXPECT_NE(Control(ipv6, code), nullptr) << PropertyCodeToString(code);
  // The rows for addresses, prefix and gateway must be gone, not just disabled, so Control has to
  // return null for them.
  for (uint32_t code : {C("6Wad"), C("6Wfx"), C("6Wgw"), C("6Lad"), C("6Wte"), C("6sfw")})
    EXPECT_EQ(Control(ipv6, code), nullptr) << PropertyCodeToString(code);
  ASSERT_TRUE(page_->Validate(false));
  ASSERT_TRUE(page_->StoreSettings());
  // The mode was already 1, so 6aut is the only change to write. The address typed before the
  // switch must not be among the written settings.
  EXPECT_EQ(WriteAndReadBack(), (std::vector<std::string>{"6aut"}));
}

TEST_F(AdvancedPageSimTest, ATunnelsRemoteAddressMustBeIPv4) {
  ShowIPv6TabConfiguredByHand(3);
  // Either field may be empty. The last case pairs a good remote address with a LAN address that
  // has three colons in a row, so it fails only if the LAN field is checked too.
  const struct {
    const char16_t *remote;
    const char16_t *lan;
    bool valid;
  } cases[] = {{u"1.2.3", u"", false},
               {u"1.2.3.4", u"", true},
               {u"", u"", true},
               {u"1.2.3.4", u"fe80::1", true},
               {u"1.2.3.4", u"fe80:::1", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(CString(c.remote).ToUtf8() + " " + CString(c.lan).ToUtf8());
    // Both fields are typed anew in each round, so a bad value from one case cannot decide the
    // next.
    Retype(Control(page_->ipv6Page, C("6Wte")), c.remote);
    Retype(Control(page_->ipv6Page, C("6Lad")), c.lan);
    ExpectAddressChecks(c.valid);
  }
}

TEST_F(AdvancedPageSimTest, AHostsAddressTypedByHandMustBeIPv6) {
  ShowIPv6TabConfiguredByHand(1);
  // A well-formed IPv4 address is refused here, the reverse of the tunnel's remote address, while
  // an empty field passes in both.
  const struct {
    const char16_t *address;
    bool valid;
  } cases[] = {
      {u"2001:db8::5", true}, {u"", true}, {u"2001:db8:::5", false}, {u"10.0.1.5", false},
      // The field does not take the letters past hexadecimal: "bad:" is left.
      {u"bad:host", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(CString(c.address).ToUtf8());
    CWnd *field = Control(page_->ipv6Page, C("6Wad"));
    ASSERT_NE(field, nullptr);
    Retype(field, c.address);
    ExpectAddressChecks(c.valid);
  }
  // The last case left an invalid address in the field, so a good one is needed before the section
  // can be stored.
  Retype(Control(page_->ipv6Page, C("6Wad")), u"2001:db8::5");
  ASSERT_TRUE(page_->Validate(true));
  ASSERT_TRUE(page_->StoreSettings());
  // Mode and configuration were set by hand beforehand and not touched, so the address is the only
  // setting written.
  EXPECT_EQ(WriteAndReadBack(), (std::vector<std::string>{"6Wad"}));
  EXPECT_EQ(Value(C("6Wad")), "<string>2001:db8::5</string>");
}

TEST_F(AdvancedPageSimTest, ARouterStoresItsAddressesPrefixAndGatewayTypedByHand) {
  ShowIPv6TabConfiguredByHand(5);
  IPv6SubPage &ipv6 = page_->ipv6Page;
  for (uint32_t code : {C("6sfw"), C("6aut"), C("6Wad"), C("6Wfx"), C("6Wgw"), C("6Lad")})
    ASSERT_NE(Control(ipv6, code), nullptr) << PropertyCodeToString(code);
  EXPECT_EQ(Control(ipv6, C("6Wte")), nullptr) << "no tunnel in router mode";
  Retype(Control(ipv6, C("6Wad")), u"2001:db8::2");
  // The prefix is typed as text but stored as a number, which is why it reads back below as an
  // integer and the addresses as strings.
  Retype(Control(ipv6, C("6Wfx")), u"56");
  Retype(Control(ipv6, C("6Wgw")), u"2001:db8::1");
  Retype(Control(ipv6, C("6Lad")), u"2001:db8:0:1::1");
  ASSERT_TRUE(page_->Validate(true));
  ASSERT_TRUE(page_->StoreSettings());
  std::vector<std::string> written = WriteAndReadBack();
  // Sorting makes the comparison independent of the order in which the settings are written.
  std::sort(written.begin(), written.end());
  // The list is exact: the mode, 6aut and the blocking box were shown but not changed, so none of
  // them may appear.
  EXPECT_EQ(written, (std::vector<std::string>{"6Lad", "6Wad", "6Wfx", "6Wgw"}));
  EXPECT_EQ(Value(C("6Wad")), "<string>2001:db8::2</string>");
  EXPECT_EQ(Value(C("6Wfx")), "<integer>56</integer>");
  EXPECT_EQ(Value(C("6Wgw")), "<string>2001:db8::1</string>");
  EXPECT_EQ(Value(C("6Lad")), "<string>2001:db8:0:1::1</string>");
}

TEST_F(AdvancedPageSimTest, ATunnelStoresItsBlockingRemoteAddressGatewayAndAddressesTypedByHand) {
  ShowIPv6TabConfiguredByHand(3);
  IPv6SubPage &ipv6 = page_->ipv6Page;
  // Blocking starts off, so this one click turns it on, and it must read back as true.
  ui::test::Click(Control(ipv6, C("6sfw")));
  Retype(Control(ipv6, C("6Wte")), u"192.0.2.7");
  Retype(Control(ipv6, C("6Wad")), u"2001:db8::7");
  Retype(Control(ipv6, C("6Wgw")), u"2001:db8::1");
  Retype(Control(ipv6, C("6Lad")), u"2001:db8:0:2::1");
  ASSERT_TRUE(page_->Validate(true));
  ASSERT_TRUE(page_->StoreSettings());
  // The list of written settings is not looked at here. Each value is checked on its own,
  // including the mode, which has to stay 3.
  WriteAndReadBack();
  EXPECT_EQ(Value(C("6cfg")), "<integer>3</integer>");
  EXPECT_EQ(Value(C("6sfw")), "<true/>");
  EXPECT_EQ(Value(C("6Wte")), "<string>192.0.2.7</string>");
  EXPECT_EQ(Value(C("6Wad")), "<string>2001:db8::7</string>");
  EXPECT_EQ(Value(C("6Wgw")), "<string>2001:db8::1</string>");
  EXPECT_EQ(Value(C("6Lad")), "<string>2001:db8:0:2::1</string>");
}

TEST_F(AdvancedPageSimTest, AModeChosenInThePopupIsWritten) {
  // Each round starts from mode 3, which is not in the list, so every choice is a real change that
  // has to be written.
  for (int32_t mode : {0, 5, 1}) {
    SCOPED_TRACE(mode);
    // The sheet of the round before must go before a new one is shown. In the first round none has
    // been shown yet, so closing must also work then.
    CloseSheet();
    ShowIPv6TabConfiguredByHand(3);
    Choose(page_->ipv6Page, C("6cfg"), mode);
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(page_->StoreSettings());
    WriteAndReadBack();
    EXPECT_EQ(Value(C("6cfg")), "<integer>" + std::to_string(mode) + "</integer>");
  }
}

TEST_F(AdvancedPageSimTest, ASectionReadAndLeftAloneStoresNothing) {
  // The settings cover several tabs at once: IPv6 values here, a port mapping and a member below.
  // A page that rewrites what it has read would therefore show up as a change.
  SetIPv6(5, 0, true);
  Preset({C("SySt")}, [this] {
    SetSession(C("pmTa"),
               "<array><dict><key>PORT_MAP_PRIV_IP</key><string>10.0.1.5</string>"
               "<key>PORT_MAP_PRIV_PORT</key><string>80</string><key>PORT_MAP_PUB_PORT</key>"
               "<string>8080</string></dict></array>");
  });
  SetStation(C("dDsk"),
             "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>ann</string>"
             "<key>password</key><string>pw</string></dict></array></dict>");
  Show({C("SySt"), C("SAcC"), C("snCS"), C("ip6N"), C("ip6G"), C("i6NR"), C("ip6F"), C("ReDI"), C("HrMM")});
  // Visiting each tab gives every page the chance to build its controls and alter something. Going
  // back to the logging page afterwards means the last tab is left as well.
  for (int32_t code : Tabs()) ShowTab(page_->GetSubPage(code));
  ShowTab(&page_->loggingPage);
  ASSERT_TRUE(page_->Validate(false));
  ASSERT_TRUE(page_->StoreSettings());
  // Storing must succeed and still leave the session without changes, so values equal to those
  // read may not count as edits.
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

}  // namespace
