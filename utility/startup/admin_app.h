// AdminApp: the application object of Wendock Utility. Its start-up makes
// the program a single instance (a second start hands its arguments to the
// running one), checks the platform's version, opens the firewall for
// DNS-SD, writes the preference defaults, registers the URL schemes, picks
// the help file of the user's language, starts the base-station access
// layer and creates the main window; its exit tears the libraries down.
#pragma once

#include <cstdint>
#include <string>

#include "app/host/program_help_file.h"
#include "platform/sysinfo/os_version.h"
#include "platform/ui/ui.h"

// The single-instance mutex and the registered message that carries a
// second start's arguments (as atoms in lParam) to the running program.
inline constexpr char16_t kInstanceMutexName[] = u"com.corva.wendock.wdutil-5E7C19A2-3D84-4B6F-A1C9-7F20D6E4B358";
inline constexpr char16_t kForwardMessageName[] = u"com.corva.wendock.wdutil";

class AdminApp : public CWinApp, public ProgramHelpFile {
 public:
  AdminApp();
  ~AdminApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Passes for the NT family from XP SP3 (5.1 and later with service pack 3)
  // and Vista SP1 on; records the version, isVistaOrLater and whether the
  // wireless interface may be used.
  bool CheckWindowsVersion();
  // "major.minor.spMajor.spMinor" of the recorded version.
  void GetWindowsVersionText(std::string *out) const;
  // The program's product version as a NumVersion; 0 when unknown.
  static uint32_t GetProgramNumVersion();
  // The wdupdate and wdconfig schemes for this program; a desktop entry so
  // that the desktop's links reach it too. Existing registrations stay.
  void RegisterURLSchemes();
  // helpFilePath in the folder of the user's language, when the registry
  // names an installed help file.
  void SelectHelpFileLanguage();
  // The one main window, made and shown when missing; null when it cannot
  // be made.
  CWnd *CreateMainWindow();

  HANDLE instanceMutex = nullptr;
  UINT forwardMessage = 0;
  OSVERSIONINFOEXW versionInfo{};
  bool isVistaOrLater = false;
  bool wirelessApiUsable = false;
  CString registryKey;
  CString profileName;
  bool htmlHelp = false;

 private:
  // A second start: each argument as an atom to the running program.
  void ForwardArguments() const;
  // Without the single-instance lock the program cannot run: says why on
  // standard error and in an alert, and sets a failing exit code.
  void ReportNoInstanceLock(DWORD error);
};

AdminApp *GetAdminApp();

// Set once during start-up.
extern uint32_t programVersion;
extern uint8_t writerMarker;
