/*
 * Runs the hidden window through which preference announcements, scheduled calls and tray menu
 * choices reach the agent as messages on one thread. WindowProc takes the registered messages, the
 * scheduled calls and their timers first and leaves the rest to the frame's message map. A tray
 * menu lives from BuildTrayMenu to ClearTrayMenu, and itemDisks_ and itemCount_ describe that one
 * menu, so a choice must be acted on before the menu is cleared.
 */
#include "agent/app/agent_app_window.h"

#include <algorithm>
#include <cstring>

#include "agent/app/agent_app.h"
#include "agent/disks/disk_name.h"
#include "agent/helpers/install_folder.h"
#include "agent/monitor/base_station_monitor.h"
#include "core/kv/kv_errors.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/files/module_path.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/shell/shell_execute.h"
#include "platform/ui/ui_dc.h"

namespace {

constexpr UINT IDS_AGENT_TIP = 109;
constexpr UINT IDS_OPEN_DISK_PREFERENCES = 117;
constexpr UINT IDS_DISKS_HEADER = 119;
constexpr int kTrayIconSize = 16;
constexpr DWORD kModulePathSize = 4096;
constexpr char16_t kDiskPreferencesProgram[] = u"WDDiskPrefs";
// The longest a timer waits (about 24.8 days); longer delays are cut to it.
constexpr uint64_t kLongestTimerMs = 0x7FFFFFFF;

// Records of scheduled calls still queued when the window goes.
void FreeDroppedCall(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == kScheduleCallMessage) FreeScheduledCall(reinterpret_cast<ScheduledCall *>(lParam));
}

// The folder of the running program, with its '/'.
std::u16string ProgramFolder() {
  std::u16string path(kModulePathSize, u'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), kModulePathSize);
  if (length == 0 || length >= kModulePathSize) return std::u16string();
  path.resize(length);
  // With no '/' in the path, rfind gives npos and the sum wraps to 0, so the result is empty. A
  // path of /opt/wd/agent gives /opt/wd/.
  return path.substr(0, path.rfind(u'/') + 1);
}

}  // namespace

BEGIN_MESSAGE_MAP(AgentAppWindow, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_DESTROY()
  ON_MESSAGE(kTrayCallbackMessage, OnTrayIconMessage)
  ON_MESSAGE(kTrayContextMenuMessage, OnBuildContextMenu)
  ON_COMMAND_RANGE(ID_TRAY_FIRST_ITEM, ID_TRAY_FIRST_ITEM + kTrayLastActingIndex, OnTrayCommand)
  ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

AgentAppWindow::AgentAppWindow() {
  Create(nullptr, u"", WS_OVERLAPPEDWINDOW);
  agentMessage_ = RegisterWindowMessageW(kAgentPrefsMessageName);
  diskAgentMessage_ = RegisterWindowMessageW(kDiskAgentPrefsMessageName);
  icon_ = LoadIconResource(IDI_AGENT, kTrayIconSize);
  if (GetSafeHwnd()) UpdateTrayIcon();
}

AgentAppWindow::~AgentAppWindow() {
  ClearTrayMenu();
  if (icon_) DestroyIcon(icon_);
}

int AgentAppWindow::OnCreate(LPCREATESTRUCT) {
  // The hook is in place before the handle is published, so no scheduled record can reach the
  // queue without something to free it.
  SetMessageDropHook(m_hWnd, &FreeDroppedCall);
  SetScheduleCallWindow(m_hWnd);
  return 0;
}

void AgentAppWindow::OnClose() {
  if (iconShown_) RemoveTrayIcon(m_hWnd);
  iconShown_ = false;
  CFrameWnd::OnClose();
}

void AgentAppWindow::OnDestroy() {
  // From now on ScheduleCall fails at once; what is queued goes to the drop
  // hook, what waits on a timer is freed here.
  if (ScheduleCallWindow() == m_hWnd) SetScheduleCallWindow(nullptr);
  for (ScheduledCall *call : waitingCalls_) FreeScheduledCall(call);
  waitingCalls_.clear();
  if (iconShown_) RemoveTrayIcon(m_hWnd);
  iconShown_ = false;
  ClearTrayMenu();
  Default();
}

LRESULT AgentAppWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A failed registration leaves the id at 0, which is WM_NULL; without the second test, the
  // WM_NULL posted after the tray menu would count as an announcement.
  if (message == agentMessage_ && agentMessage_) {
    Monitor_ReloadPreferences();
  } else if (message == diskAgentMessage_ && diskAgentMessage_) {
    if (AgentApp *app = GetAgentApp()) app->ApplyDiscoverySetting();
    UpdateTrayIcon();
  } else if (message == kScheduleCallMessage) {
    auto *call = reinterpret_cast<ScheduledCall *>(lParam);
    if (call->delaySeconds < 1) {
      RunScheduledCall(call);
    } else {
      // Multiplied in 64 bits: 3,000,000 seconds make 3,000,000,000 ms, which would overflow
      // int32_t and is cut to 2,147,483,647.
      uint64_t ms = std::min<uint64_t>(static_cast<uint64_t>(call->delaySeconds) * 1000, kLongestTimerMs);
      call->timerId = SetTimer(reinterpret_cast<UINT_PTR>(call), static_cast<UINT>(ms));
      if (call->timerId) {
        waitingCalls_.insert(call);
      } else {
        FreeScheduledCall(call);
      }
    }
    return 0;
  } else if (message == WM_TIMER) {
    // wParam carries the record's address, used above as the timer id. It is looked up before it
    // is followed, so a late timer message for a record no longer waiting falls through to the
    // frame.
    auto found = waitingCalls_.find(reinterpret_cast<ScheduledCall *>(wParam));
    if (found != waitingCalls_.end()) {
      ScheduledCall *call = *found;
      // The timer repeats and the function may show a modal dialog, so the record leaves the set
      // and its timer stops first; otherwise the call could run twice, or OnDestroy could free the
      // record while it runs.
      waitingCalls_.erase(found);
      KillTimer(call->timerId);
      RunScheduledCall(call);
      return 0;
    }
  }
  return CFrameWnd::WindowProc(message, wParam, lParam);
}

void AgentAppWindow::RunScheduledCall(ScheduledCall *call) {
  call->function(call->argument);
  FreeScheduledCall(call);
}

void AgentAppWindow::UpdateTrayIcon() {
  bool valid = false;
  bool show = Prefs_GetAppBooleanValue(kPrefShowInMenuBar, kDiskAgentPrefsDomain, &valid);
  if ((!valid || show) && !iconShown_) {
    AddTrayIcon(m_hWnd, icon_);
    iconShown_ = true;  // also when the tray refused it
  } else if (valid && !show && iconShown_) {
    RemoveTrayIcon(m_hWnd);
    iconShown_ = false;
  }
}

void AgentAppWindow::OpenDiskPreferences() {
  std::u16string folder;
  if (GetInstallFolder(&folder) != 0 || folder.empty()) folder = ProgramFolder();
  if (!folder.empty() && folder.back() != u'/') folder.push_back(u'/');
  std::u16string path = folder + kDiskPreferencesProgram;
  ShellExecuteW(nullptr, u"open", path.c_str(), u"", nullptr, SW_SHOWNORMAL);
}

LRESULT AgentAppWindow::OnTrayIconMessage(WPARAM, LPARAM mouseMessage) {
  if (mouseMessage != WM_LBUTTONDOWN) return 0;
  BuildTrayMenu();
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without the foreground, and the WM_NULL posted afterwards, a tray menu may stay open when the
  // user clicks elsewhere.
  SetForegroundWindow();
  // TPM_RETURNCMD returns the chosen id, or 0 for none, instead of sending WM_COMMAND, so
  // OnTrayCommand does not act a second time.
  UINT chosen = static_cast<UINT>(
      TrackPopupMenu(trayMenu_, TPM_RETURNCMD, cursor.x, cursor.y, 0, m_hWnd, nullptr));
  PostMessage(WM_NULL);
  ActOnTrayChoice(chosen);
  ClearTrayMenu();
  return 0;
}

// The menu stays owned here: OnTrayCommand destroys it after a choice, and if none is made the
// next BuildTrayMenu does.
LRESULT AgentAppWindow::OnBuildContextMenu(WPARAM, LPARAM) {
  BuildTrayMenu();
  return reinterpret_cast<LRESULT>(trayMenu_);
}

void AgentAppWindow::OnTrayCommand(UINT id) {
  ActOnTrayChoice(id);
  ClearTrayMenu();
}

void AgentAppWindow::OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu) {
  CFrameWnd::OnInitMenuPopup(popup, index, systemMenu);
  if (!popup || popup->GetSafeHmenu() != trayMenu_) return;
  // Runs after the base class, which may have greyed items. The ids start at 1793, so the header,
  // 1792, is left as it is.
  for (UINT i = 0; i < itemCount_; i++) popup->EnableMenuItem(ID_TRAY_FIRST_ITEM + i, MF_BYCOMMAND | MF_ENABLED);
}

// Item ids and itemDisks_ share an index. Two named disks take 1793 and 1794, the separator 1795
// and the preferences item 1796, so itemCount_ ends at 4 while itemDisks_ holds 2.
void AgentAppWindow::BuildTrayMenu() {
  ClearTrayMenu();
  trayMenu_ = CreatePopupMenu();
  if (!trayMenu_) return;
  AgentApp *app = GetAgentApp();
  KVDictionaryRef disks = app ? app->VisibleDisks() : nullptr;
  int32_t count = disks ? KVDictionaryGetCount(disks) : 0;
  if (count > 0) {
    if (GetMenuItemCount(trayMenu_) > 0) AppendMenuW(trayMenu_, MF_SEPARATOR, 0, nullptr);
    CString header;
    header.LoadString(IDS_DISKS_HEADER);
    AppendMenuW(trayMenu_, MF_STRING, ID_TRAY_DISKS_HEADER, header);
    std::vector<KVTypeRef> snapshot(static_cast<size_t>(count));
    KVDictionaryGetKeysAndValues(disks, nullptr, snapshot.data());
    for (KVTypeRef disk : snapshot) {
      CString name;
      // A nameless disk takes neither an id nor a place in itemDisks_, which keeps the two in
      // step.
      if (!DiskNameText(disk, &name)) continue;
      // The disk's name as it is: an '&' in it marks no mnemonic.
      AppendMenuW(trayMenu_, MF_STRING, ID_TRAY_FIRST_ITEM + itemCount_++,
                  CString(ui::EscapeMnemonics(name.Str())));
      itemDisks_.push_back(KVRetain(disk));
    }
    AppendMenuW(trayMenu_, MF_SEPARATOR, ID_TRAY_FIRST_ITEM + itemCount_++, nullptr);
  }
  CString preferences;
  preferences.LoadString(IDS_OPEN_DISK_PREFERENCES);
  AppendMenuW(trayMenu_, MF_STRING, ID_TRAY_FIRST_ITEM + itemCount_++, preferences);
}

void AgentAppWindow::ActOnTrayChoice(UINT id) {
  UINT index = id - ID_TRAY_FIRST_ITEM;  // a choice of none wraps around and acts not
  // An id of 0 becomes 4294965503 and the header's 1792 becomes 4294967295, both past the limit.
  if (index > kTrayLastActingIndex) return;
  // The preferences item is the last one, whatever the number of disks. The separator's index
  // equals itemDisks_.size(), so it matches neither branch.
  if (index + 1 == itemCount_) {
    OpenDiskPreferences();
  } else if (index < itemDisks_.size()) {
    KVTypeRef disk = KVRetain(itemDisks_[index]);  // the dialog may outlive the menu
    if (AgentApp *app = GetAgentApp()) app->RunConnectDialog(disk);
    KVRelease(disk);
  }
}

void AgentAppWindow::ClearTrayMenu() {
  for (KVTypeRef disk : itemDisks_) KVRelease(disk);
  itemDisks_.clear();
  itemCount_ = 0;
  if (trayMenu_) DestroyMenu(trayMenu_);
  trayMenu_ = nullptr;
}

int32_t AddTrayIcon(HWND window, HICON icon) {
  NOTIFYICONDATAW data;
  memset(&data, 0, sizeof data);
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon;
  LoadStringW(nullptr, IDS_AGENT_TIP, data.szTip, static_cast<int32_t>(std::size(data.szTip)));
  if (!Shell_NotifyIconW(NIM_ADD, &data)) return kGenericErr;
  SetTrayIconMenuMessage(window, kTrayIconId, kTrayContextMenuMessage);
  return kNoErr;
}

int32_t RemoveTrayIcon(HWND window) {
  NOTIFYICONDATAW data;
  memset(&data, 0, sizeof data);
  data.cbSize = sizeof data;
  data.hWnd = window;
  // Window and id together name the icon, so both must match what AddTrayIcon set.
  data.uID = kTrayIconId;
  return Shell_NotifyIconW(NIM_DELETE, &data) ? kNoErr : kGenericErr;
}
