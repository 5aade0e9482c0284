/*
 * Builds the choices offered after a hard reset and carries out the one selected. Two facts read
 * from the session, the number of profiles and whether earlier settings were kept without any,
 * decide which radio buttons, name field and popup exist. The option handlers only enable the
 * controls a choice needs; the work happens in ApplyChoice, called from OnOK, which reads the
 * facts again. OfferResetOptionsOnce decides whether a session gets the dialog and marks it
 * afterwards.
 */
#include <string>

#include "app/alerts/alerts.h"
#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/display/product_names.h"
#include "app/layout/layout_manager.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/strings/string_converters.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_owned.h"
#include "app/profiles/profile_dialogs.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/handle/base_station_handle.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT kProfileError = 270;
constexpr int32_t kBesideIconGap = 12;
constexpr int32_t kPromptSpace = 12;
constexpr int32_t kChoiceSpacing = 10;
constexpr int32_t kChoicesBesideIcon = 8;
constexpr int32_t kPopupBesideChoice = 8;
constexpr int32_t kPopupRightInset = 50;
// The layout finds the two optional controls by these names, so creation and EnableChoiceControls
// must use the same ones.
constexpr char kProfileListName[] = "ProfileToRestore";
constexpr char kNameFieldName[] = "ProfileName";

CString Text(const char *key) { return LocalizedText(kGeneralTextsTable, key); }

// Appends a choice; false when it cannot be made.
bool AddChoice(KVTypeRef choices, const char *titleKey, UINT id, const char *descriptionKey) {
  KVTypeRef info = nullptr;
  // Held in a local so that the pointer passed below stays valid during the call; a choice without
  // a description passes null instead.
  const std::string description = descriptionKey ? Text(descriptionKey).ToUtf8() : std::string();
  if (CreateRadioChoiceInfo(&info, Text(titleKey).ToUtf8().c_str(), static_cast<int32_t>(id),
                            descriptionKey ? description.c_str() : nullptr, -1) != 0) {
    return false;
  }
  KVArrayAppendValue(choices, info);
  // Drops this function's own reference; the array keeps the choice from here on.
  KVRelease(info);
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(ResetOptionsDialog, LayoutManagerDialog)
  ON_BN_CLICKED(IDC_RESET_RESTORE, OnRestoreOption)
  ON_BN_CLICKED(IDC_RESET_REPLACE, OnReplaceOption)
  ON_BN_CLICKED(IDC_RESET_SAVE_PREVIOUS, OnNewProfileOption)
  ON_BN_CLICKED(IDC_RESET_NEW_PROFILE, OnNewProfileOption)
  ON_EN_CHANGE(IDC_RESET_PROFILE_NAME, OnNameChanged)
END_MESSAGE_MAP()

bool ResetOptionsDialog::ReadFacts(Facts *facts) {
  bool inUse = false;
  bool previous = false;
  if (session_->GetBool(C("bsPU"), inUse, 0) != 0 || session_->GetBool(C("bsPP"), previous, 0) != 0) return false;
  // Profiles take precedence over kept settings. With bsPU true and two profiles the facts are 2
  // and false, whatever bsPP says; with bsPU false and bsPP true they are 0 and true.
  facts->profileCount = inUse ? BaseStationHandle_GetProfileCount(session_->GetHandle()) : 0;
  facts->recovered = facts->profileCount == 0 && previous;
  return true;
}

bool ResetOptionsDialog::UniqueName(const CString &text, std::string *name) {
  KVTypeRef unique = nullptr;
  if (BaseStationHandle_MakeUniqueProfileName(session_->GetHandle(), text.ToUtf8().c_str(), "", &unique) != 0) {
    return false;
  }
  // Releases the returned string on leaving, after its text has been copied to *name.
  KVOwned owned(unique);
  return KVStringToStdString(unique, name) == 0;
}

BOOL ResetOptionsDialog::OnInitDialog() {
  Facts facts;
  if (!ReadFacts(&facts)) return FALSE;
  // With a maximum of 5 and 5 profiles there is no room for another, so the new-profile choice and
  // the name field are left out.
  const bool atMaximum = facts.profileCount >= BaseStationHandle_GetMaxProfiles(session_->GetHandle());
  LayoutManagerDialog::OnInitDialog();
  WDLayoutManager *layout = Layout();
  if (layout == nullptr) return FALSE;

  // Prompt and choices are placed from the icon's right edge: an edge at 52 gives 64 for the
  // prompt and 60 for the choices.
  const RECT icon = ControlRectInParent(GetDlgItem(IDC_LAYOUT_DIALOG_ICON));
  std::string prompt;
  LocalizedStringWithProductName(session_, kGeneralTextsTable, CString("HardResetPrompt1"), &prompt);
  layout->AddTextBlockAt("HardResetPrompt1", CString(prompt.c_str()), icon.right + kBesideIconGap, 0, false, false,
                         false);
  layout->AddVerticalSpace(kPromptSpace);

  KVOwned choices(KVArrayCreateStandard());
  bool made = false;
  // Each chain stops at the first choice that cannot be made, and then no choices are added to the
  // layout at all.
  if (facts.recovered) {
    made = AddChoice(choices.get(), "RestorePreviousConfig_Title", IDC_RESET_RESTORE, "RestorePreviousConfig_Desc") &&
           AddChoice(choices.get(), "SavePreviousConfigProfile_Title", IDC_RESET_SAVE_PREVIOUS, nullptr);
  } else {
    // In the last term atMaximum stands in for success: the third choice is skipped and made can
    // still be true.
    made = AddChoice(choices.get(), "RestorePreviousProfile_Title", IDC_RESET_RESTORE, "RestorePreviousProfile_Desc") &&
           AddChoice(choices.get(), "ResetPreviousProfile_Title", IDC_RESET_REPLACE, nullptr) &&
           (atMaximum ||
            AddChoice(choices.get(), "CreateResetProfile_Title", IDC_RESET_NEW_PROFILE, "CreateResetProfile_Desc"));
  }
  if (!made) return FALSE;
  layout->AddRadioChoices(CString(), choices.get(), kChoiceSpacing, icon.right + kChoicesBesideIcon);

  if (!atMaximum) {
    PropertyDescriptor plainText{};
    plainText.editorKind = EditorKind::TextField;
    plainText.textFormat = TextFormat::FreeText;
    if (CEdit *field = layout->AddTextField(kNameFieldName, Text("ProfileName"), &plainText, false, 0, false)) {
      // The message map and the text calls address the field by this id, not by its layout name,
      // so length limiting depends on it.
      layout->SetFixedId(field, IDC_RESET_PROFILE_NAME);
      std::string name;
      if (UniqueName(Text(facts.recovered ? "RecoveredSettings" : "DefaultSettings"), &name)) {
        SetControlTextUTF8(this, IDC_RESET_PROFILE_NAME, name);
      }
    }
  }

  // The popup sits beside the restore button, which must therefore exist already. With that button
  // ending at 200 in a client area 400 wide, the popup runs from 208 to 350.
  if (!facts.recovered) {
    const RECT choice = ControlRectInParent(GetDlgItem(IDC_RESET_RESTORE));
    CRect client;
    GetClientRect(&client);
    CRect place(choice.right + kPopupBesideChoice, choice.top, client.right - kPopupRightInset, choice.bottom);
    if (layout->AddPopup(kProfileListName, true, &place, IDC_RESET_PROFILE_LIST, false)) {
      for (int32_t i = 0; i < facts.profileCount; ++i) {
        KVTypeRef name = nullptr;
        if (session_->CopyProfileName(i, &name) != 0) continue;
        KVOwned owned(name);
        CString text;
        if (KVStringToCString(name, &text) == 0 && !text.IsEmpty()) {
          // The profile index travels as item data because unreadable or empty names are skipped:
          // if profile 1 is skipped, profile 2 stands at position 1 but still carries 2.
          AddComboItem(this, IDC_RESET_PROFILE_LIST, text, static_cast<DWORD_PTR>(i), -1);
        }
      }
      if (facts.profileCount > 0) {
        const int32_t current = BaseStationHandle_GetCurrentProfileIndex(session_->GetHandle());
        // A negative current index selects profile 0 instead.
        SelectComboItemByData(this, IDC_RESET_PROFILE_LIST, static_cast<DWORD_PTR>(current < 0 ? 0 : current));
      }
    }
  }

  // Gives the popup and the name field the state of the restore choice. It must follow their
  // creation, since controls that cannot be found are passed over.
  OnRestoreOption();
  FitDialogToLayout();
  return TRUE;
}

// Which of the two controls exist depends on the facts, so each is looked up before it is enabled
// or disabled.
void ResetOptionsDialog::EnableChoiceControls(bool profileList, bool nameField) {
  WDLayoutManager *layout = Layout();
  if (layout == nullptr) return;
  if (layout->FindControl(kProfileListName)) layout->EnableControl(kProfileListName, profileList);
  if (layout->FindControl(kNameFieldName)) layout->EnableControl(kNameFieldName, nameField);
}

void ResetOptionsDialog::OnRestoreOption() { EnableChoiceControls(true, false); }

void ResetOptionsDialog::OnReplaceOption() { EnableChoiceControls(false, false); }

// Serves both the save-previous and the new-profile button, the two choices that use the typed
// name.
void ResetOptionsDialog::OnNewProfileOption() { EnableChoiceControls(false, true); }

void ResetOptionsDialog::OnNameChanged() {
  CString text;
  GetControlText(this, IDC_RESET_PROFILE_NAME, &text);
  // Writing back only a shortened text ends the cycle: setting it raises another change
  // notification, which then finds nothing left to cut.
  if (LimitUTF8Length(&text, kMaxProfileNameBytes) > 0) SetControlText(this, IDC_RESET_PROFILE_NAME, text);
}

// Returns 0 also when there was nothing to do, so OnOK shows its alert only for an operation that
// failed.
int32_t ResetOptionsDialog::ApplyChoice(const Facts &facts) {
  auto checked = [this](UINT id) { return GetCheckState(this, id) == BST_CHECKED; };
  CString typed;
  GetControlText(this, IDC_RESET_PROFILE_NAME, &typed);
  std::string name;
  if (checked(IDC_RESET_RESTORE)) {
    // In the recovered case there is no popup, so this must come before the selection is read.
    if (facts.recovered) return session_->RestoreSavedProfile();
    if (GetComboSelection(this, IDC_RESET_PROFILE_LIST) < 0) return 0;
    // Uses the item data, since a position in the popup may differ from the profile index.
    return session_->SelectProfile(static_cast<int32_t>(GetComboSelectionData(this, IDC_RESET_PROFILE_LIST)), true);
  }
  if (checked(IDC_RESET_REPLACE)) return BaseStationHandle_UpdateCurrentProfile(session_->GetHandle());
  if (checked(IDC_RESET_SAVE_PREVIOUS)) {
    int32_t index = 0;
    if (UniqueName(typed, &name)) {
      const int32_t err = session_->SavePreviousConfigAsProfile(name.c_str(), index);
      if (err != 0) return err;
    }
    // Comes after the save, so the name just given counts as taken: if it equals the default text,
    // profile 0 gets a variant of it.
    if (!UniqueName(Text("DefaultSettings"), &name)) return 0;
    return session_->RenameProfile(0, name.c_str());
  }
  // The proposed name was free, but the user may have typed one in use, so it is made unique again
  // here.
  if (checked(IDC_RESET_NEW_PROFILE) && UniqueName(typed, &name)) {
    int32_t index = 0;
    const int32_t err = session_->AddProfile(name.c_str(), index);
    // The new profile becomes the current one: the write keeps the current
    // profile in step with the settings, and the previous one keeps its own.
    return err != 0 ? err : session_->SelectProfile(index, true);
  }
  return 0;
}

void ResetOptionsDialog::OnOK() {
  Facts facts;
  // When the facts cannot be read nothing is applied and no alert appears. The dialog closes even
  // after a failed operation.
  if (ReadFacts(&facts) && ApplyChoice(facts) != 0) AlertById(kProfileError, 0, false);
  LayoutManagerDialog::OnOK();
}

void RunResetOptionsDialog(BaseStationConfigWin *session) {
  if (session == nullptr) return;
  ResetOptionsDialog dialog(session);
  dialog.DoModal();
}

bool OfferResetOptionsOnce(BaseStationConfigWin *session) {
  using four_char_codes::C;
  if (!session || session->ResetOptionsOffered()) return false;
  int32_t configuredAt = 0;
  // Both an unreadable ctim and a nonzero one mean no offer, and the session stays unmarked, so a
  // later call checks again.
  if (session->GetInt(C("ctim"), &configuredAt) != 0 || configuredAt != 0) return false;
  bool profileUsed = false;
  if (session->GetBool(C("bsPU"), profileUsed) != 0) return false;
  bool previousProfile = false;
  // bsPP matters only when no profiles are used: bsPU true is enough by itself, while bsPU false
  // needs bsPP true.
  if (!profileUsed && (session->GetBool(C("bsPP"), previousProfile) != 0 || !previousProfile)) return false;
  RunResetOptionsDialog(session);
  // Set however the dialog was closed, so a cancelled offer is not repeated in this session.
  session->SetResetOptionsOffered(true);
  return true;
}
