/*
 * Builds a two-field form on a layout manager and mirrors the fields into the member dictionary.
 * OnInitDialog reads both texts out of the dictionary, then creates and fills the fields.
 * OnFieldChanged, reached through the message map and once directly, copies both fields back and
 * sets the state of OK. The dictionary is therefore up to date before OK is pressed, and no
 * separate step collects the texts.
 */
#include "manual/advanced/edit_nubimesh_member_dialog.h"

#include <algorithm>
#include <string>

#include "app/controls/control_access.h"
#include "app/display/product_names.h"
#include "app/layout/layout_manager.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "manual/advanced/member_names.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr UINT IDS_EDIT_MEMBER_TITLE = 139;
constexpr int32_t kBelowDescription = 5;
constexpr int32_t kBesideIconGap = 12;
constexpr char16_t kPasswordBullet = u'\x2022';

// A null member, a missing key or a value that is not a string gives an empty text, so a new
// dictionary fills its field with nothing.
CString MemberText(KVTypeRef member, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef value = KVIsDictionary(member) ? KVDictionaryGetValue(member, name.get()) : nullptr;
  return KVIsString(value) ? CString(KVStringGetCStringPtr(value, kKVStringEncodingUTF8)) : CString();
}

void SetMemberText(KVTypeRef member, const char *key, const std::string &text) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVOwned value(KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8));
  KVDictionarySetValue(member, name.get(), value.get());
}

}  // namespace

BEGIN_MESSAGE_MAP(EditNubimeshMemberDialog, LayoutManagerDialog)
ON_EN_CHANGE(IDC_MEMBER_NAME, OnFieldChanged)
ON_EN_CHANGE(IDC_MEMBER_PASSWORD, OnFieldChanged)
END_MESSAGE_MAP()

BOOL EditNubimeshMemberDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  CString title;
  title.LoadString(IDS_EDIT_MEMBER_TITLE);
  SetWindowText(title);
  WDLayoutManager *layout = Layout();
  if (!layout) return TRUE;
  std::string description;
  LocalizedStringWithProductName(session, kGeneralTextsTable, CString(u"HomeReachEntryDescription"),
                                 &description);
  // Beside the dialog's icon, from its top.
  const RECT icon = ControlRectInParent(GetDlgItem(IDC_LAYOUT_DIALOG_ICON));
  layout->SetCursorY(icon.top);
  layout->AddTextBlockAt("HomeReachEntryDescription", CString(description.c_str()),
                         icon.right + kBesideIconGap, 0, false, false, false);
  // Goes on below the lower of text and icon, so that a short description does not let the name
  // field run into the icon.
  layout->SetCursorY(std::max(layout->CursorY(), static_cast<int32_t>(icon.bottom)));
  layout->AddVerticalSpace(kBelowDescription);
  // Taken before either field is filled: each fill writes both fields back
  // into the member.
  const CString memberName = MemberText(member, "name");
  const CString memberPassword = MemberText(member, "password");
  CEdit *name = layout->AddTextField("name", GeneralText("NubimeshAccountName"), nullptr, false, 0, false);
  if (name) {
    // The message map and OnFieldChanged find the field by this ID; under another one its changes
    // would never reach the member.
    layout->SetFixedId(name, IDC_MEMBER_NAME);
    name->SetWindowText(memberName);
  }
  CEdit *password =
      layout->AddTextField("password", GeneralText("NubimeshAccountPassword"), nullptr, false, 0, false);
  if (password) {
    password->SetPasswordChar(kPasswordBullet);
    layout->SetFixedId(password, IDC_MEMBER_PASSWORD);
    password->SetWindowText(memberPassword);
  }
  ArrangeOKCancel(true);
  FitDialogToLayout();
  // Gives OK its first state without relying on a change notification from the fills.
  OnFieldChanged();
  return TRUE;
}

void EditNubimeshMemberDialog::OnFieldChanged() {
  std::string name, password;
  GetControlTextUTF8(this, IDC_MEMBER_NAME, &name);
  GetControlTextUTF8(this, IDC_MEMBER_PASSWORD, &password);
  // With no member there is nowhere to write, so OK stays disabled whatever the fields hold.
  EnableControl(this, IDOK, !name.empty() && !password.empty() && member);
  if (!member) return;
  // Only the dictionary gets the shortened name; the field keeps what was typed, so the text does
  // not change under the user's caret.
  SetMemberText(member, "name", MemberNameWithoutSuffixes(name));
  SetMemberText(member, "password", password);
}
