// The question about a disk that became available, or that the user picked
// from the tray menu (template 142): ignore it, connect as guest, or connect
// with a user name (or the disk password) and password. OK connects, saves
// the decision in diskSettings and closes; a failed connection is shown and
// the dialog stays. Cancel keeps the disk quiet until the agent restarts.
// GUI thread: OK blocks while the shares are mounted.
#pragma once

#include <cstdint>

#include "agent/disks/disk_records.h"
#include "platform/ui/ui.h"

constexpr UINT IDD_CONNECT_DISK = 142;
constexpr UINT IDC_CONNECT_DISK_ICON = 1010;
constexpr UINT IDC_CONNECT_DISK_MESSAGE = 1021;
constexpr UINT IDI_CONNECT_DISK = 143;
constexpr UINT IDC_CONNECT_IGNORE = 1017;
constexpr UINT IDC_CONNECT_GUEST = 1018;
constexpr UINT IDC_CONNECT_USER = 1019;
constexpr UINT IDC_CONNECT_NAME_LABEL = 1014;
constexpr UINT IDC_CONNECT_NAME = 1012;
constexpr UINT IDC_CONNECT_PASSWORD_LABEL = 1015;
constexpr UINT IDC_CONNECT_PASSWORD = 1013;
constexpr UINT IDC_CONNECT_REMEMBER = 1016;

// What the dialog moves and resizes by, in pixels.
constexpr int kNoGuestRowHeight = 16;
constexpr int kNoNameRowHeight = 26;
constexpr int kCredentialRowsHeight = 72;
constexpr int kPasswordRowsHeight = 36;  // disk-password mode: no name row

class ConnectDialog : public CDialog {
 public:
  // The context and its disk outlive the dialog; hostChanged in the context
  // asks to confirm a disk that answers from another host.
  explicit ConnectDialog(ConnectContext *context, CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void OnActionChanged();
  void OnOK() override;
  void OnCancel() override;

 private:
  // The checked radio button (1017, then 1018, then 1019); 0 for none.
  UINT CheckedAction();
  // Moves the controls by dy and grows the dialog by dy.
  void ShiftRows(const UINT *ids, size_t count, int dy, bool animate);
  // Connects as the button says: 0, or the connection's error.
  int32_t ConnectAsGuest();
  int32_t ConnectAsUser();
  void ShowConnectError(int32_t error);

  ConnectContext *context_;
  int64_t flags_ = 0;
  UINT chosen_ = IDC_CONNECT_USER;

  DECLARE_MESSAGE_MAP()
};
