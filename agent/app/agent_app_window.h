// AgentAppWindow: the agent's hidden frame. It owns the notification-area
// icon and its menu of disks, receives the messages by which the other
// programs announce changed preferences, and runs the scheduled calls
// (schedule_call.h). Made by AgentApp; deletes itself once destroyed.
//
// The tray menu: a left click on the icon opens it at the pointer; the
// icon's context menu holds the same items, built as it opens. With disks
// visible it shows the greyed header "Disks" (1792), one item per disk that
// has a name (1793 on), a separator, then "Open Wendock Disk
// Preferences..."; each disk item opens the connect dialog for its own
// disk. GUI thread only.
#pragma once

#include <set>
#include <vector>

#include "agent/app/schedule_call.h"
#include "core/kv/kv.h"
#include "platform/ui/ui.h"

constexpr UINT IDI_AGENT = 143;
constexpr UINT kTrayIconId = 1280;
constexpr UINT kTrayCallbackMessage = 1280;
// Sent by the window layer when the icon's context menu opens.
constexpr UINT kTrayContextMenuMessage = 0x801;
constexpr UINT ID_TRAY_DISKS_HEADER = 1792;
constexpr UINT ID_TRAY_FIRST_ITEM = 1793;
// Items past this index of the menu never act.
constexpr UINT kTrayLastActingIndex = 254;

class AgentAppWindow : public CFrameWnd {
 public:
  AgentAppWindow();
  ~AgentAppWindow() override;

  // Follows the showInMenuBar preference: the icon is shown unless it is
  // false.
  virtual void UpdateTrayIcon();
  // Starts WDDiskPrefs from the install folder, else from the agent's own
  // folder.
  virtual void OpenDiskPreferences();
  bool IsTrayIconShown() const { return iconShown_; }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  int OnCreate(LPCREATESTRUCT create);
  void OnClose();
  void OnDestroy();
  LRESULT OnTrayIconMessage(WPARAM id, LPARAM mouseMessage);
  LRESULT OnBuildContextMenu(WPARAM id, LPARAM);
  void OnTrayCommand(UINT id);
  void OnInitMenuPopup(CMenu *popup, UINT index, BOOL systemMenu);
  DECLARE_MESSAGE_MAP()

 private:
  void RunScheduledCall(ScheduledCall *call);
  // The tray menu of the disks visible now, and what a choice in it does.
  void BuildTrayMenu();
  void ActOnTrayChoice(UINT id);
  void ClearTrayMenu();

  UINT agentMessage_ = 0;
  UINT diskAgentMessage_ = 0;
  HICON icon_ = nullptr;
  bool iconShown_ = false;
  HMENU trayMenu_ = nullptr;
  UINT itemCount_ = 0;
  std::vector<KVTypeRef> itemDisks_;  // retained; item i opens itemDisks_[i]
  std::set<ScheduledCall *> waitingCalls_;  // on a timer
};

// The icon with the tip of string 109; 0 or kGenericErr.
int32_t AddTrayIcon(HWND window, HICON icon);
int32_t RemoveTrayIcon(HWND window);
