/*
 * Shows the account members kept under one key of the dDsk dictionary: as a list on stations with
 * HrMU, otherwise as a name and a password field for the first member. PopulateControls copies the
 * member array into rows, and EditMember or TakeSingleAccount changes that copy. StoreSettings
 * then puts rows into a copy of dDsk and gives that to the session. The list stores after each
 * accepted dialog, while the two fields are read only when StoreSettings runs.
 */
#include "manual/advanced/nubimesh_sub_page.h"

#include <algorithm>
#include <string>

#include "app/alerts/alerts.h"
#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "manual/advanced/edit_nubimesh_member_dialog.h"
#include "manual/advanced/member_names.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_IMAGE_TYPE = 574;
constexpr char16_t kLogoName[] = u"NubimeshPNG";
constexpr int32_t kLogoLeft = 20;
constexpr int32_t kLogoTop = 20;
constexpr int32_t kLogoSize = 64;
// 20 + 64 + 16, so the text starts at 100.
constexpr int32_t kTextLeft = kLogoLeft + kLogoSize + 16;
constexpr int32_t kTextRightInset = 10;
constexpr int32_t kGap = 12;
constexpr char kMembersKey[] = ".DeskoMembers";
constexpr char kNameField[] = "NubimeshAccountName";
constexpr char kPasswordField[] = "NubimeshAccountPassword";
constexpr char16_t kPasswordBullet = u'\x2022';

std::string TextOf(KVTypeRef dictionary, const char *key) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef value = KVIsDictionary(dictionary) ? KVDictionaryGetValue(dictionary, name.get()) : nullptr;
  return KVIsString(value) ? KVStringGetCStringPtr(value, kKVStringEncodingUTF8) : std::string();
}

// Null when dDsk is not a dictionary or holds no member array. The array still belongs to the
// session's value, so PopulateControls copies it before any edit.
KVTypeRef StoredMembers(BaseStationConfigWin *session) {
  KVTypeRef disks = session->GetValue(C("dDsk"));
  KVOwned key(KVStringCreateWithCString(nullptr, kMembersKey, kKVStringEncodingUTF8));
  KVTypeRef members = KVIsDictionary(disks) ? KVDictionaryGetValue(disks, key.get()) : nullptr;
  return KVIsArray(members) ? members : nullptr;
}

// The caller owns the returned dictionary.
KVTypeRef CreateMember(const std::string &name, const std::string &password) {
  KVTypeRef member = KVDictionaryCreateStandard();
  KVOwned nameText(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
  KVOwned passwordText(KVStringCreateWithCString(nullptr, password.c_str(), kKVStringEncodingUTF8));
  KVDictionarySetValue(member, KVSTR("name"), nameText.get());
  KVDictionarySetValue(member, KVSTR("password"), passwordText.get());
  return member;
}

std::string FieldText(CWnd *field) {
  CString text;
  if (field) field->GetWindowText(text);
  return text.ToUtf8();
}

}  // namespace

NubimeshSubPage::NubimeshSubPage() : TableSubPage(C("dDsk"), IDC_MEMBER_LIST, 0) {
  pageCode = kPageAdvanced + 0;
}

void NubimeshSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  // Read before AddDescription, which picks its text by it; StoreSettings later uses it to decide
  // whether there are fields to take.
  multipleAccounts = session->HasCapability(C("HrMU"));
  layoutManager.Reset();
  AddDescription();
  KVTypeRef stored = StoredMembers(session);
  // With no stored members an empty array takes their place, so that a first one can be added.
  rows.reset(stored ? KVCreateDeepCopy(nullptr, stored) : KVArrayCreateStandard());
  if (!multipleAccounts) {
    // This branch leaves populated to the method called, which sets it only when both fields could
    // be created.
    AddSingleAccountFields();
    return;
  }
  CListCtrl *list = AddTable();
  CString label = GeneralText("NubimeshMembers");
  WDLayoutManager::AppendLabelColon(&label);
  layoutManager.SetLabelTextForCode(tableCode_, label);
  TitleNameColumn(list);
  // The row number is the array index, and EditMember relies on that.
  for (int32_t i = 0; list && i < KVArrayGetCount(rows.get()); ++i) {
    list->InsertItem(i, CString(TextOf(KVArrayGetValueAtIndex(rows.get(), i), "name").c_str()).GetString());
  }
  UpdateButtons();
  populated = 1;
}

void NubimeshSubPage::TitleNameColumn(CListCtrl *list) {
  if (!list) return;
  // The rows show the members' names.
  CString title = GeneralText(kNameField);
  // The structure only points at the title's characters, so title has to live until SetColumn
  // returns. The cast is needed because the field is not const, though setting a column only reads
  // it.
  LVCOLUMNW column{LVCF_TEXT, 0, 0, const_cast<LPWSTR>(title.GetString()), 0, 0};
  list->SetColumn(0, &column);
}

void NubimeshSubPage::AddDescription() {
  CString type;
  type.LoadString(IDS_IMAGE_TYPE);
  const CRect logo(kLogoLeft, kLogoTop, kLogoLeft + kLogoSize, kLogoTop + kLogoSize);
  layoutManager.AddImage("NubimeshLogo", kLogoName, type.GetString(), &logo, -1, 1.0, 1.0);
  std::string about, setUp;
  LocalizedStringWithProductName(session, kGeneralTextsTable, CString(u"HomeReachDescription"), &about);
  LocalizedStringWithProductName(
      session, kGeneralTextsTable,
      CString(multipleAccounts ? u"HomeReachDescriptionMultiple" : u"HomeReachDescriptionSingle"), &setUp);
  const CString text((about + "\n\n" + setUp).c_str());
  CRect client;
  GetClientRect(&client);
  // A client area 400 wide leaves 400 - 100 - 10 = 290 for the text.
  const int32_t width = client.Width() - kTextLeft - kTextRightInset;
  // The text block takes a fixed rectangle, so the height of the wrapped text is measured
  // beforehand.
  const int32_t height = WDLayoutManager::MeasureTextHeight(this, text, width, kMeasureWrap);
  layoutManager.AddTextBlockInRect("HomeReachDescription", text,
                                   CRect(kTextLeft, kLogoTop, kTextLeft + width, kLogoTop + height), false);
  // Continues below the taller of logo and text: a text 50 high ends at 70, above the logo's 84,
  // and gives 96; one 90 high ends at 110 and gives 122.
  layoutManager.SetCursorY(std::max(kLogoTop + kLogoSize, kLogoTop + height) + kGap);
}

void NubimeshSubPage::AddSingleAccountFields() {
  KVTypeRef first = KVArrayGetCount(rows.get()) > 0 ? KVArrayGetValueAtIndex(rows.get(), 0) : nullptr;
  CEdit *name = layoutManager.AddTextField(kNameField, GeneralText(kNameField), nullptr, false, 0, false);
  CEdit *password =
      layoutManager.AddTextField(kPasswordField, GeneralText(kPasswordField), nullptr, false, 0, false);
  if (!name || !password) return;
  password->SetPasswordChar(kPasswordBullet);
  // Kept so that TakeSingleAccount can tell untouched fields from edited ones.
  filledName_ = TextOf(first, "name");
  filledPassword_ = TextOf(first, "password");
  name->SetWindowText(CString(filledName_.c_str()));
  password->SetWindowText(CString(filledPassword_.c_str()));
  populated = 1;
}

void NubimeshSubPage::OnEdit() {
  const int row = SelectedRow();
  if (row >= 0) EditMember(row);
}

void NubimeshSubPage::EditMember(int row) {
  CListCtrl *list = List();
  if (!list || !rows.get() || row >= KVArrayGetCount(rows.get())) return;
  // The dialog writes each change of a field into the dictionary it is given. Working on a copy
  // means that Cancel leaves rows as it was.
  KVOwned member(row < 0 ? KVDictionaryCreateStandard()
                         : KVCreateDeepCopy(nullptr, KVArrayGetValueAtIndex(rows.get(), row)));
  EditNubimeshMemberDialog dialog(session, member.get(), this);
  if (dialog.DoModal() != IDOK) return;
  const CString name(TextOf(member.get(), "name").c_str());
  if (row < 0) {
    // The array comes first; if it refuses the member, the list gets no row and both keep the same
    // length.
    if (KVArrayAppendValue(rows.get(), member.get()) != 0) return;
    row = list->InsertItem(list->GetItemCount(), name.GetString());
  } else {
    if (KVArraySetValueAtIndex(rows.get(), row, member.get()) != 0) return;
    list->SetItemText(row, 0, name.GetString());
  }
  StoreSettings();
  SelectRow(row);
  UpdateButtons();
}

// Carries the two fields into rows. False means that one of them is missing, after an alert, or
// that the insertion failed; in the first case rows is unchanged.
bool NubimeshSubPage::TakeSingleAccount() {
  CWnd *nameField = layoutManager.FindControl(kNameField);
  CWnd *passwordField = layoutManager.FindControl(kPasswordField);
  if (!nameField || !passwordField) return true;
  // Fields left as filled keep the members as the station holds them.
  if (FieldText(nameField) == filledName_ && FieldText(passwordField) == filledPassword_) return true;
  // The name is judged after stripping, so a suffix typed alone counts as no name.
  const std::string name = MemberNameWithoutSuffixes(FieldText(nameField));
  const std::string password = FieldText(passwordField);
  if (!name.empty() && password.empty()) {
    AlertWithText(CString(), GeneralText("errNeedPassword"), false, false);
    return false;
  }
  if (name.empty() && !password.empty()) {
    AlertWithText(CString(), GeneralText("errNeedName"), false, false);
    return false;
  }
  // The fields edit the first member; the others, which they do not show,
  // stay.
  if (KVArrayGetCount(rows.get()) > 0) KVArrayRemoveValueAtIndex(rows.get(), 0);
  // With members A and B and the fields changed to C, A has been removed and C goes in at 0,
  // giving C and B. With both fields cleared nothing is inserted and B moves up.
  if (!name.empty()) {
    KVOwned member(CreateMember(name, password));
    return KVArrayInsertValueAtIndex(rows.get(), 0, member.get()) == 0;
  }
  return true;
}

bool NubimeshSubPage::StoreSettings() {
  if (!session || !rows.get()) return true;
  // A refusal ends the store before the session is touched.
  if (!multipleAccounts && !TakeSingleAccount()) return false;
  KVTypeRef disks = session->GetValue(C("dDsk"));
  // Without a dDsk dictionary there is nowhere to put the members; this is not reported as a
  // failure.
  if (!KVIsDictionary(disks)) return true;
  KVTypeRef stored = StoredMembers(session);
  // Members the user left as they were stay unwritten.
  if (stored ? KVEqual(stored, rows.get()) : KVArrayGetCount(rows.get()) == 0) return true;
  // SetValue takes the whole dDsk value, so the copy carries its other keys along. The session's
  // own dictionary is not altered in place.
  KVOwned copy(KVCreateDeepCopy(nullptr, disks));
  KVOwned key(KVStringCreateWithCString(nullptr, kMembersKey, kKVStringEncodingUTF8));
  KVDictionarySetValue(copy.get(), key.get(), rows.get());
  return session->SetValue(C("dDsk"), copy.get()) == 0;
}
