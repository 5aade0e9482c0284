/*
 * Shows a station's profiles in a one-column list and duplicates, renames or deletes the selected
 * one. A row number doubles as the profile index given to the model, so the handlers change the
 * model first and touch the list only when that succeeded. The name prompts call
 * ValidateNewProfileName with the station as context, which rejects a name in use and proposes
 * another.
 */
#include "app/profiles/profile_dialogs.h"

#include "app/alerts/alerts.h"
#include "app/editing/edit_string_dialog.h"
#include "core/base/four_char_code.h"
#include "station/model/base_station.h"

namespace {

using four_char_codes::C;

constexpr UINT kProfilesColumnTitle = 267;
constexpr UINT kProfileNamePrompt = 264;
constexpr UINT kRenameProfileTitle = 265;
constexpr UINT kDuplicateProfileTitle = 272;
constexpr UINT kCurrentProfileNotDeletable = 269;
constexpr UINT kProfileError = 270;
constexpr UINT kTooManyProfiles = 271;
constexpr UINT kCopySuffix = 280;
constexpr UINT kProfileNameInUse = 310;

std::string CopySuffix() {
  CString suffix;
  suffix.LoadString(kCopySuffix);
  return suffix.ToUtf8();
}

void ProfileAlert(UINT messageId) { AlertById(messageId, 0, false); }

}  // namespace

BEGIN_MESSAGE_MAP(ProfilesDialog, CDialog)
  ON_BN_CLICKED(IDC_DUPLICATE_PROFILE, OnDuplicateProfile)
  ON_BN_CLICKED(IDC_RENAME_PROFILE, OnRenameProfile)
  ON_BN_CLICKED(IDC_DELETE_PROFILE, OnDeleteProfile)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_PROFILE_LIST, OnItemChanged)
  ON_NOTIFY(NM_DBLCLK, IDC_PROFILE_LIST, OnDoubleClick)
END_MESSAGE_MAP()

void ProfilesDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROFILE_LIST, list_);
}

BOOL ProfilesDialog::OnInitDialog() {
  // The base class runs DoDataExchange, which binds list_, so this comes before any use of the
  // list.
  CDialog::OnInitDialog();
  CString title;
  title.LoadString(kProfilesColumnTitle);
  // The one column spans the list, so its header and selection do too.
  CRect client;
  list_.GetClientRect(&client);
  list_.InsertColumn(0, title, LVCFMT_LEFT, client.Width());
  FillProfileList();
  return TRUE;
}

int ProfilesDialog::SelectedRow() const { return list_.GetNextItem(-1, LVNI_SELECTED); }

void ProfilesDialog::UpdateButtons() {
  const BOOL selected = SelectedRow() >= 0;
  for (UINT id : {IDC_DUPLICATE_PROFILE, IDC_RENAME_PROFILE, IDC_DELETE_PROFILE}) {
    if (CWnd *button = GetDlgItem(id)) button->EnableWindow(selected);
  }
}

void ProfilesDialog::FillProfileList() {
  list_.DeleteAllItems();
  std::string name;
  // Stops at the first index the model refuses, so no count is needed and row i shows profile i.
  for (int32_t i = 0; station_->GetProfileName(i, &name) == 0; ++i) {
    list_.InsertItem(i, CString(name.c_str()));
  }
  UpdateButtons();
}

void ProfilesDialog::OnDeleteProfile() {
  const int row = SelectedRow();
  if (row < 0) return;
  // The cast is valid because negative rows have already returned.
  if (static_cast<uint32_t>(row) == station_->currentProfileIndex) {
    ProfileAlert(kCurrentProfileNotDeletable);
    return;
  }
  if (station_->DeleteProfile(row) != 0) {
    ProfileAlert(kProfileError);
    return;
  }
  // Later rows move up by one, which relies on the model renumbering its profiles in the same way.
  list_.DeleteItem(row);
  UpdateButtons();
}

void ProfilesDialog::OnRenameProfile() {
  const int row = SelectedRow();
  if (row < 0) return;
  std::string name;
  if (station_->GetProfileName(row, &name) != 0) {
    ProfileAlert(kProfileError);
    return;
  }
  std::string newName;
  if (!ShowEditStringDialog(kRenameProfileTitle, kProfileNamePrompt, name.c_str(), &newName, true,
                            kMaxProfileNameBytes, ValidateNewProfileName, station_)) {
    return;
  }
  if (station_->RenameProfile(row, newName.c_str()) != 0) {
    ProfileAlert(kProfileError);
    return;
  }
  list_.SetItemText(row, 0, CString(newName.c_str()));
}

void ProfilesDialog::OnDuplicateProfile() {
  int32_t maximum = 0;
  if (station_->GetIntProperty(C("maPr"), &maximum, 0) != 0) {
    ProfileAlert(kProfileError);
    return;
  }
  // With a maximum of 5, a station with 4 profiles may get another and one with 5 gets the alert,
  // before any name is asked for.
  if (station_->GetProfileCount() >= maximum) {
    ProfileAlert(kTooManyProfiles);
    return;
  }
  const int row = SelectedRow();
  if (row < 0) return;
  std::string name;
  if (station_->GetProfileName(row, &name) != 0) {
    ProfileAlert(kProfileError);
    return;
  }
  std::string proposed;
  station_->MakeUniqueProfileName(name.c_str(), CopySuffix().c_str(), &proposed);
  std::string newName;
  if (ShowEditStringDialog(kDuplicateProfileTitle, kProfileNamePrompt, proposed.c_str(), &newName, true,
                           kMaxProfileNameBytes, ValidateNewProfileName, station_)) {
    int32_t index = 0;
    if (station_->DuplicateProfile(row, newName.c_str(), &index) != 0) {
      ProfileAlert(kProfileError);
    } else {
      // Inserted at the index the model reports, which keeps rows and profile indices in step.
      list_.InsertItem(index, CString(newName.c_str()));
    }
  }
  UpdateButtons();
}

void ProfilesDialog::OnItemChanged(NMHDR *, LRESULT *result) {
  // The notification also comes when a row loses its selection, so the buttons go off again.
  UpdateButtons();
  *result = 0;
}

void ProfilesDialog::OnDoubleClick(NMHDR *, LRESULT *result) {
  // Without a selected row the rename handler returns at once.
  OnRenameProfile();
  *result = 0;
}

bool ValidateNewProfileName(std::string *name, void *context) {
  auto *station = static_cast<BaseStation *>(context);
  if (!station->FindProfile(name->c_str(), nullptr)) return true;
  ProfileAlert(kProfileNameInUse);
  std::string unique;
  // When no free variant can be made, *name keeps the typed text; the result is false either way.
  if (station->MakeUniqueProfileName(name->c_str(), CopySuffix().c_str(), &unique) == 0) *name = unique;
  return false;
}

// The handlers edit the model at once, so false tells only how the dialog was closed, not that
// nothing changed.
bool RunProfilesDialog(BaseStation *station) {
  if (station == nullptr) return false;
  ProfilesDialog dialog(station);
  return dialog.DoModal() == IDOK;
}
