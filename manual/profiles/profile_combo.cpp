/*
 * Runs a combo box that lists a station's profiles, followed by a separator and the commands to
 * create and edit profiles. AddFixedItems must come first, because Refresh and CreateProfile
 * insert profiles in front of those items and positions are counted from the end. Each profile row
 * carries its profile index as data, and currentIndex_ holds the index in use. OnSelectionChanged
 * sends a choice to SwitchTo, CreateProfile or ManageProfiles, which commit the sheet's pages
 * before they act on the profiles.
 */
#include "manual/profiles/profile_combo.h"

#include <cstdlib>
#include <string>

#include "app/alerts/alerts.h"
#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/editing/edit_string_dialog.h"
#include "app/strings/string_converters.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_utilities.h"
#include "app/profiles/profile_dialogs.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/handle/base_station_handle.h"
#include "station/session/base_station_config_win.h"

namespace {

constexpr UINT IDS_PROFILE_SEPARATOR = 228;
constexpr UINT IDS_CREATE_PROFILE = 273;
constexpr UINT IDS_EDIT_PROFILES = 227;
constexpr UINT IDS_CREATE_PROFILE_TITLE = 263;
constexpr UINT IDS_PROFILE_NAME_PROMPT = 264;
constexpr UINT IDS_PROFILE_ERROR = 270;
constexpr UINT IDS_PROFILES_AT_MAXIMUM = 271;
constexpr UINT IDS_PROFILE_NAME_SUFFIX = 280;
// The fixed items after the profiles, counted from the end.
constexpr int kFixedItems = 3;
// With two profiles there are 5 items: the separator at 2, the create command at 5 - 2 = 3 and the
// edit command at 5 - 1 = 4.
constexpr int kCreateProfileFromEnd = 2;
constexpr int kEditProfilesFromEnd = 1;
// The fixed items' data, which no profile index has.
constexpr DWORD_PTR kFixedItemData = ~DWORD_PTR{0};

bool CommitSheet(ManualConfigSheet *sheet) { return sheet && sheet->CommitAllPages(); }

bool HasProfiles(BaseStationConfigWin *session) {
  return session && session->GetHandle() && session->HasCapability(four_char_codes::C("Prof"));
}

// A name no profile has, from an empty base and "copy".
std::string ProposedProfileName(BaseStationHandle *handle) {
  CString suffix;
  suffix.LoadString(IDS_PROFILE_NAME_SUFFIX);
  KVTypeRef unique = nullptr;
  // On failure the name is empty, and the dialog then starts with an empty field.
  if (BaseStationHandle_MakeUniqueProfileName(handle, "", suffix.ToUtf8().c_str(), &unique) != 0) return {};
  KVOwned owned(unique);
  std::string name;
  if (char *text = nullptr; KVStringCopyUTF8(unique, &text) == 0 && text) {
    name = text;
    // The copied text belongs to the caller and is released with free once the string has its own
    // copy.
    free(text);
  }
  return name;
}

}  // namespace

void ProfileCombo::AddFixedItems() {
  // This order must match the positions from the end that OnSelectionChanged compares with.
  for (UINT id : {IDS_PROFILE_SEPARATOR, IDS_CREATE_PROFILE, IDS_EDIT_PROFILES}) {
    CString text;
    text.LoadString(id);
    AddComboItem(parent_, comboId_, text, kFixedItemData, -1);
  }
}

// This is the separator's row and also the place to insert the next profile. It is negative until
// the fixed items have been added.
int ProfileCombo::FixedItemsStart() const { return GetComboCount(parent_, comboId_) - kFixedItems; }

void ProfileCombo::SelectCurrent() {
  // The search goes by data, not by row, because skipped profiles can make row and index differ; a
  // profile without a row leaves nothing selected.
  if (SelectComboItemByData(parent_, comboId_, static_cast<DWORD_PTR>(currentIndex_)) < 0) {
    SetComboSelection(parent_, comboId_, -1);
  }
}

void ProfileCombo::Refresh(BaseStationConfigWin *session) {
  BaseStationHandle *handle = HasProfiles(session) ? session->GetHandle() : nullptr;
  // With a single profile there is nothing to choose, so the label and the combo are hidden and
  // the items are left alone.
  const bool show = handle && BaseStationHandle_GetProfileCount(handle) > 1;
  if (show) {
    while (FixedItemsStart() > 0) DeleteComboItem(parent_, comboId_, 0);
    const int count = BaseStationHandle_GetProfileCount(handle);
    for (int index = 0; index < count; ++index) {
      KVTypeRef name = nullptr;
      // A profile without a readable name gets no row. If the middle one of three is skipped, rows
      // 0 and 1 carry the indexes 0 and 2.
      if (session->CopyProfileName(index, &name) != 0) continue;
      KVOwned owned(name);
      CString text;
      if (KVStringToCString(name, &text) == 0 && !text.IsEmpty()) {
        // The insertion point is computed anew for each row, so profiles keep their order ahead of
        // the separator.
        AddComboItem(parent_, comboId_, text, static_cast<DWORD_PTR>(index), FixedItemsStart());
      }
    }
    currentIndex_ = BaseStationHandle_GetCurrentProfileIndex(handle);
    SelectCurrent();
  }
  ShowControl(parent_, labelId_, show);
  ShowControl(parent_, comboId_, show);
}

void ProfileCombo::OnSelectionChanged(BaseStationConfigWin *session, ManualConfigSheet *sheet,
                                      const std::function<void()> &rebind) {
  const int count = GetComboCount(parent_, comboId_);
  const int selected = GetComboSelection(parent_, comboId_);
  if (selected == count - kCreateProfileFromEnd) {
    CreateProfile(session, sheet);
  } else if (selected == count - kEditProfilesFromEnd) {
    ManageProfiles(session, sheet);
  } else if (selected >= 0 && selected < FixedItemsStart()) {
    const auto index = static_cast<int>(GetComboSelectionData(parent_, comboId_));
    // Choosing the current profile again neither commits the sheet nor rebinds it.
    if (index != currentIndex_) SwitchTo(index, session, sheet, rebind);
  }
  // Commands, the separator, a cancelled dialog and a refused commit all end here, so the combo
  // shows the profile in use again.
  SelectCurrent();
}

void ProfileCombo::ManageProfiles(BaseStationConfigWin *session, ManualConfigSheet *sheet) {
  if (!HasProfiles(session) || !CommitSheet(sheet)) return;
  RunProfilesDialog(session->GetHandle()->model);
  // The dialog may have changed the profiles, so the rows and the current index are read again.
  Refresh(session);
}

void ProfileCombo::SwitchTo(int index, BaseStationConfigWin *session, ManualConfigSheet *sheet,
                            const std::function<void()> &rebind) {
  // The pages are committed while the old profile is still selected; if one refuses, the switch
  // does not happen.
  if (!session || !CommitSheet(sheet)) return;
  if (session->SelectProfile(index, false) != 0) {
    // currentIndex_ still holds the old profile here, so this puts the selection back before the
    // alert appears.
    SelectCurrent();
    AlertById(IDS_PROFILE_ERROR, 0, false);
    return;
  }
  currentIndex_ = index;
  // The callback runs once the session and currentIndex_ both stand on the new profile; it may be
  // empty.
  if (rebind) rebind();
}

void ProfileCombo::CreateProfile(BaseStationConfigWin *session, ManualConfigSheet *sheet) {
  BaseStationHandle *handle = session ? session->GetHandle() : nullptr;
  if (!handle) return;
  // Checked before the commit and the dialog, so no name is asked for when there is no room for
  // another profile.
  if (BaseStationHandle_GetProfileCount(handle) >= BaseStationHandle_GetMaxProfiles(handle)) {
    AlertById(IDS_PROFILES_AT_MAXIMUM, 0, false);
    return;
  }
  if (!CommitSheet(sheet)) return;
  std::string name = ProposedProfileName(handle);
  if (!ShowEditStringDialog(IDS_CREATE_PROFILE_TITLE, IDS_PROFILE_NAME_PROMPT, name.c_str(), &name, true,
                            kMaxProfileNameBytes, ValidateNewProfileName, handle->model)) {
    return;
  }
  int32_t index = 0;
  int32_t err = session->AddProfile(name.c_str(), index);
  // Selecting is tried only after the profile was added, and a failure of either step ends in the
  // same alert.
  if (err == 0) err = session->SelectProfile(index, false);
  if (err != 0) {
    SelectCurrent();
    AlertById(IDS_PROFILE_ERROR, 0, false);
    return;
  }
  CString title;
  UTF8ToCString(name.c_str(), &title);
  AddComboItem(parent_, comboId_, title, static_cast<DWORD_PTR>(index), FixedItemsStart());
  // The new row is not selected here; the SelectCurrent at the end of OnSelectionChanged does that
  // from this index.
  currentIndex_ = index;
}
