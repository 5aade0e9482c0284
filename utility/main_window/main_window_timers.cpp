// The main window's one timer procedure and the scan it starts.
#include "utility/main_window/wendock_utility_window.h"
#include "core/base/four_char_code.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"

namespace {

constexpr UINT kRefreshAfterRescanMs = 1000;
constexpr UINT kAutoSelectDelayMs = 1000;
// Equals the whole automatic choice, 1000 ms and two retries of 500 ms, so the selection is not
// cleared before the choice has had its turns.
constexpr UINT kClearSelectionAfterRebuildMs = 2000;
// Every discovery message: added, removed, cleared, updated.
constexpr uint32_t kAllDiscoveryEvents = 15;

}  // namespace

// A timer callback gets only the window handle. The permanent map and the cast give null for a
// window that is gone or is of another class, and a late tick is then ignored.
void WendockUtilityWindow::TimerProc(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  auto *window = dynamic_cast<WendockUtilityWindow *>(CWnd::FromHandlePermanent(hwnd));
  if (window) window->OnTimerFired(id);
}

// Window timers repeat until they are killed, so each case kills its own before acting. The two
// cases that return early leave theirs armed on purpose and try again at the next tick.
void WendockUtilityWindow::OnTimerFired(UINT_PTR id) {
  switch (id) {
    case kTimerFirstScan:
      // Waits, armed, for the update check that runs at start.
      if (updateCheckRunning) return;
      KillTimer(id);
      Rescan(false, true);
      return;
    case kTimerUpdateCheck:
      // Waits, armed, while a progress dialog is up.
      if (operationRunning) return;
      KillTimer(id);
      CheckForSoftwareUpdates(true);
      return;
    case kTimerAutoSelect:
    case kTimerAutoSelectRetry:
    case kTimerAutoSelectFirst:
      OnAutoSelectTimer(id);
      return;
    case kTimerClearSelection:
      KillTimer(id);
      ClearSelectionIfNone();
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
      // An unknown timer is stopped, or it would go on firing to no effect.
      KillTimer(id);
      return;
  }
}

void WendockUtilityWindow::Rescan(bool discoveryRunning, bool scanWireless) {
  AssistantConfigPage *page = assistant.ActiveAssistantPage();
  // In manual mode, or with no assistant page to refresh, the list is left as it is.
  if (manualMode || !page) return;
  page->OnRescanNotice();
  RebuildDeviceListQuietly(discoveryRunning, true, scanWireless);
  SetTimer(kTimerRefreshAssistant, kRefreshAfterRescanMs, TimerProc);
}

// Starts browsing and may add scanned stations, then selects at once if it can. A station that
// needs attention goes before the one the computer has joined. If neither is listed, the timers
// armed here choose later, when discovery has had time to report.
void WendockUtilityWindow::RebuildDeviceList(bool discoveryRunning, bool onlyFlagged, bool scanWireless) {
  // Set together with the timer, so that a click in the list from now on calls the automatic
  // choice off.
  autoSelectPending = true;
  SetTimer(kTimerAutoSelect, kAutoSelectDelayMs, TimerProc);
  SetTimer(kTimerClearSelection, kClearSelectionAfterRebuildMs, TimerProc);
  const uint8_t noFilter[6] = {};
  assistant.StartBrowsingForWindow(m_hWnd, noFilter, kAllDiscoveryEvents, discoveryRunning);
  if (scanWireless && assistant.HasWirelessInterface() && assistant.RefreshWirelessScan()) {
    ListScannedDevices(onlyFlagged);
  }
  // A row that is selected by now is kept.
  if (deviceList.GetNextItem(-1, LVNI_SELECTED) >= 0) return;
  BaseStation *choice = nullptr;
  for (BaseStation *entry : devices) {
    if (GetStatusImageIndex(entry) == kStatusNeedsAttention) {
      choice = entry;
      break;
    }
  }
  uint8_t joined[6];
  if (!choice && assistant.GetJoinedBaseStationMAC(joined) == 0) choice = FindListedDeviceByMAC(joined);
  // The choice may have no row, in which case nothing is selected here.
  if (int item = choice ? FindItemOfEntry(choice) : -1; item >= 0) SelectItem(item);
}

void WendockUtilityWindow::ListScannedDevices(bool onlyFlagged) {
  // The WLAN client's refresh scanned already; zero configuration scans now.
  const bool wlanApi = assistant.usingWlanApi();
  if (!wlanApi) assistant.ScanWirelessNetworks(true, this);
  std::vector<BaseStation *> scanned;
  assistant.ListScannedBaseStations(onlyFlagged, scanned, nullptr);
  for (BaseStation *entry : scanned) {
    // A WLAN network without the maker's product id is no station.
    int32_t product = 0;
    // Only results of the WLAN client are filtered; those of zero configuration are taken without
    // a product id.
    if (wlanApi && (entry->GetIntProperty(four_char_codes::C("syWD"), &product, kModeCurrent) != 0 || product == 0))
      continue;
    // The records stay the scan list's; the list copies what it keeps.
    if (!onlyFlagged || GetStatusImageIndex(entry) == kStatusNeedsAttention) AddListedDevice(entry);
  }
}

void WendockUtilityWindow::RebuildDeviceListQuietly(bool discoveryRunning, bool onlyFlagged, bool scanWireless) {
  // Drawing is held back while the list is emptied and filled, which avoids flicker. It must be
  // switched on again below, so no return may be added in between.
  deviceList.SetRedraw(FALSE);
  RemoveListedDevices(true, false);
  // The buttons act on a selected row, and the removal has taken it away. They come back below
  // only if the rebuild selected one; a later choice enables them through OnDeviceItemChanged.
  EnableListButtons(false);
  RebuildDeviceList(discoveryRunning, onlyFlagged, scanWireless);
  deviceList.SetRedraw(TRUE);
  if (int item = deviceList.GetNextItem(-1, LVNI_SELECTED); item >= 0) {
    deviceList.EnsureVisible(item, FALSE);
    EnableListButtons(true);
  }
}
