// The base-station sub-page of the Wendock section: the host name that
// follows the name until edited, the time server and zone, setup over the
// WAN, and the administration password remembered only once the station
// took it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "manual/wendock/base_station_sub_page.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/support/private_runtime_folder.h"

namespace {

using four_char_codes::C;

class BaseStationSubPageSimTest : public WendockSimTest {
 protected:
  BaseStationSubPage &Page() { return page_->baseStationPage; }
  CWnd *Control(uint32_t code) { return Page().layoutManager.FindControlForCode(code); }
  void ShowPage(std::initializer_list<uint32_t> features) {
    Show(features);
    ShowTab(&Page());
  }
  std::string HostNameFor(const char *name) {
    std::string host;
    EXPECT_EQ(session_->MakeHostName(name, &host), 0);
    return host;
  }
};

TEST_F(BaseStationSubPageSimTest, HostNameFollowsTheNameUntilItIsEditedInItsAssistant) {
  ShowPage({C("SySt")});
  ASSERT_EQ(Page().hostNameEdited, 0);
  Retype(Control(C("syNm")), u"Attic Room");
  const std::string derived = HostNameFor("Attic Room");
  ASSERT_FALSE(derived.empty());
  EXPECT_EQ(Text(Control(C("syDN"))), derived + ".local");
  EXPECT_EQ(SessionText(C("syDN")), derived);

  ui::test::OnNextModal([](CDialog *dialog) {
    auto *assistant = dynamic_cast<MiniAssistant *>(dialog);
    ASSERT_NE(assistant, nullptr);
    CWnd *field = assistant->GetActivePage()->GetDlgItem(C("syDN"));
    ASSERT_NE(field, nullptr);
    Retype(field, u"cellar");
    assistant->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZFINISH, BN_CLICKED), 0);
  });
  ASSERT_TRUE(ui::test::Click(Page().GetDlgItem(IDC_EDIT_HOST_NAME)));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(Page().hostNameEdited, 1);
  EXPECT_EQ(Text(Control(C("syDN"))), "cellar.local");
  Retype(Control(C("syNm")), u"Loft");
  EXPECT_EQ(Text(Control(C("syDN"))), "cellar.local") << "an edited host name stays";
  EXPECT_EQ(SessionText(C("syDN")), "cellar");
}

TEST_F(BaseStationSubPageSimTest, AutomaticTimeFollowsTheTimeServerAndUncheckedStoresNone) {
  ShowPage({C("SySt")});
  ASSERT_EQ(SessionText(C("bsNP")), "");
  auto automatic = [&] { return dynamic_cast<CButton *>(Page().GetDlgItem(IDC_AUTOMATIC_TIME)); };
  ASSERT_NE(automatic(), nullptr);
  EXPECT_EQ(automatic()->GetCheck(), BST_UNCHECKED) << "an empty server";
  EXPECT_FALSE(Control(C("bsNP"))->IsWindowEnabled());
  ui::test::Click(automatic());
  EXPECT_TRUE(Control(C("bsNP"))->IsWindowEnabled());

  ui::test::Click(automatic());
  EXPECT_FALSE(Control(C("bsNP"))->IsWindowEnabled());
  ASSERT_TRUE(Page().StoreSettings());
  EXPECT_EQ(SessionText(C("bsNP")), "") << "unchecked: no time server";
}

TEST_F(BaseStationSubPageSimTest, TimeZoneOnlyWithAClock) {
  struct Case {
    bool clock;
  } cases[] = {{false}};
  for (const Case &c : cases) {
    ShowPage({C("SySt")});
    EXPECT_EQ(Page().hasClock, c.clock);
    EXPECT_EQ(Control(C("bsTZ")) != nullptr, c.clock);
    int32_t zone = 0;
    ASSERT_EQ(session_->GetInt(C("bsTZ"), &zone), 0);
    ASSERT_TRUE(Page().StoreSettings());
    int32_t after = 0;
    ASSERT_EQ(session_->GetInt(C("bsTZ"), &after), 0);
    EXPECT_EQ(after, zone) << "never written";
  }
}

class RememberedPasswordSimTest : public BaseStationSubPageSimTest {
 protected:
  void SetUp() override {
    UsePrivateRuntimeFolder();
    BaseStationSubPageSimTest::SetUp();
    assistant_ = std::make_unique<WendockAssistant>();
    // Passwords are kept by the station's WAN MAC, which a station found
    // by discovery gives the session.
    const uint8_t wanMAC[6] = {0x00, 0x11, 0x24, 0x0A, 0x0B, 0x0E};
    SessionTestPeer::SetWanMAC(*session_, wanMAC);
  }
  void TearDown() override {
    BaseStationSubPageSimTest::TearDown();
    assistant_.reset();
  }
  std::string Remembered() {
    CString stored;
    if (assistant_->CopyStoredPassword(session_.get(), &stored) != 0) return "";
    return stored.ToUtf8();
  }
  // A station whose settings pass the whole check before a write.
  void ShowConfigured() {
    // An open network passes once its problem is ignored.
    SetStationObject(C("syIg"), "{problems=[{code=opNW;}]}");
    ShowPage({C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH"), C("SysL")});
    for (auto [key, text] : {std::pair{"waIP", "192.168.5.5"}, std::pair{"waSM", "255.255.255.0"},
                             std::pair{"waRA", "192.168.5.1"}, std::pair{"waD1", "192.168.5.1"}}) {
      SetText(key, text);
    }
    sheet_->PopulateAllPages(false);
  }
  // Types the new password twice and asks to remember it.
  void EnterPassword(const char16_t *password) {
    Retype(Control(C("syPW")), password);
    Retype(Page().layoutManager.FindVerifyField(C("syPW")), password);
    auto *remember = dynamic_cast<CButton *>(Page().GetDlgItem(IDC_REMEMBER_PASSWORD));
    ASSERT_NE(remember, nullptr);
    if (remember->GetCheck() != BST_CHECKED) ui::test::Click(remember);
  }
  // The write as the window holding the sheet runs it: the check and
  // commit, the write, then its 1226 or 1227 handling. True when the
  // expected message came.
  bool Write(UINT expected) {
    EXPECT_TRUE(sheet_->ValidateAndCommitAll()) << "the check before the write";
    EXPECT_EQ(session_->WriteConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    if (!sink_->WaitFor(expected)) return false;
    if (expected == WM_WD_CONFIG_WRITE_DONE) {
      sheet_->StorePasswordToRemember(assistant_.get(), session_.get());
    } else {
      sheet_->DropPasswordToRemember();
    }
    return true;
  }

  std::unique_ptr<WendockAssistant> assistant_;
};

TEST_F(RememberedPasswordSimTest, APasswordIsRememberedOnlyOnceTheStationTookIt) {
  ShowConfigured();
  EnterPassword(u"walnut77");
  ShowTab(&page_->summaryPage);
  ShowTab(&Page());
  EXPECT_EQ(Remembered(), "") << "not on a tab switch";
  ASSERT_TRUE(Write(WM_WD_CONFIG_WRITE_DONE));
  EXPECT_EQ(Remembered(), "walnut77");
}

TEST_F(RememberedPasswordSimTest, ARevertDropsThePasswordWaitingForAWrite) {
  ShowPage({C("SySt")});
  EnterPassword(u"walnut88");
  ShowTab(&page_->summaryPage);
  session_->DiscardChanges();
  sheet_->SetSession(session_.get());
  sheet_->PopulateAllPages(true);
  // A write of nothing new stores no password.
  sheet_->StorePasswordToRemember(assistant_.get(), session_.get());
  EXPECT_EQ(Remembered(), "");
}

TEST_F(RememberedPasswordSimTest, ARefusedWriteRemembersNothing) {
  ShowConfigured();
  EnterPassword(u"walnut99");
  SimFault refuse;
  refuse.kind = SimFaultKind::kHeaderStatus;
  refuse.status = kSimStatusRefused;
  refuse.count = -1;
  station_.SetFault(refuse);
  ASSERT_TRUE(Write(WM_WD_CONFIG_WRITE_FAILED));
  EXPECT_EQ(Remembered(), "");
  station_.SetFault(SimFault{});
}

}  // namespace
