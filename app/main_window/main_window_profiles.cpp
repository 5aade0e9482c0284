// The main window's profile combo box and Manage Profiles: switching the
// open station to another of its stored profiles and creating one.
#include <cstdlib>
#include <string>

#include "app/alerts/alerts.h"
#include "app/controls/combo_helpers.h"
#include "app/editing/edit_string_dialog.h"
#include "app/main_window/main_window_ids.h"
#include "app/main_window/wendock_utility_window.h"
#include "app/strings/string_converters.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "core/kv/kv_utilities.h"
#include "manual/profiles/profile_dialogs.h"
#include "station/handle/base_station_handle.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_CREATE_PROFILE_TITLE = 263;
constexpr UINT IDS_PROFILE_NAME_PROMPT = 264;
constexpr UINT IDS_PROFILE_ERROR = 270;
constexpr UINT IDS_PROFILES_AT_MAXIMUM = 271;
constexpr UINT IDS_PROFILE_NAME_SUFFIX = 280;
constexpr int32_t kProfileNameMaxChars = 32;
// The fixed items after the profiles, counted from the end.
constexpr int kSeparatorFromEnd = 3;
// The fixed items are found by counting back from the end, so their positions move as profiles are
// added. With two profiles the box holds five items: the separator at 5 - 3 = 2, the create item
// at 3 and the edit item at 4.
constexpr int kCreateProfileFromEnd = 2;
constexpr int kEditProfilesFromEnd = 1;

// A missing sheet counts as a failed commit, so callers stop in both cases.
bool CommitSheet(ManualConfigSheet *sheet) { return sheet && sheet->CommitAllPages(); }

}  // namespace

// The commit stands last in the test, so the pages are committed only when there is a handle with
// the capability. It has to succeed before the dialog is given the handle's model.
void WendockUtilityWindow::OnManageProfiles() {
  BaseStationHandle *handle = session.GetHandle();
  if (!handle || !session.HasCapability(C("Prof")) || !CommitSheet(manualSheet)) return;
  RunProfilesDialog(handle->model);
  RefreshProfileCombo();
}

// The last line selects profileIndex again whatever was chosen. The create and edit items
// therefore don't stay selected, and a refused commit or failed switch falls back to the open
// profile.
void WendockUtilityWindow::OnProfileSelected() {
  const int count = GetComboCount(this, IDC_PROFILE_COMBO);
  const int selected = GetComboSelection(this, IDC_PROFILE_COMBO);
  if (selected == count - kCreateProfileFromEnd) {
    CreateProfile();
  } else if (selected == count - kEditProfilesFromEnd) {
    OnManageProfiles();
  } else if (selected >= 0 && selected != count - kSeparatorFromEnd && selected != profileIndex &&
             CommitSheet(manualSheet) && SwitchToProfile(selected)) {
    profileIndex = selected;
  }
  SetComboSelection(this, IDC_PROFILE_COMBO, profileIndex);
}

// Leaves profileIndex to the caller, which changes it only on true. On failure the box is
// therefore set back to the old profile before the alert appears.
bool WendockUtilityWindow::SwitchToProfile(int index) {
  if (session.SelectProfile(index, false) != 0) {
    SetComboSelection(this, IDC_PROFILE_COMBO, profileIndex);
    AlertById(IDS_PROFILE_ERROR, 0, false);
    return false;
  }
  AttachSessionToManualSheet();
  return true;
}

void WendockUtilityWindow::CreateProfile() {
  BaseStationHandle *handle = session.GetHandle();
  if (!handle) return;
  // The limit is tested before the commit and the name dialog, so nobody types a name for a
  // profile that can't be added.
  if (BaseStationHandle_GetProfileCount(handle) >= BaseStationHandle_GetMaxProfiles(handle)) {
    AlertById(IDS_PROFILES_AT_MAXIMUM, 0, false);
    return;
  }
  if (!CommitSheet(manualSheet)) return;
  CString suffix;
  suffix.LoadString(IDS_PROFILE_NAME_SUFFIX);
  KVTypeRef unique = nullptr;
  if (BaseStationHandle_MakeUniqueProfileName(handle, "", suffix.ToUtf8().c_str(), &unique) != 0) return;
  // Releases the suggested name on every way out; the raw pointer read below stays valid as long
  // as this owner does.
  KVOwned ownedUnique(unique);
  std::string name;
  // If the copy fails, name stays empty and the dialog opens without a suggestion.
  if (char *text = nullptr; KVStringCopyUTF8(unique, &text) == 0 && text) {
    name = text;
    free(text);
  }
  if (!ShowEditStringDialog(IDS_CREATE_PROFILE_TITLE, IDS_PROFILE_NAME_PROMPT, name.c_str(), &name, false,
                            kProfileNameMaxChars, nullptr, nullptr)) {
    return;
  }
  int32_t index = 0;
  int32_t err = session.AddProfile(name.c_str(), index);
  // The new profile is selected only once it was added; either error ends in the same alert.
  if (err == 0) err = session.SelectProfile(index, false);
  if (err != 0) {
    SetComboSelection(this, IDC_PROFILE_COMBO, profileIndex);
    AlertById(IDS_PROFILE_ERROR, 0, false);
    return;
  }
  CString title;
  UTF8ToCString(name.c_str(), &title);
  // Positions in the box have to equal profile indexes, because OnProfileSelected hands the
  // selected position straight to SelectProfile.
  AddComboItem(this, IDC_PROFILE_COMBO, title, static_cast<DWORD_PTR>(index), index);
  profileIndex = index;
}
