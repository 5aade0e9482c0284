// Joining a station's network: zero configuration's preferred entry and its
// key, the WLAN profile and connection under the joining progress, and the
// questions asked of the user on the way (switch networks, the password).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/progress/progress_dialog.h"
#include "assistant/pages/network_password_dialog.h"
#include "tests/assistant/sheet/assistant_wireless_fixture.h"

namespace {

using four_char_codes::C;

// Types the password into the dialog and clicks OK, or clicks Cancel.
ui::test::ModalHandler AnswerPassword(const std::u16string &password, int *asked = nullptr) {
  // An empty password stands for declining: the handler clicks Cancel and leaves the field alone.
  // The text is captured by value, so a temporary may be passed, while `asked` is kept as a bare
  // pointer and must outlive the modal dialog.
  return [password, asked](CDialog *dialog) {
    ASSERT_NE(dynamic_cast<CNetworkPasswordDlg *>(dialog), nullptr) << "the network password is asked";
    if (asked) ++*asked;
    if (password.empty()) {
      ui::test::Click(dialog->GetDlgItem(IDCANCEL));
      return;
    }
    ui::test::Type(dialog->GetDlgItem(IDC_NETWORK_PASSWORD_EDIT), password);
    EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(IDOK)));
  };
}

// Reads the record's text at a radio path in kModeChanged, so what comes back is an edit and not a
// value the record was built with. The result code is dropped, which lets a test compare a record
// without such an edit with "".
std::string ChangedText(BaseStation *record, const char (&code)[5]) {
  std::string text;
  record->GetStringAtPath(RadioPathOf(code).c_str(), &text, kModeChanged);
  return text;
}

TEST_F(AssistantWirelessTest, AZeroConfigurationJoinPutsTheNetworkFirstWithItsKey) {
  UseWzc();
  std::unique_ptr<BaseStation> wep = NetworkRecord("00:11:24:00:00:02", "Barn", 2, "ABCDEFGHIJKLM");
  ASSERT_EQ(assistant_->JoinBaseStationNetwork(wep.get()), 0);
  ASSERT_FALSE(wzc.interfaces[0].preferred.empty());
  const wdtest::FakeWzc::Network &first = wzc.interfaces[0].preferred[0];
  EXPECT_EQ(first.ssid, "Barn");
  EXPECT_EQ(first.privacy, 0u);
  EXPECT_EQ(first.authenticationMode, 1u);
  // WEP counts its 24-bit initialization vector in the advertised size: 13 characters * 8 = 104
  // key bits, and 104 + 24 = 128.
  ASSERT_EQ(first.keyLength, 13u) << "the 13 characters are the 128-bit key";
  EXPECT_EQ(std::memcmp(first.key, "ABCDEFGHIJKLM", 13), 0);
  // The last byte of "00:11:24:00:00:02", so the entry carries the address of the record's
  // station.
  EXPECT_EQ(first.mac[5], 0x02);

  std::unique_ptr<BaseStation> wpa2 = NetworkRecord("00:11:24:00:00:03", "Cellar", 5, "correct horse");
  ASSERT_EQ(assistant_->JoinBaseStationNetwork(wpa2.get()), 0);
  // The second join must take index 0 as well, ahead of the entry that the first join put there.
  EXPECT_EQ(wzc.interfaces[0].preferred[0].ssid, "Cellar");
  // "correct horse" also has 13 characters, yet the key is 32 bytes (256 bits) long. The mode
  // decides how the password becomes a key: in mode 2 the characters are the key, in mode 5 they
  // are not stored as typed.
  EXPECT_EQ(wzc.interfaces[0].preferred[0].keyLength, 32u);

  // JoinBaseStationNetwork does not ask for a missing password, it refuses the record. No modal
  // handler is queued here, so a dialog would not be answered.
  for (int32_t mode : {3, 4, 5}) {
    SCOPED_TRACE(mode);
    std::unique_ptr<BaseStation> withoutPassword = NetworkRecord("00:11:24:00:00:04", "Den", mode);
    EXPECT_EQ(assistant_->JoinBaseStationNetwork(withoutPassword.get()), kParamErr);
  }
  EXPECT_EQ(assistant_->JoinBaseStationNetwork(nullptr), kParamErr);
}

TEST_F(AssistantWirelessTest, TheNetworkInUseIsJoinedWithoutAQuestion) {
  UseWzc();
  // The current network has the record's name, and that settles the join. The record is in mode 4
  // without a password, which JoinBaseStationNetwork refuses with kParamErr, so the 0 below shows
  // that no entry was attempted.
  wzc.interfaces[0].currentSSID = "Barn";
  std::unique_ptr<BaseStation> record = NetworkRecord("00:11:24:00:00:02", "Barn", 4);
  // No modal handler is queued: a question would fail the test.
  EXPECT_EQ(assistant_->JoinNetworkWithWZC(record.get(), true, false), 0);
  EXPECT_TRUE(wzc.interfaces[0].preferred.empty()) << "nothing to change";
  // A null record is reported as "not joined" here, whereas JoinBaseStationNetwork reports
  // kParamErr for it.
  EXPECT_EQ(assistant_->JoinNetworkWithWZC(nullptr, true, false), kNotJoinedErr);
}

TEST_F(AssistantWirelessTest, AZeroConfigurationJoinAsksThePasswordItLacks) {
  UseWzc();
  // Another network is in use, so the shortcut for a network already joined does not apply and the
  // missing password matters.
  wzc.interfaces[0].currentSSID = "Attic";
  std::unique_ptr<BaseStation> record = NetworkRecord("00:11:24:00:00:02", "Barn", 4);
  ui::test::OnNextModal(AnswerPassword(u""));
  EXPECT_EQ(assistant_->JoinNetworkWithWZC(record.get(), true, true), kNetworkPasswordCancelledErr);
  // The same record is used again after the cancel. It still has no password, so the question
  // comes a second time and this handler is needed.
  ui::test::OnNextModal(AnswerPassword(u"long enough"));
  EXPECT_EQ(assistant_->JoinNetworkWithWZC(record.get(), true, true), 0);
  EXPECT_EQ(ChangedText(record.get(), "raCr"), "long enough") << "kept as an edit of the record";
  // `at(0)` throws on an empty list, which fails the test, where `[0]` would be undefined
  // behaviour.
  EXPECT_EQ(wzc.interfaces[0].preferred.at(0).ssid, "Barn");
}

class AssistantWlanJoinTest : public AssistantWirelessTest {
 protected:
  // The networks are in the fake before the assistant is switched to it and looks for an
  // interface. A failed ASSERT in SetUp keeps the test body from running, so the tests may rely on
  // an interface and a created assistant.
  void SetUp() override {
    AssistantWirelessTest::SetUp();
    wlan.networks = {wdtest::FakeWlan::Secured("Barn"), wdtest::FakeWlan::Secured("Attic")};
    UseWlan();
    ASSERT_TRUE(assistant_->HasWirelessInterface());
    ASSERT_TRUE(assistant_->Create(nullptr));
  }

  // Takes no lock itself: callers hold `wlan.lock()`, and a std::mutex must not be locked twice by
  // one thread. The last BSSID byte matches the records made with "00:11:24:00:00:02", whichever
  // name is set.
  void SetCurrent(const std::string &ssid) {
    wlan.interfaces[0].current.state = wlan_interface_state_connected;
    wlan.interfaces[0].current.ssid = ssid;
    wlan.interfaces[0].current.bssid[5] = 0x02;
  }

  // The connection the service ends with once the progress shows.
  ui::test::ModalHandler ConnectTo(const std::string &ssid) {
    // Runs inside the modal progress dialog, when the connection must already have been requested.
    // The current network is set before the notification goes out, so whoever reacts to it finds
    // the final connection. The notification reports a completed connection and leaves it to the
    // assistant to find out which network that is.
    return [this, ssid](CDialog *dialog) {
      ASSERT_NE(dynamic_cast<ProgressDialog *>(dialog), nullptr);
      std::lock_guard<std::mutex> hold(wlan.lock());
      EXPECT_EQ(wlan.connects.size(), 1u) << "connecting once the progress shows";
      SetCurrent(ssid);
      wlan.Notify(wdtest::FakeWlan::Id("wlan0"), wlan_notification_acm_connection_complete, 0);
    };
  }
};

TEST_F(AssistantWlanJoinTest, AnUnknownNetworkAsksThePasswordAndIsJoined) {
  std::unique_ptr<BaseStation> record = NetworkRecord("00:11:24:00:00:02", "Barn", 4);
  // The handlers are queued in the order the dialogs open: the password first, then the progress.
  // Swapped, the dynamic_cast checks in both would fail.
  ui::test::OnNextModal(AnswerPassword(u"long enough"));
  ui::test::OnNextModal(ConnectTo("Barn"));
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(record.get(), nullptr, true), 0);
  EXPECT_EQ(ChangedText(record.get(), "bsSK"), "long enough");
  {
    // The lock is held for this block alone and released before the assistant is called again
    // below.
    std::lock_guard<std::mutex> hold(wlan.lock());
    ASSERT_EQ(wlan.profiles.size(), 1u);
    EXPECT_EQ(wlan.profiles[0].name, u"Barn");
    EXPECT_EQ(wlan.connects, std::vector<std::u16string>{u"Barn"});
  }
  // Zeroed first, so the 0x02 checked below has to come from the BSSID that SetCurrent stored.
  uint8_t mac[6] = {};
  EXPECT_EQ(assistant_->GetJoinedBaseStationMAC(mac), 0);
  EXPECT_EQ(mac[5], 0x02);
}

TEST_F(AssistantWlanJoinTest, EndingOnAnotherNetworkIsNoJoin) {
  std::unique_ptr<BaseStation> record = NetworkRecord("00:11:24:00:00:02", "Barn", 4);
  ui::test::OnNextModal(AnswerPassword(u"long enough"));
  // The completion notification arrives with reason 0 as in the successful join, but the connected
  // name is "Attic" and "Barn" was wanted. Completion by itself is therefore no success.
  ui::test::OnNextModal(ConnectTo("Attic"));
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(record.get(), nullptr, true), kConnectionClosedErr);
}

TEST_F(AssistantWlanJoinTest, DecliningEitherQuestionCancelsTheJoin) {
  {
    std::lock_guard<std::mutex> hold(wlan.lock());
    SetCurrent("Attic");
  }
  std::unique_ptr<BaseStation> record = NetworkRecord("00:11:24:00:00:02", "Barn", 4);
  // First call: the question about leaving "Attic" is declined, so one handler is enough. The
  // second call accepts it and declines the password, which takes two handlers. Both ways end in
  // the same kCanceledErr.
  ui::test::OnNextModal([](CDialog *alert) { ui::test::Click(alert->GetDlgItem(IDCANCEL)); });
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(record.get(), nullptr, false), kCanceledErr);
  ui::test::OnNextModal([](CDialog *alert) { ui::test::Click(alert->GetDlgItem(IDOK)); });
  ui::test::OnNextModal(AnswerPassword(u""));
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(record.get(), nullptr, false), kCanceledErr);
  // Checked after both calls: declining must leave neither a stored profile nor a connection
  // request behind.
  std::lock_guard<std::mutex> hold(wlan.lock());
  EXPECT_TRUE(wlan.profiles.empty());
  EXPECT_TRUE(wlan.connects.empty());
}

TEST_F(AssistantWlanJoinTest, WithoutTheSwitchQuestionAStoredProfileIsUsedAsItIs) {
  std::unique_ptr<BaseStation> record = NetworkRecord("00:11:24:00:00:02", "Barn", 4, "long enough");
  // Installs the profile with the password from the record. ConnectTo later expects exactly one
  // connection request, which leaves no room for one made by this call.
  ASSERT_EQ(assistant_->JoinBaseStationNetwork(record.get()), 0) << "the profile installed";
  {
    std::lock_guard<std::mutex> hold(wlan.lock());
    SetCurrent("Attic");
    ASSERT_EQ(wlan.profiles.size(), 1u);
  }
  // The count is taken after the installing call, so any profile call made by the join below would
  // raise it.
  const size_t installs = wlan.setProfileFlags.size();
  // No password handler is queued, since the stored profile already holds what the connection
  // needs.
  ui::test::OnNextModal(ConnectTo("Barn"));
  EXPECT_EQ(assistant_->JoinNetworkOfBaseStation(record.get(), nullptr, true), 0);
  std::lock_guard<std::mutex> hold(wlan.lock());
  EXPECT_EQ(wlan.setProfileFlags.size(), installs) << "neither checked nor installed again";
}

TEST_F(AssistantWlanJoinTest, ARejoinJoinsACopyAndWaitsOnlyAfterAJoin) {
  {
    std::lock_guard<std::mutex> hold(wlan.lock());
    SetCurrent("Attic");
  }
  std::unique_ptr<BaseStation> record = NetworkRecord("00:11:24:00:00:02", "Barn", 4);
  // Declined: no wait follows (a waiting dialog would find no handler).
  ui::test::OnNextModal([](CDialog *alert) { ui::test::Click(alert->GetDlgItem(IDCANCEL)); });
  EXPECT_EQ(assistant_->RejoinAndWaitForBaseStation(record.get(), nullptr, true, 0), kCanceledErr);
  // Joined: the wait follows, which needs the main window this suite has not.
  ui::test::OnNextModal(AnswerPassword(u"long enough"));
  ui::test::OnNextModal(ConnectTo("Barn"));
  EXPECT_EQ(assistant_->RejoinAndWaitForBaseStation(record.get(), nullptr, true, 1), kParamErr);
  // JoinNetworkOfBaseStation keeps the typed password as an edit of the record it is given, as the
  // first WLAN test checks under the same code. Here the caller's record has to stay without it.
  EXPECT_EQ(ChangedText(record.get(), "bsSK"), "") << "the password went to the copy";
}

}  // namespace
