// The assistant's saved administration passwords, over a private registry,
// and the answers about this computer's wireless interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/password/password_request_dialog.h"
#include "app/prefs/saved_passwords.h"
#include "assistant/sheet/wendock_assistant.h"
#include "assistant/sheet/wireless_answers.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/session_test_peer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

// kOffice is the address the fixture's station has, kDen is one for which no password is stored,
// and kNoMAC is all zero. FakeWireless also returns kDen, whose first byte is not zero and so can
// be told from a cleared buffer.
const uint8_t kOffice[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
const uint8_t kDen[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
const uint8_t kNoMAC[6] = {};

class AssistantPasswordsTest : public UiTest {
 protected:
  // Saved passwords are looked up by the station's address, so the session gets its WAN address
  // before a test stores anything.
  void SetUp() override {
    UiTest::SetUp();
    SessionTestPeer::SetWanMAC(office_, kOffice);
    SessionTestPeer::SetName(office_, "Office");
  }

  // Members are constructed in this order and destroyed in reverse, so the temporary folders are
  // in place before the assistant exists and until after it is gone.
  TempUserFolders folders_;
  WendockAssistant assistant_;
  BaseStationConfigWin office_;
};

TEST_F(AssistantPasswordsTest, AStoredPasswordIsFoundByItsStationsMAC) {
  // UTF-8 for "päss €", to be carried through CString and back unharmed. A hex escape takes in all
  // hex digits that follow it, so a letter from a to f directly after one of these would change
  // the byte; the "s" after \xA4 is not one.
  const char *kPassword = "p\xC3\xA4ss \xE2\x82\xAC";
  ASSERT_EQ(assistant_.StorePassword(&office_, kPassword), 0);
  struct Case {
    const uint8_t *mac;
    bool withOut;
    // The failures are kept apart: an address without a stored password gives kRangeErr, the
    // all-zero address kNotFoundErr, and a missing output kParamErr.
    int32_t error;
  } cases[] = {{kOffice, true, 0}, {kDen, true, kRangeErr}, {kNoMAC, true, kNotFoundErr}, {kOffice, false, kParamErr}};
  for (const Case &c : cases) {
    // Filled beforehand to show that a failed lookup leaves the caller's text alone.
    CString out(u"unchanged");
    EXPECT_EQ(assistant_.CopyStoredPasswordForMAC(c.mac, c.withOut ? &out : nullptr), c.error) << c.error;
    EXPECT_EQ(out.ToUtf8(), c.error == 0 ? kPassword : "unchanged") << c.error;
  }
  CString out;
  EXPECT_EQ(assistant_.CopyStoredPassword(&office_, &out), 0);
  EXPECT_EQ(out.ToUtf8(), kPassword);
  EXPECT_EQ(assistant_.CopyStoredPassword(nullptr, &out), kParamErr);

  // A second password replaces the first.
  ASSERT_EQ(assistant_.StorePassword(&office_, "pecan"), 0);
  EXPECT_EQ(assistant_.CopyStoredPasswordForMAC(kOffice, &out), 0);
  EXPECT_EQ(out.ToUtf8(), "pecan");
  EXPECT_EQ(assistant_.StorePassword(nullptr, "pecan"), kParamErr);
  EXPECT_EQ(assistant_.StorePassword(&office_, ""), kParamErr) << "nothing to remember";
}

TEST_F(AssistantPasswordsTest, ACopiedPasswordIsNotOfferedAgainForTheSession) {
  ASSERT_EQ(assistant_.StorePassword(&office_, "walnut-tree"), 0);
  CString copied;
  // Handing the password out is what marks it as tried for this session. Without this call the
  // saved password would still be there to answer GetPasswordForSession.
  ASSERT_EQ(assistant_.CopyStoredPassword(&office_, &copied), 0);
  // The saved password was tried: the user is asked instead.
  bool asked = false;
  // The flag proves that the dialog really opened, which the kCanceledErr below does not show by
  // itself.
  ui::test::OnNextModal([&asked](CDialog *prompt) {
    asked = true;
    prompt->EndDialog(IDCANCEL);
  });
  std::string password;
  EXPECT_EQ(assistant_.GetPasswordForSession(&office_, false, password), kCanceledErr);
  EXPECT_TRUE(asked);
}

TEST_F(AssistantPasswordsTest, AStationsPromptRemembersThePasswordAndAFilesPromptOffersNoBox) {
  struct Case {
    const char *name;
    bool forDocument;
    bool boxShown;
    const char *storedAfter;
  };
  const Case cases[] = {
      {"station", false, true, "typed-in"},
      {"file", true, false, "(none)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before stored. Otherwise the "file" case would find "typed-in" from the
    // "station" case and not "(none)".
    ForgetBaseStationPassword(&office_);
    bool shown = false, ticked = false;
    // Capturing by reference is fine because the handler runs within AskForPassword, while these
    // locals are alive.
    ui::test::OnNextModal([&](CDialog *prompt) {
      CWnd *box = prompt->GetDlgItem(kRememberPasswordBoxId);
      // A box that is absent and one that is hidden both count as not shown. GetCheck is reached
      // just when the box is shown, so a null box is never dereferenced.
      shown = box && box->IsWindowVisible();
      ticked = shown && static_cast<CButton *>(box)->GetCheck() == BST_CHECKED;
      ui::test::Type(prompt->GetDlgItem(kPasswordFieldId), u"typed-in");
      EXPECT_TRUE(ui::test::Screenshot(prompt, ScreenshotFile(std::string("assistant_password_prompt_") + c.name + ".png")));
      // Sent as a command so that the dialog's own OK handling runs and takes over the field and
      // the box. EndDialog would close the prompt without it.
      prompt->SendMessage(WM_COMMAND, IDOK);
    });
    std::string password;
    EXPECT_EQ(assistant_.AskForPassword(&office_, c.forDocument, password), 0);
    EXPECT_EQ(password, "typed-in");
    EXPECT_EQ(shown, c.boxShown);
    EXPECT_EQ(ticked, c.boxShown) << "the box starts ticked";
    std::string stored;
    // A failed lookup becomes "(none)", so one comparison covers both the stored text and its
    // absence.
    EXPECT_EQ(assistant_.GetStoredPassword(&office_, stored) == 0 ? stored : "(none)", c.storedAfter);
  }
  // Cancel stores nothing and says so.
  ForgetBaseStationPassword(&office_);
  ui::test::OnNextModal([](CDialog *prompt) { prompt->EndDialog(IDCANCEL); });
  std::string password;
  EXPECT_EQ(assistant_.PromptForPassword(&office_, password), kCanceledErr);
  // The lookup must report that nothing is stored, which shows that the cancelled prompt saved
  // nothing.
  EXPECT_EQ(assistant_.GetStoredPassword(&office_, password), kNotFoundErr);
}

// Answers of a computer with one wireless interface and two networks around.
class FakeWireless : public WirelessAnswers {
 public:
  bool IsWirelessInterfaceName(const std::string &name) const override { return name == "wlan0"; }
  void ScanWirelessNetworks() override { ++scans; }
  bool ComputerSupportsWPA2() const override { return true; }
  bool ComputerSupportsAES() const override { return true; }
  std::vector<std::unique_ptr<BaseStation>> ListScannedNetworks() const override {
    std::vector<std::unique_ptr<BaseStation>> networks;
    // The names are set as device values. FindScannedNetworkByName reads them in kModeCurrent,
    // which yields the device value as long as the record has no edit.
    for (const char *name : {"Attic", "Barn"}) {
      networks.push_back(std::make_unique<BaseStation>());
      networks.back()->SetStringProperty(C("raNm"), name, kModeDevice);
    }
    return networks;
  }
  std::unique_ptr<BaseStation> FindScannedNetworkByName(const std::string &name) const override {
    for (auto &network : ListScannedNetworks()) {
      std::string found;
      // `network` is a reference to an element of the temporary list, so it has to be moved
      // explicitly. The match passes to the caller and the other records are destroyed with the
      // list.
      if (network->GetStringProperty(C("raNm"), &found, kModeCurrent) == 0 && found == name) return std::move(network);
    }
    return nullptr;
  }
  int32_t GetComputerWirelessMAC(uint8_t mac[6]) const override {
    std::copy(kDen, kDen + 6, mac);
    return 0;
  }
  int scans = 0;
};

TEST_F(AssistantPasswordsTest, TheWirelessAnswersComeFromWhoeverGivesThem) {
  FakeWireless fake;
  for (bool withFake : {true, false}) {
    // The assistant is given a pointer to a local object and outlives it as a fixture member. The
    // last pass sets null, so no pointer to `fake` remains after the test.
    assistant_.SetWirelessAnswers(withFake ? &fake : nullptr);
    assistant_.ScanWirelessNetworks(false, nullptr);
    // One scan is expected in both passes: the first raises the count from 0 to 1, and the second
    // has no one to ask and leaves it there. With the passes swapped, the count would be 0 in the
    // first.
    EXPECT_EQ(fake.scans, 1) << withFake;
    EXPECT_EQ(assistant_.IsWirelessInterfaceName("wlan0"), withFake);
    EXPECT_FALSE(assistant_.IsWirelessInterfaceName("eth0"));
    EXPECT_EQ(assistant_.ComputerSupportsWPA2(), withFake);
    EXPECT_EQ(assistant_.ComputerSupportsAES(), withFake);
    EXPECT_EQ(assistant_.ListScannedNetworks().size(), withFake ? 2u : 0u);
    EXPECT_EQ(assistant_.FindScannedNetworkByName("Barn") != nullptr, withFake);
    EXPECT_EQ(assistant_.FindScannedNetworkByName("Cellar"), nullptr);
    uint8_t mac[6] = {};
    EXPECT_EQ(assistant_.GetComputerWirelessMAC(mac), withFake ? 0 : kNotFoundErr);
    // Without a provider the buffer keeps its zeros, and with one it starts with 0x02 from kDen.
    EXPECT_EQ(mac[0], withFake ? kDen[0] : 0);
  }
}

}  // namespace
