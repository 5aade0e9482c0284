// The README's disk station with values that the station holds and the
// pages could take for others (texts with blanks around them, in lower
// case, longer than a field takes; tables; boxes under others that are
// off): every tab of every section shown, the station's name edited, an
// Update; the station then holds what it held but for the name and the
// host name that follows it. Compared property by property in the
// simulated station's own store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_names.h"
#include "assistant/mini/mini_assistant.h"
#include "core/loop/task_queue.h"
#include "manual/pages/config_page.h"
#include "manual/wendock/access_control_sub_page.h"
#include "manual/wendock/base_station_sub_page.h"
#include "manual/wendock/wireless_sub_page.h"
#include "manual/wendock/wendock_page.h"
#include "station/common/station_constants.h"
#include "station/settings/connection_types.h"
#include "station/settings/wan_configuration.h"
#include "station/files/time_zones.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/sim/station/sim_file.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/combo_choice.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// A value the station holds at a path of its property list (compact XML).
struct Put {
  const char *path;
  const char *compact;
};

// Two access entries, one with a description of 21 bytes.
const Put kAccessList = {
    "acTa",
    "<data>AAAAAAAAAAIAAAAAAAAAAAARJAAAoUtpdGNoZW4AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAESQAAKJDYWbDqSB0YWJsZSBieS"
    "Bkb29yAAAAAAAAAAAAAAAAAAAA</data>"};

const std::vector<Put> kUnusual = {
    {"WiFi.radios.[1].raNm", "<string> Office  </string>"},
    {"WiFi.radios.[0].raNm", "<string>office 5 ghz network with a name of 32</string>"},
    {"syDN", "<string>  storeroom.example.  </string>"},
    {"syCt", "<string> Ann  Smith </string>"},
    {"syLo", "<string>Back Room </string>"},
    {"dhMg", "<string> Welcome </string>"},
    kAccessList,
    // A port mapping.
    {"pmTa", "<data>AAAAAAAAAAIAAAAAAAAAAAoAAQIAUB+QCgABAwAWCK4=</data>"},
    {"DRes",
     "<dict><key>dhcpReservations</key><array><dict><key>description</key><string> Printer </string>"
     "<key>type</key><integer>2</integer><key>macAddress</key><string>00:11:22:aa:bb:cc</string>"
     "<key>ipv4Address</key><string>10.0.1.20</string></dict></array></dict>"},
    {"dhLe", "<integer>90061</integer>"},
    {"snRW", "<string> community-rw </string>"},
};

// Music over Ethernet on, music streaming off.
const std::vector<Put> kEthernetMusicOnly = {
    {"auPr", "<true/>"}, {"auRR", "<integer>0</integer>"}, {"aWan", "<true/>"}};

// The capabilities of the README's disk station with music, printers and
// the wide-area services, and more.
std::vector<uint32_t> Features(const std::vector<uint32_t> &more) {
  std::vector<uint32_t> features = {C("wiPL"), C("sbDB"), C("GstN"), C("WPA-"), C("AES-"), C("MSto"), C("IntD"),
                                    C("UsDb"), C("wTHO"), C("RsIN"), C("afup"), C("SySt"), C("mDft"), C("SysL"),
                                    C("802n"), C("802a"), C("NDeH"), C("DRes"), C("snCS"), C("ip6N")};
  features.insert(features.end(), more.begin(), more.end());
  return features;
}

class StationKeptSimTest : public RealSheetTest {
 protected:
  void SetUp() override {
    RealSheetTest::SetUp();
    ASSERT_EQ(TaskQueue_Initialize(), 0);
    station_.SetRestartObserver([this](bool listening, const SimStore &store) {
      if (listening) after_ = store;
    });
  }
  void TearDown() override {
    station_.SetRestartObserver(nullptr);
    RealSheetTest::TearDown();
  }
  // The disk station with the values put, answering to its own password.
  void Serve(const std::vector<Put> &puts, const std::vector<uint32_t> &features) {
    const char *root = std::getenv("WD_SOURCE_DIR");
    KVOwned tree;
    ASSERT_EQ(SimFile_ReadPropertyList(std::string(root ? root : ".") + "/tests/station/fixtures/disk_station.plist",
                                       tree.out()),
              0);
    for (const Put &put : puts) {
      KVOwned value(ParseCompactXML(put.compact));
      ASSERT_NE(value.get(), nullptr) << put.path;
      const std::string path = put.path;
      const size_t dot = path.rfind('.');
      KVTypeRef holder = tree.get();
      if (dot != std::string::npos) {
        ASSERT_EQ(GetValueAtSubPath(tree.get(), path.substr(0, dot), &holder), 0) << path;
      }
      KVOwned key(KVStringCreateWithCString(nullptr, path.substr(dot == std::string::npos ? 0 : dot + 1).c_str(),
                                            kKVStringEncodingUTF8));
      ASSERT_EQ(KVDictionarySetValue(holder, key.get(), value.get()), 0) << path;
    }
    std::string failed;
    SimStore store;
    ASSERT_EQ(SimStore_LoadObject(tree.get(), &store, &failed), 0) << failed;
    station_.SetStore(store);
    SetFeatures(features);
    station_.SetPassword(std::string("walnut-admin"));
    session_->SetPassword("walnut-admin");
    // What the station holds after an Update of the name alone, with no
    // sheet: what it adds of its own on every write.
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
    ASSERT_EQ(session_->SetString(C("syNm"), "Storeroom One"), 0);
    WriteAndReadBack();
    before_ = after_;
  }
  // Every tab of every section the station has, shown in turn; touch
  // called on each.
  void VisitEveryTab(const std::function<void(ConfigPage *)> &touch = nullptr) {
    for (int32_t section : {kPageWendock, kPageInternet, kPageMusic, kPagePrinters, kPageDisks, kPageAdvanced}) {
      ConfigPage *page = sheet_->GetPageByCode(section);
      if (page == nullptr || !sheet_->SelectPage(section, -1)) continue;
      ui::test::Pump();
      for (int32_t tab : TabCodes(page)) {
        ConfigPage *shown = sheet_->SelectPage(section, tab);
        ASSERT_NE(shown, nullptr) << section << "/" << tab;
        ui::test::Pump();
        visited_.push_back(tab);
        if (touch) touch(shown);
      }
    }
  }
  // Every popup the tab shows opened and closed again without a choice.
  static void OpenAndCloseEveryPopup(ConfigPage *tab) {
    // Found again by name: an opened popup may fill the tab anew.
    std::vector<std::string> names;
    for (const LayoutEntry &entry : tab->layoutManager.Registry()) names.push_back(entry.name);
    for (const std::string &name : names) {
      auto *popup = dynamic_cast<CComboBox *>(tab->layoutManager.FindControl(name));
      if (!popup || !popup->IsWindowVisible() || !popup->IsWindowEnabled()) continue;
      popup->ShowDropDown(TRUE);
      ui::test::Pump();
      popup = dynamic_cast<CComboBox *>(tab->layoutManager.FindControl(name));
      if (popup) popup->ShowDropDown(FALSE);
      ui::test::Pump();
    }
  }
  // Every option dialog the tab opens with a button, closed with OK
  // untouched; the codes of those opened added to opened.
  static void FinishEveryOptionDialog(ConfigPage *tab, std::vector<std::string> *opened) {
    for (UINT id : {IDC_WIRELESS_OPTIONS, IDC_EDIT_CHANNELS, IDC_BASE_STATION_OPTIONS, IDC_EDIT_HOST_NAME}) {
      CWnd *button = tab->GetDlgItem(id);
      if (!button || !button->IsWindowVisible() || !button->IsWindowEnabled()) continue;
      ui::test::OnNextModal([opened](CDialog *dialog) {
        auto *assistant = dynamic_cast<MiniAssistant *>(dialog);
        ASSERT_NE(assistant, nullptr);
        opened->push_back(PropertyCodeToString(assistant->settingCode));
        assistant->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
      });
      ui::test::Click(button);
      ui::test::Pump();
      ASSERT_EQ(ui::test::PendingModalHandlers(), 0u) << "no dialog from button " << id;
    }
  }
  // The codes whose wire value differs between the stores, but for the
  // station's name and the host name that follows it.
  static std::vector<std::string> Differing(const SimStore &was, const SimStore &is) {
    auto edited = [](uint32_t code) { return code == C("syNm") || code == C("syDN"); };
    std::vector<std::string> differing;
    auto name = [](uint32_t code) {
      std::string text(4, ' ');
      for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>(code >> (24 - 8 * i));
      return text;
    };
    auto hex = [](const std::vector<uint8_t> &bytes) {
      std::string text;
      char two[4];
      for (size_t i = 0; i < bytes.size() && i < 48; ++i) {
        snprintf(two, sizeof two, "%02x", bytes[i]);
        text += two;
      }
      return text;
    };
    for (const auto &[code, bytes] : was) {
      auto found = is.find(code);
      if (edited(code)) continue;
      if (found == is.end()) {
        differing.push_back(name(code) + " gone");
      } else if (found->second != bytes) {
        differing.push_back(name(code) + " " + hex(bytes) + " -> " + hex(found->second));
      }
    }
    for (const auto &[code, bytes] : is) {
      if (!was.count(code) && !edited(code)) differing.push_back(name(code) + " added");
    }
    return differing;
  }
  // The station's name typed anew, every page committed and the Update
  // written: after_ holds what the station holds then.
  void RenameAndUpdate() {
    TypeStationName(u"Storeroom Two");
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
  }
  // The LAN on 10.0.1, the guest range on 10.0.5: the DHCP tab shown.
  void ShowDHCPWithTheGuestRangeApart(ConfigPage **dhcp) {
    ASSERT_NO_FATAL_FAILURE(Serve({{"laIP", "<string>10.0.1.1</string>"},
                                   {"gnBg", "<string>10.0.5.2</string>"},
                                   {"gnEn", "<string>10.0.5.100</string>"}},
                                  Features({})));
    ReadAndShow();
    *dhcp = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageInternet, kPageInternet + 3));
    ASSERT_NE(*dhcp, nullptr);
    ui::test::Pump();
  }
  // A field of the DHCP tab typed, then left for the lease field, found
  // anew: a new network makes the tab's controls anew.
  static void TypeAndLeave(ConfigPage *dhcp, UINT id, const char16_t *text) {
    CWnd *field = dhcp->GetDlgItem(id);
    ASSERT_NE(field, nullptr) << id;
    field->SetFocus();
    ui::test::Pump();
    Retype(field, text);
    CWnd *lease = dhcp->layoutManager.FindControlForCode(C("dhLe"));
    ASSERT_NE(lease, nullptr);
    lease->SetFocus();
    ui::test::Pump();
  }
  // Every text field of every tab typed over and back, the name edited, an
  // Update: the station holds what it held.
  void TypeEveryFieldBack(const std::vector<Put> &puts);

  SimStore before_, after_;
  std::vector<int32_t> visited_;
};

TEST_F(StationKeptSimTest, EveryTabShownAndANameEditedLeavesTheRestAsHeld) {
  ASSERT_NO_FATAL_FAILURE(Serve(kUnusual, Features({})));
  ReadAndShow();
  VisitEveryTab();
  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
  EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{});
  RecordProperty("tabs", ::testing::PrintToString(visited_));
  EXPECT_GE(visited_.size(), 17u) << ::testing::PrintToString(visited_);
}

// Every text field of every tab typed over and typed back as it was: the
// tabs' own stores run, and the station keeps every setting. The networks'
// third octets are left: a network typed over moves the LAN address and
// the guest range with it.
TEST_F(StationKeptSimTest, EveryFieldTypedOverAndBackLeavesTheStationAsHeld) {
  // The Internet tabs of each kind of connection, the IPv6 tab set by hand.
  const struct {
    const char *name;
    std::vector<Put> connection;
  } cases[] = {
      {"Ethernet, by DHCP", {}},
      {"Ethernet, by hand",
       {{"waCV", "<integer>1024</integer>"},
        {"waIP", "<string>192.0.2.77</string>"},
        {"waSM", "<string>255.255.255.128</string>"},
        {"waRA", "<string>192.0.2.1</string>"}}},
      {"PPPoE",
       {{"waIn", "<integer>16</integer>"},
        {"waCV", "<integer>2304</integer>"},
        {"peUN", "<string> dialer </string>"},
        {"peSN", "<string>Provider </string>"}}},
      {"IPv6 router by hand",
       {{"6cfg", "<integer>5</integer>"},
        {"6aut", "<false/>"},
        {"6Wad", "<string>2001:db8:0:1::5</string>"},
        {"6Wfx", "<integer>64</integer>"},
        {"6Wgw", "<string>2001:db8:0:1::1</string>"},
        {"6Lad", "<string>2001:db8:0:2::1</string>"}}},
      {"IPv6 tunnel by hand",
       {{"6cfg", "<integer>3</integer>"},
        {"6aut", "<false/>"},
        {"6Wte", "<string>198.51.100.7</string>"},
        {"6Wad", "<string>2001:db8:0:1::5</string>"},
        {"6Wgw", "<string>2001:db8:0:1::1</string>"},
        {"6Lad", "<string>2001:db8:0:2::1</string>"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    std::vector<Put> puts = kUnusual;
    puts.insert(puts.end(), c.connection.begin(), c.connection.end());
    ASSERT_NO_FATAL_FAILURE(TypeEveryFieldBack(puts));
  }
}

void StationKeptSimTest::TypeEveryFieldBack(const std::vector<Put> &puts) {
  ASSERT_NO_FATAL_FAILURE(Serve(puts, Features({})));
  ReadAndShow();
  std::vector<std::string> typed;
  VisitEveryTab([&typed](ConfigPage *tab) {
    // Found again by name: a field typed in may fill the tab anew.
    std::vector<std::string> names;
    for (const LayoutEntry &entry : tab->layoutManager.Registry()) names.push_back(entry.name);
    for (const std::string &name : names) {
      auto *field = dynamic_cast<CEdit *>(tab->layoutManager.FindControl(name));
      if (!field || !field->IsWindowVisible() || !field->IsWindowEnabled() || (field->GetStyle() & ES_READONLY) ||
          name.find(kIPv4ThirdOctetSuffix) != std::string::npos) {
        continue;
      }
      CString held;
      field->GetWindowText(held);
      Retype(field, u"7");
      Retype(field, held.GetString());
      ui::test::Pump();
      typed.push_back(std::to_string(tab->pageCode) + ":" + name);
    }
  });
  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
  EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{});
  RecordProperty("typed", ::testing::PrintToString(typed));
  EXPECT_GE(typed.size(), 15u) << ::testing::PrintToString(typed);
}

// The LAN address on host 254, the DHCP range from 2 to 200: a range
// field the keyboard passes through, or a host typed in the range, leaves
// the station its LAN address and its guest range.
TEST_F(StationKeptSimTest, TheDHCPRangesFieldsLeaveTheLANAddressAsHeld) {
  const struct {
    const char *name;
    UINT field;  // the window id of the field; 0: the end host's
    const char16_t *typed;  // null: only focused and left
    std::vector<std::string> changed;
  } cases[] = {
      {"the first host passed through", kDHCPHostId, nullptr, {}},
      {"the last host passed through", 0, nullptr, {}},
      {"the third octet passed through", kDHCPThirdOctetId, nullptr, {}},
      {"the first host typed", kDHCPHostId, u"10", {"dhBg 0a000102 -> 0a00010a"}},
      {"the third octet typed over and back", kDHCPThirdOctetId, u"7", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve({{"laIP", "<string>10.0.1.254</string>"},
                                   {"gnBg", "<string>172.16.42.2</string>"},
                                   {"gnEn", "<string>172.16.42.100</string>"}},
                                  Features({})));
    ReadAndShow();
    auto *dhcp = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageInternet, kPageInternet + 3));
    ASSERT_NE(dhcp, nullptr);
    ui::test::Pump();
    CWnd *field = c.field ? dhcp->GetDlgItem(c.field) : dhcp->layoutManager.FindControlForCode(C("dhEn"));
    CWnd *lease = dhcp->layoutManager.FindControlForCode(C("dhLe"));
    ASSERT_NE(field, nullptr);
    ASSERT_NE(lease, nullptr);
    CString held;
    field->GetWindowText(held);
    field->SetFocus();
    ui::test::Pump();
    if (c.typed) Retype(field, c.typed);
    // A new network makes the tab's controls anew.
    lease = dhcp->layoutManager.FindControlForCode(C("dhLe"));
    ASSERT_NE(lease, nullptr);
    lease->SetFocus();
    ui::test::Pump();
    if (c.field == kDHCPThirdOctetId && c.typed) {
      // Typed back as it was.
      field = dhcp->GetDlgItem(c.field);
      ASSERT_NE(field, nullptr);
      field->SetFocus();
      ui::test::Pump();
      Retype(field, held.GetString());
      lease = dhcp->layoutManager.FindControlForCode(C("dhLe"));
      ASSERT_NE(lease, nullptr);
      lease->SetFocus();
      ui::test::Pump();
    }
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    EXPECT_EQ(Differing(before_, after_), c.changed);
  }
}

// Access control off over a list the station keeps: the mode chosen again
// in its popup leaves the list.
TEST_F(StationKeptSimTest, AccessControlOffChosenAgainKeepsTheStationsList) {
  ASSERT_NO_FATAL_FAILURE(Serve({kAccessList}, Features({})));
  ReadAndShow();
  auto *access = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 5));
  ASSERT_NE(access, nullptr);
  ui::test::Pump();
  ChooseItemWithData(access->layoutManager.FindControlForCode(C("bsAT")), AccessControlSubPage::kModeOff, "bsAT");
  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
  EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{});
}

// A box shown under another that is off shows itself off, and disabled;
// the station holds it on: an Update of the name leaves it on.
TEST_F(StationKeptSimTest, ABoxShownOffUnderAnotherThatIsOffKeepsWhatTheStationHolds) {
  const struct {
    const char *name;
    std::vector<Put> puts;
    std::vector<uint32_t> more;
  } cases[] = {
      {"disks advertised wide-area, not shared over the WAN", {{"usbF", "<integer>512</integer>"}}, {}},
      {"printers advertised wide-area, not shared over the WAN", {{"usbF", "<integer>256</integer>"}}, {C("RePr")}},
      {"USB devices advertised wide-area, not shared over the WAN",
       {{"RUfl", "<integer>5</integer>"}},
       {C("FUSB"), C("RePr")}},
      {"music over Ethernet, streaming off", kEthernetMusicOnly, {}},
      {"set-up advertised wide-area, no set-up over the WAN", {{"waNM", "<true/>"}, {"wbAC", "<true/>"}}, {C("NoMW")}},
      {"SNMP over the WAN, SNMP off", {{"snAF", "<integer>2</integer>"}}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve(c.puts, Features(c.more)));
    ReadAndShow();
    VisitEveryTab();
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{});
  }
}

// The user's own edits on the tabs that keep what the station holds: each
// reaches the station.
TEST_F(StationKeptSimTest, WhatTheUserChangesReachesTheStation) {
  auto click = [](uint32_t code) {
    return [code](ConfigPage *tab) {
      CWnd *box = tab->layoutManager.FindControlForCode(code);
      ASSERT_NE(box, nullptr) << code;
      ui::test::Click(box);
      ui::test::Pump();
    };
  };
  auto inTurn = [](std::function<void(ConfigPage *)> a, std::function<void(ConfigPage *)> b,
                 std::function<void(ConfigPage *)> c = nullptr) {
    return [a, b, c](ConfigPage *tab) {
      a(tab);
      b(tab);
      if (c) c(tab);
    };
  };
  auto typeDMZ = [](const char16_t *text) {
    return [text](ConfigPage *tab) {
      CWnd *field = tab->layoutManager.FindControlForCode(C("nDMZ"));
      ASSERT_NE(field, nullptr);
      field->SetFocus();
      Retype(field, text);
      ui::test::Pump();
    };
  };
  auto chooseAccess = [](int32_t mode) {
    return [mode](ConfigPage *tab) {
      auto *popup = dynamic_cast<CComboBox *>(tab->layoutManager.FindControlForCode(C("bsAT")));
      ASSERT_NE(popup, nullptr);
      ASSERT_GE(popup->GetCurSel(), 0);
      ASSERT_NE(static_cast<int32_t>(popup->GetItemData(popup->GetCurSel())), mode) << "another mode shown first";
      ChooseItemWithData(tab->layoutManager.FindControlForCode(C("bsAT")), mode, "bsAT");
      ui::test::Pump();
    };
  };
  const std::vector<Put> disksWideOnly = {{"usbF", "<integer>512</integer>"}};
  const std::vector<Put> printersWideOnly = {{"usbF", "<integer>256</integer>"}};
  const std::vector<Put> setupWideOnly = {{"waNM", "<true/>"}, {"wbAC", "<true/>"}};
  const int32_t storage = kPageDisks + 1;
  const int32_t baseStation = kPageWendock + 3;
  const struct {
    const char *name;
    std::vector<Put> puts;
    std::vector<uint32_t> more;
    int32_t section, tab;
    std::function<void(ConfigPage *)> act;
    std::vector<std::pair<uint32_t, bool>> boxes;  // as the station holds them after
    std::vector<std::string> changed;              // codes whose wire value differs, but for the name
  } cases[] = {
      {"disks: WAN turned on brings the wide-area box back", disksWideOnly, {}, kPageDisks, storage,
       click(C("bsRF")), {{C("bsRF"), true}, {C("bsWF"), true}}, {"usbF"}},
      {"disks: WAN on, wide-area unticked", disksWideOnly, {}, kPageDisks, storage,
       inTurn(click(C("bsRF")), click(C("bsWF"))), {{C("bsRF"), true}, {C("bsWF"), false}}, {"usbF"}},
      {"disks: WAN on, wide-area unticked, WAN off", disksWideOnly, {}, kPageDisks, storage,
       inTurn(click(C("bsRF")), click(C("bsWF")), click(C("bsRF"))), {{C("bsRF"), false}, {C("bsWF"), false}},
       {"usbF"}},
      {"disks: WAN on and off again", disksWideOnly, {}, kPageDisks, storage,
       inTurn(click(C("bsRF")), click(C("bsRF"))), {{C("bsRF"), false}, {C("bsWF"), true}}, {}},
      {"printers: WAN turned on", printersWideOnly, {C("RePr")}, kPagePrinters, kPagePrinters,
       click(C("bsRP")), {{C("bsRP"), true}, {C("bsWP"), true}}, {"usbF"}},
      {"printers: WAN on, wide-area unticked, WAN off", printersWideOnly, {C("RePr")}, kPagePrinters,
       kPagePrinters, inTurn(click(C("bsRP")), click(C("bsWP")), click(C("bsRP"))),
       {{C("bsRP"), false}, {C("bsWP"), false}}, {"usbF"}},
      {"set-up: WAN turned on", setupWideOnly, {C("NoMW")}, kPageWendock, baseStation, click(C("bsWC")),
       {{C("bsWC"), true}, {C("wbAC"), true}}, {"waNM"}},
      {"set-up: WAN on, wide-area unticked, WAN off", setupWideOnly, {C("NoMW")}, kPageWendock, baseStation,
       inTurn(click(C("bsWC")), click(C("wbAC")), click(C("bsWC"))), {{C("bsWC"), false}, {C("wbAC"), false}},
       {"wbAC"}},
      {"NAT: the default host emptied", {{"nDMZ", "<string>10.0.1.9</string>"}}, {}, kPageInternet,
       kPageInternet + 4, typeDMZ(u""), {}, {"nDMZ"}},
      {"NAT: the default host typed as 0", {{"nDMZ", "<string>10.0.1.9</string>"}}, {}, kPageInternet,
       kPageInternet + 4, typeDMZ(u"0"), {}, {"nDMZ"}},
      {"music: streaming turned on brings over Ethernet back", kEthernetMusicOnly, {}, kPageMusic, kPageMusic,
       click(C("auRR")), {{C("auRR"), true}, {C("aWan"), true}}, {"auRR"}},
      {"music: streaming on, over Ethernet unticked", kEthernetMusicOnly, {}, kPageMusic, kPageMusic,
       inTurn(click(C("auRR")), click(C("aWan"))), {{C("auRR"), true}, {C("aWan"), false}}, {"aWan", "auRR"}},
      {"music: streaming on and off again", kEthernetMusicOnly, {}, kPageMusic, kPageMusic,
       inTurn(click(C("auRR")), click(C("auRR"))), {{C("auRR"), false}, {C("aWan"), true}}, {}},
      {"guest network: the box unticked", {}, {}, kPageWendock, kPageWendock + 4, click(C("bsGE")), {}, {"WiFi"}},
      {"access control: off chosen over a list", {kAccessList, {"WiFi.radios.[0].acEn", "<true/>"}, {"WiFi.radios.[1].acEn", "<true/>"}}, {}, kPageWendock,
       kPageWendock + 5, chooseAccess(AccessControlSubPage::kModeOff), {}, {"WiFi", "acTa"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve(c.puts, Features(c.more)));
    ReadAndShow();
    ASSERT_NE(sheet_->SelectPage(c.section, -1), nullptr);
    ui::test::Pump();
    ConfigPage *tab = sheet_->SelectPage(c.section, c.tab);
    ASSERT_NE(tab, nullptr);
    ui::test::Pump();
    ASSERT_NO_FATAL_FAILURE(c.act(tab));
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    for (const auto &[code, on] : c.boxes) {
      bool held = !on;
      EXPECT_EQ(session_->GetBool(code, held), 0) << code;
      EXPECT_EQ(held, on) << code;
    }
    std::vector<std::string> changed;
    for (const std::string &line : Differing(before_, after_)) changed.push_back(line.substr(0, 4));
    EXPECT_EQ(changed, c.changed);
  }
}

// The DHCP network's third octet typed as the guest network's: the LAN
// address moves with it, and the guest range past it.
TEST_F(StationKeptSimTest, TheDHCPNetworkTypedOverMovesTheLANAddressAndTheGuestRange) {
  ConfigPage *dhcp = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowDHCPWithTheGuestRangeApart(&dhcp));
  CWnd *third = dhcp->GetDlgItem(kDHCPThirdOctetId);
  CWnd *guestThird = dhcp->GetDlgItem(kGuestThirdOctetId);
  ASSERT_NE(third, nullptr);
  ASSERT_NE(guestThird, nullptr);
  CString guestShown, thirdShown;
  guestThird->GetWindowText(guestShown);
  third->GetWindowText(thirdShown);
  const int guest = std::stoi(guestShown.ToUtf8());
  ASSERT_NE(guestShown, thirdShown);
  std::string guestHeld;
  ASSERT_EQ(session_->GetString(C("bsGD"), guestHeld), 0);
  third->SetFocus();
  Retype(third, guestShown.GetString());
  dhcp->layoutManager.FindControlForCode(C("dhLe"))->SetFocus();
  ui::test::Pump();
  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
  std::string lan, begin, guestAfter;
  ASSERT_EQ(session_->GetString(C("laIP"), lan), 0);
  ASSERT_EQ(session_->GetString(C("dhBg"), begin), 0);
  ASSERT_EQ(session_->GetString(C("bsGD"), guestAfter), 0);
  const std::string network = "." + std::to_string(guest) + ".";
  EXPECT_EQ(lan, "10.0" + network + "1");
  EXPECT_NE(begin.find(network), std::string::npos) << begin;
  EXPECT_NE(guestAfter.find("." + std::to_string(guest + 1) + "."), std::string::npos) << guestHeld << " -> " << guestAfter;
}

// The guest range's third octet typed, then the DHCP network typed over
// and back to the station's: the move is taken back, the guest range the
// user typed before it reaches the station.
TEST_F(StationKeptSimTest, AGuestRangeTypedBeforeTheNetworkMovesAndComesBackIsWritten) {
  ConfigPage *dhcp = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowDHCPWithTheGuestRangeApart(&dhcp));
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(dhcp, kGuestThirdOctetId, u"9"));
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(dhcp, kDHCPThirdOctetId, u"7"));
  ASSERT_NO_FATAL_FAILURE(TypeAndLeave(dhcp, kDHCPThirdOctetId, u"1"));
  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
  std::string lan, guestBegin, guestEnd;
  ASSERT_EQ(session_->GetString(C("laIP"), lan, kModeDevice), 0);
  ASSERT_EQ(session_->GetString(C("gnBg"), guestBegin, kModeDevice), 0);
  ASSERT_EQ(session_->GetString(C("gnEn"), guestEnd, kModeDevice), 0);
  EXPECT_EQ(lan, "10.0.1.1");
  EXPECT_EQ(guestBegin.substr(0, 7), "10.0.9.") << guestBegin;
  EXPECT_EQ(guestEnd.substr(0, 7), "10.0.9.") << guestEnd;
}

// The DHCP network typed over and back to the station's, with what the
// user does between: the station gets a LAN address on its DHCP network
// and a guest range off it.
TEST_F(StationKeptSimTest, TheDHCPNetworkTypedBackKeepsTheLANAndTheGuestRangeApart) {
  const struct {
    const char *name;
    // Between the move and the move back: a guest third octet typed (or
    // null), and whether the session takes a network of 10.0.3 and the
    // pages are filled anew, as an import leaves them.
    const char16_t *guestTyped;
    bool filledAnew;
    const char *lan, *guestNetwork;
  } cases[] = {
      {"moved and back", nullptr, false, "10.0.1.1", "10.0.5."},
      {"moved, the guest range typed onto the station's network, back", u"1", false, "10.0.1.1", "10.0.2."},
      {"moved, another network filled anew, back", nullptr, true, "10.0.1.1", "10.0.5."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ConfigPage *dhcp = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowDHCPWithTheGuestRangeApart(&dhcp));
    ASSERT_NO_FATAL_FAILURE(TypeAndLeave(dhcp, kDHCPThirdOctetId, u"7"));
    if (c.guestTyped) {
      ASSERT_NO_FATAL_FAILURE(TypeAndLeave(dhcp, kGuestThirdOctetId, c.guestTyped));
    }
    if (c.filledAnew) {
      ASSERT_EQ(session_->SetString(C("dhBg"), "10.0.3.2"), 0);
      ASSERT_EQ(session_->SetString(C("dhEn"), "10.0.3.200"), 0);
      ASSERT_EQ(session_->SetString(C("laIP"), "10.0.3.1"), 0);
      sheet_->PopulateAllPages(true);
      ui::test::Pump();
    }
    ASSERT_NO_FATAL_FAILURE(TypeAndLeave(dhcp, kDHCPThirdOctetId, u"1"));
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    std::string lan, guestBegin;
    ASSERT_EQ(session_->GetString(C("laIP"), lan, kModeDevice), 0);
    ASSERT_EQ(session_->GetString(C("gnBg"), guestBegin, kModeDevice), 0);
    EXPECT_EQ(lan, c.lan);
    EXPECT_EQ(guestBegin.substr(0, 7), c.guestNetwork) << guestBegin;
  }
}

// The connection chosen as another and then as the station's own again:
// nothing the other connection wrote reaches the station; what the user
// typed meanwhile does.
TEST_F(StationKeptSimTest, TheConnectionChosenBackWritesNothingTheOtherConnectionSet) {
  const std::vector<Put> pppoe = {{"waIn", "<integer>16</integer>"},
                                  {"waCV", "<integer>2304</integer>"},
                                  {"peUN", "<string>dialer</string>"}};
  const struct {
    const char *name;
    std::vector<Put> puts;
    int32_t other, own;
    const char16_t *typed;  // the PPPoE account typed on the other connection, or null
    bool manualFirst;       // the TCP/IP tab's method chosen as by hand before all
    std::vector<std::string> changed;
  } cases[] = {
      {"Ethernet: PPPoE chosen and Ethernet again", {}, kConnectPPPoE, kConnectEthernet, nullptr, false, {}},
      {"Ethernet: PPPoE chosen, an account typed, Ethernet again", {}, kConnectPPPoE, kConnectEthernet, u"someone",
       false, {"peUN"}},
      {"Ethernet: by hand chosen, PPPoE chosen, Ethernet again", {}, kConnectPPPoE, kConnectEthernet, nullptr, true,
       {"waCV"}},
      {"PPPoE: Ethernet chosen and PPPoE again", pppoe, kConnectEthernet, kConnectPPPoE, nullptr, false, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve(c.puts, Features({})));
    ReadAndShow();
    ASSERT_NE(sheet_->SelectPage(kPageInternet, -1), nullptr);
    ui::test::Pump();
    if (c.manualFirst) {
      auto *tcpip = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageInternet, kPageInternet + 1));
      ASSERT_NE(tcpip, nullptr);
      ui::test::Pump();
      ChooseItemWithData(tcpip->layoutManager.FindControlForCode(C("waCV")), kConfigureManually, "waCV");
      ui::test::Pump();
    }
    auto *tab = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageInternet, kPageInternet));
    ASSERT_NE(tab, nullptr);
    ui::test::Pump();
    auto choose = [tab](int32_t type) {
      ChooseItemWithData(tab->layoutManager.FindControlForCode(C("bsIC")), type, "bsIC");
      ui::test::AdvanceClock(1000);  // the tabs' refill
      ui::test::Pump();
    };
    ASSERT_NO_FATAL_FAILURE(choose(c.other));
    if (c.typed) {
      CWnd *account = tab->layoutManager.FindControlForCode(C("peUN"));
      ASSERT_NE(account, nullptr);
      account->SetFocus();
      Retype(account, c.typed);
      ui::test::Pump();
    }
    ASSERT_NO_FATAL_FAILURE(choose(c.own));
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    // The clock advanced for the refills moves the time of the write (ctim).
    std::vector<std::string> changed;
    for (const std::string &line : Differing(before_, after_)) {
      if (line.substr(0, 4) != "ctim") changed.push_back(line.substr(0, 4));
    }
    EXPECT_EQ(changed, c.changed) << ::testing::PrintToString(Differing(before_, after_));
  }
}

// Music over Ethernet held apart from what the streaming rule shows: the
// sheet opened, the Music section never shown, the name edited and an
// Update: the station keeps it.
TEST_F(StationKeptSimTest, MusicOverEthernetHeldApartFromStreamingIsKeptWithTheSectionNeverShown) {
  const struct {
    const char *name;
    std::vector<Put> puts;
  } cases[] = {
      {"streaming off, over Ethernet on", kEthernetMusicOnly},
      {"joining, streaming on, over Ethernet off",
       {{"auPr", "<true/>"},
        {"auRR", "<integer>1</integer>"},
        {"aWan", "<false/>"},
        {"WiFi.radios.[0].raSt", "<integer>1</integer>"},
        {"WiFi.radios.[1].raSt", "<integer>1</integer>"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve(c.puts, Features({})));
    ReadAndShow();
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{});
  }
}

// A network mode outside the mode popup's choices (joining without BSTA,
// WDS without WDS-): every popup of the Wireless tab opened and closed
// without a choice, the network's name typed, an Update: each radio keeps
// its mode.
TEST_F(StationKeptSimTest, WirelessPopupsOpenedAndClosedKeepTheStationsMode) {
  const struct {
    const char *name;
    std::vector<Put> puts;
  } cases[] = {
      {"joining",
       {{"WiFi.radios.[0].raSt", "<integer>1</integer>"}, {"WiFi.radios.[1].raSt", "<integer>1</integer>"}}},
      {"WDS", {{"WiFi.radios.[0].wdFl", "<integer>1</integer>"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve(c.puts, Features({})));
    ReadAndShow();
    auto *wireless = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 1));
    ASSERT_NE(wireless, nullptr);
    ui::test::Pump();
    auto *mode = dynamic_cast<CComboBox *>(wireless->layoutManager.FindControlForCode(C("bsNM")));
    ASSERT_NE(mode, nullptr);
    CString shown;
    mode->GetLBText(mode->GetCurSel(), shown);
    OpenAndCloseEveryPopup(wireless);
    mode = dynamic_cast<CComboBox *>(wireless->layoutManager.FindControlForCode(C("bsNM")));
    ASSERT_NE(mode, nullptr);
    CString reshown;
    mode->GetLBText(mode->GetCurSel(), reshown);
    EXPECT_EQ(reshown, shown) << reshown.ToUtf8();
    CWnd *network = wireless->layoutManager.FindControlForCode(C("raNm"));
    ASSERT_NE(network, nullptr);
    Retype(network, u"Storeroom Net");
    ui::test::Pump();
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    for (const Put &put : c.puts) {
      EXPECT_EQ(CompactXML(session_->GetValueAtPath(put.path, kModeDevice)), put.compact) << put.path;
    }
  }
}

// A time zone the table does not name, from an older table: a rename
// without the sheet, and one with every tab shown, keep the station's zone.
TEST_F(StationKeptSimTest, AZoneOutsideTheTableIsKept) {
  const Put zone = {"timz",
                    "<dict><key>zoneName</key><string>Atlantis/Lost_City</string><key>zoneFile</key>"
                    "<string>Atlantis/Lost_City</string><key>zoneVersion</key><string>0000a</string></dict>"};
  ASSERT_NO_FATAL_FAILURE(Serve({zone}, Features({C("RTCl")})));
  auto zoneName = [this] {
    char *name = nullptr;
    EXPECT_EQ(KVExtractFormatted(session_->GetValue(C("timz"), kModeDevice), &name, "zoneName:utf8"), 0);
    std::string text = name ? name : "";
    free(name);
    return text;
  };
  EXPECT_EQ(zoneName(), "Atlantis/Lost_City") << "a rename without the sheet";
  ReadAndShow();
  VisitEveryTab();
  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
  EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{});
  EXPECT_EQ(zoneName(), "Atlantis/Lost_City") << "a rename with every tab shown";
}

// The time-zone popup over a zone the table does not name shows it as the
// station's own item, selected, with nothing pending; another zone chosen is
// written, and the own item chosen again keeps the station's zone.
TEST_F(StationKeptSimTest, AZoneOutsideTheTableIsShownAsTheStationsOwn) {
  const Put zone = {"timz",
                    "<dict><key>zoneName</key><string>Atlantis/Lost_City</string><key>zoneFile</key>"
                    "<string>Atlantis/Lost_City</string><key>zoneVersion</key><string>0000a</string></dict>"};
  const char *own = "Atlantis/Lost_City";
  const struct {
    const char *name;
    std::vector<const char *> chosen;  // zones chosen in turn
    const char *held;                  // the station's zone after the Update
  } cases[] = {
      {"the popup opened and closed", {}, own},
      {"the station's own chosen", {own}, own},
      {"another zone chosen", {"Europe/Paris"}, "Europe/Paris"},
      {"another zone chosen, then the station's own", {"Europe/Paris", own}, own},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve({zone}, Features({C("RTCl")})));
    ReadAndShow();
    auto *tab = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 3));
    ASSERT_NE(tab, nullptr);
    ui::test::Pump();
    auto popup = [tab] { return dynamic_cast<CComboBox *>(tab->layoutManager.FindControlForCode(C("bsTZ"))); };
    ASSERT_NE(popup(), nullptr);
    OpenAndCloseEveryPopup(tab);
    ASSERT_GE(popup()->GetCurSel(), 0);
    CString shown;
    popup()->GetLBText(popup()->GetCurSel(), shown);
    EXPECT_EQ(shown.ToUtf8(), "Atlantis/Lost_City (Current)");
    ASSERT_TRUE(sheet_->CommitAllPages());
    EXPECT_FALSE(session_->HasUnsavedChanges()) << "pending";
    for (const char *chosen : c.chosen) {
      // The station's own item holds -1.
      const int32_t data = chosen == own ? -1 : FindTimeZoneIndex(chosen);
      ASSERT_NO_FATAL_FAILURE(ChooseItemWithData(popup(), data, chosen));
    }
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    char *name = nullptr;
    EXPECT_EQ(KVExtractFormatted(session_->GetValue(C("timz"), kModeDevice), &name, "zoneName:utf8"), 0);
    EXPECT_EQ(std::string(name ? name : ""), c.held);
    free(name);
  }
}

// The station's guest network on its second radio alone: the guest box
// left alone keeps the first radio without one; unticked and ticked again,
// it is turned on at every radio, as a tick from off is, with the name and
// security the tab shows.
TEST_F(StationKeptSimTest, TheGuestBoxTickedAgainTurnsTheGuestNetworkOnAtEveryRadio) {
  const struct {
    const char *name;
    int clicks;
    bool firstRadioHasOne;
  } cases[] = {
      {"the tab only shown", 0, false},
      {"unticked and ticked again", 2, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(Serve({}, Features({})));
    ASSERT_EQ(session_->GetValueAtPath("WiFi.radios.[0].vaps", kModeDevice), nullptr);
    ReadAndShow();
    ASSERT_NE(sheet_->SelectPage(kPageWendock, -1), nullptr);
    ui::test::Pump();
    auto *tab = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 4));
    ASSERT_NE(tab, nullptr);
    ui::test::Pump();
    for (int i = 0; i < c.clicks; ++i) {
      CWnd *box = tab->layoutManager.FindControlForCode(C("bsGE"));
      ASSERT_NE(box, nullptr);
      ui::test::Click(box);
      ui::test::Pump();
    }
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    // The first radio's entry, when made, carries what the tab shows.
    KVTypeRef made = session_->GetValueAtPath("WiFi.radios.[0].vaps", kModeDevice);
    ASSERT_EQ(made != nullptr, c.firstRadioHasOne);
    for (int32_t radio : {0, 1}) {
      if (radio == 0 && !made) continue;
      SCOPED_TRACE(radio);
      const std::string entry = "WiFi.radios.[" + std::to_string(radio) + "].vaps.[0].";
      EXPECT_EQ(CompactXML(session_->GetValueAtPath((entry + "Enabled").c_str(), kModeDevice)), "<true/>");
      EXPECT_EQ(CompactXML(session_->GetValueAtPath((entry + "raNm").c_str(), kModeDevice)),
                "<string>Office Guest</string>");
      EXPECT_EQ(CompactXML(session_->GetValueAtPath((entry + "raWM").c_str(), kModeDevice)), "<integer>4</integer>");
    }
  }
}

// The network mode chosen as extending, the Music section shown, the mode
// chosen back: the station keeps music over Ethernet as it holds it.
TEST_F(StationKeptSimTest, MusicOverEthernetIsKeptWhenTheModeGoesToExtendingAndBack) {
  ASSERT_NO_FATAL_FAILURE(
      Serve({{"auPr", "<true/>"}, {"auRR", "<integer>1</integer>"}, {"aWan", "<false/>"}}, Features({C("DWDS")})));
  ReadAndShow();
  auto chooseMode = [this](int32_t mode) {
    ASSERT_NE(sheet_->SelectPage(kPageWendock, -1), nullptr);
    auto *wireless = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 1));
    ASSERT_NE(wireless, nullptr);
    ui::test::Pump();
    ChooseItemWithData(wireless->layoutManager.FindControlForCode(C("bsNM")), mode, "bsNM");
  };
  ASSERT_NO_FATAL_FAILURE(chooseMode(kNetworkModeExtend));
  ASSERT_NE(sheet_->SelectPage(kPageMusic, -1), nullptr);
  ui::test::Pump();
  ASSERT_NO_FATAL_FAILURE(chooseMode(kNetworkModeCreate));
  ASSERT_NE(sheet_->SelectPage(kPageMusic, -1), nullptr);
  ui::test::Pump();
  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
  // What the modes themselves change goes with them; the music settings stay.
  for (const std::string &line : Differing(before_, after_)) {
    EXPECT_NE(line.substr(0, 4), "aWan");
    EXPECT_NE(line.substr(0, 4), "auRR");
  }
  bool overEthernet = true;
  EXPECT_EQ(session_->GetBool(C("aWan"), overEthernet, kModeDevice), 0);
  EXPECT_FALSE(overEthernet);
}

// Stations that the controls cannot show exactly, on a station that writes
// its settings element by element and on one that takes them as one
// dictionary: every tab shown, every popup opened and closed and every
// option dialog closed with OK untouched leave nothing pending, and the
// name edited and an Update change nothing else.
TEST_F(StationKeptSimTest, WhatTheControlsCannotShowExactlyIsKeptOnEitherKindOfStation) {
  const std::string suffixed = std::string("ann") + StationConstants_Get()->memberNameSuffixes[0];
  const std::string members =
      "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>" + suffixed +
      "</string><key>password</key><string>p1</string></dict><dict><key>name</key><string>bob</string>"
      "<key>password</key><string>p2</string></dict></array></dict>";
  const struct {
    const char *name;
    std::vector<Put> puts;
    std::vector<uint32_t> more;
  } stations[] = {
      {"texts, tables and names the fields take otherwise", kUnusual, {}},
      {"music over Ethernet on, streaming off", kEthernetMusicOnly, {}},
      {"joining without BSTA, music on, not over Ethernet",
       {{"WiFi.radios.[0].raSt", "<integer>1</integer>"},
        {"WiFi.radios.[1].raSt", "<integer>1</integer>"},
        {"auPr", "<true/>"},
        {"auRR", "<integer>1</integer>"},
        {"aWan", "<false/>"}},
       {}},
      {"WDS without WDS-", {{"WiFi.radios.[0].wdFl", "<integer>1</integer>"}}, {}},
      {"radios of another security each, one open", {{"WiFi.radios.[1].raWM", "<integer>0</integer>"}}, {}},
      {"one account over two members, the first with a suffix", {{"dDsk", members.c_str()}}, {C("HrMM")}},
      {"a time zone outside the table",
       {{"timz",
         "<dict><key>zoneName</key><string>Atlantis/Lost_City</string><key>zoneFile</key>"
         "<string>Atlantis/Lost_City</string><key>zoneVersion</key><string>0000a</string></dict>"}},
       {C("RTCl")}},
      {"the LAN address on host 254, a reservation outside the range",
       {{"laIP", "<string>10.0.1.254</string>"},
        {"DRes",
         "<dict><key>dhcpReservations</key><array><dict><key>description</key><string>Far</string>"
         "<key>type</key><integer>2</integer><key>macAddress</key><string>00:11:22:aa:bb:dd</string>"
         "<key>ipv4Address</key><string>10.0.1.250</string></dict></array></dict>"}},
       {}},
  };
  for (bool dictionary : {false, true}) {
    for (const auto &station : stations) {
      SCOPED_TRACE(std::string(station.name) + (dictionary ? ", one dictionary" : ", element by element"));
      if (sheet_) CloseSheet();
      std::vector<uint32_t> more = station.more;
      if (dictionary) more.push_back(C("drTY"));
      ASSERT_NO_FATAL_FAILURE(Serve(station.puts, Features(more)));
      ReadAndShow();
      std::vector<std::string> opened;
      VisitEveryTab([&opened](ConfigPage *tab) {
        OpenAndCloseEveryPopup(tab);
        FinishEveryOptionDialog(tab, &opened);
      });
      ASSERT_TRUE(sheet_->CommitAllPages());
      KVOwned pending;
      ASSERT_EQ(BaseStationHandle_CopyChanges(session_->GetHandle(), pending.out()), 0);
      EXPECT_FALSE(session_->HasUnsavedChanges()) << CompactXML(pending.get()) << ::testing::PrintToString(opened);
      ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
      EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{}) << ::testing::PrintToString(opened);
      EXPECT_GE(opened.size(), 2u) << ::testing::PrintToString(opened);
    }
  }
}

// A station that advertises the guest network but holds no radio list,
// whose settings go element by element or as one dictionary: no write
// carries a guest network there, so no tab offers one; every tab shown and
// every popup opened, the name edited and an Update change nothing else.
TEST_F(StationKeptSimTest, AStationWithoutARadioListIsOfferedNoGuestNetwork) {
  for (bool dictionary : {false, true}) {
    SCOPED_TRACE(dictionary ? "one dictionary" : "element by element");
    if (sheet_) CloseSheet();
    std::vector<uint32_t> more;
    if (dictionary) more.push_back(C("drTY"));
    ASSERT_NO_FATAL_FAILURE(Serve({{"WiFi", "<dict><key>guestnet_intrabss</key><false/></dict>"},
                                   {"raNm", "<string>Storeroom</string>"}},
                                  Features(more)));
    ReadAndShow();
    visited_.clear();
    VisitEveryTab(OpenAndCloseEveryPopup);
    EXPECT_EQ(std::count(visited_.begin(), visited_.end(), kPageWendock + 4), 0) << "the guest network's tab";
    ASSERT_NO_FATAL_FAILURE(RenameAndUpdate());
    EXPECT_EQ(Differing(before_, after_), std::vector<std::string>{});
    std::string name;
    EXPECT_EQ(session_->GetString(C("syNm"), name, kModeDevice), 0);
    EXPECT_EQ(name, "Storeroom Two");
  }
}

}  // namespace
