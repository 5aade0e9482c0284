/*
 * Builds, runs and tears down the main dialog. The constructor acquires the accelerators, lock and
 * update engine. OnInitDialog then sizes the list, puts the buttons in their starting state and
 * starts two timers that trigger the later work. Closing passes through two confirmations. Final
 * cleanup happens in PostNcDestroy, which frees what the window owns and deletes the object
 * itself, so an instance has to live on the heap.
 */
#include "app/host/main_window_ids.h"
#include "utility/main_window/wendock_utility_window.h"

#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/host/last_active_window.h"
#include "manual/config_dialog/config_dialog.h"
#include "utility/startup/admin_app.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/update_engine.h"
#include "platform/res/res_dialog_ids.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_string.h"
#include "station/files/time_zones.h"
#include "station/model/base_station.h"
#include "station/session/firmware_source.h"

namespace {

constexpr UINT IDR_MAIN_ACCELERATORS = 147;
constexpr UINT IDI_PROGRAM = 129;
constexpr UINT IDC_TRANSLATOR_NOTE = 1443;
constexpr int kButtonGap = 12;
constexpr int kListMargin = 4;
constexpr int kTipShowMs = 32767;
constexpr UINT kFirstScanDelayMs = 500;
constexpr UINT kUpdateCheckDelayMs = 5000;

WendockUtilityWindow *gInstance = nullptr;

}  // namespace

WendockUtilityWindow::WendockUtilityWindow() : CDialog(IDD_MAIN_WINDOW) {
  accelerators = LoadAcceleratorsResource(IDR_MAIN_ACCELERATORS);
  // Throwing here, before gInstance is set and the lock and engine exist, leaves no global
  // pointing at a half-built window and nothing from the lines below to undo.
  if (!accelerators || KVStringGetIntValue(KVSTR("-1234")) != -1234) throw static_cast<int32_t>(kGenericErr);
  gInstance = this;
  assistant.host = this;
  secureLogin = false;
  InitializeCriticalSection(&devicesLock);
  updateEngine = new CSUWendock();
  // The session's firmware check asks this window's update engine.
  SetFirmwareSource(updateEngine);
}

WendockUtilityWindow::~WendockUtilityWindow() {
  if (gInstance == this) gInstance = nullptr;
}

WendockUtilityWindow *WendockUtilityWindow::GetInstance() { return gInstance; }

void WendockUtilityWindow::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_DEVICE_LIST, deviceList);
  DDX_Control(dx, IDC_PANE_PLACEHOLDER, panePlaceholder);
}

BOOL WendockUtilityWindow::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(LoadIconResource(IDI_PROGRAM, 32), TRUE);
  SetIcon(LoadIconResource(IDI_PROGRAM, 16), FALSE);
  if (AdminApp *app = GetAdminApp()) forwardMessage = app->forwardMessage;

  CRect listRect;
  deviceList.GetClientRect(&listRect);
  // The scroll bar's width is kept free even while none shows, so a growing list needs no
  // horizontal scrolling: a 200-pixel client area with a 17-pixel bar gives 200 - 17 - 4 = 179.
  deviceList.InsertColumn(0, u"", LVCFMT_LEFT, listRect.Width() - GetSystemMetrics(SM_CXVSCROLL) - kListMargin);
  deviceList.SetExtendedStyle(deviceList.GetExtendedStyle() | LVS_EX_INFOTIP);
  // The tooltip control takes this delay as a signed 16-bit value, and 32767 is the largest that
  // fits, about 33 seconds.
  if (CToolTipCtrl *tips = deviceList.GetToolTips()) tips->SetDelayTime(TTDT_AUTOPOP, kTipShowMs);

  ShowControl(this, IDC_TRANSLATOR_NOTE, false);
  ShowControl(this, IDC_RESCAN, false);
  GetControlText(this, IDC_HELP_BUTTON, &helpButtonTitle);
  ShowControl(this, IDC_HELP_BUTTON, false);
  ShowControl(this, IDC_MORE_INFO, true);
  ShowControl(this, IDC_PROFILE_LABEL, false);

  profileCombo.AddFixedItems();
  ShowControl(this, IDC_PROFILE_COMBO, false);

  // Revert left of Update, Go Back left of Continue, 12 pixels apart.
  RECT update{}, revert{}, next{}, back{};
  if (CWnd *control = GetDlgItem(IDC_UPDATE)) update = ControlRectInParent(control);
  if (CWnd *control = GetDlgItem(IDC_REVERT)) revert = ControlRectInParent(control);
  // With Update at x 400 and Revert 80 wide, Revert lands at 400 - 12 - 80 = 308 and ends at 388.
  // Only its position changes; the width is measured from the control itself.
  MoveControlTo(this, IDC_REVERT, update.left - kButtonGap - (revert.right - revert.left), update.top);
  ShowControl(this, IDC_REVERT, false);
  if (CWnd *control = GetDlgItem(IDC_CONTINUE)) next = ControlRectInParent(control);
  if (CWnd *control = GetDlgItem(IDC_GO_BACK)) back = ControlRectInParent(control);
  MoveControlTo(this, IDC_GO_BACK, next.left - kButtonGap - (back.right - back.left), next.top);
  ShowControl(this, IDC_GO_BACK, false);

  EnableControl(this, IDC_REVERT, true);
  EnableControl(this, IDC_UPDATE, true);
  assistant.DeferWirelessSupport();
  ShowAssistantPane();
  ShowManualSetupButton();
  UpdateWindowTitle();

  SetTimer(kTimerFirstScan, kFirstScanDelayMs, TimerProc);
  SetTimer(kTimerUpdateCheck, kUpdateCheckDelayMs, TimerProc);
  return TRUE;
}

// Accelerators get the message first. Enter and Escape are then swallowed, because the dialog base
// would turn them into OK and Cancel commands, which by default end the dialog.
BOOL WendockUtilityWindow::PreTranslateMessage(MSG *msg) {
  if (accelerators && TranslateAcceleratorW(m_hWnd, accelerators, msg)) return TRUE;
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    // A focused push button is pressed, as in every dialog.
    if (IsFocusedPushButton()) return CDialog::PreTranslateMessage(msg);
    if (::GetFocus() == deviceList.GetSafeHwnd()) OpenSelectedInNewWindow();
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
  return CDialog::PreTranslateMessage(msg);
}

bool WendockUtilityWindow::IsFocusedPushButton() const {
  auto *button = dynamic_cast<CButton *>(CWnd::GetFocus());
  if (!button || !IsChild(button)) return false;
  // The style's low bits hold the button kind, so masking them lets check boxes and radio buttons,
  // also buttons to Windows, fall through to the Enter handling of the list.
  const UINT kind = button->GetButtonStyle() & BS_TYPEMASK;
  return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON;
}

void WendockUtilityWindow::OnActivate(UINT state, CWnd *other, BOOL minimized) {
  SetLastActiveWindow(this);
  CDialog::OnActivate(state, other, minimized);
}

void WendockUtilityWindow::OnNcDestroy() {
  SetLastActiveWindow(this);
  // The base handler ends by calling PostNcDestroy, which deletes this object, so no member may be
  // touched after this call.
  CDialog::OnNcDestroy();
}

void WendockUtilityWindow::OnSizing(UINT edge, LPRECT rect) {
  CRect before;
  GetWindowRect(&before);
  CDialog::OnSizing(edge, rect);
  // During the drag the window still has its old size while rect holds the proposed one. Going
  // from 700 to 720 wide passes 20, and shrinking passes a negative change.
  FollowFrame((rect->right - rect->left) - before.Width(), (rect->bottom - rect->top) - before.Height());
}

void WendockUtilityWindow::OnClose() {
  // Short-circuit order matters: the question about quitting comes only after the open station may
  // be left.
  if (CanLeaveCurrentDevice(false, false)) QuitIfConfirmed();
}

void WendockUtilityWindow::OnExit() { OnClose(); }

void WendockUtilityWindow::CloseAllWindows() {
  CloseConfigDialogs();
  DestroyWindow();
}

void WendockUtilityWindow::PostNcDestroy() {
  // Repeated from CloseAllWindows because the window can also be destroyed by another route.
  CloseConfigDialogs();
  if (manualSheet) {
    manualSheet->DestroyWindow();
    delete manualSheet;
    manualSheet = nullptr;
  }
  SharedResourceWrangler::ReleaseAll();
  ReleaseTimeZoneTable();
  gInstance = nullptr;
  DeleteCriticalSection(&devicesLock);
  for (BaseStation *station : devices) delete station;
  devices.clear();
  // Unregistered before the engine is deleted, so the session code keeps no dangling pointer; a
  // source that someone else has set since stays in place.
  if (GetFirmwareSource() == updateEngine) SetFirmwareSource(nullptr);
  delete updateEngine;
  updateEngine = nullptr;
  SetAwaitedDevice(nullptr);
  SetSelectedDevice(nullptr);
  if (AdminApp *app = GetAdminApp(); app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  // Undoes the registration OnNcDestroy made just before, which would otherwise outlive the
  // object.
  if (GetLastActiveWindow() == this) SetLastActiveWindow(nullptr);
  delete this;
}

void WendockUtilityWindow::SetSelectedDevice(const BaseStation *station) {
  // Compares addresses, not contents. Without this test, passing the current selection back in
  // would delete the object about to be copied. Null clears the selection.
  if (station == selectedDevice) return;
  delete selectedDevice;
  selectedDevice = station ? new BaseStation(*station) : nullptr;
}

void WendockUtilityWindow::SetAwaitedDevice(const BaseStation *station) {
  // Runs before the identity test, so the assistant is told even when the same station is awaited
  // again, but not when the wait is cleared with null.
  if (station) assistant.NoteStationAwaited();
  if (station == awaitedDevice) return;
  delete awaitedDevice;
  awaitedDevice = station ? new BaseStation(*station) : nullptr;
}
