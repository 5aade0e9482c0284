// The agent's icon and its menu of disks: the items and their ids, which
// disk an item opens, the disks never offered, the icon following the
// showInMenuBar preference, and the preferences item starting WDDiskPrefs.
#include <gtest/gtest.h>

#include <filesystem>

#include "agent/app/schedule_call.h"
#include "agent/disks/connect_dialog.h"
#include "agent/disks/disk_passwords.h"
#include "agent/disks/disk_settings.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui_test_drawn_texts.h"
#include "tests/agent/app/agent_fixture.h"
#include "tests/agent/disks/disk_fixture.h"
#include "tests/support/recording_opener.h"

namespace {

using Lines = std::vector<std::string>;

// The disk's name that the connect dialog's title quotes.
std::string ShownDiskName(CDialog *dialog) {
  CString text;
  dialog->GetWindowText(text);
  std::string title = text.ToUtf8();
  size_t open = title.find('"'), close = title.rfind('"');
  return open < close && close != std::string::npos ? title.substr(open + 1, close - open - 1) : title;
}

// Disks the user has settings for: announcing them asks nothing.
void SaveSettingsFor(std::initializer_list<uint8_t> macBytes) {
  KVOwned settings(KVDictionaryCreateStandard());
  for (uint8_t macByte : macBytes) {
    char key[] = "00:11:22:33:44:00";
    snprintf(key + 15, 3, "%02X", macByte);
    KVOwned entry(KVDictionaryCreateStandard());
    KVOwned mac(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
    KVDictionarySetValue(settings.get(), mac.get(), entry.get());
  }
  ASSERT_EQ(Prefs_SetAppValue(KVSTR("diskSettings"), settings.get(), kDiskAgentPrefsDomain), 0);
}

TEST_F(AgentTest, WithoutDisksTheMenuHoldsOnlyThePreferencesItem) {
  AgentAppWindow *window = Start();
  std::u16string tip;
  ASSERT_TRUE(ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, &tip));
  EXPECT_EQ(tip, u"Wendock Base Station Agent");
  EXPECT_EQ(ClickTrayMenu(window), (Lines{"1793 Open Wendock Disk Preferences..."}));
}

TEST_F(AgentTest, TwoDisksFillTheMenuBetweenHeaderAndSeparator) {
  AgentAppWindow *window = Start();
  SaveSettingsFor({1, 2});
  KVOwned office(NewDisk("Office", 1)), cellar(NewDisk("Cellar", 2));
  Announce(office.get());
  Announce(cellar.get());
  Lines lines = ClickTrayMenu(window);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "1792 Disks (grayed)");
  // The names in the dictionary's order, numbered from 1793.
  Lines names = {lines[1].substr(5), lines[2].substr(5)};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (Lines{"Cellar", "Office"}));
  EXPECT_EQ(lines[1].substr(0, 5), "1793 ");
  EXPECT_EQ(lines[2].substr(0, 5), "1794 ");
  EXPECT_EQ(lines[3], "-");
  EXPECT_EQ(lines[4], "1796 Open Wendock Disk Preferences...");

  // The icon's context menu shows the same items; its picture is kept.
  Lines context;
  bool pictured = false;
  ASSERT_TRUE(ui::test::OpenTrayIconMenu(window->m_hWnd, kTrayIconId, [&](CMenu *menu) {
    context = MenuLines(menu);
    pictured = ui::test::SavePopupMenuPicture(menu, window, ScreenshotFile("agent_tray_menu.png"));
    return 0u;
  }));
  EXPECT_EQ(context, lines);
  EXPECT_TRUE(pictured);

  // A disk gone leaves the menu.
  Announce(office.get(), kDiskRemoved);
  EXPECT_EQ(ClickTrayMenu(window), (Lines{"1792 Disks (grayed)", "1793 Cellar", "-",
                                          "1795 Open Wendock Disk Preferences..."}));
}

TEST_F(AgentTest, EachNameOpensItsOwnDiskBesideANamelessOne) {
  AgentAppWindow *window = Start();
  SaveSettingsFor({1, 2, 3});
  KVOwned nameless(NewDisk(nullptr, 1)), office(NewDisk("Office", 2)), cellar(NewDisk("Cellar", 3));
  for (KVTypeRef disk : {nameless.get(), office.get(), cellar.get()}) Announce(disk);
  for (const char *name : {"Office", "Cellar"}) {
    std::string shown;
    ui::test::OnNextModal([&](CDialog *dialog) {
      shown = ShownDiskName(dialog);
      dialog->EndDialog(IDOK);
    });
    Lines lines = ClickTrayMenu(window, name);
    EXPECT_EQ(lines.size(), 5u);  // the nameless disk has no item
    EXPECT_EQ(shown, name);
    // Discovery ran again after the dialog, and found the disks anew.
    EXPECT_TRUE(app_->IsDiskBrowsing());
    for (KVTypeRef disk : {nameless.get(), office.get(), cellar.get()}) Announce(disk);
  }
}

// A disk's name, as the disk announced it, is shown as it is in the menu
// and in the question its item opens: an '&' in it is a character, not the
// mark of a mnemonic that the drawing would drop.
TEST_F(AgentTest, ADisksNameIsShownAsItIs) {
  const char kName[] = "Tom & J\xC3\xA9r\xC3\xB4me's R&D";
  AgentAppWindow *window = Start();
  SaveSettingsFor({1});
  KVOwned disk(NewDisk(kName, 1));
  Announce(disk.get());
  std::vector<std::u16string> asked;
  ui::test::OnNextModal([&](CDialog *dialog) {
    asked = ui::test::DrawnTexts(dialog);
    dialog->EndDialog(IDCANCEL);
  });
  Lines lines = ClickTrayMenu(window, kName);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], std::string("1793 ") + kName) << "the menu's item";
  EXPECT_TRUE(ui::test::DrawnTextsHold(asked, CString(kName).Str())) << "the question";
  EXPECT_FALSE(ui::test::DrawnTextsHold(asked, u"Tom  J")) << "no '&' dropped from the question";
}

TEST_F(AgentTest, ADiskMarkedNotOfferedIsNeitherListedNorAsked) {
  AgentAppWindow *window = Start();
  KVOwned hidden(NewDisk("Hidden", 1, 0x20 | 0x6));
  Announce(hidden.get());
  ui::test::Pump();  // a question would open a dialog without a handler: a failure
  EXPECT_EQ(KVDictionaryGetCount(app_->VisibleDisks()), 0);
  EXPECT_EQ(ClickTrayMenu(window), (Lines{"1793 Open Wendock Disk Preferences..."}));
}

TEST_F(AgentTest, ANewDiskIsAskedAboutOnceAfterTheCallback) {
  Start();
  KVOwned disk(NewDisk("Office", 1));
  int asked = 0;
  ui::test::OnNextModal([&](CDialog *dialog) {
    asked++;
    EXPECT_EQ(ShownDiskName(dialog), "Office");
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  // Two announcements before the question runs: one question. None runs
  // inside the browser's callback.
  Announce(disk.get());
  Announce(disk.get());
  EXPECT_EQ(asked, 0);
  ui::test::Pump();
  EXPECT_EQ(asked, 1);
  // Cancelled: announced again, it is listed but not asked about.
  Announce(disk.get());
  ui::test::Pump();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(KVDictionaryGetCount(app_->VisibleDisks()), 1);
}

// Disks announced together are asked about one at a time, in the agent's
// own loop: the next question opens once the previous one is answered and
// gone, never inside its loop. Each answer is a scheduled call, so it comes
// after every call scheduled before it.
TEST_F(AgentTest, QuestionsComeOneAtATimeTheNextAfterThePreviousIsAnswered) {
  Start();
  KVOwned cellar(NewDisk("Cellar", 1));
  KVOwned attic(NewDisk("Attic", 2));
  std::vector<std::string> asked;
  std::vector<HWND> questions;
  bool stacked = false;
  auto answerLater = [&](CDialog *dialog) {
    for (HWND earlier : questions) stacked = stacked || IsWindow(earlier);
    questions.push_back(dialog->m_hWnd);
    asked.push_back(ShownDiskName(dialog));
    auto cancel = [](void *open) { ui::test::Click(static_cast<CDialog *>(open)->GetDlgItem(IDCANCEL)); };
    EXPECT_EQ(ScheduleCall(cancel, dialog, 0), 0);
  };
  ui::test::OnNextModal(answerLater);
  ui::test::OnNextModal(answerLater);
  Announce(cellar.get());
  Announce(attic.get());
  auto allAnswered = [&] {
    bool anyOpen = false;
    for (HWND question : questions) anyOpen = anyOpen || IsWindow(question);
    return asked.size() == 2 && !anyOpen;
  };
  EXPECT_TRUE(ui::test::RunLoopUntil(allAnswered, 60000));
  EXPECT_FALSE(stacked) << "a question opened while an earlier one was still open";
  EXPECT_EQ(asked, (Lines{"Cellar", "Attic"}));
}

TEST_F(AgentTest, ADiskAnsweringFromAnotherHostIsAskedWithTheChangedAddressQuestion) {
  Start();
  KVOwned saved(NewDisk("Office", 1));
  ASSERT_EQ(SaveDiskSettings(saved.get(), kDiskActionUser, KVSTR("anna")), 0);
  ConnectContext credentials;
  credentials.disk = saved.get();
  credentials.userName = KVStringCreateWithCString(nullptr, "anna", kKVStringEncodingUTF8);
  credentials.password = KVStringCreateWithCString(nullptr, "pw", kKVStringEncodingUTF8);
  ASSERT_EQ(StoreDiskPassword(&credentials), 0);
  ConnectContext_Clear(&credentials);
  KVOwned moved(NewDisk("Office", 1));
  KVDictionarySetValue(moved.get(), KVSTR("dnsName"), KVSTR("elsewhere.local."));
  std::string question;
  ui::test::OnNextModal([&](CDialog *dialog) {
    CString text;
    dialog->GetDlgItemText(IDC_CONNECT_DISK_MESSAGE, text);
    question = text.ToUtf8();
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  Announce(moved.get());
  ui::test::Pump();
  EXPECT_EQ(question, "The Wendock Disk \"Office\" now answers from a different address. Connect only if you expect "
                      "this. What do you want to do?");
}

TEST_F(AgentTest, ASettingSavedBeforeTheQuestionRunsKeepsItQuiet) {
  Start();
  KVOwned disk(NewDisk("Office", 1));
  Announce(disk.get());
  SaveSettingsFor({1});
  ui::test::Pump();  // an unexpected dialog fails the test
}

TEST_F(AgentTest, ADiskThatFailsToConnectIsTriedOnceBeforeTheQuestion) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}, {"Photos", 0x6, true}},
                              {"192.0.2.5"}));
  ASSERT_EQ(SaveDiskSettings(disk.get(), kDiskActionGuest, nullptr), 0);
  FakeWNet wnet;
  wnet.answeringServers = {"nowhere"};  // every mount fails with ERROR_BAD_NETPATH
  WNet_SetBackend(&wnet);
  Start();
  Lines triedBeforeQuestion;
  ui::test::OnNextModal([&](CDialog *dialog) {
    triedBeforeQuestion = wnet.Lines("mount");
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  Announce(disk.get());
  ui::test::Pump();
  WNet_SetBackend(nullptr);
  // The first volume failed and stopped the decision; nothing was tried again.
  EXPECT_EQ(triedBeforeQuestion, (Lines{"192.0.2.5/Music guest "}));
}

TEST_F(AgentTest, OnlyTheLeftButtonOpensTheMenu) {
  AgentAppWindow *window = Start();
  ui::test::OnNextPopupMenu([](CMenu *) { return 0u; });
  ASSERT_TRUE(ui::test::ClickTrayIcon(window->m_hWnd, kTrayIconId, /*right=*/true));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingPopupMenus(), 1u);
  ASSERT_TRUE(ui::test::ClickTrayIcon(window->m_hWnd, kTrayIconId));
  ui::test::Pump();
  EXPECT_EQ(ui::test::PendingPopupMenus(), 0u);
}

TEST_F(AgentTest, TheIconFollowsShowInMenuBar) {
  AgentAppWindow *window = Start();
  UINT changed = RegisterWindowMessageW(kDiskAgentPrefsMessageName);
  ASSERT_EQ(Prefs_SetAppValue(kPrefShowInMenuBar, kKVBooleanFalse, kDiskAgentPrefsDomain), 0);
  EXPECT_TRUE(ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr));  // until it is told
  window->SendMessage(changed);
  EXPECT_FALSE(ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr));
  EXPECT_FALSE(window->IsTrayIconShown());

  // A value that is no boolean counts as missing: the icon shows again.
  ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefShowInMenuBar, 0, kDiskAgentPrefsDomain), 0);
  window->SendMessage(changed);
  EXPECT_TRUE(ui::test::TrayIconTip(window->m_hWnd, kTrayIconId, nullptr));
}

TEST_F(AgentTest, DiscoveryOffStopsBrowsingAndEmptiesNothingUntilOnAgain) {
  AgentAppWindow *window = Start();
  UINT changed = RegisterWindowMessageW(kDiskAgentPrefsMessageName);
  SaveSettingsFor({1});
  KVOwned disk(NewDisk("Office", 1));
  Announce(disk.get());
  ASSERT_EQ(Prefs_SetAppValue(kPrefDiscoverDisks, kKVBooleanFalse, kDiskAgentPrefsDomain), 0);
  window->SendMessage(changed);
  EXPECT_FALSE(app_->IsDiskBrowsing());
  Announce(disk.get());  // a late report while off changes nothing
  ASSERT_EQ(Prefs_SetAppValue(kPrefDiscoverDisks, kKVBooleanTrue, kDiskAgentPrefsDomain), 0);
  window->SendMessage(changed);
  EXPECT_TRUE(app_->IsDiskBrowsing());
  EXPECT_EQ(KVDictionaryGetCount(app_->VisibleDisks()), 0);  // browsing starts afresh
}

TEST_F(AgentTest, ThePreferencesItemStartsWDDiskPrefsFromTheInstallFolder) {
  RecordingOpener opener;
  // The install folder holds a WDDiskPrefs that reports its start as the
  // opener's script does.
  TempFolder install("wd-install");
  std::filesystem::copy_file(opener.folder() + "/xdg-open", install.File("WDDiskPrefs"));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corva Inc.\\Wendock", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            0);
  std::u16string folder(install.path().begin(), install.path().end());
  ASSERT_EQ(RegSetValueExW(key, u"WendockPath", 0, REG_SZ, reinterpret_cast<const BYTE *>(folder.c_str()),
                           static_cast<DWORD>((folder.size() + 1) * 2)),
            0);
  RegCloseKey(key);

  AgentAppWindow *window = Start();
  ClickTrayMenu(window, "Open Wendock Disk Preferences...");
  Lines start = opener.NextStart();
  EXPECT_EQ(start.size(), 1u);  // started itself, without arguments
}

}  // namespace

namespace {

// The agent links its own numbered strings: ids the administration program
// uses for other texts.
TEST(AgentStrings, AreTheAgentsOwn) {
  KVOwned description(DiskPasswordDescription());
  ASSERT_TRUE(KVIsString(description.get()));
  EXPECT_STREQ(KVStringGetCStringPtr(description.get(), kKVStringEncodingUTF8), "Wendock Disk password");
  CString disks;
  disks.LoadString(119);
  EXPECT_EQ(disks, CString(u"Disks"));
}

}  // namespace
