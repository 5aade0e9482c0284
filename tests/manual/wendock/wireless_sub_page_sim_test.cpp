// The wireless sub-page of the Wendock section on the simulated station:
// the rows of each network mode, the side effects of the mode, security and
// radio-mode changes, the network list, the password checks and the option
// assistants. This computer's wireless interface is a fake.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/window_sizing.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "assistant/sheet/wireless_answers.h"
#include "manual/problems/errors_sub_page.h"
#include "manual/wendock/wireless_sub_page.h"
#include "platform/res/res_table_ids.h"
#include "platform/sync/sync_clock.h"
#include "platform/ui/ui_dc.h"
#include "platform/ui/ui_text_metrics.h"
#include "station/model/base_station.h"
#include "station/settings/wireless_keys.h"
#include "tests/manual/refilled_windows.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/support/combo_choice.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/temp_folder.h"

namespace {

using four_char_codes::C;

// This computer's wireless interface as a test sets it up.
class FakeWireless : public WirelessAnswers {
 public:
  struct Network {
    std::string name;
    int32_t type;  // raWM
    bool enterprise;
    int32_t band;  // raMd
  };
  bool IsWirelessInterfaceName(const std::string &name) const override { return name == interfaceName; }
  void ScanWirelessNetworks() override { ++scans; }
  bool ComputerSupportsWPA2() const override { return wpa2; }
  bool ComputerSupportsAES() const override { return true; }
  std::vector<std::unique_ptr<BaseStation>> ListScannedNetworks() const override {
    std::vector<std::unique_ptr<BaseStation>> records;
    for (const Network &network : networks) records.push_back(Record(network));
    return records;
  }
  std::unique_ptr<BaseStation> FindScannedNetworkByName(const std::string &name) const override {
    for (const Network &network : networks) {
      if (network.name == name) return Record(network);
    }
    return nullptr;
  }

  std::string interfaceName = "wlan0";
  bool wpa2 = true;
  std::vector<Network> networks;
  int scans = 0;

 private:
  static std::unique_ptr<BaseStation> Record(const Network &network) {
    auto record = std::make_unique<BaseStation>();
    EXPECT_EQ(record->SetStringAtPath("WiFi.radios.[*].raNm", network.name.c_str(), kModeDevice), 0);
    EXPECT_EQ(record->SetIntAtPath("WiFi.radios.[*].raWM", network.type, kModeDevice), 0);
    EXPECT_EQ(record->SetBoolAtPath("WiFi.radios.[*].raEA", network.enterprise, kModeDevice), 0);
    EXPECT_EQ(record->SetIntAtPath("WiFi.radios.[*].raMd", network.band, kModeDevice), 0);
    return record;
  }
};

class WirelessSubPageSimTest : public WendockSimTest {
 protected:
  void SetUp() override {
    WendockSimTest::SetUp();
    assistant_ = std::make_unique<WendockAssistant>();
    assistant_->SetWirelessAnswers(&wireless_);
  }
  void TearDown() override {
    assistant_->SetWirelessAnswers(nullptr);
    WendockSimTest::TearDown();
    assistant_.reset();
  }
  WirelessSubPage &Page() { return page_->wirelessPage; }
  CWnd *Control(uint32_t code) { return Page().layoutManager.FindControlForCode(code); }
  CComboBox *Popup(uint32_t code) { return dynamic_cast<CComboBox *>(Control(code)); }
  void ShowPage(std::initializer_list<uint32_t> features) {
    Show(features);
    ShowTab(&Page());
  }
  int32_t Shown(uint32_t code) {
    CComboBox *popup = Popup(code);
    return popup && popup->GetCurSel() >= 0 ? static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()))
                                            : -1;
  }
  // The values the popup offers, in order.
  std::vector<int32_t> Offered(uint32_t code) {
    std::vector<int32_t> values;
    for (int i = 0; Popup(code) && i < Popup(code)->GetCount(); ++i) {
      values.push_back(static_cast<int32_t>(Popup(code)->GetItemData(i)));
    }
    return values;
  }
  // The user picks the value in the popup.
  void Choose(uint32_t code, int32_t value) {
    ChooseItemWithData(Popup(code), value, PropertyCodeToString(code));
  }
  // The user opens the popup or combo box.
  void Open(uint32_t code) {
    CWnd *control = Control(code);
    ASSERT_NE(control, nullptr);
    Page().SendMessage(WM_COMMAND, MAKEWPARAM(control->GetDlgCtrlID(), CBN_DROPDOWN),
                       reinterpret_cast<LPARAM>(control->GetSafeHwnd()));
    ui::test::Pump();
  }
  int32_t Stored(uint32_t code, int32_t radio = -1) {
    std::string path;
    MakeRadioKeyPath(&path, radio, code);
    return Int(path.c_str());
  }
  std::string StoredText(uint32_t code) {
    std::string path;
    MakeRadioKeyPath(&path, -1, code);
    return LayoutSimTest::Text(path.c_str());
  }
  void Store(uint32_t code, int32_t value, int32_t radio = -1) {
    std::string path;
    MakeRadioKeyPath(&path, radio, code);
    SetInt(path.c_str(), value);
  }
  void StoreText(uint32_t code, const char *text) {
    std::string path;
    MakeRadioKeyPath(&path, -1, code);
    SetText(path.c_str(), text);
  }
  // Both password fields.
  void TypePassword(const char16_t *text) {
    for (CWnd *field : {Control(C("bsSK")), Page().layoutManager.FindVerifyField(C("bsSK"))}) {
      ASSERT_NE(field, nullptr);
      Retype(field, text);
    }
  }
  // Validate with alerts, whose alert is answered with OK; the alert's
  // text. An alert where none is expected fails the test (no handler).
  bool ValidateAlerting(std::string *text) {
    ui::test::OnNextModal([text](CDialog *dialog) {
      *text = Text(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
      dialog->EndDialog(IDOK);
    });
    bool valid = Page().Validate(true);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "an alert";
    return valid;
  }
  std::vector<std::string> ComboNames(uint32_t code) {
    std::vector<std::string> names;
    for (int i = 0; Popup(code) && i < Popup(code)->GetCount(); ++i) {
      CString text;
      Popup(code)->GetLBText(i, text);
      names.push_back(text.ToUtf8());
    }
    return names;
  }

  // Clicks the page's button, which opens a single-page assistant; steps
  // run inside it and end it. A single page grows the sheet to its layout,
  // animated: a helper moves the clock on whenever the GUI thread waits on it.
  void RunFromButton(UINT button, const std::function<void(MiniAssistant &)> &steps) {
    const size_t others = SyncClock_WaiterCount();
    std::atomic<bool> ended{false};
    std::thread stepper([others, &ended] {
      while (!ended) {
        if (SyncClock_WaitForWaiters(others + 1, 50)) SyncClock_Advance(kAnimationStepMs);
      }
    });
    ui::test::OnNextModal([&steps](CDialog *dialog) {
      auto *assistant = dynamic_cast<MiniAssistant *>(dialog);
      ASSERT_NE(assistant, nullptr);
      ui::test::AdvanceClock(10);
      steps(*assistant);
    });
    ui::test::Click(Page().GetDlgItem(button));
    ui::test::Pump();
    ended = true;
    stepper.join();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }

  FakeWireless wireless_;
  std::unique_ptr<WendockAssistant> assistant_;
};

// A station that joins, extends, takes part in a WDS and turns its radio
// off, with the WEP, TSN, WPA and Enterprise modes (an older product).
const std::initializer_list<uint32_t> kAllModes = {C("SySt"), C("802n"), C("TSN-"), C("DWDS"),
                                                   C("BSTA"), C("DisW"), C("AES-"), C("pSTA"),
                                                   C("WDS-"), C("EnSt"), C("wiPL")};
constexpr int32_t kOlderProduct = 107;

class AllModesTest : public WirelessSubPageSimTest {
 protected:
  void SetUp() override {
    WirelessSubPageSimTest::SetUp();
    SetStationObject(C("syWD"), "%i", kOlderProduct);
  }
  // With more capabilities when given.
  void ShowAllModes(std::initializer_list<uint32_t> more = {}) {
    std::vector<uint32_t> features(kAllModes);
    features.insert(features.end(), more.begin(), more.end());
    Show(features);
    ShowTab(&Page());
  }
  // The security and password as edits, the pages filled again.
  void SetSecurity(int32_t security, const char *password) {
    Store(C("bsSM"), security);
    StoreText(C("bsSK"), password);
    sheet_->PopulateAllPages(false);
  }
  std::string Rows() {
    std::string rows;
    for (uint32_t code : {C("raNm"), C("dWDS"), C("bsPE"), C("bs8M"), C("bsRC"), C("bsSM"), C("bsSK")}) {
      if (CWnd *control = Control(code)) {
        rows += PropertyCodeToString(code);
        if (code == C("raNm") && dynamic_cast<CComboBox *>(control)) rows += "(combo)";
        rows += " ";
      }
    }
    if (Page().GetDlgItem(IDC_WIRELESS_OPTIONS)) rows += "options ";
    if (Page().GetDlgItem(IDC_CONFIGURE_RADIUS)) rows += "radius ";
    return rows;
  }
};

TEST_F(AllModesTest, EachNetworkModeHasItsRows) {
  ShowAllModes();
  struct Case {
    int32_t mode;
    const char *rows;
  } cases[] = {
      {kNetworkModeJoin, "raNm(combo) bsPE bsSM "},
      {kNetworkModeOff, ""},
      {kNetworkModeWDS, "raNm dWDS bs8M bsRC bsSM options "},
      {kNetworkModeExtend, "raNm(combo) bsSM "},
      {kNetworkModeCreate, "raNm dWDS bs8M bsRC bsSM options "},
  };
  for (const Case &c : cases) {
    Choose(C("bsNM"), c.mode);
    EXPECT_EQ(Stored(C("bsNM")), c.mode);
    EXPECT_EQ(Shown(C("bsNM")), c.mode);
    EXPECT_EQ(Rows(), c.rows) << "mode " << c.mode;
    EXPECT_EQ(Page().builtMode, c.mode);
    EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &Page()) << "the page stays shown";
  }
}

// A refill across network modes and securities shows on every page what a
// fill of new controls shows: the same windows in the same order, texts,
// items, checks, enabled and shown states, styles and limits.
TEST_F(AllModesTest, ARefillShowsWhatAFillOfNewControlsShows) {
  ShowAllModes();
  struct Step {
    int32_t mode;
    int32_t security;
  } steps[] = {
      {kNetworkModeCreate, kSecurityModeWPA2Enterprise},
      {kNetworkModeJoin, kSecurityModeWPA2Enterprise},
      {kNetworkModeWDS, kSecurityModeNone},
      {kNetworkModeExtend, kSecurityModeNone},
      {kNetworkModeCreate, kSecurityModeWPA2},
      {kNetworkModeOff, kSecurityModeWPA2},
      {kNetworkModeCreate, kSecurityModeNone},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(testing::Message() << "mode " << step.mode << " security " << step.security);
    Store(C("bsNM"), step.mode);
    Store(C("bsSM"), step.security);
    ExpectARefillShowsWhatNewControlsShow(sheet_, sheet_);
  }
}

// A control holding the keyboard whose row a refill no longer makes hands
// the keyboard to no other property's control: keys meant for it would
// change that one.
TEST_F(AllModesTest, TheKeyboardOfARowARefillDropsGoesToNoOtherRow) {
  ShowAllModes();
  Store(C("bsNM"), kNetworkModeJoin);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  CWnd *dropped = Control(C("bsPE"));
  ASSERT_NE(dropped, nullptr);
  dropped->SetFocus();
  ASSERT_EQ(::GetFocus(), dropped->GetSafeHwnd());
  Store(C("bsNM"), kNetworkModeExtend);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  ASSERT_EQ(Control(C("bsPE")), nullptr);
  for (uint32_t code : {C("raNm"), C("bsSM"), C("bsNM")}) {
    CWnd *control = Control(code);
    ASSERT_NE(control, nullptr) << PropertyCodeToString(code);
    EXPECT_NE(::GetFocus(), control->GetSafeHwnd()) << PropertyCodeToString(code);
  }
}

// The sheet filled for the station read again as another kind of station
// (fewer capabilities, then all again) shows what new controls show.
TEST_F(AllModesTest, AStationReadAgainAsAnotherKindShowsWhatNewControlsShow) {
  ShowAllModes();
  const std::vector<std::vector<uint32_t>> kinds = {
      {C("SySt")}, std::vector<uint32_t>(kAllModes), {C("SySt"), C("GstN"), C("NDeH"), C("WDS-")}};
  for (size_t kind = 0; kind < kinds.size(); ++kind) {
    SCOPED_TRACE(kind);
    SetFeatures(kinds[kind]);
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
    sheet_->RebuildForSession(session_.get());
    ExpectARefillShowsWhatNewControlsShow(sheet_, sheet_, true);
  }
}

TEST_F(AllModesTest, AScreenshotOfEachNetworkMode) {
  ShowAllModes();
  SetSecurity(kSecurityModeWPA2Enterprise, "");
  for (int32_t mode :
       {kNetworkModeCreate, kNetworkModeJoin, kNetworkModeWDS, kNetworkModeExtend, kNetworkModeOff}) {
    Choose(C("bsNM"), mode);
    EXPECT_TRUE(ui::test::Screenshot(
        &Page(), ScreenshotFile("wireless_sub_page_mode_" + std::to_string(mode) + ".png")));
  }
}

TEST_F(AllModesTest, JoiningSharesTheConnectionOffAndWDSMakesAMain) {
  ShowAllModes();
  Choose(C("bsNM"), kNetworkModeJoin);
  int32_t connection = 0;
  int32_t sharing = 0;
  ASSERT_EQ(session_->GetInt(C("bsIC"), &connection), 0);
  ASSERT_EQ(session_->GetInt(C("bsRM"), &sharing), 0);
  EXPECT_EQ(connection, 5) << "through the wireless network";
  EXPECT_EQ(sharing, 3) << "bridge mode";
  Choose(C("bsNM"), kNetworkModeWDS);
  EXPECT_EQ(Stored(C("bsWM")), 1) << "the main station of the WDS";
}

TEST_F(AllModesTest, LeavingJoinOrOffForCreateAppliesTheFactoryDefaults) {
  ShowAllModes();
  for (int32_t before : {kNetworkModeJoin, kNetworkModeOff}) {
    Choose(C("bsNM"), before);
    ASSERT_EQ(session_->SetInt(C("waCV"), 0x200), 0);
    Choose(C("bsNM"), kNetworkModeCreate);
    EXPECT_EQ(Stored(C("bsNM")), kNetworkModeCreate) << before;
    EXPECT_EQ(StoredText(C("raNm")), "Corva Network 0a0b0d") << before;
    int32_t value = -1;
    for (auto [code, expected] :
         {std::pair{C("bsRM"), 0}, std::pair{C("bsIC"), 1}, std::pair{C("waCV"), 0x300}}) {
      ASSERT_EQ(session_->GetInt(code, &value), 0);
      EXPECT_EQ(value, expected) << PropertyCodeToString(code) << " after " << before;
    }
    EXPECT_EQ(SessionText(C("laIP")), "10.0.1.1");
    EXPECT_EQ(Text(Control(C("raNm"))), "Corva Network 0a0b0d") << before;
  }
}

// A station already joining or extending: a name typed into the name box
// is an edit of the page, written and held by the station.
TEST_F(AllModesTest, ANetworkNameTypedIntoTheJoinBoxReachesTheStation) {
  struct Case {
    bool extending;  // dWDS of a joining station
    const char16_t *typed;
    const char *held;
  } cases[] = {{false, u"Orchard Lane", "Orchard Lane"}, {true, u"Barn Loft", "Barn Loft"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.held);
    SetStationObject(C("WiFi"), "{radios=[{raNm=Orchard;raCh=%iraMd=%iraSt=%idWDS=%b}]}", 6, 1,
                     kNetworkModeJoin, c.extending);
    if (sheet_) {
      ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
      ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
      sheet_->PopulateAllPages(true);
      ShowTab(&Page());
    } else {
      ShowAllModes();
    }
    ASSERT_EQ(Stored(C("bsNM")), c.extending ? kNetworkModeExtend : kNetworkModeJoin);
    CComboBox *name = Popup(C("raNm"));
    ASSERT_NE(name, nullptr);
    name->SetWindowText(u"");
    ui::test::Type(name, c.typed);
    ASSERT_TRUE(Page().Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    ASSERT_TRUE(session_->HasUnsavedChanges()) << "the typed name is a change";
    WriteAndReadBack();
    EXPECT_EQ(StoredText(C("raNm")), c.held);
  }
}

// What Update writes in each network mode, as the station holds it after a
// fresh read: the mode chosen in its popup, a name typed, a security mode
// with its password, and the mode's own check box clicked.
TEST_F(AllModesTest, EachModeWritesWhatThePageShowsAsTheStationHoldsIt) {
  struct Case {
    int32_t mode;
    uint32_t box;                 // the mode's check box, clicked on
    int32_t connection, sharing;  // bsIC, bsRM held after the write; -1 not checked
  } cases[] = {
      {kNetworkModeJoin, C("bsPE"), 5, 3},
      {kNetworkModeExtend, C("bsDA"), 5, 3},
      {kNetworkModeWDS, C("dWDS"), -1, -1},
      {kNetworkModeCreate, C("dWDS"), -1, -1},
  };
  // A station that lists its radio, creating a network without WDS.
  SetStationObject(C("WiFi"), "{radios=[{raNm=Orchard;raCh=%iraMd=%iraSt=%iwdFl=%i}]}", 6, 1,
                   kNetworkModeCreate, 0);
  // Clients of an extended network are a choice of the station (dwNC).
  ShowAllModes({C("dwNC")});
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    ShowTab(&Page());
    Choose(C("bsNM"), c.mode);
    ASSERT_EQ(Shown(C("bsNM")), c.mode);
    EXPECT_EQ(page_->InSheet(&page_->wdsPage), c.mode == kNetworkModeWDS) << "the WDS tab";
    CWnd *name = Control(C("raNm"));
    ASSERT_NE(name, nullptr);
    Retype(name, u"Meadow");
    Choose(C("bsSM"), kSecurityModeWPA2);
    TypePassword(u"meadow-password");
    CButton *box = Box(Page(), c.box);
    ASSERT_NE(box, nullptr);
    if (box->GetCheck() == BST_CHECKED) ui::test::Click(box);
    ui::test::Click(box);
    UpdateAndReadBack();
    sheet_->PopulateAllPages(true);
    EXPECT_EQ(Stored(C("bsNM")), c.mode);
    EXPECT_EQ(StoredText(C("raNm")), "Meadow");
    EXPECT_EQ(Stored(C("bsSM")), kSecurityModeWPA2);
    EXPECT_EQ(StoredText(C("bsSK")), "meadow-password");
    bool checked = false;
    EXPECT_EQ(session_->GetBoolAtPath(MakeRadioKeyPath(-1, c.box).c_str(), checked), 0);
    EXPECT_TRUE(checked) << PropertyCodeToString(c.box);
    int32_t value = -1;
    if (c.connection >= 0) {
      ASSERT_EQ(session_->GetInt(C("bsIC"), &value), 0);
      EXPECT_EQ(value, c.connection);
      ASSERT_EQ(session_->GetInt(C("bsRM"), &value), 0);
      EXPECT_EQ(value, c.sharing);
    }
    if (c.mode == kNetworkModeWDS) {
      EXPECT_EQ(Stored(C("bsWM")), 1) << "the main station";
      bool clients = false;
      EXPECT_EQ(session_->GetBoolAtPath(MakeRadioKeyPath(0, C("bsAC")).c_str(), clients), 0);
      EXPECT_TRUE(clients) << "clients allowed";
    }
  }
}

TEST_F(AllModesTest, JoiningDropsTheTransitionalSecurityOfStationsWithoutIt) {
  ShowAllModes();
  SetSecurity(kSecurityModeTSN, "abcdefghijklm");
  Choose(C("bsNM"), kNetworkModeJoin);
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeNone);
}

TEST_F(AllModesTest, WPA2IsQuestionedOnceOnAComputerWithoutIt) {
  wireless_.wpa2 = false;
  SessionTestPeer::SetInterfaceName(*session_, "wlan0");
  ShowAllModes();
  ASSERT_EQ(Stored(C("bsSM")), kSecurityModeNone);
  int asked = 0;
  auto answer = [&asked](int button) {
    ui::test::OnNextModal([&asked, button](CDialog *dialog) {
      ++asked;
      EXPECT_EQ(
          Text(dialog->GetDlgItem(IDC_ERROR_MESSAGE)).rfind("Your wireless card does not support WPA2", 0),
          0u);
      dialog->EndDialog(button);
    });
  };
  answer(IDCANCEL);
  Choose(C("bsSM"), kSecurityModeWPA2);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Shown(C("bsSM")), kSecurityModeNone) << "Cancel restores";
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeNone);
  answer(IDOK);
  Choose(C("bsSM"), kSecurityModeWPA2);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Shown(C("bsSM")), kSecurityModeWPAWPA2);
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeWPAWPA2);
  Choose(C("bsSM"), kSecurityModeWPA2);
  EXPECT_EQ(asked, 2) << "asked once";
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeWPA2);
}

TEST_F(AllModesTest, WPA2IsNotQuestionedOverAnotherInterface) {
  wireless_.wpa2 = false;
  SessionTestPeer::SetInterfaceName(*session_, "eth0");
  ShowAllModes();
  Choose(C("bsSM"), kSecurityModeWPA2);
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeWPA2);
}

TEST_F(AllModesTest, APasswordIsEmptiedOnlyBetweenWEPAndWPA) {
  ShowAllModes();
  struct Case {
    int32_t from, to;
    const char *password;
    bool emptied;
  } cases[] = {
      {kSecurityModeWEP128, kSecurityModeWPA2, "abcdefghijklm", true},
      {kSecurityModeWPA2, kSecurityModeWPAWPA2, "orchard-password", false},
      {kSecurityModeWEP40, kSecurityModeWEP128, "abcde", false},
      {kSecurityModeWPAWPA2, kSecurityModeTSN, "orchard-password", true},
      {kSecurityModeWPA2, kSecurityModeWEP40, "orchard-password", true},
      {kSecurityModeTSN, kSecurityModeWPA2, "abcdefghijklm", false},
  };
  for (const Case &c : cases) {
    SetSecurity(c.from, c.password);
    const std::string before = StoredText(C("bsSK"));
    ASSERT_FALSE(before.empty());
    Choose(C("bsSM"), c.to);
    const std::string expected = c.emptied ? "" : before;
    EXPECT_EQ(Stored(C("bsSM")), c.to) << c.from << " to " << c.to;
    EXPECT_EQ(StoredText(C("bsSK")), expected) << c.from << " to " << c.to;
    EXPECT_EQ(Text(Control(C("bsSK"))), expected) << c.from << " to " << c.to;
  }
}

TEST_F(AllModesTest, ATypedPasswordSurvivesAChangeThatKeepsIt) {
  ShowAllModes();
  SetSecurity(kSecurityModeWPA2, "orchard-password");
  TypePassword(u"a-new-password");
  Choose(C("bsSM"), kSecurityModeWPAWPA2);
  EXPECT_EQ(StoredText(C("bsSK")), "a-new-password");
  EXPECT_EQ(Text(Control(C("bsSK"))), "a-new-password");
}

// Update derives the WPA key only for words it has not derived yet: a
// password set before costs none, a typed password or network name one; the
// station holds the key of the words it was given.
TEST_F(AllModesTest, UpdateDerivesTheKeyOnlyForNewWords) {
  ShowAllModes();
  std::u16string password = u"orchard-password";
  SetSecurity(kSecurityModeWPA2, "orchard-password");
  std::u16string name = CString(StoredText(C("raNm")).c_str()).GetString();
  struct Case {
    const char16_t *typedPassword;  // null: the one stored
    const char16_t *typedName;      // null: the one stored
    uint64_t derivations;
  } cases[] = {
      // Derived keys are kept for the whole process: these words are this
      // test's own, so no other test derived them before.
      {nullptr, nullptr, 0},
      {u"update-derives-once", nullptr, 1},
      {nullptr, u"Derived Once Loft", 1},
  };
  for (const Case &c : cases) {
    if (c.typedPassword) {
      password = c.typedPassword;
      TypePassword(c.typedPassword);
    }
    if (c.typedName) {
      name = c.typedName;
      Retype(Control(C("raNm")), c.typedName);
    }
    SCOPED_TRACE(CString(name.c_str()).ToUtf8() + " / " + CString(password.c_str()).ToUtf8());
    // What Update does on this page before the write: check, then store.
    const uint64_t before = WPAKeyDerivationCount();
    ASSERT_TRUE(Page().Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    EXPECT_EQ(WPAKeyDerivationCount() - before, c.derivations);
    WriteAndReadBack();
    std::vector<uint8_t> expected;
    ASSERT_TRUE(WPAKeyFromPassphrase(CString(password.c_str()).ToUtf8().c_str(),
                                     CString(name.c_str()).ToUtf8().c_str(), &expected, nullptr));
    KVTypeRef held = session_->GetValueAtPath("WiFi.radios.[0].raWE");
    ASSERT_TRUE(KVIsData(held));
    EXPECT_EQ(std::vector<uint8_t>(KVDataGetBytePtr(held), KVDataGetBytePtr(held) + KVDataGetLength(held)),
              expected);
    sheet_->PopulateAllPages(true);
    ShowTab(&Page());
  }
}

// Enterprise security in a created network offers RADIUS and takes the
// extending away; a network that may be extended is offered no Enterprise
// security at all.
TEST_F(AllModesTest, EnterpriseSecurityConfiguresRadiusWhenCreatingAndCannotBeExtended) {
  ShowAllModes();
  ASSERT_EQ(Box(Page(), C("dWDS"))->GetCheck(), BST_UNCHECKED);
  ASSERT_TRUE(Box(Page(), C("dWDS"))->IsWindowEnabled());
  Choose(C("bsSM"), kSecurityModeWPA2Enterprise);
  EXPECT_NE(Page().GetDlgItem(IDC_CONFIGURE_RADIUS), nullptr);
  EXPECT_FALSE(Box(Page(), C("dWDS"))->IsWindowEnabled());
  EXPECT_EQ(Box(Page(), C("dWDS"))->GetCheck(), BST_UNCHECKED);
  ui::test::Click(Page().GetDlgItem(IDC_CONFIGURE_RADIUS));
  EXPECT_EQ(page_->GetSubPageSheet()->GetActivePage(), &page_->accessControlPage);

  ShowTab(&Page());
  SetSecurity(kSecurityModeWPA2, "orchard-password");
  ASSERT_EQ(session_->SetBoolAtPath("WiFi.radios.[*].dWDS", true), 0);
  sheet_->PopulateAllPages(false);
  ASSERT_EQ(Box(Page(), C("dWDS"))->GetCheck(), BST_CHECKED);
  const std::vector<int32_t> offered = Offered(C("bsSM"));
  EXPECT_NE(std::find(offered.begin(), offered.end(), kSecurityModeWPA2), offered.end());
  for (int32_t enterprise = kSecurityModeWPA2Enterprise - 3; enterprise <= kSecurityModeWPA2Enterprise;
       ++enterprise) {
    EXPECT_EQ(std::find(offered.begin(), offered.end(), enterprise), offered.end()) << enterprise;
  }
  ASSERT_EQ(session_->SetBoolAtPath("WiFi.radios.[*].dWDS", false), 0);

  Choose(C("bsNM"), kNetworkModeJoin);
  SetSecurity(kSecurityModeWPA2Enterprise, "");
  ASSERT_EQ(Shown(C("bsSM")), kSecurityModeWPA2Enterprise);
  EXPECT_EQ(Page().GetDlgItem(IDC_CONFIGURE_RADIUS), nullptr) << "joining";
}

TEST_F(AllModesTest, PasswordsFormAKeyOfTheirMode) {
  ShowAllModes();
  const std::string wpaError = LocalizedText(kPageTitlesTable, "badWPAPasswordLength").ToUtf8();
  const std::string tsnError = LocalizedText(kProblemsTable, "vErr.iTSN").ToUtf8();
  struct Case {
    int32_t security;
    const char16_t *typed;
    const std::string *alert;  // null: accepted
  } cases[] = {
      {kSecurityModeWPA2, u"seven77", &wpaError},
      {kSecurityModeWPA2, u"eight888", nullptr},
      {kSecurityModeWPA2, u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", nullptr},
      {kSecurityModeTSN, u"twelve-chars", &tsnError},
      {kSecurityModeTSN, u"eight888", &tsnError},
      {kSecurityModeTSN, u"thirteen-char", nullptr},
  };
  for (const Case &c : cases) {
    SetSecurity(c.security, "");
    TypePassword(c.typed);
    std::string alert;
    bool valid = c.alert ? ValidateAlerting(&alert) : Page().Validate(true);
    EXPECT_EQ(valid, c.alert == nullptr) << c.security;
    if (c.alert) {
      EXPECT_EQ(alert, *c.alert) << c.security;
    }
  }
}

// A network name with characters beyond ASCII is questioned once on the
// page: Cancel refuses it, and the next check lets it pass unasked.
TEST_F(AllModesTest, ANameBeyondASCIIIsQuestionedOnce) {
  ShowAllModes();
  Retype(Control(C("raNm")), u"Caf\u00e9 Garden");
  std::string asked = "(none)";
  ui::test::OnNextModal([&asked](CDialog *dialog) {
    asked = Text(dialog->GetDlgItem(IDC_ERROR_MESSAGE));
    dialog->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(Page().Validate(true));
  EXPECT_EQ(asked.rfind("The network name (SSID) you have chosen contains non-ASCII characters", 0), 0u)
      << asked;
  EXPECT_TRUE(Page().Validate(true)) << "asked once";
  UpdateAndReadBack();
  EXPECT_EQ(StoredText(C("raNm")), "Caf\xc3\xa9 Garden");
}

// A change that would leave a refused password behind is undone: the
// network mode goes back to the stored one, the extending box to its state.
TEST_F(AllModesTest, ChangesRefusedByThePasswordAreUndone) {
  ShowAllModes();
  SetSecurity(kSecurityModeWEP40, "abcde");
  TypePassword(u"abcde");
  Retype(Page().layoutManager.FindVerifyField(C("bsSK")), u"abcdf");
  Choose(C("bsNM"), kNetworkModeJoin);
  EXPECT_EQ(Shown(C("bsNM")), kNetworkModeCreate);
  EXPECT_EQ(Stored(C("bsNM")), kNetworkModeCreate);
  CButton *extend = Box(Page(), C("dWDS"));
  ASSERT_NE(extend, nullptr);
  const int before = extend->GetCheck();
  ui::test::Click(extend);
  EXPECT_EQ(Box(Page(), C("dWDS"))->GetCheck(), before);
}

TEST_F(AllModesTest, TheTransitionalPasswordFieldTakesThirteenCharacters) {
  ShowAllModes();
  SetSecurity(kSecurityModeTSN, "");
  TypePassword(u"fourteen-chars");
  EXPECT_EQ(Text(Control(C("bsSK"))), "fourteen-char");
  EXPECT_EQ(Text(Page().layoutManager.FindVerifyField(C("bsSK"))), "fourteen-char");
  SetSecurity(kSecurityModeWPA2, "");
  TypePassword(u"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef0");
  EXPECT_EQ(Text(Control(C("bsSK"))).size(), 64u);
}

TEST_F(AllModesTest, TheOptionsButtonShowsOnlyWithOptionsAndItsFinishRefillsThePages) {
  ShowAllModes();
  ASSERT_NE(Page().GetDlgItem(IDC_WIRELESS_OPTIONS), nullptr);
  // A name set outside the page shows once the pages are filled again.
  const std::string shownName = Text(Control(C("raNm")));
  std::string namePath;
  MakeRadioKeyPath(&namePath, kEveryRadio, C("raNm"));
  ASSERT_EQ(session_->SetStringAtPath(namePath.c_str(), "Elsewhere"), 0);
  ui::test::OnNextModal([](CDialog *dialog) { dialog->EndDialog(IDCANCEL); });
  ui::test::Click(Page().GetDlgItem(IDC_WIRELESS_OPTIONS));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(Text(Control(C("raNm"))), shownName) << "Cancel refills nothing";
  ui::test::OnNextModal([](CDialog *dialog) {
    auto *assistant = dynamic_cast<MiniAssistant *>(dialog);
    ASSERT_NE(assistant, nullptr);
    EXPECT_EQ(PropertyCodeToString(assistant->settingCode), "woMA");
    assistant->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
  });
  ui::test::Click(Page().GetDlgItem(IDC_WIRELESS_OPTIONS));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_NE(Control(C("raNm")), nullptr);
  EXPECT_EQ(Text(Control(C("raNm"))), "Elsewhere") << "every page filled again";

  MiniAssistantPageMaker maker = MiniAssistant::RegisterPageMaker(C("WOpt"), nullptr);
  sheet_->PopulateAllPages(false);
  EXPECT_EQ(Page().GetDlgItem(IDC_WIRELESS_OPTIONS), nullptr);
  MiniAssistant::RegisterPageMaker(C("WOpt"), maker);
}

TEST_F(AllModesTest, TheClientOptionsRunFromTheSheetsPath) {
  ShowAllModes();
  uint32_t shown = 0;
  ui::test::OnNextModal([&shown](CDialog *dialog) {
    if (auto *assistant = dynamic_cast<MiniAssistant *>(dialog)) shown = assistant->settingCode;
    dialog->EndDialog(IDCANCEL);
  });
  page_->OpenSnapJoinOptions();
  EXPECT_EQ(PropertyCodeToString(shown), "ecMA");
}

// A device that extends networks (DWDS) but cannot join one (no BSTA) is
// offered extending; Update then lists the station's own reason why it
// cannot among the problems (its Wireless Mode row), and nothing is
// written. Whatever its shape: with or without WDS, one radio or a radio
// list of two, settings written one by one or as one dictionary.
struct CannotJoinCase {
  const char *name;
  bool dualBand;
  std::vector<uint32_t> features;
};

class CannotJoinTest : public WirelessSubPageSimTest, public testing::WithParamInterface<CannotJoinCase> {};

TEST_P(CannotJoinTest, ExtendingOnADeviceThatCannotJoinIsAProblemAtUpdate) {
  if (GetParam().dualBand) {
    ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  }
  Show(GetParam().features);
  ShowTab(&Page());
  const std::vector<int32_t> offered = Offered(C("bsNM"));
  ASSERT_NE(std::find(offered.begin(), offered.end(), kNetworkModeExtend), offered.end());
  Choose(C("bsNM"), kNetworkModeExtend);
  ui::test::Pump();
  ASSERT_EQ(Stored(C("raSt")), 1);
  const size_t before = station_.Script().Sets().size();
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  KVTypeRef problem = KVDictionaryGetValue(session_->ValidationErrors(), KVSTR("raSt"));
  EXPECT_TRUE(KVEqual(problem, KVSTR("raSt.smNS"))) << CompactXML(session_->ValidationErrors());
  EXPECT_EQ(station_.Script().Sets().size(), before);
  // The problems' list names the setting at fault.
  CWnd *errorsPage = sheet_->GetPageByCode(kPageErrors)->GetSubPage(kSubPageValidationErrors);
  auto *list = dynamic_cast<CListCtrl *>(errorsPage ? errorsPage->GetDlgItem(IDC_VALIDATION_ERROR_LIST) : nullptr);
  ASSERT_NE(list, nullptr) << ui::test::Dump(sheet_);
  std::vector<std::string> rows;
  for (int i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).ToUtf8());
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Wireless Mode"), rows.end()) << ui::test::Dump(errorsPage);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CannotJoinTest,
    testing::Values(CannotJoinCase{"WithWDS", false, {C("SySt"), C("WDS-"), C("DWDS")}},
                    CannotJoinCase{"WithoutWDS", false, {C("SySt"), C("DWDS")}},
                    CannotJoinCase{"RadioList", true, {C("SySt"), C("wiPL"), C("WDS-"), C("DWDS")}},
                    CannotJoinCase{"OneDictionary", false, {C("SySt"), C("drTY"), C("WDS-"), C("DWDS")}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(WirelessSubPageSimTest, TheChannelsEditButtonShowsUnlessBothRadiosAreAutomatic) {
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  ShowPage({C("SySt"), C("wiPL"), C("802n")});
  struct Case {
    int32_t first, second;
    bool edit;
  } cases[] = {{1000, 1000, false}, {1000, 36, true}, {6, 1000, true}, {1000, 1000, false}};
  for (const Case &c : cases) {
    Store(C("bsRC"), c.first, 0);
    Store(C("bsRC"), c.second, 1);
    sheet_->PopulateAllPages(false);
    EXPECT_EQ(Page().GetDlgItem(IDC_EDIT_CHANNELS) != nullptr, c.edit) << c.first << " " << c.second;
    EXPECT_EQ(Page().GetDlgItem(IDC_CHANNELS_TEXT) != nullptr, c.edit) << c.first << " " << c.second;
    EXPECT_EQ(Text(Page().layoutManager.FindLabel(C("bsRC"))), "Radio Channel Selection:");
    EXPECT_TRUE(ui::test::ShowsWholeText(Popup(C("bsRC")))) << "the narrowed popup cuts its choices";
  }
  // Choosing a channel gives both radios one: the button comes at once.
  Choose(C("bsRC"), 11);
  EXPECT_NE(Page().GetDlgItem(IDC_EDIT_CHANNELS), nullptr);
  EXPECT_NE(Text(Page().GetDlgItem(IDC_CHANNELS_TEXT)), "");
  EXPECT_TRUE(ui::test::ShowsWholeText(Popup(C("bsRC"))));
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wireless_sub_page_dual_band.png")));
}

// The channels text, given its fixed id after it is made, is taken back by a
// refill like the rows around it, and the rows after it keep their windows.
TEST_F(WirelessSubPageSimTest, ARefillKeepsTheChannelsTextAndTheRowsAfterIt) {
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  ShowPage({C("SySt"), C("wiPL"), C("802n")});
  Store(C("bsRC"), 36, 1);
  sheet_->PopulateAllPages(false);
  CWnd *text = Page().GetDlgItem(IDC_CHANNELS_TEXT);
  CWnd *button = Page().GetDlgItem(IDC_EDIT_CHANNELS);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(button, nullptr);
  const HWND textWindow = text->GetSafeHwnd();
  const HWND buttonWindow = button->GetSafeHwnd();
  ASSERT_NE(Control(C("bsSM")), nullptr);
  const HWND securityWindow = Control(C("bsSM"))->GetSafeHwnd();
  sheet_->PopulateAllPages(false);
  ASSERT_NE(Page().GetDlgItem(IDC_CHANNELS_TEXT), nullptr);
  EXPECT_EQ(Page().GetDlgItem(IDC_CHANNELS_TEXT)->GetSafeHwnd(), textWindow);
  EXPECT_EQ(Page().GetDlgItem(IDC_EDIT_CHANNELS)->GetSafeHwnd(), buttonWindow);
  EXPECT_EQ(Control(C("bsSM"))->GetSafeHwnd(), securityWindow);
  ExpectARefillShowsWhatNewControlsShow(sheet_, sheet_);
}

// The single-page assistants opened from the page (Radio Channels,
// Wireless Network Options): a wizard showing only Cancel and OK, which
// Escape ends as Cancel. Opening one is no edit of the page: the edits are
// afterwards what they were before.
TEST_F(WirelessSubPageSimTest, TheSinglePageAssistantsShowOnlyCancelAndOKAndEscapeCancels) {
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  ShowPage({C("SySt"), C("wiPL"), C("802n")});
  Store(C("bsRC"), 1000, 0);
  Store(C("bsRC"), 36, 1);
  sheet_->PopulateAllPages(false);
  ASSERT_NE(Page().GetDlgItem(IDC_EDIT_CHANNELS), nullptr);
  ASSERT_NE(Page().GetDlgItem(IDC_WIRELESS_OPTIONS), nullptr);
  for (UINT button : {IDC_EDIT_CHANNELS, static_cast<UINT>(IDC_WIRELESS_OPTIONS)}) {
    SCOPED_TRACE(button == IDC_EDIT_CHANNELS ? "channels" : "options");
    std::string shown;
    const std::string picture =
        button == IDC_EDIT_CHANNELS ? "mini_assistant_channels.png" : "mini_assistant_options.png";
    session_->SaveEditsSnapshot();
    RunFromButton(button, [&shown, &picture](MiniAssistant &assistant) {
      shown = ui::test::Dump(&assistant);
      EXPECT_TRUE(ui::test::Screenshot(&assistant, ScreenshotFile(picture)));
      auto visible = [&assistant](UINT id) {
        CWnd *item = assistant.GetDlgItem(id);
        return item && item->IsWindowVisible();
      };
      EXPECT_TRUE(visible(IDCANCEL));
      EXPECT_TRUE(visible(ID_WIZFINISH));
      EXPECT_FALSE(visible(ID_WIZBACK));
      EXPECT_FALSE(visible(ID_WIZNEXT));
      CRect cancel, ok;
      ASSERT_TRUE(visible(IDCANCEL) && visible(ID_WIZFINISH));
      assistant.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
      assistant.GetDlgItem(ID_WIZFINISH)->GetWindowRect(&ok);
      EXPECT_GT(ok.left, cancel.right) << "OK right of Cancel";
      CPropertyPage *page = assistant.GetActivePage();
      ASSERT_NE(page, nullptr);
      EXPECT_NE(page->GetWindow(GW_CHILD), nullptr) << "an empty page";
      CWnd *focus = CWnd::GetFocus();
      ui::test::PressKey(focus ? focus : page, VK_ESCAPE);
    });
    EXPECT_EQ(shown.find("SysTabControl32"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"OK\""), std::string::npos) << shown;
    EXPECT_FALSE(session_->EditsChangedSinceSnapshot()) << "opening the assistant or Escape left an edit";
  }
}

// The station's own scan: an open and a WPA2 network, an Enterprise one, a
// 5 GHz one (802.11n only) and one whose maker's element says not to join.
constexpr char kStationScan[] =
    "<dict><key>scan_results</key><array><dict><key>a</key><array>"
    "<dict><key>SSID_STR</key><string>Cafe</string></dict>"
    "<dict><key>SSID_STR</key><string>Home</string><key>CAPABILITIES</key><integer>17</integer>"
    "<key>RSN_IE</key><dict><key>IE_KEY_RSN_AUTHSELS</key><array><integer>2</integer></array></dict></dict>"
    "<dict><key>SSID_STR</key><string>Corp</string><key>CAPABILITIES</key><integer>17</integer>"
    "<key>RSN_IE</key><dict><key>IE_KEY_RSN_AUTHSELS</key><array><integer>1</integer></array></dict></dict>"
    "<dict><key>SSID_STR</key><string>Fast</string><key>CHANNEL</key><integer>40</integer></dict>"
    "<dict><key>SSID_STR</key><string>Cafe</string></dict>"
    "</array></dict></array></dict>";

class NetworkListTest : public AllModesTest {
 protected:
  void ShowJoining(bool fiveGHzN, bool stationScan) {
    if (stationScan) {
      KVOwned scan(ParseCompactXML(kStationScan));
      ASSERT_EQ(station_.SetProperty(C("raSR"), scan.get()), 0);
    }
    std::vector<uint32_t> features(kAllModes);
    if (fiveGHzN) features.push_back(C("802a"));
    SetFeatures(features);
    ReadAndShow();
    page_ = static_cast<WendockPage *>(sheet_->GetPageByCode(kPageWendock));
    ShowTab(&Page());
    Choose(C("bsNM"), kNetworkModeJoin);
  }
};

TEST_F(NetworkListTest, TheStationsScanOffersNeitherEnterpriseNor5GHzNOnlyNetworks) {
  ShowJoining(false, true);
  Open(C("raNm"));
  EXPECT_EQ(ComboNames(C("raNm")), (std::vector<std::string>{"Cafe", "Home"}));
  EXPECT_EQ(wireless_.scans, 0) << "this computer does not scan";
  ui::test::ChooseComboItem(Popup(C("raNm")), 1);
  ui::test::Pump();
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeWPA2) << "Home's security";
  EXPECT_EQ(StoredText(C("raNm")), "Home");
  // Joined with Home's password, as the station holds it after Update.
  TypePassword(u"home-password");
  UpdateAndReadBack();
  EXPECT_EQ(Stored(C("bsNM")), kNetworkModeJoin);
  EXPECT_EQ(StoredText(C("raNm")), "Home");
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeWPA2);
  EXPECT_EQ(StoredText(C("bsSK")), "home-password");
}

TEST_F(NetworkListTest, A5GHzNStationOffers5GHzNOnlyNetworks) {
  ShowJoining(true, true);
  Open(C("raNm"));
  EXPECT_EQ(ComboNames(C("raNm")), (std::vector<std::string>{"Cafe", "Fast", "Home"})) << "sorted";
}

TEST_F(NetworkListTest, WithoutTheStationsScanThisComputerScans) {
  wireless_.networks = {{" Spaced ", 5, false, 2},
                        {"Office", 4, true, 2},
                        {"Five", 0, false, 5},
                        {"Old", 2, false, 2},
                        {"   ", 0, false, 2}};
  ShowJoining(false, false);
  Open(C("raNm"));
  EXPECT_EQ(wireless_.scans, 1);
  EXPECT_EQ(ComboNames(C("raNm")), (std::vector<std::string>{"Old", "Spaced"}));
  ui::test::ChooseComboItem(Popup(C("raNm")), 0);
  ui::test::Pump();
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeWEP128);
}

// The channels of region 0 by radio mode, as a station lists them in syLR.
constexpr char kRegions[] =
    "<dict><key>regions</key><array><dict><key>region</key><integer>0</integer>"
    "<key>80211n_2_4GHz</key><true/><key>80211n_5GHz</key><true/>"
    "<key>bgn_channels</key><array><integer>1</integer><integer>6</integer><integer>11</integer></array>"
    "<key>2_4GHz_n_only_channels</key><array><integer>1</integer><integer>11</integer></array>"
    "<key>5GHz_n_only_channels</key><array><integer>36</integer><integer>40</integer></array>"
    "<key>5GHz_channels</key><array><integer>36</integer><integer>40</integer><integer>44</integer></array>"
    "</dict></array></dict>";

// The radio-mode popup of a station with 802.11n, an automatic channel and a
// multicast rate in region 0, written to the station and read back.
class RadioModeTest : public AllModesTest {
 protected:
  void ShowRadioModes(std::initializer_list<uint32_t> more = {}, uint32_t without = 0) {
    KVOwned regions(ParseCompactXML(kRegions));
    ASSERT_EQ(station_.SetProperty(C("syLR"), regions.get()), 0);
    SetStationObject(C("syRe"), "%i", 0);
    std::vector<uint32_t> features = {C("SySt"), C("802n"), C("802a"), C("RaMS"), C("MCRt"),
                                      C("AChS"), C("TSN-"), C("AES-"), C("EnSt"), C("WPA-")};
    features.insert(features.end(), more.begin(), more.end());
    std::erase(features, without);
    SetFeatures(features);
    ReadAndShow();
    page_ = static_cast<WendockPage *>(sheet_->GetPageByCode(kPageWendock));
    ShowTab(&Page());
  }
  // The mode of the station's one radio (on channel 6).
  void SetStationRadioMode(int16_t mode) {
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt16Type, &mode));
    ASSERT_EQ(station_.SetProperty(C("raMd"), value.get()), 0);
  }
};

TEST_F(RadioModeTest, FiveGHzNOnlyDropsWEPAndTakesTheAutomaticChannelAsTheStationKeepsIt) {
  SetStationRadioMode(6);
  ShowRadioModes();
  ASSERT_EQ(Shown(C("bs8M")), 6);
  ASSERT_EQ(Shown(C("bsRC")), 6);
  SetSecurity(kSecurityModeWEP128, "abcdefghijklm");
  Choose(C("bs8M"), 8);
  EXPECT_EQ(Stored(C("bs8M")), 8);
  EXPECT_EQ(Shown(C("bs8M")), 8);
  EXPECT_EQ(Stored(C("bsSM")), kSecurityModeNone);
  EXPECT_EQ(Shown(C("bsSM")), kSecurityModeNone);
  EXPECT_EQ(StoredText(C("bsSK")), "");
  EXPECT_EQ(Stored(C("bsRC")), kChannelAutomatic) << "channel 6 is no 5 GHz channel";
  EXPECT_EQ(Shown(C("bsRC")), kChannelAutomatic);

  WriteAndReadBack();
  sheet_->PopulateAllPages(true);
  ui::test::Pump();
  EXPECT_EQ(Shown(C("bs8M")), 8);
  EXPECT_EQ(Shown(C("bsRC")), kChannelAutomatic);
  EXPECT_EQ(Shown(C("bsSM")), kSecurityModeNone);
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

TEST_F(RadioModeTest, TheChannelPopupOffersTheNewModesChannels) {
  SetStationRadioMode(6);
  ShowRadioModes();
  ASSERT_EQ(Offered(C("bsRC")), (std::vector<int32_t>{kChannelAutomatic, 1, 6, 11}));
  Choose(C("bs8M"), 8);
  EXPECT_EQ(Offered(C("bsRC")), (std::vector<int32_t>{kChannelAutomatic})) << "no 2.4 GHz channel";
  Choose(C("bs8M"), 7);
  EXPECT_EQ(Offered(C("bsRC")), (std::vector<int32_t>{kChannelAutomatic, 1, 11}));
  Choose(C("bs8M"), 6);
  EXPECT_EQ(Offered(C("bsRC")), (std::vector<int32_t>{kChannelAutomatic, 1, 6, 11}));
}

// Without MCRt the station's multicast rate cannot be checked against the
// new mode: the change is refused whole and nothing reaches the station.
TEST_F(RadioModeTest, AStationWithoutMulticastRatesChangesItsModeAlone) {
  SetStationRadioMode(6);
  ShowRadioModes({}, C("MCRt"));
  Choose(C("bs8M"), 8);
  EXPECT_EQ(Stored(C("bs8M")), 8);
  EXPECT_EQ(Shown(C("bs8M")), 8);
  EXPECT_EQ(Shown(C("bsRC")), kChannelAutomatic);
  EXPECT_TRUE(session_->HasUnsavedChanges());
}

TEST_F(RadioModeTest, NOnlyModesReplaceTheSecurityTheyCannotCarry) {
  SetStationRadioMode(5);
  ShowRadioModes();
  struct Case {
    int32_t radioMode, from, to;
    const char *password, *kept;
  } cases[] = {
      {7, kSecurityModeWPAWPA2, kSecurityModeWPA2, "orchard-password", "orchard-password"},
      {8, kSecurityModeWPAWPA2Enterprise, kSecurityModeWPA2Enterprise, "", ""},
      {8, kSecurityModeWEP40, kSecurityModeNone, "abcde", ""},
      {7, kSecurityModeWPA2, kSecurityModeWPA2, "orchard-password", "orchard-password"},
      {7, kSecurityModeTSN, kSecurityModeNone, "abcdefghijklm", ""},
      {6, kSecurityModeWPAWPA2, kSecurityModeWPAWPA2, "orchard-password", "orchard-password"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.radioMode) + " with " + std::to_string(c.from));
    Store(C("bs8M"), 5);
    SetSecurity(c.from, c.password);
    ASSERT_EQ(Shown(C("bs8M")), 5);
    Choose(C("bs8M"), c.radioMode);
    EXPECT_EQ(Stored(C("bs8M")), c.radioMode);
    EXPECT_EQ(Stored(C("bsSM")), c.to);
    EXPECT_EQ(Shown(C("bsSM")), c.to);
    EXPECT_EQ(StoredText(C("bsSK")), c.kept);
  }
}

TEST_F(RadioModeTest, APageShownAndLeftUnchangedRecordsNothing) {
  SetStationRadioMode(6);
  ShowRadioModes();
  for (uint32_t code : {C("bsNM"), C("bs8M"), C("bsRC"), C("bsSM")}) Open(code);
  // The values shown chosen again.
  Choose(C("bs8M"), 6);
  Choose(C("bsRC"), 6);
  ShowTab(&page_->summaryPage);
  ShowTab(&Page());
  EXPECT_TRUE(Page().Validate(true));
  EXPECT_TRUE(sheet_->CommitAllPages());
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

TEST_F(RadioModeTest, ADualBandStationTakesBothBandsModesAndDescribesAutomatic) {
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  ShowRadioModes({C("wiPL"), C("sbDB")});
  const CString automatic = LocalizedText(kLabelsTable, "bs8M.description.327686");
  auto described = [this, &automatic] {
    CWnd *text = Page().layoutManager.FindControl(std::string("bs8M.description.327686") + kTextBlockSuffix);
    return text && Text(text) == automatic.ToUtf8();
  };
  Choose(C("bs8M"), kRadioModeDualAutomatic);
  EXPECT_EQ(Stored(C("bs8M")), kRadioModeDualAutomatic);
  EXPECT_TRUE(described());
  constexpr int32_t k5GHzAnd24GHzB = (5 << 16) | 2;
  Choose(C("bs8M"), k5GHzAnd24GHzB);
  EXPECT_FALSE(described());
  WriteAndReadBack();
  EXPECT_EQ(Int("WiFi.radios.[0].raMd"), 2);
  EXPECT_EQ(Int("WiFi.radios.[1].raMd"), 5);
  sheet_->PopulateAllPages(true);
  ui::test::Pump();
  EXPECT_EQ(Shown(C("bs8M")), k5GHzAnd24GHzB);
  EXPECT_FALSE(session_->HasUnsavedChanges());
}

// The description of the automatic radio mode of a dual-band station starts
// under its popup, not in the label column.
TEST_F(RadioModeTest, TheAutomaticRadioModesDescriptionSitsUnderItsPopup) {
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  ShowRadioModes({C("wiPL"), C("sbDB")});
  Choose(C("bs8M"), kRadioModeDualAutomatic);
  Store(C("bsRC"), 11, 0);
  sheet_->PopulateAllPages(false);
  ui::test::Pump();
  auto rect = [this](CWnd *control) {
    EXPECT_NE(control, nullptr);
    CRect area;
    if (!control) return area;
    control->GetWindowRect(&area);
    Page().ScreenToClient(&area);
    return area;
  };
  const CRect popup = rect(Control(C("bs8M")));
  const CRect description =
      rect(Page().layoutManager.FindControl(std::string("bs8M.description.327686") + kTextBlockSuffix));
  EXPECT_EQ(description.left, popup.left);
  EXPECT_GE(description.top, popup.bottom);
  EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wireless_sub_page_dual_band_rows.png")));
}

// A dual-band station whose radios are each on a channel chosen by hand:
// 6 at 2.4 GHz (radio 0), 36 at 5 GHz (radio 1), in region 0.
class DualBandChannelsTest : public WirelessSubPageSimTest {
 protected:
  static constexpr int32_t kManually = 2000;

  void ShowDualBand() {
    ASSERT_TRUE(SimProfile_AddDualBand(&station_));
    SetStationObject(C("WiFi"),
                     "{radios=[{raNm=Orchard;raCh=%iraMd=%iraCA=%bphymodes=%i}"
                     "{raNm=Orchard-5;raCh=%iraMd=%iraCA=%bphymodes=%i}]}",
                     6, 3, false, 0x0e, 36, 4, false, 0x30);
    KVOwned regions(
        ParseCompactXML("<dict><key>regions</key><array><dict><key>region</key><integer>0</integer>"
                        "<key>g_only_channels</key><array><integer>1</integer><integer>6</"
                        "integer><integer>11</integer></array>"
                        "<key>a_only_channels</key><array><integer>36</integer><integer>40</"
                        "integer><integer>44</integer></array>"
                        "</dict></array></dict>"));
    ASSERT_EQ(station_.SetProperty(C("syLR"), regions.get()), 0);
    SetStationObject(C("syRe"), "%i", 0);
    ShowPage({C("SySt"), C("wiPL"), C("802n"), C("802a"), C("sbDB"), C("AChS")});
  }
  // The radio's channel and whether it chooses it itself, as the station
  // reported them on the last read.
  std::string Radio(int32_t radio) {
    std::string channelPath, automaticPath;
    MakeRadioKeyPath(&channelPath, radio, C("raCh"));
    MakeRadioKeyPath(&automaticPath, radio, C("raCA"));
    int32_t channel = -1;
    bool automatic = false;
    EXPECT_EQ(session_->GetIntAtPath(channelPath.c_str(), &channel, kModeDevice), 0) << channelPath;
    EXPECT_EQ(session_->GetBoolAtPath(automaticPath.c_str(), automatic, kModeDevice), 0) << automaticPath;
    return std::to_string(channel) + (automatic ? " automatic" : " by hand");
  }
  // What the row shows: the popup's choice, and the channels beside it.
  std::string Row() {
    std::string row = Shown(C("bsRC")) == kChannelAutomatic ? "Automatic"
                      : Shown(C("bsRC")) == kManually       ? "Manually"
                                                            : std::to_string(Shown(C("bsRC")));
    if (CWnd *beside = Page().GetDlgItem(IDC_CHANNELS_TEXT)) {
      // The entries' no-break spaces read as blanks here.
      CString text;
      beside->GetWindowText(text);
      text.Replace(u'\u00A0', u' ');
      row += " | " + text.ToUtf8();
    }
    return row;
  }
};

// The channel row of a dual-band station shows its texts whole: the
// channels beside the popup wrap above the next row, a line ends only after
// a radio's entry (never inside "11 (2.4 GHz)"), each line fits the text's
// width in the screen's fonts, and the narrowed popup keeps the width its
// longest choice needs.
TEST_F(DualBandChannelsTest, TheChannelRowShowsItsTextsWhole) {
  ui::SetTextMetrics(nullptr);
  ShowDualBand();
  const struct {
    int32_t first, second;
  } cases[] = {{6, 36}, {kChannelAutomatic, 36}, {6, kChannelAutomatic}, {11, 36}, {11, 40},
               {1, 44}, {11, kChannelAutomatic}, {kChannelAutomatic, 40}};
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second));
    Store(C("bsRC"), c.first, 0);
    Store(C("bsRC"), c.second, 1);
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
    CWnd *channels = Page().GetDlgItem(IDC_CHANNELS_TEXT);
    ASSERT_NE(channels, nullptr);
    CRect text;
    channels->GetWindowRect(&text);
    Page().ScreenToClient(&text);
    EXPECT_EQ(channels->GetStyle() & SS_ENDELLIPSIS, 0u) << "cut with an ellipsis";
    EXPECT_LE(WDLayoutManager::MeasureTextHeight(channels, CString(Text(channels).c_str()), text.Width(),
                                                 kMeasureWrap),
              text.Height())
        << Text(channels);
    CString shown;
    channels->GetWindowText(shown);
    const std::u16string &whole = shown.Str();
    CFont *font = channels->GetFont();
    const ui::FontSpec spec = ui::FontOf(font ? static_cast<HFONT>(*font) : nullptr);
    const std::vector<std::u16string_view> lines = ui::BreakTextLines(spec, whole, text.Width());
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string line = Utf16ToUtf8(lines[i]);
      if (i + 1 < lines.size()) {
        EXPECT_EQ(line.back(), ',') << "a line breaks inside an entry: " << line;
      }
      EXPECT_LE(ui::CurrentTextMetrics().TextWidth(spec, lines[i]), text.Width()) << line;
    }
    CRect next;
    ASSERT_NE(Control(C("bsSM")), nullptr);
    Control(C("bsSM"))->GetWindowRect(&next);
    Page().ScreenToClient(&next);
    EXPECT_GE(next.top, text.bottom) << "the next row overlaps the channels";
    CComboBox *popup = Popup(C("bsRC"));
    ASSERT_NE(popup, nullptr);
    CRect narrowed;
    popup->GetWindowRect(&narrowed);
    Page().ScreenToClient(&narrowed);
    EXPECT_TRUE(ui::test::ShowsWholeText(popup)) << narrowed.Width();
    EXPECT_LE(narrowed.right, text.left);
    if (c.first == 6 && c.second == 36) {
      EXPECT_TRUE(ui::test::Screenshot(&Page(), ScreenshotFile("wireless_sub_page_dual_band_channels.png")));
    }
  }
}

// The tab offers Automatic or Manually for both radios; the channels of each
// radio are chosen in the Radio Channels assistant and reach that radio;
// Automatic chosen later makes both radios automatic at the station; the
// popup agrees with the channels beside it after every step and refill.
TEST_F(DualBandChannelsTest, ChannelsChosenOnTheWirelessTabReachTheirRadio) {
  ShowDualBand();
  const std::vector<int32_t> automaticOrManually{kChannelAutomatic, kManually};
  EXPECT_EQ(Offered(C("bsRC")), automaticOrManually);
  EXPECT_EQ(Row(), "Manually | 36 (5 GHz), 6 (2.4 GHz)");
  Open(C("bsRC"));
  EXPECT_EQ(Offered(C("bsRC")), automaticOrManually) << "opened";
  EXPECT_EQ(Row(), "Manually | 36 (5 GHz), 6 (2.4 GHz)");

  RunFromButton(IDC_EDIT_CHANNELS, [](MiniAssistant &assistant) {
    CPropertyPage *page = assistant.GetActivePage();
    ASSERT_NE(page, nullptr);
    ChooseItemWithData(page->GetDlgItem(C("bsR0")), 11, "the 2.4 GHz channel");
    ChooseItemWithData(page->GetDlgItem(C("bsR1")), 40, "the 5 GHz channel");
    assistant.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
  });
  EXPECT_EQ(Row(), "Manually | 40 (5 GHz), 11 (2.4 GHz)");
  WriteAndReadBack();
  EXPECT_EQ(Radio(0), "11 by hand");
  EXPECT_EQ(Radio(1), "40 by hand");

  struct Step {
    int32_t chosen;
    const char *row;
    const char *radio0;
    const char *radio1;
  } steps[] = {
      {kChannelAutomatic, "Automatic", "11 automatic", "40 automatic"},
      // Each radio keeps a channel its list offers, else chooses itself.
      {kManually, "Manually | Automatic (5 GHz), 11 (2.4 GHz)", "11 by hand", "40 automatic"},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.row);
    sheet_->PopulateAllPages(true);
    ui::test::Pump();
    Open(C("bsRC"));
    EXPECT_EQ(Offered(C("bsRC")), automaticOrManually);
    Choose(C("bsRC"), step.chosen);
    EXPECT_EQ(Row(), step.row);
    WriteAndReadBack();
    EXPECT_EQ(Radio(0), step.radio0);
    EXPECT_EQ(Radio(1), step.radio1);
    sheet_->PopulateAllPages(true);
    ui::test::Pump();
    EXPECT_EQ(Row(), step.row) << "read again";
  }
}

}  // namespace
