#include "agent/diskprefs/disk_prefs_app.h"

#include "agent/diskprefs/disk_prefs_dialog.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/sync/sync_wait.h"

WDDiskPrefsApp::WDDiskPrefsApp() : CWinApp(u"WDDiskPrefs") {}

BOOL WDDiskPrefsApp::InitInstance() {
  instanceMutex_ = CreateMutexW(nullptr, FALSE, kDiskPrefsInstanceMutexName);
  if (!instanceMutex_ || GetLastError() != 0) return FALSE;
  CWinApp::InitInstance();
  WDDiskPrefsDialog dialog;
  m_pMainWnd = &dialog;
  dialog.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}

int WDDiskPrefsApp::ExitInstance() {
  if (instanceMutex_) CloseHandle(instanceMutex_);
  instanceMutex_ = nullptr;
  return CWinApp::ExitInstance();
}
