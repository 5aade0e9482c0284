/*
 * Edits one USB device record: its name, its access mode and, depending on the mode, a password or
 * a list of accounts. The access popup drives the lower part of the dialog: ShowAccessMode removes
 * what stands below it and builds the controls of the chosen mode. The mode and the checked
 * accounts go into device as soon as they are chosen, while the name and the password wait for
 * OnOK. A new account is written to the session's account list, not to the device.
 */
#include "manual/printers/edit_usb_device_dialog.h"

#include <string>

#include "app/controls/control_access.h"
#include "app/layout/layout_manager.h"
#include "app/layout/station_value_choice.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/base/os_primitives.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_format_extractor.h"
#include "core/text/text_names.h"
#include "app/disks/disk_record_texts.h"
#include "manual/printers/usb_device_records.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kAboveName = 20;
constexpr int32_t kAboveAddButton = 5;
constexpr int32_t kCheckColumnWidth = 20;
// Item data of the access popup: kFirstModeData minus the mode.
constexpr DWORD_PTR kFirstModeData = 0xFFFE;
constexpr int32_t kNoDiskAccess = 2;
constexpr size_t kUUIDSize = 16;
// A list view with check boxes uses state image 1 for an unchecked row and 2 for a checked one.
constexpr UINT kCheckedImage = 2;

constexpr char kPopupName[] = "usbdevicesharing";
constexpr char kAccountListName[] = "USBAccountsTable";
constexpr char kAddAccountName[] = "addNewAccountButton";

KVTypeRef Users(BaseStationConfigWin *session) {
  return session ? AccountUsers(session->GetValue(C("usrd"))) : nullptr;
}

// A null value leaves the record untouched, so callers can pass on a member that may be missing
// without testing it.
void SetMember(KVTypeRef record, const char *key, KVTypeRef value) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  if (name.get() && value) KVDictionarySetValue(record, name.get(), value);
}

// The caller owns the result and holds it in a KVOwned, as with MakeInt32.
KVTypeRef MakeText(const std::string &text) {
  return KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8);
}

KVTypeRef MakeInt32(int32_t value) { return KVNumberCreate(nullptr, kKVNumberSInt32Type, &value); }

// Case is ignored, so "Anna" clashes with "anna"; entries without a text name are skipped.
bool NameInUse(KVTypeRef users, KVTypeRef name) {
  const int32_t count = KVIsArray(users) ? KVArrayGetCount(users) : 0;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef other = RecordValue(KVArrayGetValueAtIndex(users, i), "name");
    if (KVIsString(other) && KVStringCompare(other, name, kKVCompareCaseInsensitive) == 0) return true;
  }
  return false;
}

// The sanitized text is thrown away: a name that SanitizeVolumeName reports on is refused rather
// than silently altered.
bool IsAcceptableVolumeName(const std::string &name) {
  char sanitized[64];
  return !SanitizeVolumeName(name.c_str(), name.size(), sanitized, sizeof sanitized);
}

// A new account's name is a disk name: the field takes what one may hold.
PropertyDescriptor AccountNameDescriptor() {
  PropertyDescriptor descriptor{};
  descriptor.editorKind = EditorKind::TextField;
  descriptor.textFormat = TextFormat::DiskName;
  descriptor.maximum = static_cast<int32_t>(kVolumeNameMaxLength);
  return descriptor;
}

}  // namespace

BOOL EditUSBDeviceDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  ArrangeOKCancel(true);
  SetWindowText(GeneralText(hasFullUSB ? "USB" : "Printer"));
  WDLayoutManager *layout = Layout();
  if (!hasFullUSB || !device || !layout) return TRUE;
  layout->AddVerticalSpace(kAboveName);
  const CString nameLabel = LocalizedText(kAssistantTextsTable, "name");
  // A fixed name is shown as a plain value, so no control has IDC_USB_DEVICE_NAME and OnOK leaves
  // the record's name alone.
  if (!RecordFlag(device, "renameable", true)) {
    layout->AddLabeledValue(-1, "name", nameLabel, USBHardwareName(device), 0);
  } else {
    if (CEdit *field = AddField("name", nameLabel, IDC_USB_DEVICE_NAME, false))
      field->SetWindowText(DiskRecordText(device, "name"));
    layout->AddText("name.description", USBHardwareName(device), false);
  }
  if (!RecordFlag(device, "isAlwaysExclusive", true)) {
    layout->AddCheckbox("USBDeviceIsExclusive", LocalizedText(kAssistantTextsTable, "USBDeviceIsExclusive"),
                        nullptr, static_cast<int32_t>(IDC_USB_DEVICE_EXCLUSIVE), false);
  }
  CComboBox *popup = layout->AddLabeledPopup(kPopupName, LocalizedText(kAssistantTextsTable, kPopupName), true,
                                             nullptr, static_cast<int32_t>(IDC_USB_DEVICE_ACCESS), false);
  if (popup) {
    // Items are added in the order of the modes, so the selection below can use the mode as the
    // index. The item data counts down from 0xFFFE: mode 1 carries 0xFFFD and mode 2 carries
    // 0xFFFC, which ChosenMode turns back into the mode.
    for (uint32_t mode = 0; mode < kUSBAccessModeCount; ++mode) {
      int item = popup->AddString(USBAccessModeText(session, mode));
      popup->SetItemData(item, kFirstModeData - mode);
    }
    int64_t access = 0;
    // A record without a readable mode is treated as mode 0.
    if (KVExtractFormatted(device, &access, "accessControl:int64") != 0) access = 0;
    int selected = 0;
    if (access >= kUSBAccessStationPassword && access <= kUSBAccessAccounts) {
      selected = static_cast<int>(access);
    } else if (access != kUSBAccessOpen) {
      // A mode none of the items offers is shown as the station's and kept.
      const int stationItem = AddStationValueChoice(popup, 0, access);
      if (stationItem >= 0) selected = stationItem;
    }
    popup->SetCurSel(selected);
    // Setting the selection from code sends no CBN_SELCHANGE, so the controls of the initial mode
    // have to be built by this call.
    ShowAccessMode();
  }
  FitDialogToLayout();
  return TRUE;
}

CEdit *EditUSBDeviceDialog::AddField(const char *name, const CString &label, UINT id, bool secret,
                                     const PropertyDescriptor *descriptor) {
  CEdit *field = Layout()->AddTextField(name, label, descriptor, false, 0, false);
  if (!field) return nullptr;
  // OnCommand, FieldsFilledAndMatching and OnOK look the fields up by this id.
  Layout()->SetFixedId(field, id);
  if (secret) field->SetPasswordChar(u'\x2022');
  return field;
}

int64_t EditUSBDeviceDialog::ChosenMode() {
  auto *popup = dynamic_cast<CComboBox *>(Layout()->FindControl(kPopupName));
  int selected = popup ? popup->GetCurSel() : -1;
  // Without a popup or a selection the mode counts as open, as does item data that matches no mode
  // in the loop below.
  if (selected < 0) return kUSBAccessOpen;
  DWORD_PTR data = popup->GetItemData(selected);
  // The station's own item carries the mode itself as its data, not the counted-down value, so it
  // must be recognised before the loop.
  if (IsStationValueChoice(popup, 0, selected)) return static_cast<int64_t>(data);
  for (uint32_t mode = kUSBAccessStationPassword; mode < kUSBAccessModeCount; ++mode) {
    if (data == kFirstModeData - mode) return mode;
  }
  return kUSBAccessOpen;
}

void EditUSBDeviceDialog::SetAccessControl(int64_t mode) {
  // The usual modes are stored as 32-bit numbers. A station value beyond that range, such as
  // 3000000000, is stored in 64 bits so that it is not cut off.
  KVOwned value(mode >= INT32_MIN && mode <= INT32_MAX ? MakeInt32(static_cast<int32_t>(mode))
                                                       : KVNumberCreate(nullptr, kKVNumberSInt64Type, &mode));
  SetMember(device, "accessControl", value.get());
}

void EditUSBDeviceDialog::ShowAccessMode() {
  WDLayoutManager *layout = Layout();
  if (!layout || !device) return;
  int64_t oldMode = 0;
  if (KVExtractFormatted(device, &oldMode, "accessControl:int64") != 0) oldMode = 0;
  // The controls of the previous mode go first; otherwise each change of mode would add another
  // set below the popup.
  layout->TruncateAfterControlId(IDC_USB_DEVICE_ACCESS, false);
  const int64_t mode = ChosenMode();
  if (mode == kUSBAccessDevicePassword) {
    AddField("usbPassword", LocalizedText(kAssistantTextsTable, "password"), IDC_USB_DEVICE_PASSWORD, true);
    AddField("usbVerifiedPassword", LocalizedText(kAssistantTextsTable, "passwordVerify"),
             IDC_USB_DEVICE_PASSWORD_VERIFY, true);
    // The new password fields are empty, so OK waits until OnCommand finds them filled and equal.
    EnableControl(this, IDOK, false);
  } else if (mode == kUSBAccessAccounts) {
    AddAccountTable();
    FillAccounts();
  } else {
    EnableControl(this, IDOK, true);
  }
  // FillAccounts has just disabled OK. After a real change of mode, UpdateOK offers it again if
  // the record already lists accounts; it reads the mode from the record, so SetAccessControl must
  // come first. When the dialog opens on an unchanged accounts mode, OK stays off until a check
  // changes.
  if (mode != oldMode) {
    SetAccessControl(mode);
    if (mode == kUSBAccessAccounts) UpdateOK();
  }
  FitDialogToLayout();
}

void EditUSBDeviceDialog::AddAccountTable() {
  WDLayoutManager *layout = Layout();
  CListCtrl *list = layout->AddListControl(kAccountListName, CString(), static_cast<int32_t>(IDC_USB_ACCOUNT_LIST));
  if (list) {
    list->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    CRect client;
    list->GetClientRect(&client);
    list->InsertColumn(0, u"", LVCFMT_LEFT, kCheckColumnWidth);
    // The name column takes what the check column leaves: 280 of a 300-pixel client width.
    list->InsertColumn(1, LocalizedText(kLabelsTable, "pdUN"), LVCFMT_LEFT, client.Width() - kCheckColumnWidth);
  }
  layout->AddVerticalSpace(kAboveAddButton);
  // This button is the last control of the table, so SaveNewAccount can use its id as the point
  // after which the new account's fields are removed.
  layout->AddPushButton(kAddAccountName, LocalizedText(kAssistantTextsTable, "AddNewAccount"), nullptr,
                        static_cast<int32_t>(IDC_ADD_NEW_ACCOUNT));
}

void EditUSBDeviceDialog::FillAccounts() {
  auto *list = dynamic_cast<CListCtrl *>(Layout()->FindControl(kAccountListName));
  if (!list) return;
  // Inserting and checking rows sends LVN_ITEMCHANGED, which OnNotify passes to OnAccountChecked.
  // The flag makes that method ignore these changes, which would otherwise be written to the
  // record as the user's.
  fillingAccounts = 1;
  KVTypeRef users = Users(session);
  KVTypeRef chosen = RecordArray(device, "accounts");
  const int32_t count = users ? KVArrayGetCount(users) : 0;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef user = KVArrayGetValueAtIndex(users, i);
    // Rows follow the order of the users array; OnAccountChecked relies on this when it takes the
    // row number as an index into that array.
    int row = list->InsertItem(i, u"");
    if (row < 0) continue;
    list->SetItemText(row, 1, DiskRecordText(user, "name"));
    list->SetCheck(row, IndexOfAccount(chosen, user) >= 0);
  }
  fillingAccounts = 0;
  // The user changes a check before OK is offered.
  EnableControl(this, IDOK, false);
}

void EditUSBDeviceDialog::UpdateOK() {
  int32_t mode = 0;
  if (KVExtractFormatted(device, &mode, "accessControl:int") != 0) mode = 0;
  KVTypeRef chosen = RecordArray(device, "accounts");
  // Only the accounts mode sets a condition: at least one account must be chosen.
  EnableControl(this, IDOK, mode != kUSBAccessAccounts || (chosen && KVArrayGetCount(chosen) > 0));
}

void EditUSBDeviceDialog::OnAccountChecked(int row, bool checked) {
  if (fillingAccounts) return;
  KVTypeRef users = Users(session);
  if (!users || row < 0 || row >= KVArrayGetCount(users)) return;
  KVTypeRef user = KVArrayGetValueAtIndex(users, row);
  // An account with neither a uuid nor a text name could not be found again in the device's list.
  if (!RecordValue(user, "uuid") && !KVIsString(RecordValue(user, "name"))) return;
  KVTypeRef current = RecordArray(device, "accounts");
  // The change is made in a copy and put into the record when complete, so a failed append leaves
  // the old list in place.
  KVOwned copy(current ? KVCreateDeepCopy(nullptr, current) : KVArrayCreateStandard());
  if (!copy.get()) return;
  if (checked) {
    EnableControl(this, IDOK, true);
    // An account already in the list is not added twice.
    if (IndexOfAccount(copy.get(), user) < 0) {
      // An account without a uuid is known by its name alone.
      KVOwned entry(KVDictionaryCreateStandard());
      SetMember(entry.get(), "uuid", RecordValue(user, "uuid"));
      SetMember(entry.get(), "name", RecordValue(user, "name"));
      if (KVArrayAppendValue(copy.get(), entry.get()) != 0) return;
    }
    SetMember(device, "accounts", copy.get());
    UpdateOK();
  } else {
    int32_t index = IndexOfAccount(copy.get(), user);
    if (index >= 0) KVArrayRemoveValueAtIndex(copy.get(), index);
    SetMember(device, "accounts", copy.get());
    // The list exists only in the accounts mode, so the count alone decides: clearing the last
    // check disables OK.
    EnableControl(this, IDOK, KVArrayGetCount(copy.get()) > 0);
  }
}

void EditUSBDeviceDialog::ShowNewAccountFields() {
  WDLayoutManager *layout = Layout();
  // With the button disabled, a second set of fields cannot be added while the first is open.
  EnableControl(this, IDC_ADD_NEW_ACCOUNT, false);
  EnableControl(this, IDOK, false);
  const PropertyDescriptor accountName = AccountNameDescriptor();
  AddField("newAccountName", LocalizedText(kAssistantTextsTable, "name"), IDC_NEW_ACCOUNT_NAME, false,
           &accountName);
  AddField("newAccountPassword", LocalizedText(kAssistantTextsTable, "password"), IDC_NEW_ACCOUNT_PASSWORD, true);
  AddField("newAccountPasswordVerify", LocalizedText(kAssistantTextsTable, "passwordVerify"),
           IDC_NEW_ACCOUNT_VERIFY, true);
  if (CButton *save = layout->AddPushButton("addAccountSaveAccountPushButton", CString(u"Save Account"), nullptr,
                                            static_cast<int32_t>(IDC_SAVE_NEW_ACCOUNT))) {
    // The button starts disabled because the fields are empty; OnCommand enables it once there is
    // a name and the two passwords match.
    save->EnableWindow(FALSE);
  }
  FitDialogToLayout();
}

bool EditUSBDeviceDialog::FieldsFilledAndMatching(UINT first, UINT second) {
  CString one, two;
  GetControlText(this, first, &one);
  GetControlText(this, second, &two);
  // Two empty fields are equal but do not count as filled.
  return !one.IsEmpty() && one == two;
}

void EditUSBDeviceDialog::SaveNewAccount() {
  std::string name, password;
  GetControlTextUTF8(this, IDC_NEW_ACCOUNT_NAME, &name);
  GetControlTextUTF8(this, IDC_NEW_ACCOUNT_PASSWORD, &password);
  if (name.empty() || password.empty() || !session) return;
  KVTypeRef current = session->GetValue(C("usrd"));
  // The account is added to a copy of the whole value, and the session is changed only by the
  // SetValue near the end. A refusal before that, for a missing, unacceptable or already used
  // name, leaves the session and the entered fields as they are.
  KVOwned copy(current ? KVCreateDeepCopy(nullptr, current) : nullptr);
  KVTypeRef users = AccountUsersAdding(copy.get());
  KVOwned nameText(MakeText(name));
  if (!users || !nameText.get() || !IsAcceptableVolumeName(name) || NameInUse(users, nameText.get())) return;
  uint8_t uuid[kUUIDSize];
  if (UUIDCreate(uuid) != 0) return;
  KVOwned record(KVDictionaryCreateStandard());
  KVOwned passwordText(MakeText(password));
  KVOwned access(MakeInt32(kNoDiskAccess));
  KVOwned uuidData(KVDataCreate(nullptr, uuid, static_cast<int32_t>(kUUIDSize)));
  SetMember(record.get(), "name", nameText.get());
  SetMember(record.get(), "password", passwordText.get());
  SetMember(record.get(), "fileSharingAccess", access.get());
  SetMember(record.get(), "uuid", uuidData.get());
  // SetValue is reached only after a successful append, and the list below changes only when both
  // have worked, so that it does not show an account the session lacks.
  if (KVArrayAppendValue(users, record.get()) != 0 || session->SetValue(C("usrd"), copy.get()) != 0) return;
  if (auto *list = dynamic_cast<CListCtrl *>(Layout()->FindControl(kAccountListName))) {
    // The new row goes to the end, just as the record went to the end of the users array, and the
    // flag keeps its insertion from counting as a user's check. The account starts unchecked.
    fillingAccounts = 1;
    int row = list->InsertItem(list->GetItemCount(), u"");
    if (row >= 0) list->SetItemText(row, 1, CString(name.c_str()));
    fillingAccounts = 0;
  }
  // This removes the new account's fields together with the save button and keeps the add button,
  // which is then enabled for another account.
  Layout()->TruncateAfterControlId(IDC_ADD_NEW_ACCOUNT, false);
  EnableControl(this, IDC_ADD_NEW_ACCOUNT, true);
  FitDialogToLayout();
}

BOOL EditUSBDeviceDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  WDLayoutManager *layout = Layout();
  const UINT notification = HIWORD(wParam);
  CWnd *popup = layout ? layout->FindControl(kPopupName) : nullptr;
  // The popup's id is wider than a command's 16 bits: it is known by its window.
  if (popup && reinterpret_cast<HWND>(lParam) == popup->GetSafeHwnd()) {
    if (notification == CBN_SELCHANGE) ShowAccessMode();
    return TRUE;
  }
  switch (LOWORD(wParam)) {
    case IDC_USB_DEVICE_PASSWORD:
    case IDC_USB_DEVICE_PASSWORD_VERIFY:
      if (notification == EN_CHANGE) {
        // This runs at each edit of either field, so OK is disabled again as soon as the two
        // differ or are emptied.
        EnableControl(this, IDOK, FieldsFilledAndMatching(IDC_USB_DEVICE_PASSWORD, IDC_USB_DEVICE_PASSWORD_VERIFY));
      }
      return TRUE;
    case IDC_NEW_ACCOUNT_NAME:
    case IDC_NEW_ACCOUNT_PASSWORD:
    case IDC_NEW_ACCOUNT_VERIFY:
      if (notification == EN_CHANGE) {
        CString name;
        GetControlText(this, IDC_NEW_ACCOUNT_NAME, &name);
        EnableControl(this, IDC_SAVE_NEW_ACCOUNT,
                      !name.IsEmpty() && FieldsFilledAndMatching(IDC_NEW_ACCOUNT_PASSWORD, IDC_NEW_ACCOUNT_VERIFY));
      }
      return TRUE;
    case IDC_ADD_NEW_ACCOUNT:
      if (notification == BN_CLICKED) ShowNewAccountFields();
      return TRUE;
    case IDC_SAVE_NEW_ACCOUNT:
      if (notification == BN_CLICKED) SaveNewAccount();
      return TRUE;
    default: break;
  }
  return LayoutManagerDialog::OnCommand(wParam, lParam);
}

BOOL EditUSBDeviceDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (header && header->idFrom == IDC_USB_ACCOUNT_LIST && header->code == LVN_ITEMCHANGED) {
    auto *change = reinterpret_cast<NMLISTVIEW *>(lParam);
    // A change of selection also arrives as a state change. The XOR keeps the bits that differ and
    // the mask keeps only the check image: 0x1000 to 0x2000 gives 0x3000 and counts, while a
    // selection bit alone gives 0.
    if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK)) {
      OnAccountChecked(change->iItem,
                       (change->uNewState & LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(kCheckedImage));
    }
  }
  return LayoutManagerDialog::OnNotify(wParam, lParam, result);
}

void EditUSBDeviceDialog::OnOK() {
  if (device && GetDlgItem(IDC_USB_DEVICE_NAME)) {
    std::string name;
    GetControlTextUTF8(this, IDC_USB_DEVICE_NAME, &name);
    KVOwned text(MakeText(name));
    KVTypeRef old = RecordValue(device, "name");
    // An unchanged name is not written again.
    if (text.get() && !(old && KVEqual(old, text.get()))) SetMember(device, "name", text.get());
  }
  // The password fields exist only in this mode. The mode itself needs no storing here, since
  // ShowAccessMode has already put it into the record.
  if (device && ChosenMode() == kUSBAccessDevicePassword) {
    std::string password;
    GetControlTextUTF8(this, IDC_USB_DEVICE_PASSWORD, &password);
    KVOwned text(MakeText(password));
    SetMember(device, "password", text.get());
  }
  LayoutManagerDialog::OnOK();
}
