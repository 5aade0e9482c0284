/*
 * Shows the name of a printer record in a text field and writes it back into the same record on
 * OK. OnNameChanged runs once after the field is built and again at each edit to decide whether OK
 * is available.
 */
#include "manual/printers/edit_printer_name_dialog.h"

#include "app/controls/control_access.h"
#include "app/fields/filtered_edit_text.h"
#include "app/layout/layout_manager.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "app/disks/disk_record_texts.h"
#include "manual/printers/usb_device_records.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr int32_t kAboveName = 20;
constexpr char kNameKey[] = "USB_PRINTER_NAME";

}  // namespace

BEGIN_MESSAGE_MAP(EditPrinterNameDialog, LayoutManagerDialog)
  ON_EN_CHANGE(IDC_PRINTER_NAME, OnNameChanged)
END_MESSAGE_MAP()

BOOL EditPrinterNameDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  ArrangeOKCancel(true);
  SetWindowText(GeneralText("Printer"));
  WDLayoutManager *layout = Layout();
  if (!layout || !RecordFlag(printer, "isPrinter", true)) return TRUE;
  KVTypeRef name = KVDictionaryGetValue(printer, KVSTR("USB_PRINTER_NAME"));
  if (!KVIsString(name)) return TRUE;
  layout->AddVerticalSpace(kAboveName);
  if (RecordFlag(printer, "renameable", true)) {
    CEdit *field = layout->AddTextField("name", LocalizedText(kAssistantTextsTable, "name"), nullptr, false, 0, false);
    if (field) {
      // The message map, OnNameChanged and OnOK find the field by this id.
      layout->SetFixedId(field, IDC_PRINTER_NAME);
      field->SetWindowText(DiskRecordText(printer, kNameKey));
    }
    layout->AddText("name.description", DiskRecordText(printer, "USB_PRINTER_MAKE_MODEL"), false);
  }
  FitDialogToLayout();
  // This sets OK for the name as loaded; without a field the call changes nothing.
  OnNameChanged();
  return TRUE;
}

void EditPrinterNameDialog::OnNameChanged() {
  if (!GetDlgItem(IDC_PRINTER_NAME)) return;
  CString text;
  GetControlText(this, IDC_PRINTER_NAME, &text);
  // The limit counts bytes, not characters: 31 letters "é" take 62 bytes and pass, 32 take 64 and
  // disable OK.
  const int32_t bytes = UTF8Length(text);
  EnableControl(this, IDOK, bytes > 0 && bytes <= kPrinterNameBytes);
}

void EditPrinterNameDialog::OnOK() {
  if (GetDlgItem(IDC_PRINTER_NAME)) {
    std::string text;
    GetControlTextUTF8(this, IDC_PRINTER_NAME, &text);
    KVOwned name(KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8));
    KVTypeRef old = KVDictionaryGetValue(printer, KVSTR("USB_PRINTER_NAME"));
    // An unchanged name is not written, so the record keeps its existing value.
    if (name.get() && !(old && KVEqual(old, name.get()))) KVDictionarySetValue(printer, KVSTR("USB_PRINTER_NAME"), name.get());
  }
  LayoutManagerDialog::OnOK();
}
