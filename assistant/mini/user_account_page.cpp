/*
 * Builds the form for one user record, checks it as a whole and writes it back. UpdateButtons
 * holds the single verdict: it sets result from the name, the password and its repetition, and
 * OnWizardFinish refuses to store anything while result is 0. Names are compared with the records
 * in the owner's context, while the values edited come from the owner's settings. Until Finish the
 * typed text stays in the controls.
 */
#include "assistant/mini/user_account_page.h"

#include "app/fields/filtered_edit_text.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr char kNameInUse[] = "UsernameInUse";
constexpr int32_t kLowByte = 0xFF;

// The access choices: text key of the labels table and fileSharingAccess.
struct AccessChoice {
  const char *key;
  int32_t value;
};
// The number in the text key runs against the stored value: value 0 is shown with "bsGA.2" and
// value 2 with "bsGA.0". The first entry is also the one selected for a record that has no access
// number.
constexpr AccessChoice kAccessChoices[] = {{"bsGA.2", 0}, {"bsGA.1", 1}, {"bsGA.0", 2}};

// The record's "name" when it is a non-empty string, else null.
KVTypeRef RecordName(KVTypeRef record) {
  if (!KVIsDictionary(record)) return nullptr;
  KVOwned key(KVStringCreateWithCString(nullptr, "name", kKVStringEncodingUTF8));
  KVTypeRef name = KVDictionaryGetValue(record, key.get());
  return KVIsString(name) && KVStringGetLength(name) > 0 ? name : nullptr;
}

}  // namespace

UserDatabaseMiniAssistantUserPWPage::UserDatabaseMiniAssistantUserPWPage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE) {}

uint32_t UserDatabaseMiniAssistantUserPWPage::GetPageCode() const {
  return C("AcUs");
}

bool UserDatabaseMiniAssistantUserPWPage::BuildLayout() {
  // The value read is only kept in securityMode; what decides here is whether the read succeeds.
  // After a failure no control is added, but UpdateButtons still runs.
  if (session && session->GetInt(C("bsFM"), &securityMode) == 0) {
    layout.Reset();
    layout.AddTextBlock("Accounts.UserPassword.Intro", true, false, false);
    layout.AddVerticalSpace(12);
    auto *name = dynamic_cast<FilteredEditText *>(
        AddControl(IDC_ACCOUNT_NAME, "name", kMiniEditorTextField, kMiniTextFree));
    auto *password = dynamic_cast<FilteredEditText *>(
        AddControl(IDC_ACCOUNT_PASSWORD, "password", kMiniEditorPassword, kMiniTextFree));
    auto *verify = dynamic_cast<FilteredEditText *>(
        AddControl(IDC_ACCOUNT_VERIFY, "password", kMiniEditorPassword, kMiniTextFree, "passwordVerify"));
    if (name && password && verify) {
      name->lengthLimit = kAccountNameBytes;
      // The limit counts UTF-8 bytes, so 27 plain ASCII letters fit but only 13 letters of two
      // bytes each.
      name->limitInBytes = true;
      name->SetFilter(kFilterShareName, name);
      password->lengthLimit = kAccountPasswordLength;
      verify->lengthLimit = kAccountPasswordLength;
      LoadTextControl(IDC_ACCOUNT_NAME, "name");
      LoadTextControl(IDC_ACCOUNT_PASSWORD, "password");
      // The repetition is filled from the stored password too, so a record opened just to change
      // its name or access already has two equal fields. OnWizardFinish never stores this control.
      LoadTextControl(IDC_ACCOUNT_VERIFY, "password");
      layout.AddVerticalSpace(8);
      // Created hidden but always part of the layout, so that ShowNameInUse can find it by name
      // and show it without moving the controls below.
      if (CStatic *inUse = layout.AddTextBlock(kNameInUse, true, false, false)) inUse->ShowWindow(SW_HIDE);
      layout.AddVerticalSpace(12);
      layout.AddTextBlock("Accounts.Restrictions.FileAccess", true, false, false);
      if (CComboBox *access = layout.AddLabeledPopup(
              "fileSharingAccess", LocalizedText(kAssistantTextsTable, "fileSharingAccess"), true, nullptr,
              static_cast<int32_t>(IDC_ACCOUNT_ACCESS), false)) {
        access->ResetContent();
        const bool stored = KVIsNumber(GetSettingValue("fileSharingAccess"));
        // Only the low byte selects an item: a stored 0x0102 is compared as 2. A stored low byte
        // of 3 matches no choice and leaves the selection at CB_ERR.
        const int32_t current = SettingNumber("fileSharingAccess") & kLowByte;
        // A stored access none of the items shows is shown as no item.
        int selected = stored ? CB_ERR : 0;
        for (const AccessChoice &choice : kAccessChoices) {
          const int index = access->AddString(LocalizedText(kLabelsTable, choice.key));
          access->SetItemData(index, static_cast<DWORD_PTR>(choice.value));
          if (choice.value == current) selected = index;
        }
        access->SetCurSel(selected);
      }
    }
  }
  // The buttons of the fields as built: an empty page never shows Finish
  // enabled.
  UpdateButtons();
  return true;
}

void UserDatabaseMiniAssistantUserPWPage::ShowNameInUse(bool show) {
  if (CWnd *inUse = layout.FindControl(std::string(kNameInUse) + kTextBlockSuffix))
    inUse->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

bool UserDatabaseMiniAssistantUserPWPage::NameIsFree(const std::string &name) {
  KVOwned typed(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
  if (!typed.get()) return false;
  // The record keeps its own name, in any case.
  KVTypeRef own = RecordName(owner ? owner->settings : nullptr);
  // Decided before the loop, because the array also holds the record being edited, and its own
  // entry there would count as a clash. This also lets the user change only the case of the name.
  if (own && KVStringCompare(own, typed.get(), kKVCompareCaseInsensitive) == 0) return true;
  KVTypeRef users = owner ? owner->context : nullptr;
  if (!KVIsArray(users)) return false;
  const int32_t count = KVArrayGetCount(users);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef other = RecordName(KVArrayGetValueAtIndex(users, i));
    // A record without a usable name ends the check with no free name, and without the in-use
    // text, since no clash was found. An empty array passes.
    if (!other) return false;
    if (KVStringCompare(other, typed.get(), kKVCompareCaseInsensitive) == 0) {
      ShowNameInUse(true);
      return false;
    }
  }
  return true;
}

// Runs from the strictest condition to the last: the name must be given and free before the
// passwords are looked at. NameIsFree shows the in-use text on a clash, and hiding it again is
// done here once a name passes. The passwords are compared exactly, with case, unlike the names.
void UserDatabaseMiniAssistantUserPWPage::UpdateButtons() {
  result = 0;
  const std::string name = ControlText(IDC_ACCOUNT_NAME);
  if (!name.empty() && NameIsFree(name)) {
    ShowNameInUse(false);
    const std::string password = ControlText(IDC_ACCOUNT_PASSWORD);
    if (!password.empty() && password == ControlText(IDC_ACCOUNT_VERIFY)) result = 1;
  }
  SetWizardButtons(result ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH);
}

BOOL UserDatabaseMiniAssistantUserPWPage::OnWizardFinish() {
  // Holds the page open unless the last UpdateButtons accepted the fields.
  if (!result) return FALSE;
  if (!StoreTextControl(IDC_ACCOUNT_NAME, "name") || !StoreTextControl(IDC_ACCOUNT_PASSWORD, "password")) {
    return FALSE;
  }
  auto *access = static_cast<CComboBox *>(GetDlgItem(IDC_ACCOUNT_ACCESS));
  const int selected = access ? access->GetCurSel() : CB_ERR;
  const bool stored = KVIsNumber(GetSettingValue("fileSharingAccess"));
  // Without a choice of the user's, a stored access stays as it is.
  if (selected == CB_ERR && stored) return result;
  // CB_ERR gets here only when no number is stored, and the record then receives access 0. The
  // item data is read only for a real selection.
  const int32_t choice = selected == CB_ERR ? 0 : static_cast<int32_t>(access->GetItemData(selected));
  // Bits above the low byte belong to the station and are kept.
  const int32_t value =
      stored ? (SettingNumber("fileSharingAccess") & ~kLowByte) | (choice & kLowByte) : choice;
  // With 0x0102 stored and choice 1 the value is 0x0100 | 0x01 = 0x0101; with nothing stored the
  // choice is written alone.
  if (!StoreNumber("fileSharingAccess", value)) return FALSE;
  return result;
}
