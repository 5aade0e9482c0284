// The disk preferences (template 102): whether disks are discovered and the
// tray icon shown, and per remembered disk of diskSettings its action or
// the removal of its entry. Every change is written at once and announced
// to a running agent by the registered message of the disk agent's domain.
// GUI thread.
#pragma once

#include "core/kv/kv.h"
#include "platform/ui/ui.h"

constexpr UINT IDD_DISK_PREFERENCES = 102;
constexpr UINT IDC_PREFS_ICON = 1011;
constexpr UINT IDC_PREFS_DISCOVER = 1012;
constexpr UINT IDC_PREFS_SHOW_ICON = 1013;
constexpr UINT IDC_PREFS_SHOW_ICON_NOTE = 1023;
constexpr UINT IDC_PREFS_DISK_LIST = 1018;
constexpr UINT IDC_PREFS_NAME_LABEL = 1019;
constexpr UINT IDC_PREFS_NAME = 1020;
constexpr UINT IDC_PREFS_ACTION_LABEL = 1021;
constexpr UINT IDC_PREFS_IGNORE = 1015;
constexpr UINT IDC_PREFS_GUEST = 1016;
constexpr UINT IDC_PREFS_USER = 1017;
constexpr UINT IDC_PREFS_NO_SELECTION = 1022;
constexpr UINT IDI_DISK_PREFERENCES = 128;
constexpr int kDiskListColumnWidth = 170;

class WDDiskPrefsDialog : public CDialog {
 public:
  explicit WDDiskPrefsDialog(CWnd *parent = nullptr);
  ~WDDiskPrefsDialog() override;

  BOOL OnInitDialog() override;
  // Reads the preferences and lists the remembered disks anew; selects the
  // entry of the disk (by its MAC) of entryToSelect (null: none), which may
  // be an item of the list before.
  virtual void Refresh(KVTypeRef entryToSelect);
  // Shows the selected disk's name and action, or "No Selection".
  virtual void UpdateDetails();

  void OnDiscoverChanged();
  void OnShowIconChanged();
  void OnActionChanged();
  void OnListItemChanged(NMHDR *header, LRESULT *result);
  void OnListKeyDown(NMHDR *header, LRESULT *result);
  void OnClose();

 private:
  // The entry of the selected item; null without a selection.
  KVTypeRef SelectedEntry();
  void Broadcast();

  CListCtrl list_;
  CFont boldFonts_[3];
  UINT message_ = 0;
  KVDictionaryRef settings_ = nullptr;  // the copy of diskSettings the items point into

  DECLARE_MESSAGE_MAP()
};
