/*
 * Runs the preferences dialog as the whole program, inside InitInstance, behind a named mutex that
 * turns a second instance away.
 */
#include "agent/diskprefs/disk_prefs_app.h"

#include "agent/diskprefs/disk_prefs_dialog.h"
#include "agent/helpers/cannot_start.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr UINT IDS_DISK_PREFS_CANNOT_START = 114;

}  // namespace

WDDiskPrefsApp::WDDiskPrefsApp() : CWinApp(u"WDDiskPrefs") {}

BOOL WDDiskPrefsApp::InitInstance() {
  instanceMutex_ = CreateMutexW(nullptr, FALSE, kDiskPrefsInstanceMutexName);
  DWORD mutexError = GetLastError();
  if (!instanceMutex_ || mutexError != 0) {
    // A second instance leaves quietly.
    if (mutexError != ERROR_ALREADY_EXISTS)
      m_nExitCode = ReportCannotStart(IDS_DISK_PREFS_CANNOT_START, mutexError);
    return FALSE;
  }
  CWinApp::InitInstance();
  WDDiskPrefsDialog dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  // The dialog lives on this stack frame, so the pointer is reset before it dangles.
  m_pMainWnd = nullptr;
  // FALSE keeps the application's message loop from starting; the modal dialog has already run its
  // own.
  return FALSE;
}

int WDDiskPrefsApp::ExitInstance() {
  if (instanceMutex_) CloseHandle(instanceMutex_);
  instanceMutex_ = nullptr;
  return CWinApp::ExitInstance();
}
