// The erase dialog (method and new name), the confirmations of an erase or
// an archive, and what the disk dialogs share.
#include <algorithm>
#include <string>

#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/display/product_names.h"
#include "app/layout/layout_manager.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/text/text_names.h"
#include "manual/disks/disk_maintenance_dialogs.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_lookup.h"

namespace {

// Left margin of the texts beside the icon: each starts 12 to the right of the icon's right edge.
constexpr int32_t kBesideIcon = 12;
constexpr int32_t kBelowPrompt = 12;
constexpr int32_t kBelowStrong = 5;
// Taken off the client width together with the icon's right edge. As the description starts
// kBesideIcon (12) past the icon, 32 leaves 20 free at the right.
constexpr int32_t kDescriptionInset = 32;
// Also the name by which OnMethodChanged finds the popup in the layout when it cuts the layout
// back, so both uses must keep the same key.
constexpr char kMethodPopup[] = "EraseSecure";
constexpr char kNameField[] = "DiskRenameLabel";
constexpr char kDescription[] = "EraseMethodDescription";

// Both members are keys of general texts: the popup item's title and the explanation shown under
// the popup.
struct EraseMethod {
  const char *key;
  const char *description;
};
// The position in this table is the method number: it is the popup item's data and the value of
// DiskEraseDialog::method. Reordering the rows would change which erase the caller asks for.
constexpr EraseMethod kEraseMethods[] = {
    {"EraseQuick", "EraseQuick.description"},
    {"EraseZeroOnce", "EraseZeroOnce.description"},
    {"EraseZero7Times", "EraseZero7Times.description"},
    {"EraseZero35Times", "EraseZero35Times.description"},
};

CString ResourceString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

int32_t DiskDialogIconRight(CWnd *dialog) {
  return ControlRectInParent(dialog->GetDlgItem(IDC_LAYOUT_DIALOG_ICON)).right;
}

// The title is set before the button is fitted to it, and the buttons are arranged last because
// the fit can change OK's width.
void TitleDiskDialogOK(LayoutManagerDialog *dialog, const char *key) {
  SetControlText(dialog, IDOK, GeneralText(key));
  FitButtonToText(dialog, IDOK, false);
  dialog->ArrangeOKCancel(false);
}

// ---- DiskEraseDialog ----

BEGIN_MESSAGE_MAP(DiskEraseDialog, LayoutManagerDialog)
  ON_CBN_SELCHANGE(IDC_DISK_TASK_POPUP, OnMethodChanged)
  ON_EN_CHANGE(IDC_ERASE_DISK_NAME, OnNameChanged)
END_MESSAGE_MAP()

BOOL DiskEraseDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  WDLayoutManager *layout = Layout();
  if (!layout) return FALSE;
  SetWindowText(ResourceString(IDS_ERASE_DISK_TITLE));
  CString prompt = FormatLocalized(u"%s\r\n%s", GeneralText("EraseAreYouSure").GetString(),
                                   GeneralText("EraseExplain").GetString());
  const int32_t textLeft = DiskDialogIconRight(this) + kBesideIcon;
  layout->AddTextBlockAt("EraseAreYouSure", prompt, textLeft, 0, false, false, false);
  layout->AddVerticalSpace(kBelowPrompt);
  // The prompt stood beside the icon; the labelled name field and popup below it use the standard
  // dialog column instead.
  layout->SetCursorX(kLayoutDialogColumnX);
  layout->SetColumnWidth(kLayoutDialogColumnWidth);

  const PropertyDescriptor *descriptor = nullptr;
  // The name field is built with the catalog entry of the disk name property. A failed lookup
  // passes null, whatever the call may have left in the pointer.
  if (Catalog_GetDescriptor(four_char_codes::C("IDNm"), &descriptor) != 0) descriptor = nullptr;
  CEdit *field = layout->AddTextField(kNameField, GeneralText(kNameField), descriptor, false, 0, false);
  // Without the name field the dialog is sized to the prompt alone and gets neither the popup nor
  // the Erase title.
  if (!field) {
    FitDialogToLayout();
    return TRUE;
  }
  // The message map and the reads in OnNameChanged and OnOK go by this id, so it is assigned
  // before the first text is set.
  layout->SetFixedId(field, IDC_ERASE_DISK_NAME);
  field->SetWindowText(LocalizedText(kLabelsTable, "bsSP.106"));

  CComboBox *popup = layout->AddLabeledPopup(kMethodPopup, GeneralText(kMethodPopup), true, nullptr,
                                             static_cast<int32_t>(IDC_DISK_TASK_POPUP), false);
  if (popup) {
    for (size_t i = 0; i < std::size(kEraseMethods); ++i) {
      // The item's data is its row in kEraseMethods, so the choice is read back as a method number
      // and not from the item's title.
      AddComboItem(this, IDC_DISK_TASK_POPUP, GeneralText(kEraseMethods[i].key), static_cast<DWORD_PTR>(i), -1);
    }
    SelectComboItemByData(this, IDC_DISK_TASK_POPUP, 0);
  }
  // Selecting an item from code sends no CBN_SELCHANGE, so the first description has to be laid
  // out by a direct call. The call also fits the dialog.
  OnMethodChanged();
  TitleDiskDialogOK(this, "Erase");
  return TRUE;
}

// Cuts the layout back to the popup and adds the description anew, so that a new choice replaces
// the previous text instead of adding another below it.
void DiskEraseDialog::OnMethodChanged() {
  WDLayoutManager *layout = Layout();
  CWnd *popup = GetDlgItem(IDC_DISK_TASK_POPUP);
  if (!layout || !popup) return;
  DWORD_PTR chosen = GetComboSelectionData(this, IDC_DISK_TASK_POPUP);
  // Data outside the table falls back to 0, the quick erase; CB_ERR (-1), for example, is a huge
  // number as an unsigned DWORD_PTR. This keeps method a valid index for the description below.
  method = chosen < std::size(kEraseMethods) ? static_cast<int>(chosen) : 0;
  layout->TruncateLayout(kMethodPopup, false);
  CRect client;
  GetClientRect(&client);
  int32_t left = DiskDialogIconRight(this) + kBesideIcon;
  // With a client width of 400 and the icon ending at 50, left is 62 and width is 400 - 50 - 32 =
  // 318, so the text ends at 380.
  int32_t width = client.Width() - DiskDialogIconRight(this) - kDescriptionInset;
  int32_t top = ControlRectInParent(popup).bottom + kBelowPrompt;
  // Room for the longest description, so that the dialog keeps its size
  // while the user tries the methods.
  int32_t tallest = 0;
  for (const EraseMethod &each : kEraseMethods) {
    // Measured at the width the description is laid out with, since another width would wrap the
    // lines differently and give another height.
    tallest = std::max(tallest, WDLayoutManager::MeasureTextHeight(this, GeneralText(each.description), width,
                                                                   kMeasureWrap));
  }
  layout->AddTextBlockInRect(kDescription, GeneralText(kEraseMethods[method].description),
                             CRect(left, top, left + width, top), false);
  // The cursor goes below the tallest description, not the one shown: with heights of 16, 32 and
  // 48 it stands at top + 48 for each of them.
  layout->SetCursorY(top + tallest);
  FitDialogToLayout();
}

// OK can be pressed only while the name field holds some text.
void DiskEraseDialog::OnNameChanged() {
  CString name;
  GetControlText(this, IDC_ERASE_DISK_NAME, &name);
  EnableControl(this, IDOK, !name.IsEmpty());
}

// Copies both choices into the public members before the base closes the dialog, because the
// caller reads them when the controls can no longer be asked.
void DiskEraseDialog::OnOK() {
  DWORD_PTR chosen = GetComboSelectionData(this, IDC_DISK_TASK_POPUP);
  method = chosen < std::size(kEraseMethods) ? static_cast<int>(chosen) : 0;
  CString typed;
  GetControlText(this, IDC_ERASE_DISK_NAME, &typed);
  // The field keeps to a disk name while typing, but a deletion can still
  // leave leading dots: one goes with each pass.
  std::string name = typed.ToUtf8();
  // Repeats until a pass reports nothing more to change: "..Disk" becomes ".Disk", then "Disk",
  // and the next call ends the loop. The buffer has one byte more than the longest name for the
  // terminator.
  char sanitized[kVolumeNameMaxLength + 1];
  while (SanitizeVolumeName(name.c_str(), name.size(), sanitized, sizeof(sanitized))) name = sanitized;
  volumeName = CString(name.c_str());
  LayoutManagerDialog::OnOK();
}

// ---- The confirmations ----

BOOL DiskTaskConfirmDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  SetWindowText(ResourceString(texts_.title));
  WDLayoutManager *layout = Layout();
  if (!layout || !record_) return TRUE;
  int64_t users = 0;
  KVTypeRef count = KVDictionaryGetValue(record_, KVSTR("users"));
  // A count that is missing or not a number is taken as no users, which leaves out the bullet
  // about connected users.
  if (!KVIsNumber(count) || !KVNumberGetValue(count, kKVNumberSInt64Type, &users)) users = 0;

  int32_t iconRight = DiskDialogIconRight(this);
  layout->AddTextBlockAt(texts_.strong, GeneralText(texts_.strong), iconRight + kBesideIcon, 0, false, false,
                         false);
  layout->AddVerticalSpace(kBelowStrong);
  // The key serves as the item's name in the layout; the text is passed separately because some
  // bullets have the product name filled in first.
  auto bullet = [&](const char *key, const CString &text) {
    layout->AddTextBlockAt(key, text, iconRight + kBesideIcon, 0, false, false, false);
  };
  if (users > 0) bullet(texts_.usersBullet, GeneralText(texts_.usersBullet));
  // These two texts name the product, so they are looked up through the session and not with
  // GeneralText.
  for (const char *key : {"MaintenanceTaskBullet", "MaintenanceTaskBullet2"}) {
    std::string text;
    LocalizedStringWithProductName(session_, kGeneralTextsTable, CString(key), &text);
    bullet(key, CString(text.c_str()));
  }
  if (texts_.slowBullet) bullet("MaintenanceTaskBullet3", GeneralText("MaintenanceTaskBullet3"));
  TitleDiskDialogOK(this, texts_.okKey);
  FitDialogToLayout();
  return TRUE;
}
