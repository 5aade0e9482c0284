// The network password dialog: its prompt for the security type, OK only for
// an acceptable password, at most 64 characters; and the switch-networks
// alert. Screenshots go to WD_SCREENSHOT_DIR when set.
#include <gtest/gtest.h>

#include <string>

#include "assistant/pages/network_password_dialog.h"
#include "assistant/sheet/wendock_assistant.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs the real dialog modally with a scripted user. Each test hands OnNextModal a callback before
// it opens the dialog, because DoModal does not return until the dialog is closed; the callback
// types, checks the controls and clicks the button that ends it. What survives the window is then
// checked: the result of DoModal and, after OK, the password member. The last test follows the
// same path through SwitchNetworksPrompt, which returns a bool instead.
class NetworkPasswordDialogTest : public UiTest {};

CString EditText(CDialog *dialog) {
  CString text;
  dialog->GetDlgItemText(IDC_NETWORK_PASSWORD_EDIT, text);
  return text;
}

bool OKEnabled(CDialog *dialog) { return dialog->GetDlgItem(IDOK)->IsWindowEnabled(); }

TEST_F(NetworkPasswordDialogTest, OKIsEnabledOnlyForAnAcceptablePassword) {
  struct Case {
    const char *name;
    int32_t securityMode;  // bsSM
    std::u16string typed;
    bool enabled;
  };
  // Modes 4 and 7 need eight characters, so "1234567" keeps OK disabled and "12345678" enables it;
  // for modes 1 and 2 a single character is enough. An empty field is refused in every row, even
  // for mode 1, as the check before typing shows.
  const Case cases[] = {
      {"wpa_seven", 4, u"1234567", false},
      {"wpa_eight", 4, u"12345678", true},
      {"wpa2_eight", 7, u"12345678", true},
      {"wep_one", 2, u"a", true},
      {"wep_none", 3, u"", false},
      {"open_one", 1, u"a", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNetworkPasswordDlg dialog(CString("Barn"), c.securityMode, nullptr);
    ui::test::OnNextModal([&](CDialog *shown) {
      EXPECT_FALSE(OKEnabled(shown)) << "the dialog starts empty";
      ui::test::Type(shown->GetDlgItem(IDC_NETWORK_PASSWORD_EDIT), c.typed);
      EXPECT_EQ(OKEnabled(shown), c.enabled);
      // The callback has to close the dialog by a button that is enabled, so a refused password
      // leaves by Cancel; otherwise DoModal would keep waiting.
      ui::test::Click(shown->GetDlgItem(c.enabled ? IDOK : IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), c.enabled ? IDOK : IDCANCEL);
    if (c.enabled) {
      EXPECT_EQ(dialog.password, CString(c.typed));
    }
  }
}

TEST_F(NetworkPasswordDialogTest, ASixtyFifthCharacterIsRefused) {
  CNetworkPasswordDlg dialog(CString("Barn"), 4, nullptr);
  // One character over the limit: the field keeps 64 of the 65, and what is left is still
  // acceptable, so the excess is dropped without OK being disabled.
  const std::u16string sixtyFive(65, u'x');
  ui::test::OnNextModal([&](CDialog *shown) {
    ui::test::Type(shown->GetDlgItem(IDC_NETWORK_PASSWORD_EDIT), sixtyFive);
    EXPECT_EQ(EditText(shown).GetLength(), 64);
    EXPECT_TRUE(OKEnabled(shown));
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.password.GetLength(), 64);
}

TEST_F(NetworkPasswordDialogTest, ThePromptNamesTheNetworkAndItsEncryption) {
  struct Case {
    const char *name;
    const char *network;
    int32_t securityMode;
    const char *prompt;
  };
  // Mode 3 is worded as WEP, modes 4 and 5 both as WPA Personal.
  const Case cases[] = {
      {"wep", "Corva Network 1A2B3C", 3,
       "The network 'Corva Network 1A2B3C' is protected by WEP encryption. Please enter the password for this "
       "Network."},
      {"wpa", "Corva Network 1A2B3C", 5,
       "The network 'Corva Network 1A2B3C' is protected by WPA Personal encryption. Please enter the password for "
       "this Network."},
      // The longest name, of wide letters.
      {"wpa_longest", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 4,
       "The network 'WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW' is protected by WPA Personal encryption. Please enter the "
       "password for this Network."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNetworkPasswordDlg dialog(CString(c.network), c.securityMode, nullptr);
    ui::test::OnNextModal([&](CDialog *shown) {
      CString prompt;
      shown->GetDlgItemText(IDC_NETWORK_PASSWORD_TEXT, prompt);
      EXPECT_EQ(prompt.ToUtf8(), c.prompt);
      // Only fills the field for the screenshot: the dialog is cancelled, so it does not matter
      // whether six characters would be accepted.
      ui::test::Type(shown->GetDlgItem(IDC_NETWORK_PASSWORD_EDIT), u"secret");
      EXPECT_TRUE(ui::test::Screenshot(shown, ScreenshotFile(std::string("network_password_") + c.name + ".png")));
      ui::test::Click(shown->GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
}

TEST_F(NetworkPasswordDialogTest, TheSwitchAlertAsksBeforeLeavingTheNetwork) {
  // A callback serves one modal only, so each answer registers its own before the prompt opens.
  for (UINT answer : {IDOK, IDCANCEL}) {
    ui::test::OnNextModal([&](CDialog *alert) {
      const std::string dump = ui::test::Dump(alert);
      EXPECT_NE(dump.find("Are you sure you want to switch wireless networks? Setting up this Wendock"),
                std::string::npos)
          << dump;
      if (answer == IDOK) {
        EXPECT_TRUE(ui::test::Screenshot(alert, ScreenshotFile("switch_networks.png")));
      }
      ui::test::Click(alert->GetDlgItem(answer));
    });
    EXPECT_EQ(SwitchNetworksPrompt(), answer == IDOK);
  }
}

}  // namespace
