// The password prompt and the less-secure warning: OK and the default button
// following the typed text, the delayed focus, what OK reads, the warning's
// text blocks by product and the consent its check box stores for the
// station.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/controls/control_access.h"
#include "app/layout/layout_manager.h"
#include "app/password/less_secure_warning.h"
#include "app/password/password_request_dialog.h"
#include "app/prefs/program_preferences.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "platform/ui/ui.h"
#include "station/handle/login_consent.h"
#include "station/session/base_station_config_win.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/session_test_peer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Exercises the two login dialogs and the consent store behind the warning. Tests of a dialog's
// state create it modeless and inspect it directly, while tests of its result queue a handler and
// then run it modally. Consent is read back through StoredDontWarn as compact XML, which tells an
// empty dictionary from no stored value. The fixture's temporary user folders hold the
// preferences, so a test does not see consent left by another.
void SaveScreenshot(CWnd *window, const std::string &name) {
  EXPECT_TRUE(ui::test::Screenshot(window, ScreenshotFile(name)));
}

constexpr uint8_t kStationMAC[6] = {0x02, 0x00, 0x00, 0x00, 0x10, 0x01};
constexpr uint8_t kOtherStationMAC[6] = {0x02, 0x00, 0x00, 0x00, 0x10, 0x02};

// The MAC texts the stored consent names ("" for none), and "-" when nothing
// is stored.
std::string StoredDontWarn() {
  KVOwned stored(Prefs_CopyAppValue(kPrefDontWarnLessSecure, kProgramPrefsDomain));
  if (stored.get() == nullptr) return "-";
  return CompactXML(stored.get());
}

class LoginDialogsTest : public UiTest {
 protected:
  TempUserFolders folders_;
};

TEST_F(LoginDialogsTest, OKAndTheDefaultButtonFollowTheTypedText) {
  struct Case {
    bool requireNonEmpty;
    const char16_t *typed;
    bool okEnabled;
  } cases[] = {
      {false, u"", true},
      {true, u"", false},
      {true, u"w", true},
      {true, u"w\b", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.requireNonEmpty) + " " + CString(c.typed).ToUtf8());
    PasswordRequestDialog dialog;
    dialog.requireNonEmpty = c.requireNonEmpty;
    // Created modeless, so the test can type and look at the buttons without a modal handler.
    ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
    dialog.ShowWindow(SW_SHOW);
    // In the last case "w\b" types a letter and deletes it again. The empty field must disable OK
    // once more, not only at the start.
    ui::test::Type(dialog.GetDlgItem(kPasswordFieldId), c.typed);
    ui::test::Pump();
    EXPECT_EQ(IsControlEnabled(&dialog, IDOK), c.okEnabled);
    // The low word of GetDefID holds the button's ID, and the high word only flags that there is
    // one. When OK is disabled, Enter has to fall to Cancel.
    EXPECT_EQ(dialog.GetDefID() & 0xFFFF, c.okEnabled ? static_cast<DWORD>(IDOK) : static_cast<DWORD>(IDCANCEL));
    dialog.DestroyWindow();
  }
}

TEST_F(LoginDialogsTest, TheFieldTakesTheFocusWhenItsTimerFiresOnce) {
  PasswordRequestDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
  dialog.ShowWindow(SW_SHOW);
  CWnd *field = dialog.GetDlgItem(kPasswordFieldId);
  // Moves the focus away from the field first, so that its return can only come from the timer.
  FocusControl(&dialog, IDCANCEL);
  // One millisecond short of the delay nothing may happen yet, and the next millisecond fires the
  // timer.
  ui::test::AdvanceClock(kFocusPasswordDelayMs - 1);
  EXPECT_NE(CWnd::GetFocus(), field);
  ui::test::AdvanceClock(1);
  EXPECT_EQ(CWnd::GetFocus(), field);
  // Killed after it fired: the focus stays where the user puts it.
  FocusControl(&dialog, IDCANCEL);
  // A window timer repeats until it is killed, so one left running would take the focus back
  // within these ten periods.
  ui::test::AdvanceClock(10 * kFocusPasswordDelayMs);
  EXPECT_EQ(CWnd::GetFocus(), dialog.GetDlgItem(IDCANCEL));
  dialog.DestroyWindow();
}

// The first keys typed as the prompt appears, before its timer fires, go
// into the field.
TEST_F(LoginDialogsTest, TheFieldHasTheFocusAsSoonAsThePromptAppears) {
  PasswordRequestDialog dialog;
  dialog.showRemember = true;
  ui::test::OnNextModal([](CDialog *shown) {
    CWnd *focus = CWnd::GetFocus();
    EXPECT_EQ(focus, shown->GetDlgItem(kPasswordFieldId));
    if (focus) {
      // The carriage return acts as Enter on the default button, so the prompt closes with IDOK
      // and the password is "walnut" alone.
      ui::test::Type(focus, u"walnut\r");
    } else {
      // Without this the prompt would stay open and DoModal would never return.
      shown->EndDialog(IDCANCEL);
    }
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.password.Str(), u"walnut");
}

TEST_F(LoginDialogsTest, OKReadsThePasswordAndTheRememberBoxWhenItIsShown) {
  struct Case {
    bool showRemember;
    bool rememberBefore;
    bool tick;
    bool rememberAfter;
  } cases[] = {
      {true, false, true, true},
      {true, true, false, true},  // the box starts ticked
      {true, true, true, false},
      {false, true, false, true},  // no box: left alone
  };
  // The euro sign lies outside Latin-1, so the comparison also catches a password squeezed through
  // a narrower character set.
  const std::u16string typed = u"w\u00e4lnut \u20ac1";
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.showRemember) + std::to_string(c.rememberBefore) + std::to_string(c.tick));
    PasswordRequestDialog dialog;
    dialog.showRemember = c.showRemember;
    dialog.remember = c.rememberBefore;
    ui::test::OnNextModal([&](CDialog *shown) {
      // When the box is not wanted it is not created at all, rather than hidden.
      EXPECT_EQ(shown->GetDlgItem(kRememberPasswordBoxId) != nullptr, c.showRemember);
      ui::test::Type(shown->GetDlgItem(kPasswordFieldId), typed);
      // A click toggles the box, so one that starts ticked ends up unticked. The case without a
      // box has tick set to false, so no missing control is clicked.
      if (c.tick) ui::test::Click(shown->GetDlgItem(kRememberPasswordBoxId));
      ui::test::Click(shown->GetDlgItem(IDOK));
    });
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.password.Str(), typed);
    EXPECT_EQ(dialog.remember, c.rememberAfter);
  }
}

TEST_F(LoginDialogsTest, ThePromptIsTheCallersOrTheGeneralOne) {
  for (const char *prompt : {"", "Enter the password of \"Attic\":"}) {
    PasswordRequestDialog dialog;
    dialog.prompt = prompt;
    dialog.showRemember = true;
    ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
    dialog.ShowWindow(SW_SHOW);
    CWnd *block = dialog.Layout()->FindTextBlock("PasswordPrompt", false);
    ASSERT_NE(block, nullptr);
    CString shown;
    block->GetWindowText(shown);
    // A prompt given by the caller is shown as it is, and an empty one falls back to the general
    // text.
    EXPECT_EQ(shown.ToUtf8(), *prompt ? prompt : "Enter the password for the selected Wendock wireless device:");
    CString title;
    dialog.GetWindowText(title);
    EXPECT_EQ(title.ToUtf8(), "Enter Password");
    if (*prompt == '\0') SaveScreenshot(&dialog, "password_request_dialog.png");
    dialog.DestroyWindow();
  }
}

// Gives the session a product and a MAC directly, without connecting to a station. The MAC matters
// because stored consent is keyed by it, and product 104 is one for which the update advice is
// shown.
class LessSecureWarningTest : public LoginDialogsTest {
 protected:
  void SetUp() override {
    LoginDialogsTest::SetUp();
    SessionTestPeer::SetProductId(session_, 104);
    SessionTestPeer::SetWanMAC(session_, kStationMAC);
  }
  BaseStationConfigWin session_;
};

TEST_F(LessSecureWarningTest, TheUpdateAdviceIsShownOnlyAboveProduct103) {
  // The two values lie on either side of the limit: 103 gets no advice and 104 does.
  for (int32_t product : {103, 104}) {
    SCOPED_TRACE(product);
    SessionTestPeer::SetProductId(session_, product);
    WarnAboutLessSecureWCPDialog dialog;
    dialog.session = &session_;
    ASSERT_TRUE(dialog.Create(IDD_LAYOUT_MANAGER));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_NE(dialog.Layout()->FindTextBlock("LessSecureCommunication", false), nullptr);
    EXPECT_EQ(dialog.Layout()->FindTextBlock("YouShouldUpdateFirmware", false) != nullptr, product == 104);
    const RECT update = ControlRectInParent(dialog.GetDlgItem(kUpdateFirmwareButtonId));
    const RECT cancel = ControlRectInParent(dialog.GetDlgItem(IDCANCEL));
    const RECT ok = ControlRectInParent(dialog.GetDlgItem(IDOK));
    // The update button ends 16 to the left of Cancel, so with Cancel starting at 200 it would end
    // at 184.
    EXPECT_EQ(update.right, cancel.left - 16);
    EXPECT_EQ(update.top, cancel.top);
    EXPECT_LT(cancel.right, ok.left) << "OK is rightmost";
    if (product == 104) SaveScreenshot(&dialog, "less_secure_warning.png");
    dialog.DestroyWindow();
  }
}

// The key is kStationMAC written as colon-separated hex, the form in which the consent is stored.
constexpr char kConsentOfStation[] = "<dict><key>02:00:00:00:10:01</key><true/></dict>";

TEST_F(LessSecureWarningTest, OKAndUpdateStoreTheUnsetBoxAndCancelStoresNothing) {
  struct Case {
    const char *name;
    UINT button;
    bool tick;
    int32_t answer;
    const char *stored;
  } cases[] = {
      {"OK ticked", IDOK, true, IDOK, kConsentOfStation},
      {"OK unticked", IDOK, false, IDOK, "<dict/>"},
      {"update ticked", kUpdateFirmwareButtonId, true, kLessSecureUpdateChosen, kConsentOfStation},
      {"update unticked", kUpdateFirmwareButtonId, false, kLessSecureUpdateChosen, "<dict/>"},
      {"Cancel ticked", IDCANCEL, true, IDCANCEL, "-"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Hides the fixture's folders so that each case starts with nothing stored. Otherwise the
    // Cancel case would find the "<dict/>" left by the case before it instead of "-".
    TempUserFolders folders;
    ui::test::OnNextModal([&](CDialog *shown) {
      EXPECT_EQ(GetCheckState(shown, kDontWarnLessSecureBoxId), BST_UNCHECKED);
      if (c.tick) ui::test::Click(shown->GetDlgItem(kDontWarnLessSecureBoxId));
      ui::test::Click(shown->GetDlgItem(c.button));
    });
    // The update button comes back as kLessSecureUpdateChosen, not as its control ID, so callers
    // must compare with that constant.
    EXPECT_EQ(ShowLessSecureWCPWarning(&session_), c.answer);
    // An unticked box still writes, which is why "<dict/>" is expected there. Cancel leaves the
    // preference absent even with the box ticked.
    EXPECT_EQ(StoredDontWarn(), c.stored);
  }
}

TEST_F(LessSecureWarningTest, TheBoxStartsUntickedEvenWhenTheConsentIsStored) {
  ASSERT_EQ(LoginConsent_Store(kStationMAC, true), 0);
  ASSERT_EQ(LoginConsent_Store(kOtherStationMAC, true), 0);
  ui::test::OnNextModal([](CDialog *shown) {
    EXPECT_EQ(GetCheckState(shown, kDontWarnLessSecureBoxId), BST_UNCHECKED);
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  EXPECT_EQ(ShowLessSecureWCPWarning(&session_), IDOK);
  // Pressing OK with the box unticked withdraws this station's consent. The entry ending in 10:01
  // is removed and the one ending in 10:02 stays.
  EXPECT_EQ(StoredDontWarn(), "<dict><key>02:00:00:00:10:02</key><true/></dict>")
      << "the other keeps its own";
}

// Consent given for one station is not consent for another: a station that
// never used the less secure login asks again, as does a host not known by
// its MAC, and the program-wide flag of before counts for no station.
TEST_F(LessSecureWarningTest, ConsentIsKeptPerStation) {
  ui::test::OnNextModal([](CDialog *shown) {
    ui::test::Click(shown->GetDlgItem(kDontWarnLessSecureBoxId));
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  // The first call shows the warning and stores the consent from the ticked box. The second has no
  // handler queued and must return IDOK without opening a dialog.
  ASSERT_EQ(AskLessSecureLoginConsent(&session_), IDOK);
  EXPECT_EQ(AskLessSecureLoginConsent(&session_), IDOK) << "no warning again for the station that consented";
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);

  const uint8_t unknown[6] = {};
  struct Case {
    const char *name;
    const uint8_t *mac;
    bool programWideFlag;
  } cases[] = {
      {"another station", kOtherStationMAC, false},
      {"a host without a MAC", unknown, false},
      {"the old program-wide flag", kStationMAC, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.programWideFlag) {
      // The flag is written under the same key as the per-station dictionary and replaces it. The
      // station that consented above therefore has to be asked again.
      ASSERT_EQ(Prefs_SetAppValue(kPrefDontWarnLessSecure, kKVBooleanTrue, kProgramPrefsDomain), 0);
    }
    SessionTestPeer::SetWanMAC(session_, c.mac);
    bool warned = false;
    // Answering with Cancel stores nothing, so a case does not change what the next one finds.
    ui::test::OnNextModal([&warned](CDialog *shown) {
      warned = true;
      ui::test::Click(shown->GetDlgItem(IDCANCEL));
    });
    EXPECT_EQ(AskLessSecureLoginConsent(&session_), IDCANCEL);
    EXPECT_TRUE(warned);
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
}

TEST_F(LessSecureWarningTest, AHostWithoutAMACNeverHasConsent) {
  const uint8_t unknown[6] = {};
  // The store refuses with kParamErr before writing, so the preference is still absent at the end.
  EXPECT_EQ(LoginConsent_Store(unknown, true), kParamErr);
  EXPECT_FALSE(LoginConsent_IsStored(unknown));
  EXPECT_EQ(StoredDontWarn(), "-");
}

}  // namespace
