// The Equivalent Network Password command of the sheet: the dialog's blocks
// for each kind of network, against golden dumps, and no dialog while the
// Wendock page refuses its values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "app/alerts/error_dialog.h"
#include "manual/wendock/equivalent_network_password_dialog.h"
#include "manual/wendock/wireless_sub_page.h"
#include "tests/manual/wendock/wendock_sim_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/support/temp_folder.h"

namespace {

using four_char_codes::C;

// Runs the password command on a simulated station and compares a text dump of the dialog with
// golden files under the source tree, found through WD_SOURCE_DIR or the working directory. A test
// puts values into the session, has the sheet populate its pages from them, then calls RunCommand,
// which queues a modal handler before it triggers the command. That order matters, because the
// command works on populated pages and the handler has to be waiting when the dialog opens. With
// WD_UPDATE_GOLDEN set, the golden file is rewritten before the comparison.
std::string SourcePath(const std::string &relative) {
  const char *root = getenv("WD_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

// A file that cannot be opened reads as an empty string, so a missing golden file fails against a
// non-empty dump.
std::string ReadWhole(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The helpers are public because the set-up functions in the session table reach them through a
// plain EquivalentPasswordTest reference, where protected members would be out of reach.
class EquivalentPasswordTest : public WendockSimTest {
 public:
  void SetAt(uint32_t code, int32_t value) {
    std::string path;
    MakeRadioKeyPath(&path, -1, code);
    SetInt(path.c_str(), value);
  }
  void SetTextAt(uint32_t code, const char *text) {
    std::string path;
    MakeRadioKeyPath(&path, -1, code);
    SetText(path.c_str(), text);
  }
  BaseStationConfigWin *StationSession() { return session_.get(); }
  // Runs the command; the dialog's dump, "" when none was shown.
  std::string RunCommand(const std::string &screenshot = "") {
    std::string dump;
    // The handler runs inside the command's modal loop, while dump is still alive. Another kind of
    // dialog is closed too, but leaves dump empty.
    ui::test::OnNextModal([&dump, screenshot](CDialog *dialog) {
      if (dynamic_cast<EquivalentNetworkPasswordDialog *>(dialog)) {
        // Automatic window ids (12676 to 28671) follow the tests run before.
        dump = std::regex_replace(ui::test::Dump(dialog), std::regex(" id=(1[2-9]|2[0-8])[0-9]{3} "), " id=auto ");
        // Replaces five-digit ids from 12000 to 28999: " id=12676 " becomes " id=auto ", while "
        // id=1001 " stays, so a change of a fixed control id still breaks the golden comparison.
        if (!screenshot.empty()) {
          EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile(screenshot)));
        }
      }
      dialog->EndDialog(IDOK);
    });
    sheet_->OnEquivalentNetworkPassword();
    // Zero means that some dialog used up the handler; whether it was the right one shows in dump.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    return dump;
  }
};

// The name picks both the screenshot and the golden file, so renaming a session means renaming its
// golden file.
struct Session {
  const char *name;
  std::function<void(EquivalentPasswordTest &)> setUp;
};

TEST_F(EquivalentPasswordTest, EachKindOfNetworkShowsItsBlocks) {
  // 64 hex digits are the 256-bit WPA key itself, not a passphrase to derive one from.
  const std::string raw64 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const Session sessions[] = {
      {"wep_printable",
       [](EquivalentPasswordTest &t) {
         t.SetAt(C("bsSM"), kSecurityModeWEP128);
         // 13 characters, the length of a 128-bit WEP key typed as text.
         t.SetTextAt(C("bsSK"), "abcdefghijklm");
       }},
      {"wep_hex",
       [](EquivalentPasswordTest &t) {
         t.SetAt(C("bsSM"), kSecurityModeWEP128);
         // 26 hex digits give the same 13 bytes of key, here with values that are not all
         // printable.
         t.SetTextAt(C("bsSK"), "00112233445566778899AABBCC");
       }},
      {"wpa_63",
       [](EquivalentPasswordTest &t) {
         t.SetAt(C("bsSM"), kSecurityModeWPA2);
         // 63 characters is the longest WPA passphrase; one more and the text has the length of a
         // raw key, as in the next session.
         t.SetTextAt(C("bsSK"), std::string(63, 'w').c_str());
       }},
      {"wpa_64",
       [&raw64](EquivalentPasswordTest &t) {
         t.SetAt(C("bsSM"), kSecurityModeWPA2);
         t.SetTextAt(C("bsSK"), raw64.c_str());
       }},
      {"guest_only",
       [](EquivalentPasswordTest &t) {
         // The main network is open, so any password block in the dump belongs to the guest
         // network.
         t.SetAt(C("bsSM"), kSecurityModeNone);
         t.SetTextAt(C("bsSK"), "");
         ASSERT_EQ(t.StationSession()->SetBoolAtPath("WiFi.radios.[*].bsGE", true), 0);
         t.SetAt(C("bsGS"), kSecurityModeWPA2);
         t.SetTextAt(C("bsGN"), "Guests");
         t.SetTextAt(C("bsGP"), "guest-password");
       }},
      {"tsn",
       [](EquivalentPasswordTest &t) {
         t.SetAt(C("bsSM"), kSecurityModeTSN);
         // 13 characters suit both kinds of key: a WPA passphrase needs at least 8, and a 128-bit
         // WEP key typed as text exactly 13.
         t.SetTextAt(C("bsSK"), "thirteen-char");
       }},
  };
  SetStationObject(C("syWD"), "%i", 107);
  Show({C("SySt"), C("GstN"), C("AES-"), C("TSN-"), C("802n"), C("wiPL")});
  for (const Session &s : sessions) {
    // Drops the edits of the previous session, so that for example the guest settings of
    // "guest_only" do not reach "tsn".
    session_->DiscardChanges();
    s.setUp(*this);
    sheet_->PopulateAllPages(false);
    std::string dump = RunCommand(std::string("equivalent_password_") + s.name + ".png");
    // Stops before the golden file could be rewritten with an empty dump.
    ASSERT_FALSE(dump.empty()) << s.name;
    std::string golden = SourcePath(std::string("tests/manual/wendock/golden/equivalent_password_") + s.name + ".txt");
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // ReadWhole opens the file.
    if (getenv("WD_UPDATE_GOLDEN")) std::ofstream(golden) << dump;
    EXPECT_EQ(dump, ReadWhole(golden)) << s.name;
  }
}

TEST_F(EquivalentPasswordTest, ASeparate5GHzNetworkLabelsBothKeysWithTheirNames) {
  // The 5 GHz radio first, each known by the bands it serves.
  SetStationObject(C("WiFi"), "{radios=[{raNm=Orchard-5;raCh=%iphymodes=%i}{raNm=Orchard;raCh=%iphymodes=%i}]}", 36,
                   0x30, 6, 0x0e);
  Show({C("SySt"), C("wiPL"), C("sbDB"), C("802n"), C("AES-")});
  ASSERT_EQ(session_->SetBool(C("bs5N"), true), 0);
  SetAt(C("bsSM"), kSecurityModeWPA2);
  SetTextAt(C("bsSK"), "orchard-password");
  sheet_->PopulateAllPages(false);
  std::string dump = RunCommand("equivalent_password_5ghz.png");
  std::string golden = SourcePath("tests/manual/wendock/golden/equivalent_password_5ghz.txt");
  if (getenv("WD_UPDATE_GOLDEN")) std::ofstream(golden) << dump;
  EXPECT_EQ(dump, ReadWhole(golden));
}

TEST_F(EquivalentPasswordTest, ARefusingWendockPageOpensNoDialog) {
  Show({C("SySt"), C("AES-")});
  SetAt(C("bsSM"), kSecurityModeWPA2);
  SetTextAt(C("bsSK"), "orchard-password");
  sheet_->PopulateAllPages(false);
  ShowTab(&page_->wirelessPage);
  WirelessSubPage &page = page_->wirelessPage;
  CWnd *twin = page.layoutManager.FindVerifyField(C("bsSK"));
  ASSERT_NE(twin, nullptr);
  // Changes just the verify field, so it no longer matches the password that was populated into
  // both.
  Retype(twin, u"another-password");
  bool dialogShown = false;
  ui::test::OnNextModal([&dialogShown](CDialog *dialog) {
    dialogShown = dynamic_cast<EquivalentNetworkPasswordDialog *>(dialog) != nullptr;
    dialog->EndDialog(IDOK);
  });
  // The single queued handler goes to the first dialog that opens. Were the command to skip
  // validation, that would be the password dialog and dialogShown would turn true.
  sheet_->OnEquivalentNetworkPassword();
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "the mismatch alert";
  EXPECT_FALSE(dialogShown);
}

}  // namespace
