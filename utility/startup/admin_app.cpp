/*
 * Takes the program from launch to a visible main window and back down again. InitInstance has two
 * gates, the instance mutex and the version check, and a start that fails either one leaves before
 * the firewall, preferences or URL schemes are touched. The version check also records facts that
 * later steps use. The launch arguments go to the main window at the very end, or, in a second
 * start, travel as global atoms to the running program.
 */
#include "utility/startup/admin_app.h"

#include <cstdio>
#include <string>

#include "app/alerts/alerts.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/prefs/program_preferences.h"
#include "utility/startup/firewall_exception.h"
#include "utility/startup/help_language.h"
#include "utility/startup/url_schemes.h"
#include "app/strings/format_localized.h"
#include "app/strings/version_strings.h"
#include "core/mdns/mdns_api.h"
#include "core/stores/registry_helpers.h"
#include "core/text/text_numbers.h"
#include "platform/files/module_path.h"
#include "platform/locale/locale_lcid.h"
#include "platform/msg/msg_atom.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/registry/registry.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/sync/sync_wait.h"
#include "station/handle/base_station_handle.h"
#include "station/model/profiles.h"
#include "station/wcp/wcp_session.h"

uint32_t programVersion = 0;
uint8_t writerMarker = 0;

namespace {

constexpr UINT IDS_VERSION_REFUSED = 561;
constexpr UINT IDS_CANNOT_START = 1900;
constexpr int kCannotStartExitCode = 1;
constexpr UINT IDS_UNTITLED_PROFILE = 268;
constexpr DWORD kModulePathSize = 260;

// The help installed with the program: its English start page.
CString DefaultHelpPath() {
  WCHAR path[kModulePathSize];
  DWORD length = GetModuleFileNameW(nullptr, path, kModulePathSize);
  // A length equal to the buffer size means the path was cut off, so it is treated like a failure.
  if (length == 0 || length >= kModulePathSize) return CString();
  CString program(path);
  // For /opt/wendock/wdutil this gives /opt/wendock/help/en.lproj/index.html. Without a slash
  // ReverseFind returns -1, Left(0) is empty and the path becomes relative.
  return program.Left(program.ReverseFind(u'/') + 1) + u"help/en.lproj/index.html";
}

}  // namespace

AdminApp::AdminApp() : CWinApp(u"Wendock Utility") {}

AdminApp::~AdminApp() = default;

AdminApp *GetAdminApp() { return dynamic_cast<AdminApp *>(AfxGetApp()); }

BOOL AdminApp::InitInstance() {
  instanceMutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
  // Read at once, before another call can replace the error.
  DWORD mutexError = GetLastError();
  // Registered before the test below because ForwardArguments posts this message.
  forwardMessage = RegisterWindowMessageW(kForwardMessageName);
  // An existing mutex still yields a valid handle, so the handle alone can't reveal a second
  // start; the error code does.
  if (!instanceMutex || mutexError != 0) {
    if (mutexError == ERROR_ALREADY_EXISTS) {
      ForwardArguments();
    } else {
      ReportNoInstanceLock(mutexError);
    }
    return FALSE;
  }
  // Sockets need no start-up here.
  if (!CheckWindowsVersion()) {
    AlertById(IDS_VERSION_REFUSED, 0, false);
    return FALSE;
  }
  OpenFirewallForDiscovery(isVistaOrLater);
  InitPreferences();
  registryKey = u"Corva Inc.";
  profileName = u"Wendock Utility";
  RegisterURLSchemes();
  helpFilePath = DefaultHelpPath();
  // Only replaces the default path set just above when a localized one is found; on any failure
  // the English page remains.
  SelectHelpFileLanguage();
  htmlHelp = true;
  programVersion = GetProgramNumVersion();
  CString untitled;
  untitled.LoadString(IDS_UNTITLED_PROFILE);
  SetDefaultProfileName(untitled.ToUtf8().c_str());
  writerMarker = 1;
  BaseStationHandle_Initialize();
  auto *window = dynamic_cast<WendockUtilityWindow *>(CreateMainWindow());
  if (!window) return FALSE;
  for (const CString &argument : m_arguments) window->HandleLaunchArgument(argument, true);
  return TRUE;
}

int AdminApp::ExitInstance() {
  mDNSAPI_Terminate();
  BaseStationHandle_Terminate();
  WCP_Cleanup();
  // Closed after the libraries are torn down, so a program started in the meantime still counts as
  // a second instance.
  if (instanceMutex) CloseHandle(instanceMutex);
  instanceMutex = nullptr;
  return CWinApp::ExitInstance();
}

void AdminApp::ReportNoInstanceLock(DWORD error) {
  std::string why = MsgInstanceLockProblem(error);
  CString format;
  format.LoadString(IDS_CANNOT_START);
  CString text = FormatLocalized(format, CString(why.c_str()).GetString());
  std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
  AlertWithText(CString(), text, false, false);
  m_nExitCode = kCannotStartExitCode;
}

void AdminApp::ForwardArguments() const {
  for (const CString &argument : m_arguments) {
    // A string pointer would mean nothing in another process, whereas a global atom can be read
    // there. An argument that can't become an atom, such as one over 255 characters, is skipped
    // and the rest are still sent.
    ATOM atom = GlobalAddAtomW(argument);
    if (atom == 0) continue;
    // The receiver deletes the atom it gets.
    if (!PostMessageW(HWND_BROADCAST, forwardMessage, 0, atom)) GlobalDeleteAtom(atom);
  }
}

bool AdminApp::CheckWindowsVersion() {
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = kOSVersionInfoExSize;
  if (!GetVersionExW(&info)) {
    // The retry asks for the shorter structure, which has no service pack numbers. They stay 0
    // from this reset, so on this path 6.0 is refused and 6.1 passes.
    info = OSVERSIONINFOEXW{};
    info.dwOSVersionInfoSize = kOSVersionInfoSize;
    if (!GetVersionExW(&info)) return false;
  }
  // Recorded before the tests, so GetWindowsVersionText can also describe a version that is
  // refused.
  versionInfo = info;
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return false;
  if (info.dwMajorVersion >= 6) {
    isVistaOrLater = true;
    wirelessApiUsable = true;
    // Vista needs its first service pack; 6.1 and later pass.
    return info.dwMajorVersion > 6 || info.dwMinorVersion >= 1 || info.wServicePackMajor >= 1;
  }
  // The service pack must be exactly 3: 5.1 with pack 3 passes, 5.1 with pack 2 and any 5.0 do
  // not.
  if (info.dwMajorVersion == 5) return info.dwMinorVersion >= 1 && info.wServicePackMajor == 3;
  return false;
}

void AdminApp::GetWindowsVersionText(std::string *out) const {
  char text[64];
  // The parts are printed as plain numbers, for example 6.1.1.0. Before CheckWindowsVersion has
  // recorded a version the result is 0.0.0.0.
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", static_cast<int>(versionInfo.dwMajorVersion),
                static_cast<int>(versionInfo.dwMinorVersion), static_cast<int>(versionInfo.wServicePackMajor),
                static_cast<int>(versionInfo.wServicePackMinor));
  *out = text;
}

uint32_t AdminApp::GetProgramNumVersion() {
  CString text;
  if (GetProductVersionString(&text) != 0) return 0;
  std::string utf8 = text.ToUtf8();
  uint32_t version = 0;
  // Text that can't be parsed gives 0, the same answer as a missing version string.
  return TextToNumVersion(utf8.data(), utf8.size(), &version) == 0 ? version : 0;
}

void AdminApp::RegisterURLSchemes() {
  WCHAR path[kModulePathSize];
  DWORD length = GetModuleFileNameW(nullptr, path, kModulePathSize);
  // A truncated path would register a command that doesn't exist, so nothing is registered then.
  if (length == 0 || length >= kModulePathSize) return;
  RegisterURLProtocol(u"wdupdate", u"URL:Wendock Update Protocol", path);
  RegisterURLProtocol(u"wdconfig", u"URL:Wendock Configure Protocol", path);
  WriteSchemeHandlerEntry(CString(path).ToUtf8());
}

void AdminApp::SelectHelpFileLanguage() {
  LCID locale = GetUserDefaultLCID();
  WCHAR iso[20];
  if (GetLocaleInfoW(locale, LOCALE_SISO639LANGNAME, iso, 20) == 0) return;
  CString code = HelpLanguageCode(locale, CString(iso));
  HKEY key = OpenSoftwareRegistryKey(u"Corva Inc.", u"Wendock", u"Wendock Utility");
  if (!key) return;
  WCHAR *helpFile = nullptr;
  if (QueryRegistryString(key, u"HelpFile", &helpFile)) {
    CString localized;
    if (LocalizeHelpPath(CString(helpFile), code, &localized)) helpFilePath = localized;
    // The registry helper hands over an allocated string, which is released whether or not it
    // could be localized.
    free(helpFile);
  }
  RegCloseKey(key);
}

CWnd *AdminApp::CreateMainWindow() {
  auto *current = dynamic_cast<WendockUtilityWindow *>(m_pMainWnd);
  // A live main window is returned as it is, without being shown again, so repeated calls are
  // harmless.
  if (current && current->GetSafeHwnd()) return current;
  if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) m_pMainWnd->ShowWindow(SW_HIDE);
  WendockUtilityWindow *window = WendockUtilityWindow::GetInstance();
  if (!window) {
    try {
      // The constructor reports failure by throwing an int32_t error code, which becomes a null
      // result here.
      window = new WendockUtilityWindow();
    } catch (int32_t error) {
      std::fprintf(stderr, "Wendock Utility: the main window cannot be made (error %d)\n", static_cast<int>(error));
      return nullptr;
    }
  }
  // An instance may exist without a window, so creation depends on the handle and not on whether
  // the object is new.
  if (!window->GetSafeHwnd() && !window->Create(IDD_MAIN_WINDOW, nullptr)) {
    return nullptr;
  }
  m_pMainWnd = window;
  window->ShowWindow(SW_SHOW);
  return window;
}
