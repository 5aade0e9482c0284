// The WDS sub-page of a WDS- station in network mode 10: the peer list of a
// main station and a relay (at most four, a listed MAC only renamed), the
// role changes and their main-station entry, the main MAC's checks, and
// what reaches the station.
#include "manual/wendock/wds_sub_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv.h"
#include "manual/editors/edit_access_control_dialog.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "station/handle/base_station_handle.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

constexpr char kTwoPeers[] =
    "[{PeerMAC=00:11:24:00:00:01;Description=Hall;}{PeerMAC=00:11:24:00:00:02;Description=Barn;}]";
// A relay's list: its main station first.
constexpr char kRelayPeers[] =
    "[{PeerMAC=00:11:24:00:00:0A;Description=;MAIN=;}{PeerMAC=00:11:24:00:00:01;Description=Hall;}"
    "{PeerMAC=00:11:24:00:00:02;Description=Barn;}]";

class WDSSubPageSimTest : public WendockSimTest {
 protected:
  WDSSubPage &Page() { return page_->wdsPage; }
  // The WDS tab of a station in the given role, with bsAC and wdLs as
  // edits of the read session.
  void ShowRole(int32_t mode, const char *peers, bool clients = true) {
    if (!sheet_) {
      Show({C("SySt"), C("WDS-")});
      SetMode(kNetworkModeWDS);
    }
    KVOwned list(ParseList(peers));
    ASSERT_EQ(session_->SetValueAtPath(Path(C("wdLs")).c_str(), list.get()), 0);
    ASSERT_EQ(session_->SetIntAtPath(Path(C("bsWM")).c_str(), mode), 0);
    ASSERT_EQ(session_->SetBoolAtPath(Path(C("bsAC")).c_str(), clients), 0);
    sheet_->PopulateAllPages(false);
    ASSERT_TRUE(page_->InSheet(&Page()));
    ShowTab(&Page());
  }
  // Where the page keeps its settings: at the 2.4 GHz radio.
  std::string Path(uint32_t code) {
    std::string path;
    MakeRadioKeyPath(&path, BaseStationHandle_Get2GHzRadioIndex(session_->GetHandle()), code);
    return path;
  }
  static KVTypeRef ParseList(const char *format) {
    KVTypeRef list = nullptr;
    EXPECT_EQ(KVCreateFormatted(nullptr, &list, format), 0) << format;
    return list;
  }
  CListCtrl *List() { return dynamic_cast<CListCtrl *>(Page().GetDlgItem(IDC_WDS_PEER_LIST)); }
  CWnd *MainField() { return Page().layoutManager.FindControl(kWDSMainFieldName); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; List() && i < List()->GetItemCount(); ++i)
      rows.push_back(List()->GetItemText(i, 0).ToUtf8() + " " + List()->GetItemText(i, 1).ToUtf8());
    return rows;
  }
  bool Enabled(UINT id) { return Page().GetDlgItem(id) && Page().GetDlgItem(id)->IsWindowEnabled(); }
  void Select(int row) {
    for (int i = 0; i < List()->GetItemCount(); ++i) List()->SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
    ui::test::Pump();
  }
  // Add, with the editor answered.
  void AddPeer(const char16_t *mac, const char16_t *description) {
    ui::test::OnNextModal([&](CDialog *dialog) {
      ui::test::Paste(dialog->GetDlgItem(IDC_MAC_ENTRY_ADDRESS), mac);
      ui::test::Type(dialog->GetDlgItem(IDC_MAC_ENTRY_DESCRIPTION), description);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(ui::test::Click(Page().GetDlgItem(IDC_WDS_ADD_PEER)));
    ASSERT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  void ChooseRole(int32_t mode) {
    auto *popup = dynamic_cast<CComboBox *>(Page().layoutManager.FindControlForCode(C("bsWM")));
    ASSERT_NE(popup, nullptr);
    for (int i = 0; i < popup->GetCount(); ++i) {
      if (static_cast<int32_t>(popup->GetItemData(i)) == mode) {
        ui::test::ChooseComboItem(popup, i);
        ui::test::Pump();
        return;
      }
    }
    FAIL() << "no role " << mode;
  }
  std::string Peers() {
    KVTypeRef value = session_->GetValueAtPath(Path(C("wdLs")).c_str());
    return value ? CompactXML(value) : "-";
  }
  int32_t SessionInt(uint32_t code) {
    int32_t value = -1;
    EXPECT_EQ(session_->GetIntAtPath(Path(code).c_str(), &value), 0) << PropertyCodeToString(code);
    return value;
  }
  // A setting of the whole station, not of a radio.
  int32_t TopLevelInt(uint32_t code) {
    int32_t value = -1;
    EXPECT_EQ(session_->GetInt(code, &value), 0) << PropertyCodeToString(code);
    return value;
  }
  // The session read again from the station.
  void ReadStation() {
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  }
  // Validate: "" when it accepts (an alert then fails the test by
  // itself), else the text of the alert it showed.
  std::string ValidateAlert(bool expectAlert) {
    if (!expectAlert) return Page().Validate(true) ? "" : "(refused)";
    std::string text = "(no alert)";
    ui::test::OnNextModal([&text](CDialog *dialog) {
      CString message;
      dialog->GetDlgItem(IDC_ERROR_MESSAGE)->GetWindowText(message);
      text = message.ToUtf8();
      dialog->EndDialog(IDOK);
    });
    EXPECT_FALSE(Page().Validate(true));
    return text;
  }
};

TEST_F(WDSSubPageSimTest, AMainStationTakesAFifthPeerOnlyAfterOneWasRemoved) {
  ShowRole(WDSSubPage::kModeMain, kTwoPeers);
  EXPECT_EQ(MainField(), nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"00:11:24:00:00:01 Hall", "00:11:24:00:00:02 Barn"}));
  EXPECT_FALSE(Enabled(IDC_WDS_REMOVE_PEER));
  AddPeer(u"00-11-24-00-00-03", u"Shed");
  AddPeer(u"001124000004", u"Loft");
  EXPECT_EQ(List()->GetItemCount(), 4);
  EXPECT_FALSE(Enabled(IDC_WDS_ADD_PEER)) << "four peers at most";
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wendock-wds-main")));
  Select(0);
  EXPECT_TRUE(Enabled(IDC_WDS_REMOVE_PEER));
  EXPECT_TRUE(Enabled(IDC_WDS_EDIT_PEER));
  ui::test::Click(Page().GetDlgItem(IDC_WDS_REMOVE_PEER));
  EXPECT_EQ(List()->GetItemCount(), 3);
  EXPECT_TRUE(Enabled(IDC_WDS_ADD_PEER));
  ASSERT_TRUE(Page().StoreSettings());
  EXPECT_EQ(Peers(),
            "<array><dict><key>Description</key><string>Barn</string><key>PeerMAC</key><string>00:11:24:00:00:02</string></dict>"
            "<dict><key>Description</key><string>Shed</string><key>PeerMAC</key><string>00:11:24:00:00:03</string></dict>"
            "<dict><key>Description</key><string>Loft</string><key>PeerMAC</key><string>00:11:24:00:00:04</string></dict></array>");
}

TEST_F(WDSSubPageSimTest, AddingAListedMACRenamesOnlyItsRow) {
  struct Case {
    int32_t mode;
    const char *peers;
  } cases[] = {{WDSSubPage::kModeMain, kTwoPeers}, {WDSSubPage::kModeRelay, kRelayPeers}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    ShowRole(c.mode, c.peers);
    AddPeer(u"00:11:24:00:00:02", u"Stable");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"00:11:24:00:00:01 Hall", "00:11:24:00:00:02 Stable"}));
    if (c.mode == WDSSubPage::kModeRelay) {
      EXPECT_EQ(Text(MainField()), "00:11:24:00:00:0A");
      EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wendock-wds-relay")));
    }
  }
}

TEST_F(WDSSubPageSimTest, RoleChangesMoveTheMainEntryAndTurnClientsOn) {
  // Relay -> main: the main station's entry goes, the peers stay.
  ShowRole(WDSSubPage::kModeRelay, kRelayPeers, false);
  ChooseRole(WDSSubPage::kModeMain);
  EXPECT_EQ(SessionInt(C("bsWM")), WDSSubPage::kModeMain);
  bool clients = false;
  EXPECT_EQ(session_->GetBoolAtPath(Path(C("bsAC")).c_str(), clients), 0);
  EXPECT_TRUE(clients) << "clients allowed with any role";
  EXPECT_EQ(TopLevelInt(C("bsIC")), 1);
  EXPECT_EQ(TopLevelInt(C("bsRM")), 0);
  EXPECT_EQ(MainField(), nullptr);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"00:11:24:00:00:01 Hall", "00:11:24:00:00:02 Barn"}));
  EXPECT_EQ(Box(Page(), C("bsAC"))->GetCheck(), BST_CHECKED);
  ASSERT_TRUE(Page().StoreSettings());
  EXPECT_EQ(Peers(),
            "<array><dict><key>Description</key><string>Hall</string><key>PeerMAC</key><string>00:11:24:00:00:01</string></dict>"
            "<dict><key>Description</key><string>Barn</string><key>PeerMAC</key><string>00:11:24:00:00:02</string></dict></array>")
      << "no main station's entry left";
  // Main -> remote: an empty main entry, shown as an empty field, no list.
  ChooseRole(WDSSubPage::kModeRemote);
  EXPECT_EQ(TopLevelInt(C("bsIC")), 4);
  EXPECT_EQ(TopLevelInt(C("bsRM")), 3);
  ASSERT_NE(MainField(), nullptr);
  EXPECT_EQ(Text(MainField()), "");
  EXPECT_EQ(List(), nullptr);
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wendock-wds-remote")));
  EXPECT_EQ(ValidateAlert(true), GeneralText("valNeedWDSRmt").ToUtf8());
}

// A remote or relay bridges through its main station: the station's own
// connection and sharing change with the role, read back after Update.
TEST_F(WDSSubPageSimTest, UpdateAfterARoleChangeWritesTheStationsConnectionAndSharing) {
  struct Case {
    int32_t from;
    const char *peers;
    bool heldNAT;  // at the station before: sharing with NAT and DHCP, or bridging
    int32_t to;
    int32_t connection, sharing;  // at the station after
  } cases[] = {
      {WDSSubPage::kModeMain, kTwoPeers, true, WDSSubPage::kModeRemote, 4, 3},
      {WDSSubPage::kModeMain, kTwoPeers, true, WDSSubPage::kModeRelay, 4, 3},
      {WDSSubPage::kModeRelay, kRelayPeers, false, WDSSubPage::kModeMain, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    SetStationObject(C("raNA"), "%b", c.heldNAT);
    SetStationObject(C("raDS"), "%b", c.heldNAT);
    SetStationObject(C("raWB"), "%b", !c.heldNAT);
    if (sheet_) ReadStation();
    ShowRole(c.from, c.peers);
    ASSERT_EQ(TopLevelInt(C("bsRM")), c.heldNAT ? 0 : 3);
    ChooseRole(c.to);
    if (CWnd *main = MainField()) main->SetWindowText(u"00:11:24:00:00:0A");
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    EXPECT_EQ(TopLevelInt(C("bsIC")), c.connection);
    EXPECT_EQ(TopLevelInt(C("bsRM")), c.sharing);
    EXPECT_EQ(SessionInt(C("bsWM")), c.to);
  }
}

TEST_F(WDSSubPageSimTest, TheMainMACMustBeWellFormedAndNotAListedPeer) {
  struct Case {
    int32_t mode;
    const char16_t *main;
    const char *key;  // null: accepted
  } cases[] = {
      {WDSSubPage::kModeRelay, u"00:11:24:00:00:02", "InvalidMACAddress"},
      {WDSSubPage::kModeRelay, u"", "valNeedWDSRmt"},
      {WDSSubPage::kModeRelay, u"00:11:24:00:00:0B", nullptr},
      {WDSSubPage::kModeRemote, u"00:11:24:00:0", "InvalidMACAddress"},
      // A remote lists no peers: only the form counts.
      {WDSSubPage::kModeRemote, u"00:11:24:00:00:02", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.main).ToUtf8());
    ShowRole(c.mode, kRelayPeers);
    ASSERT_NE(MainField(), nullptr);
    MainField()->SetWindowText(c.main);
    EXPECT_EQ(ValidateAlert(c.key != nullptr), c.key ? GeneralText(c.key).ToUtf8() : "");
  }
}

TEST_F(WDSSubPageSimTest, AnEmptyRelayListTakesAPeerAndLosesItAgainAsWritten) {
  ShowRole(WDSSubPage::kModeRelay, "[]");
  EXPECT_TRUE(Rows().empty());
  MainField()->SetWindowText(u"00:11:24:00:00:0A");
  AddPeer(u"00:11:24:00:00:05", u"Dock");
  EXPECT_EQ(Rows(), std::vector<std::string>{"00:11:24:00:00:05 Dock"});
  Select(0);
  ui::test::Click(Page().GetDlgItem(IDC_WDS_REMOVE_PEER));
  EXPECT_TRUE(Rows().empty());
  AddPeer(u"00:11:24:00:00:06", u"Pier");
  ASSERT_TRUE(Page().Validate(true));
  ASSERT_TRUE(Page().StoreSettings());
  // The main station first: marked in the edit, not in the station's table.
  const std::string expected =
      "<array><dict><key>Description</key><string></string><key>PeerMAC</key><string>00:11:24:00:00:0A</string></dict>"
      "<dict><key>Description</key><string>Pier</string><key>PeerMAC</key><string>00:11:24:00:00:06</string></dict></array>";
  std::string marked = expected;
  marked.insert(marked.find("<key>PeerMAC"), "<key>MAIN</key><string></string>");
  EXPECT_EQ(Peers(), marked);
  // What the station keeps of it, read back after the write.
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  EXPECT_EQ(Peers(), expected);
}

// Edits on the tab of a station that keeps its role, written by Update and
// read back from the station: the main station's MAC typed, and wireless
// clients turned off.
TEST_F(WDSSubPageSimTest, UpdateWritesATypedMainMACAndTheClientsBoxAsTheStationHoldsThem) {
  struct Case {
    int32_t mode;
    const char *peers;
    const char16_t *typedMain;  // null: the field left alone
    const char *heldFirst;      // PeerMAC of the station's first entry after the write
  } cases[] = {
      {WDSSubPage::kModeRemote, "[]", u"00:11:24:00:00:0A", "00:11:24:00:00:0A"},
      {WDSSubPage::kModeRelay, kRelayPeers, u"00:11:24:00:00:0B", "00:11:24:00:00:0B"},
      {WDSSubPage::kModeMain, kTwoPeers, nullptr, "00:11:24:00:00:01"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    // The station in that role first.
    ShowRole(c.mode, c.peers);
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    sheet_->PopulateAllPages(true);
    ShowTab(&Page());
    if (c.typedMain) {
      ASSERT_NE(MainField(), nullptr);
      Retype(MainField(), c.typedMain);
    }
    ui::test::Click(Box(Page(), C("bsAC")));
    UpdateAndReadBack();
    EXPECT_EQ(SessionInt(C("bsWM")), c.mode);
    bool clients = true;
    EXPECT_EQ(session_->GetBoolAtPath(Path(C("bsAC")).c_str(), clients), 0);
    EXPECT_FALSE(clients) << "clients turned off";
    KVTypeRef held = session_->GetValueAtPath(Path(C("wdLs")).c_str());
    ASSERT_TRUE(KVIsArray(held));
    ASSERT_GT(KVArrayGetCount(held), 0);
    KVTypeRef first = KVDictionaryGetValue(KVArrayGetValueAtIndex(held, 0), KVSTR("PeerMAC"));
    ASSERT_TRUE(KVIsString(first));
    EXPECT_STREQ(KVStringGetCStringPtr(first, kKVStringEncodingUTF8), c.heldFirst);
  }
}

// A station in each role with descriptions on every entry, the main
// station's too: the clients box turned off and on again, Update gives the
// station its list as it held it.
TEST_F(WDSSubPageSimTest, TheClientsBoxTurnedBackLeavesTheListAsTheStationHoldsIt) {
  const struct {
    int32_t mode;
    const char *peers;
  } cases[] = {
      {WDSSubPage::kModeRelay,
       "[{PeerMAC=00:11:24:00:00:0A;Description=Main hall;MAIN=;}{PeerMAC=00:11:24:00:00:01;Description=Hall;}]"},
      {WDSSubPage::kModeRemote, "[{PeerMAC=00:11:24:00:00:0A;Description=Main hall;MAIN=;}]"},
      {WDSSubPage::kModeMain, kTwoPeers},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.mode);
    ShowRole(c.mode, c.peers);
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    const std::string held = CompactXML(session_->GetValueAtPath(Path(C("wdLs")).c_str()));
    sheet_->PopulateAllPages(true);
    ShowTab(&Page());
    ui::test::Click(Box(Page(), C("bsAC")));
    ui::test::Click(Box(Page(), C("bsAC")));
    UpdateAndReadBack();
    EXPECT_EQ(CompactXML(session_->GetValueAtPath(Path(C("wdLs")).c_str())), held);
  }
}

// A main station turned relay or remote, its main station's MAC typed:
// the new main entry takes no description of the peer the station listed
// first.
TEST_F(WDSSubPageSimTest, AMainStationTurnedRelayOrRemoteGivesItsNewMainEntryNoPeersDescription) {
  for (int32_t to : {WDSSubPage::kModeRelay, WDSSubPage::kModeRemote}) {
    SCOPED_TRACE(to);
    ShowRole(WDSSubPage::kModeMain, kTwoPeers);
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    sheet_->PopulateAllPages(true);
    ShowTab(&Page());
    ChooseRole(to);
    ASSERT_NE(MainField(), nullptr);
    Retype(MainField(), u"00:11:24:00:00:0A");
    UpdateAndReadBack();
    KVTypeRef held = session_->GetValueAtPath(Path(C("wdLs")).c_str());
    ASSERT_TRUE(KVIsArray(held));
    ASSERT_GT(KVArrayGetCount(held), 0);
    KVTypeRef first = KVArrayGetValueAtIndex(held, 0);
    KVTypeRef mac = KVDictionaryGetValue(first, KVSTR("PeerMAC"));
    KVTypeRef description = KVDictionaryGetValue(first, KVSTR("Description"));
    ASSERT_TRUE(KVIsString(mac));
    ASSERT_TRUE(KVIsString(description));
    EXPECT_STREQ(KVStringGetCStringPtr(mac, kKVStringEncodingUTF8), "00:11:24:00:00:0A");
    EXPECT_STREQ(KVStringGetCStringPtr(description, kKVStringEncodingUTF8), "");
  }
}

// A listed peer edited and another removed on a main station's tab, as the
// station holds its list after Update.
TEST_F(WDSSubPageSimTest, UpdateWritesEditedAndRemovedPeers) {
  ShowRole(WDSSubPage::kModeMain, kTwoPeers);
  Select(0);
  ui::test::OnNextModal([](CDialog *dialog) {
    Retype(dialog->GetDlgItem(IDC_MAC_ENTRY_ADDRESS), u"00:11:24:00:00:07");
    Retype(dialog->GetDlgItem(IDC_MAC_ENTRY_DESCRIPTION), u"Mill");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ASSERT_TRUE(ui::test::Click(Page().GetDlgItem(IDC_WDS_EDIT_PEER)));
  ASSERT_EQ(ui::test::PendingModalHandlers(), 0u);
  Select(1);
  ASSERT_TRUE(ui::test::Click(Page().GetDlgItem(IDC_WDS_REMOVE_PEER)));
  EXPECT_EQ(Rows(), std::vector<std::string>{"00:11:24:00:00:07 Mill"});
  UpdateAndReadBack();
  EXPECT_EQ(Peers(),
            "<array><dict><key>Description</key><string>Mill</string><key>PeerMAC</key><string>00:11:24:00:00:07</string>"
            "</dict></array>");
}

}  // namespace
