// The main window's one timer procedure and the scan it starts.
#include "app/main_window/wendock_utility_window.h"
#include "station/discovery/discovery.h"

namespace {

constexpr UINT kRefreshAfterRescanMs = 1000;
// Every discovery message: added, removed, cleared, updated.
constexpr uint32_t kAllDiscoveryEvents = 15;

}  // namespace

void WendockUtilityWindow::TimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  auto *window = dynamic_cast<WendockUtilityWindow *>(CWnd::FromHandlePermanent(hwnd));
  if (window) window->OnTimerFired(id);
}

void WendockUtilityWindow::OnTimerFired(UINT_PTR id) {
  switch (id) {
    case kTimerFirstScan:
      // Waits, armed, for the update check that runs at start.
      if (updateCheckRunning) return;
      KillTimer(id);
      Rescan();
      return;
    case kTimerUpdateCheck:
      // Waits, armed, while a progress dialog is up.
      if (operationRunning) return;
      KillTimer(id);
      return;
    case kTimerSelectionGuard:
      KillTimer(id);
      selectionGuard = false;
      return;
    case kTimerQuit:
      KillTimer(id);
      CloseAllWindows();
      return;
    case kTimerRefreshAssistant:
      KillTimer(id);
      RefreshAssistantPage();
      return;
    case kTimerCanLeaveGuard:
      KillTimer(id);
      canLeaveGuard = false;
      return;
    default:
      KillTimer(id);
      return;
  }
}

void WendockUtilityWindow::Rescan() {
  if (BaseDiscovery *discovery = assistant.discovery()) {
    const uint8_t noFilter[6] = {};
    discovery->AddObserver(m_hWnd, noFilter, kAllDiscoveryEvents);
    discovery->StartBrowsing();
  }
  SetTimer(kTimerRefreshAssistant, kRefreshAfterRescanMs, TimerProc);
}
