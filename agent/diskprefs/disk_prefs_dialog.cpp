/*
 * Shows the saved disk settings, writes each change to the preferences at once and then broadcasts
 * a message so that other programs can read them again. Refresh loads the stored settings into
 * settings_, and the list items carry plain pointers into that copy, so an entry pointer is good
 * until the next Refresh releases it. A selection change reaches UpdateDetails through the list's
 * notification, while a new action or a deletion goes to the store first and then through Refresh.
 */
#include "agent/diskprefs/disk_prefs_dialog.h"

#include <iterator>
#include <string>
#include <vector>

#include "agent/disks/disk_name.h"
#include "agent/disks/disk_records.h"
#include "agent/disks/disk_settings.h"
#include "agent/helpers/resource_text.h"
#include "app/controls/control_access.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/msg/msg_queue.h"

namespace {

constexpr UINT IDS_DISKS_COLUMN = 111;
constexpr UINT IDS_CONNECT_AS_USER = 112;
constexpr UINT IDS_CONNECT_WITH_PASSWORD = 113;

// A missing value counts as true.
bool PreferenceOn(KVStringRef key) {
  bool valid = false;
  bool value = Prefs_GetAppBooleanValue(key, kDiskAgentPrefsDomain, &valid);
  return !valid || value;
}

void WritePreference(KVStringRef key, bool on) {
  Prefs_SetAppValue(key, on ? kKVBooleanTrue : kKVBooleanFalse, kDiskAgentPrefsDomain);
}

// The action of the entry's first volume; 1 when missing.
int64_t FirstVolumeAction(KVTypeRef entry) {
  // A missing or misshapen step makes the next value null, so an entry without volumes and one
  // whose array is empty both give kDiskActionIgnore.
  KVTypeRef volumes = KVDictionaryGetValue(entry, KVSTR("volumes"));
  KVTypeRef first = KVIsArray(volumes) && KVArrayGetCount(volumes) > 0 ? KVArrayGetValueAtIndex(volumes, 0) : nullptr;
  KVTypeRef action = KVIsDictionary(first) ? KVDictionaryGetValue(first, KVSTR("action")) : nullptr;
  int64_t value = kDiskActionIgnore;
  if (!KVIsNumber(action) || !KVNumberGetValue(action, kKVNumberSInt64Type, &value)) return kDiskActionIgnore;
  return value;
}

}  // namespace

BEGIN_MESSAGE_MAP(WDDiskPrefsDialog, CDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(IDC_PREFS_DISCOVER, OnDiscoverChanged)
  ON_BN_CLICKED(IDC_PREFS_SHOW_ICON, OnShowIconChanged)
  ON_BN_CLICKED(IDC_PREFS_IGNORE, OnActionChanged)
  ON_BN_CLICKED(IDC_PREFS_GUEST, OnActionChanged)
  ON_BN_CLICKED(IDC_PREFS_USER, OnActionChanged)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_PREFS_DISK_LIST, OnListItemChanged)
  ON_NOTIFY(LVN_KEYDOWN, IDC_PREFS_DISK_LIST, OnListKeyDown)
END_MESSAGE_MAP()

WDDiskPrefsDialog::WDDiskPrefsDialog(CWnd *parent) : CDialog(IDD_DISK_PREFERENCES, parent) {}

WDDiskPrefsDialog::~WDDiskPrefsDialog() {
  if (settings_) KVRelease(settings_);
}

BOOL WDDiskPrefsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  message_ = RegisterWindowMessageW(kDiskAgentPrefsMessageName);
  SetIcon(LoadIconResource(IDI_DISK_PREFERENCES, 32), TRUE);
  SetIcon(LoadIconResource(IDI_DISK_PREFERENCES, 16), FALSE);
  SetControlIcon(this, IDC_PREFS_ICON, IDI_DISK_PREFERENCES);
  const UINT boldIds[] = {IDC_PREFS_DISCOVER, IDC_PREFS_SHOW_ICON, IDC_PREFS_NO_SELECTION};
  for (size_t i = 0; i < std::size(boldIds); ++i) {
    CWnd *control = GetDlgItem(boldIds[i]);
    CFont *font = control ? control->GetFont() : nullptr;
    LOGFONTW bold{};
    if (!font || !font->GetLogFont(&bold)) continue;
    bold.lfWeight = FW_BOLD;
    if (boldFonts_[i].CreateFontIndirect(&bold)) SetControlFont(this, boldIds[i], &boldFonts_[i], true);
  }
  list_.SubclassDlgItem(IDC_PREFS_DISK_LIST, this);
  list_.InsertColumn(0, LoadText(IDS_DISKS_COLUMN), LVCFMT_LEFT, kDiskListColumnWidth);
  Refresh(nullptr);
  // Refresh without an entry selects nothing, so no selection notification is certain to set up
  // the details pane.
  UpdateDetails();
  return TRUE;
}

void WDDiskPrefsDialog::Refresh(KVTypeRef entryToSelect) {
  CheckDlgButton(IDC_PREFS_DISCOVER, PreferenceOn(kPrefDiscoverDisks) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_PREFS_SHOW_ICON, PreferenceOn(kPrefShowInMenuBar) ? BST_CHECKED : BST_UNCHECKED);
  // Besides enabling the icon box to match, this writes the preference back and broadcasts: a
  // missing value is stored as true the first time the dialog opens.
  OnDiscoverChanged();

  // The items point into the previous copy until the list is rebuilt.
  std::string macToSelect;
  // The entry may lie inside settings_, so its MAC is copied to a string while the entry is still
  // alive.
  if (entryToSelect) DiskMACText(entryToSelect, &macToSelect);
  // Releases the old copy when the function returns, after DeleteAllItems, so notifications sent
  // during the deletion can still read their entry.
  KVOwned previous(settings_);
  settings_ = nullptr;
  KVOwned stored(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
  if (KVIsDictionary(stored.get())) {
    settings_ = static_cast<KVDictionaryRef>(KVCreateDeepCopy(nullptr, stored.get()));
  }
  list_.DeleteAllItems();
  int32_t count = settings_ ? KVDictionaryGetCount(settings_) : 0;
  std::vector<KVTypeRef> keys(static_cast<size_t>(count)), entries(static_cast<size_t>(count));
  if (count > 0) KVDictionaryGetKeysAndValues(settings_, keys.data(), entries.data());
  int selected = -1;
  for (KVTypeRef entry : entries) {
    CString name;
    if (!DiskNameText(entry, &name)) continue;
    int item = list_.InsertItem(LVIF_TEXT | LVIF_PARAM, list_.GetItemCount(), name, 0, 0, 0,
                                reinterpret_cast<LPARAM>(entry));
    std::string mac;
    if (item >= 0 && selected < 0 && !macToSelect.empty() && DiskMACText(entry, &mac) && mac == macToSelect) {
      selected = item;
    }
  }
  // The state change sends LVN_ITEMCHANGED, through which UpdateDetails fills in the pane for the
  // disk selected again.
  if (selected >= 0) list_.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

KVTypeRef WDDiskPrefsDialog::SelectedEntry() {
  int item = list_.GetSafeHwnd() ? list_.GetNextItem(-1, LVNI_SELECTED) : -1;
  return item >= 0 ? reinterpret_cast<KVTypeRef>(list_.GetItemData(item)) : nullptr;
}

void WDDiskPrefsDialog::UpdateDetails() {
  KVTypeRef entry = SelectedEntry();
  const UINT details[] = {IDC_PREFS_NAME_LABEL, IDC_PREFS_NAME, IDC_PREFS_ACTION_LABEL, IDC_PREFS_IGNORE,
                          IDC_PREFS_GUEST,      IDC_PREFS_USER};
  for (UINT id : details) ShowControl(this, id, entry != nullptr);
  ShowControl(this, IDC_PREFS_NO_SELECTION, entry == nullptr);
  if (!entry) return;
  CString name;
  DiskNameText(entry, &name);
  SetDlgItemText(IDC_PREFS_NAME, name);
  int64_t action = FirstVolumeAction(entry);
  // A stored action other than these three leaves each button unchecked.
  SetCheckState(this, IDC_PREFS_IGNORE, action == kDiskActionIgnore ? BST_CHECKED : BST_UNCHECKED);
  SetCheckState(this, IDC_PREFS_GUEST, action == kDiskActionGuest ? BST_CHECKED : BST_UNCHECKED);
  SetCheckState(this, IDC_PREFS_USER, action == kDiskActionUser ? BST_CHECKED : BST_UNCHECKED);
  int64_t flags = 0;
  if (!FirstVolumeFlags(entry, &flags)) flags = 0;
  // Must come after the loop above, which shows the guest button for every selected entry. Flags
  // of 0, also used when they cannot be read, hide it and give the user button the text
  // IDS_CONNECT_AS_USER.
  ShowControl(this, IDC_PREFS_GUEST, (flags & kVolumeGuestAccess) != 0);
  SetControlText(this, IDC_PREFS_USER,
                 LoadText(flags & kVolumeDiskPassword ? IDS_CONNECT_WITH_PASSWORD : IDS_CONNECT_AS_USER));
}

void WDDiskPrefsDialog::Broadcast() {
  // Posted rather than sent, so a program that does not answer cannot hold up the dialog. With an
  // id of 0, from a failed registration, nothing is posted.
  if (message_) PostMessageW(HWND_BROADCAST, message_, 0, 0);
}

void WDDiskPrefsDialog::OnDiscoverChanged() {
  bool discover = IsDlgButtonChecked(IDC_PREFS_DISCOVER) == BST_CHECKED;
  WritePreference(kPrefDiscoverDisks, discover);
  EnableControl(this, IDC_PREFS_SHOW_ICON, discover);
  EnableControl(this, IDC_PREFS_SHOW_ICON_NOTE, discover);
  if (!discover) {
    // CheckDlgButton sends no BN_CLICKED, so the handler is called by hand to store the change.
    // Turning discovery off thus stores both preferences as false, and turning it on again leaves
    // the icon box unchecked.
    CheckDlgButton(IDC_PREFS_SHOW_ICON, BST_UNCHECKED);
    OnShowIconChanged();
  }
  Broadcast();
}

void WDDiskPrefsDialog::OnShowIconChanged() {
  WritePreference(kPrefShowInMenuBar, IsDlgButtonChecked(IDC_PREFS_SHOW_ICON) == BST_CHECKED);
  Broadcast();
}

void WDDiskPrefsDialog::OnActionChanged() {
  KVTypeRef entry = SelectedEntry();
  if (!entry) return;
  int32_t action = kDiskActionIgnore;
  if (IsDlgButtonChecked(IDC_PREFS_GUEST) == BST_CHECKED) action = kDiskActionGuest;
  if (IsDlgButtonChecked(IDC_PREFS_USER) == BST_CHECKED) action = kDiskActionUser;
  SetDiskAction(entry, action);
  Broadcast();
  // settings_ is replaced here, so entry must not be used afterwards; the disk is found again by
  // its MAC.
  Refresh(entry);
}

void WDDiskPrefsDialog::OnListItemChanged(NMHDR *, LRESULT *result) {
  UpdateDetails();
  *result = 0;
}

void WDDiskPrefsDialog::OnListKeyDown(NMHDR *header, LRESULT *result) {
  *result = 0;
  auto *key = reinterpret_cast<NMLVKEYDOWN *>(header);
  if (key->wVKey != VK_DELETE && key->wVKey != VK_BACK) return;
  KVTypeRef entry = SelectedEntry();
  if (!entry) return;
  DeleteDiskEntry(entry);
  Broadcast();
  // Runs while the old copy is still alive. Each cleared item sends a notification, and once none
  // is selected UpdateDetails hides the pane of the deleted disk.
  for (int item = list_.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = list_.GetNextItem(item, LVNI_SELECTED)) {
    list_.SetItemState(item, 0, LVIS_SELECTED);
  }
  Refresh(nullptr);
}

// Each change was written as it was made, so closing has nothing to save or undo.
void WDDiskPrefsDialog::OnClose() { EndDialog(IDCANCEL); }
