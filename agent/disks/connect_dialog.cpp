/*
 * Asks what to do with one disk and carries the answer out. The template is first fitted to the
 * disk: rows that its first volume's flags rule out are hidden and the gap is closed. Clicks on
 * the radio buttons then fold the credential rows away or back, with chosen_ recording which
 * layout is on screen. OK connects through the context shared with the caller, and a connection
 * has to succeed before its decision is saved; Cancel leaves a mark on the disk instead.
 */
#include "agent/disks/connect_dialog.h"

#include <iterator>
#include <string>

#include "agent/disks/disk_name.h"
#include "agent/disks/disk_passwords.h"
#include "agent/disks/disk_settings.h"
#include "agent/disks/disk_shares.h"
#include "agent/helpers/resource_text.h"
#include "app/controls/control_access.h"
#include "app/controls/window_sizing.h"
#include "app/strings/string_converters.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/sysinfo/user_name.h"
#include "platform/ui/ui_message_box.h"
#include "platform/ui/ui_wait_cursor.h"
#include "platform/wnet/wnet.h"

namespace {

constexpr UINT IDS_AGENT_CAPTION = 109;
constexpr UINT IDS_LOGIN_FAILED = 112;
constexpr UINT IDS_CONNECT_TITLE = 113;
constexpr UINT IDS_DISK_AVAILABLE = 114;
constexpr UINT IDS_CONNECT_AS_USER = 115;
constexpr UINT IDS_CONNECT_WITH_PASSWORD = 116;
constexpr UINT IDS_NO_NETBIOS = 118;
constexpr UINT IDS_DISK_HOST_CHANGED = 120;

// The string resource is itself the format. The cast passes the variadic Format a plain character
// pointer rather than a CString object.
CString FormatResource(UINT id, const CString &argument) {
  CString format, text;
  format.LoadString(id);
  text.Format(format, static_cast<LPCWSTR>(argument));
  return text;
}

CString FormatResource(UINT id, int32_t number) {
  CString format, text;
  format.LoadString(id);
  text.Format(format, number);
  return text;
}

// The login name; empty when there is none.
std::string LoginName() {
  WCHAR buffer[UNLEN + 1];
  DWORD size = UNLEN + 1;
  if (!GetUserNameW(buffer, &size)) return std::string();
  // On success size counts the terminating null as well: for "anna" it is 5, and 4 characters are
  // converted.
  return Utf16ToUtf8(std::u16string_view(buffer, size - 1));
}

}  // namespace

BEGIN_MESSAGE_MAP(ConnectDialog, CDialog)
  ON_BN_CLICKED(IDC_CONNECT_IGNORE, OnActionChanged)
  ON_BN_CLICKED(IDC_CONNECT_GUEST, OnActionChanged)
  ON_BN_CLICKED(IDC_CONNECT_USER, OnActionChanged)
END_MESSAGE_MAP()

ConnectDialog::ConnectDialog(ConnectContext *context, CWnd *parent)
    : CDialog(IDD_CONNECT_DISK, parent), context_(context) {}

BOOL ConnectDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetControlIcon(this, IDC_CONNECT_DISK_ICON, IDI_CONNECT_DISK);
  // Known credentials are offered only to the host they were saved for: for
  // another the password stays empty and the question says the disk answers
  // from a different address. A disk without an entry has no such host: it
  // gets the question of a new disk, with no password.
  KVStringRef knownPassword = GetDiskPassword(context_);
  if (knownPassword && !DiskAnswersFromSavedHost(context_->disk)) {
    KVOwned entry(CopyDiskEntry(context_->disk));
    if (entry.get()) context_->hostChanged = true;
    knownPassword = nullptr;
  }
  CString name;
  // Without a name the title stays blank, but the question is still asked, with an empty name in
  // it.
  bool named = DiskNameText(context_->disk, &name);
  SetWindowText(named ? FormatResource(IDS_CONNECT_TITLE, name) : CString());
  UINT question = context_->hostChanged ? IDS_DISK_HOST_CHANGED : IDS_DISK_AVAILABLE;
  SetDlgItemText(IDC_CONNECT_DISK_MESSAGE, FormatResource(question, name));

  // Unreadable flags count as 0, which means no guest row and a name row next to the password.
  if (!FirstVolumeFlags(context_->disk, &flags_)) flags_ = 0;
  if (!(flags_ & kVolumeGuestAccess)) {
    ShowControl(this, IDC_CONNECT_GUEST, false);
    static constexpr UINT kBelowGuest[] = {IDC_CONNECT_USER, IDC_CONNECT_NAME_LABEL, IDC_CONNECT_NAME,
                                           IDC_CONNECT_PASSWORD_LABEL, IDC_CONNECT_PASSWORD,
                                           IDC_CONNECT_REMEMBER, IDCANCEL, IDOK};
    ShiftRows(kBelowGuest, std::size(kBelowGuest), -kNoGuestRowHeight, false);
  }
  // This adds to the guest adjustment: a disk with a password and no guest access moves its
  // buttons up, and shrinks the dialog, by 16 + 26 = 42 pixels.
  if (flags_ & kVolumeDiskPassword) {
    ShowControl(this, IDC_CONNECT_NAME_LABEL, false);
    ShowControl(this, IDC_CONNECT_NAME, false);
    SetControlText(this, IDC_CONNECT_USER, LoadText(IDS_CONNECT_WITH_PASSWORD));
    static constexpr UINT kBelowName[] = {IDC_CONNECT_PASSWORD_LABEL, IDC_CONNECT_PASSWORD, IDC_CONNECT_REMEMBER,
                                          IDCANCEL, IDOK};
    ShiftRows(kBelowName, std::size(kBelowName), -kNoNameRowHeight, false);
  } else {
    SetControlText(this, IDC_CONNECT_USER, LoadText(IDS_CONNECT_AS_USER));
  }

  // A user name kept for the disk wins, even when the host differs and its password was dropped
  // above. The login name is only the fallback for a missing or empty one.
  std::string user;
  if (KVStringRef known = GetDiskUserName(context_)) KVStringToStdString(known, &user);
  if (user.empty()) user = LoginName();
  SetControlTextUTF8(this, IDC_CONNECT_NAME, user);
  std::string password;
  if (knownPassword) KVStringToStdString(knownPassword, &password);
  SetControlTextUTF8(this, IDC_CONNECT_PASSWORD, password);

  SetCheckState(this, IDC_CONNECT_IGNORE, BST_UNCHECKED);
  SetCheckState(this, IDC_CONNECT_GUEST, BST_UNCHECKED);
  SetCheckState(this, IDC_CONNECT_USER, BST_CHECKED);
  // Has to agree with the button checked above and with the credential rows being visible, since
  // OnActionChanged works out its shift from it.
  chosen_ = IDC_CONNECT_USER;
  SetCheckState(this, IDC_CONNECT_REMEMBER, BST_CHECKED);
  return TRUE;
}

// A negative dy moves the controls up and makes the dialog shorter by the same amount, so the
// bottom margin stays as it was.
void ConnectDialog::ShiftRows(const UINT *ids, size_t count, int dy, bool animate) {
  for (size_t i = 0; i < count; ++i) OffsetControl(this, ids[i], 0, dy);
  GrowWindowAnimated(this, 0, dy, animate);
}

UINT ConnectDialog::CheckedAction() {
  for (UINT id : {IDC_CONNECT_IGNORE, IDC_CONNECT_GUEST, IDC_CONNECT_USER}) {
    if (GetCheckState(this, id) == BST_CHECKED) return id;
  }
  return 0;
}

void ConnectDialog::OnActionChanged() {
  UINT checked = CheckedAction();
  // The layout changes only between "user" and the other two. From ignore to guest both
  // comparisons are false, so just chosen_ is updated; shifting here too would move the buttons a
  // second time.
  if (checked == 0 || (checked == IDC_CONNECT_USER) == (chosen_ == IDC_CONNECT_USER)) {
    if (checked) chosen_ = checked;
    return;
  }
  bool showCredentials = checked == IDC_CONNECT_USER;
  // In disk-password mode OnInitDialog hid the name row for good, so it must not reappear here,
  // and only the password rows count in the height.
  bool namesShown = !(flags_ & kVolumeDiskPassword);
  for (UINT id : {IDC_CONNECT_PASSWORD_LABEL, IDC_CONNECT_PASSWORD, IDC_CONNECT_REMEMBER}) {
    ShowControl(this, id, showCredentials);
  }
  if (namesShown) {
    ShowControl(this, IDC_CONNECT_NAME_LABEL, showCredentials);
    ShowControl(this, IDC_CONNECT_NAME, showCredentials);
  }
  int height = namesShown ? kCredentialRowsHeight : kPasswordRowsHeight;
  static constexpr UINT kButtons[] = {IDCANCEL, IDOK};
  // The same height is used in both directions, so switching away and back restores the positions:
  // -72 then +72, or -36 then +36 without the name row.
  ShiftRows(kButtons, std::size(kButtons), showCredentials ? height : -height, true);
  chosen_ = checked;
}

int32_t ConnectDialog::ConnectAsGuest() {
  CWaitCursor wait;
  return ConnectAllVolumesAsGuest(context_->disk);
}

int32_t ConnectDialog::ConnectAsUser() {
  std::string user, password;
  // The name field is hidden in disk-password mode, where the login name stands in for it.
  if (IsControlVisible(this, IDC_CONNECT_NAME)) {
    GetControlTextUTF8(this, IDC_CONNECT_NAME, &user);
  } else {
    user = LoginName();
  }
  GetControlTextUTF8(this, IDC_CONNECT_PASSWORD, &password);
  // The typed credentials must be in the context before connecting, because ConnectAllAsUser is
  // given nothing else.
  if (int32_t error = ConnectContext_SetTypedCredentials(context_, user, password)) return error;
  CWaitCursor wait;
  return ConnectAllAsUser(context_);
}

void ConnectDialog::ShowConnectError(int32_t error) {
  // The number is passed for both texts; a bad network path gets its own explanation, every other
  // error the general login failure.
  CString text = FormatResource(error == static_cast<int32_t>(ERROR_BAD_NETPATH) ? IDS_NO_NETBIOS : IDS_LOGIN_FAILED, error);
  MessageBoxW(m_hWnd, text, LoadText(IDS_AGENT_CAPTION), MB_OK | MB_ICONEXCLAMATION);
}

// Ignore saves without connecting. For the other two a nonzero error skips the saving, shows the
// message and leaves the dialog open for another try.
void ConnectDialog::OnOK() {
  int32_t error = 0;
  switch (CheckedAction()) {
    case IDC_CONNECT_IGNORE:
      SaveDiskSettings(context_->disk, kDiskActionIgnore, nullptr);
      break;
    case IDC_CONNECT_GUEST:
      error = ConnectAsGuest();
      if (error == 0) SaveDiskSettings(context_->disk, kDiskActionGuest, nullptr);
      break;
    case IDC_CONNECT_USER:
      error = ConnectAsUser();
      if (error != 0) break;
      SaveDiskSettings(context_->disk, kDiskActionUser, context_->userName);
      // The check box governs only the password store. With it cleared the credentials are still
      // remembered in the agent's dictionary below, where GetDiskPassword can find them again.
      if (GetCheckState(this, IDC_CONNECT_REMEMBER) == BST_CHECKED) StoreDiskPassword(context_);
      RememberDiskCredentials(context_);
      break;
    default:
      // With no button checked nothing is saved and the dialog stays open.
      MessageBeep(0);
      return;
  }
  if (error != 0) {
    ShowConnectError(error);
    return;
  }
  // Reached only after success or ignore, so a failed attempt leaves an earlier cancel mark in
  // place.
  ClearDiskCanceled(context_->disk);
  CDialog::OnOK();
}

void ConnectDialog::OnCancel() {
  MarkDiskCanceled(context_->disk);
  CDialog::OnCancel();
}
