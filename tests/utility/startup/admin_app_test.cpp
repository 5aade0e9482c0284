// AdminApp's checks and start-up steps that need no window: the version
// rule, the help language, the URL schemes, the second start's hand-off.
#include "utility/startup/admin_app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "utility/startup/help_language.h"
#include "utility/startup/url_schemes.h"
#include "core/stores/registry_helpers.h"
#include "platform/locale/locale_lcid.h"
#include "platform/msg/msg_atom.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/msg/msg_queue.h"
#include "platform/registry/registry.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// ---- CheckWindowsVersion ----

OSVERSIONINFOEXW gReported;
// Makes the query for the extended record fail, which leaves the basic record as the one that can
// still be read.
bool gExtendedFails = false;

// Takes the place of the system's version query through SetOSVersionSource. It answers with
// gReported for either record size, so the caller's size field decides whether gExtendedFails
// applies.
BOOL ReportedVersion(OSVERSIONINFOEXW *info) {
  if (gExtendedFails && info->dwOSVersionInfoSize == kOSVersionInfoExSize) return FALSE;
  // The structure copy below overwrites the size field too, and gReported holds 0 there. Saving
  // the caller's value first lets it be put back afterwards.
  DWORD size = info->dwOSVersionInfoSize;
  *info = gReported;
  info->dwOSVersionInfoSize = size;
  return TRUE;
}

// One reported system and what is expected of it. The name becomes part of the test's name, so it
// must be unique and made of letters and digits. The two results are independent: Vista without a
// service pack fails the check and is still Vista or later.
struct VersionCase {
  const char *name;
  DWORD platform, major, minor;
  uint16_t servicePack;
  bool passes, vistaOrLater;
};

// The version source and gExtendedFails are shared by the whole program, so TearDown resets both;
// otherwise a later test would read a made-up version.
class CheckWindowsVersionTest : public testing::TestWithParam<VersionCase> {
 protected:
  void TearDown() override {
    SetOSVersionSource(nullptr);
    gExtendedFails = false;
  }
  AdminApp app_;
};

TEST_P(CheckWindowsVersionTest, AppliesTheRules) {
  const VersionCase &c = GetParam();
  // The fields are size, major, minor, build, platform, service pack major and service pack minor.
  // The size can stay 0 because ReportedVersion keeps the caller's.
  gReported = OSVERSIONINFOEXW{0, c.major, c.minor, 0, c.platform, c.servicePack, 0};
  SetOSVersionSource(ReportedVersion);
  EXPECT_EQ(app_.CheckWindowsVersion(), c.passes);
  EXPECT_EQ(app_.isVistaOrLater, c.vistaOrLater);
  // The wireless flag follows the version and not the outcome of the check: for 6.0 without a
  // service pack the check fails, yet both flags are set.
  EXPECT_EQ(app_.wirelessApiUsable, c.vistaOrLater);
}

// The rows sit on both sides of each limit: 5.1 needs service pack 3, 6.0 needs service pack 1,
// and 6.1 needs none. 10.0 passes although its minor number is below that of 6.1, so the minor
// number can't be judged apart from the major. NineX has the same numbers as XPSP3 and is refused
// for its platform alone.
INSTANTIATE_TEST_SUITE_P(
    Versions, CheckWindowsVersionTest,
    testing::Values(VersionCase{"XPSP2", VER_PLATFORM_WIN32_NT, 5, 1, 2, false, false},
                    VersionCase{"Server2003", VER_PLATFORM_WIN32_NT, 5, 2, 0, false, false},
                    VersionCase{"XPSP3", VER_PLATFORM_WIN32_NT, 5, 1, 3, true, false},
                    VersionCase{"Windows2000SP3", VER_PLATFORM_WIN32_NT, 5, 0, 3, false, false},
                    VersionCase{"Vista", VER_PLATFORM_WIN32_NT, 6, 0, 0, false, true},
                    VersionCase{"VistaSP1", VER_PLATFORM_WIN32_NT, 6, 0, 1, true, true},
                    VersionCase{"Six1", VER_PLATFORM_WIN32_NT, 6, 1, 0, true, true},
                    VersionCase{"Ten", VER_PLATFORM_WIN32_NT, 10, 0, 0, true, true},
                    VersionCase{"TenLater", VER_PLATFORM_WIN32_NT, 10, 7, 0, true, true},
                    VersionCase{"NineX", VER_PLATFORM_WIN32_WINDOWS, 5, 1, 3, false, false},
                    VersionCase{"NT4", VER_PLATFORM_WIN32_NT, 4, 0, 6, false, false}),
    [](const testing::TestParamInfo<VersionCase> &info) { return std::string(info.param.name); });

TEST(CheckWindowsVersion, TheBasicRecordHasNoServicePack) {
  // XP SP3 read through the basic record looks like XP without one.
  AdminApp app;
  gReported = OSVERSIONINFOEXW{0, 5, 1, 2600, VER_PLATFORM_WIN32_NT, 3, 0};
  gExtendedFails = true;
  SetOSVersionSource(ReportedVersion);
  EXPECT_FALSE(app.CheckWindowsVersion());
  // ReportedVersion copies the whole structure, service pack 3 included, even when asked for the
  // basic record. The 0 therefore shows that CheckWindowsVersion does not keep that field after
  // the fallback.
  EXPECT_EQ(app.versionInfo.wServicePackMajor, 0);
  SetOSVersionSource(nullptr);
  gExtendedFails = false;
}

TEST(CheckWindowsVersion, ThisPlatformReportsTen) {
  AdminApp app;
  // No source is set here, so the answer comes from the platform layer itself.
  EXPECT_TRUE(app.CheckWindowsVersion());
  EXPECT_TRUE(app.isVistaOrLater);
  EXPECT_TRUE(app.wirelessApiUsable);
  std::string text;
  app.GetWindowsVersionText(&text);
  EXPECT_EQ(text, "10.0.0.0");
}

// ---- Help language ----

struct LanguageCase {
  const char *locale;
  const char16_t *code;
};

// The language name alone can't separate pt_BR from pt_PT, so HelpLanguageCode also takes the
// locale. zh_HK shares the zh_TW help, nn_NO shares nb, and an unknown locale falls back to en.
TEST(HelpLanguage, CodeOfEachLocale) {
  const LanguageCase cases[] = {
      {"pt_BR.UTF-8", u"pt"},    {"pt_PT.UTF-8", u"pt_PT"}, {"pt", u"pt"},       {"zh_CN.UTF-8", u"zh_CN"},
      {"zh_TW.UTF-8", u"zh_TW"}, {"zh_HK", u"zh_TW"},       {"nb_NO.UTF-8", u"nb"}, {"nn_NO.UTF-8", u"nb"},
      {"de_CH.UTF-8", u"de"},    {"C", u"en"},              {"xx_YY", u"en"},
  };
  for (const LanguageCase &c : cases) {
    LCID locale = LCIDFromLocaleName(c.locale);
    WCHAR iso[20];
    // A failed call would leave iso unset, so the test stops here before reading it.
    ASSERT_GT(GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, iso, 20), 0) << c.locale;
    EXPECT_EQ(HelpLanguageCode(locale, CString(iso)), CString(c.code)) << c.locale;
  }
}

// The folder name before the first .lproj is replaced whatever it was, with either kind of
// separator and also at the very start of the path. A second .lproj folder further on stays.
TEST(HelpLanguage, TheFirstLprojFolderIsRenamed) {
  struct Case {
    const char16_t *path, *code, *expected;
  } cases[] = {
      {u"/usr/share/wendock/help/en.lproj/index.html", u"pt_PT", u"/usr/share/wendock/help/pt_PT.lproj/index.html"},
      {u"C:\\Program Files\\Wendock\\en.lproj\\Help.chm", u"nb", u"C:\\Program Files\\Wendock\\nb.lproj\\Help.chm"},
      {u"en.lproj/index.html", u"zh_CN", u"zh_CN.lproj/index.html"},
      {u"/a/English.lproj/b/fr.lproj/x.html", u"de", u"/a/de.lproj/b/fr.lproj/x.html"},
  };
  for (const Case &c : cases) {
    CString out;
    ASSERT_TRUE(LocalizeHelpPath(CString(c.path), CString(c.code), &out)) << CString(c.path).ToUtf8();
    EXPECT_EQ(out, CString(c.expected));
  }
  // Without an .lproj folder the call returns false and must leave the output as it was.
  CString out(u"kept");
  EXPECT_FALSE(LocalizeHelpPath(CString(u"/usr/share/wendock/help/index.html"), CString(u"de"), &out));
  EXPECT_EQ(out, CString(u"kept"));
}

class StartupFoldersTest : public testing::Test {
 protected:
  void SetUp() override {
    UsePrivateRuntimeFolder();
    // The value is copied into a string at once, because a later setenv may invalidate the pointer
    // from getenv.
    const char *saved = std::getenv("LC_ALL");
    savedLocale_ = saved ? saved : "";
  }
  void TearDown() override {
    // An unset and an empty LC_ALL are both saved as an empty string, and both end up unset.
    if (savedLocale_.empty()) {
      unsetenv("LC_ALL");
    } else {
      setenv("LC_ALL", savedLocale_.c_str(), 1);
    }
  }
  void SetInstalledHelp(const char16_t *path) {
    HKEY key = OpenSoftwareRegistryKey(u"Corva Inc.", u"Wendock", u"Wendock Utility");
    ASSERT_NE(key, nullptr);
    std::u16string value(path);
    // The size is in bytes and includes the terminating null: a path of 37 characters gives (37 +
    // 1) * 2 = 76.
    ASSERT_EQ(RegSetValueExW(key, u"HelpFile", 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
              0);
    RegCloseKey(key);
  }
  TempUserFolders folders_;
  std::string savedLocale_;
  AdminApp app_;
};

TEST_F(StartupFoldersTest, TheInstalledHelpFollowsTheUsersLanguage) {
  setenv("LC_ALL", "zh_CN.UTF-8", 1);
  app_.helpFilePath = u"default";
  // No installed help: the default stays.
  app_.SelectHelpFileLanguage();
  EXPECT_EQ(app_.helpFilePath, CString(u"default"));

  SetInstalledHelp(u"/opt/wendock/help/en.lproj/index.html");
  app_.SelectHelpFileLanguage();
  EXPECT_EQ(app_.helpFilePath, CString(u"/opt/wendock/help/zh_CN.lproj/index.html"));
}

TEST_F(StartupFoldersTest, SchemesAreRegisteredOnceWithTheProgramAsOneArgument) {
  app_.RegisterURLSchemes();
  std::string entry = ReadFileText(SchemeHandlerEntryPath());
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/wdconfig;x-scheme-handler/wdupdate;"), std::string::npos);
  EXPECT_NE(entry.find("%u"), std::string::npos);
  for (const char16_t *scheme : {u"wdconfig", u"wdupdate"}) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, (std::u16string(scheme) + u"\\shell\\open\\command").c_str(), 0,
                            KEY_READ, &key),
              0);
    if (key) RegCloseKey(key);
  }
  // An entry of the user's stays as it is.
  WriteFileText(SchemeHandlerEntryPath(), "mine");
  app_.RegisterURLSchemes();
  EXPECT_EQ(ReadFileText(SchemeHandlerEntryPath()), "mine");
}

TEST(SchemeHandlerEntry, RefusesPathsItCouldNotQuote) {
  TempUserFolders folders;
  for (const char *path : {"/opt/a\"b", "/opt/$HOME/x", "/opt/a`b`", "/opt/50%", "/opt/a\\b", ""}) {
    EXPECT_FALSE(WriteSchemeHandlerEntry(path)) << path;
  }
  struct stat info {};
  // None of the refused paths may leave an entry behind, so this check has to come before the
  // accepted path writes one.
  EXPECT_NE(stat(SchemeHandlerEntryPath().c_str(), &info), 0);
  EXPECT_TRUE(WriteSchemeHandlerEntry("/opt/Wendock Utility/Wendock Utility"));
  // The quotes keep a path with spaces together as one argument, with %u outside them.
  EXPECT_NE(ReadFileText(SchemeHandlerEntryPath()).find("Exec=\"/opt/Wendock Utility/Wendock Utility\" %u"),
            std::string::npos);
}

// ---- Single instance ----

TEST_F(StartupFoldersTest, ASecondStartPostsItsArgumentsAndEnds) {
  // Holding the named mutex here is enough to make InitInstance take this process for a second
  // start.
  HANDLE running = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  ASSERT_NE(running, nullptr);
  // The recorder must exist before InitInstance runs, or the broadcast would have no window to
  // reach.
  RecordingWindow receiver;
  app_.m_arguments = {CString(u"wdconfig://00-11-22-33-44-55"), CString(u"/home/me/Office.baseconfig")};
  EXPECT_FALSE(app_.InitInstance());
  EXPECT_EQ(app_.m_pMainWnd, nullptr);

  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  std::vector<std::u16string> received;
  for (const RecordedMessage &m : receiver.Messages()) {
    if (m.message != app_.forwardMessage) continue;
    WCHAR name[256];
    UINT length = GlobalGetAtomNameW(static_cast<ATOM>(m.lParam), name, 256);
    received.emplace_back(name, length);
    // The message carries just an atom, so the receiver reads the name first and then deletes the
    // atom, which would otherwise stay in the global table.
    GlobalDeleteAtom(static_cast<ATOM>(m.lParam));
  }
  EXPECT_EQ(received, (std::vector<std::u16string>{u"wdconfig://00-11-22-33-44-55", u"/home/me/Office.baseconfig"}));
  app_.ExitInstance();
  CloseHandle(running);
}

TEST_F(StartupFoldersTest, ExitLetsTheNextStartRun) {
  AdminApp &app = app_;
  app.instanceMutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  // An error of 0 means the mutex was newly created; a leftover holder would give
  // ERROR_ALREADY_EXISTS and make the test meaningless.
  ASSERT_EQ(GetLastError(), 0u);
  app.ExitInstance();
  EXPECT_EQ(app.instanceMutex, nullptr);
  HANDLE next = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  // The name is free again only if ExitInstance closed the last handle to it.
  EXPECT_EQ(GetLastError(), 0u);
  CloseHandle(next);
}

}  // namespace
