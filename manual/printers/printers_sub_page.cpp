/*
 * Builds one of two forms from the session's values: a list of attached devices from RUdv with
 * FUSB, or a list of plugged-in printers from prnR without it. Selecting a row enables the edit
 * button; the button or a double click runs EditDevice or EditPrinter, which let a modal dialog
 * change a deep copy and then set a changed copy of the whole value in the session. Two members
 * remember the wide-area ticks while their boxes are cleared and greyed, and StoreSettings passes
 * these on. PopulateControls has to run first, since the other methods find their controls through
 * the layout it fills.
 */
#include "manual/printers/printers_sub_page.h"

#include <string>

#include "app/display/product_names.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_format_extractor.h"
#include "app/disks/disk_record_texts.h"
#include "manual/printers/edit_printer_name_dialog.h"
#include "manual/printers/edit_usb_device_dialog.h"
#include "manual/printers/usb_device_records.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kBelowDescription = 12;
constexpr int32_t kAboveSharing = 20;
constexpr int32_t kUSBSwitchX = 20;
constexpr int32_t kListX = 40;
constexpr char kUSBListName[] = "USBSharingTable";
constexpr char kPrinterListName[] = "PrintersTable";
// The boxes of both forms; a code without a control in the current form is skipped where this is
// used.
constexpr uint32_t kSharingBoxes[] = {C("bsRP"), C("bsWP"), C("bsUS"), C("bsWU"), C("bsBU")};

bool IsFrom(CWnd *control, LPARAM lParam) {
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

// The devices array of RUdv, or null.
KVTypeRef Devices(BaseStationConfigWin *session) { return RecordArray(session->GetValue(C("RUdv")), "devices"); }

// The access column of a device.
CString DeviceAccessText(BaseStationConfigWin *session, KVTypeRef device) {
  int64_t mode = -1;
  if (KVExtractFormatted(device, &mode, "accessControl:int64") != 0 || mode < 0) return CString();
  if (mode != kUSBAccessAccounts) return USBAccessModeText(session, static_cast<uint32_t>(mode));
  KVTypeRef accounts = RecordArray(device, "accounts");
  const int32_t count = accounts ? KVArrayGetCount(accounts) : 0;
  if (count != 1) return FormatLocalized(GeneralText("AccountCount").GetString(), count);
  KVTypeRef uuid = nullptr;
  if (KVExtractFormatted(accounts, &uuid, "[0].uuid") != 0) return CString();
  return DiskRecordText(FindRecordByUUID(AccountUsers(session->GetValue(C("usrd"))), uuid), "name");
}

}  // namespace

BOOL PrintersSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

// A box that the current form lacks counts as unchecked.
bool PrintersSubPage::IsChecked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(code));
  return box && box->GetCheck() == BST_CHECKED;
}

// The layout finds lists by name, so the control id is translated here; an id other than the
// device list's means the printer list.
CListCtrl *PrintersSubPage::List(UINT id) const {
  return dynamic_cast<CListCtrl *>(layoutManager.FindControl(id == IDC_USB_DEVICE_LIST ? kUSBListName
                                                                                     : kPrinterListName));
}

void PrintersSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  // The ids must start empty with each rebuild, or row numbers would no longer match positions in
  // this array.
  printerIds_.reset(KVArrayCreateStandard());
  if (session->HasCapability(C("FUSB"))) {
    PopulateUSBForm();
  } else {
    PopulatePrinterForm();
  }
  // Without RePr the station takes no edits of the boxes: they only show its
  // values.
  if (!session->HasCapability(C("RePr"))) {
    // This has to follow the building of the form, whose ApplyPrinterSharing or ApplyUSBSharing
    // would otherwise enable a wide-area box again. A disabled box sends no clicks, so it stays
    // disabled afterwards.
    for (uint32_t code : kSharingBoxes) {
      if (CWnd *box = layoutManager.FindControlForCode(code)) box->EnableWindow(FALSE);
    }
  }
  populated = 1;
}

void PrintersSubPage::PopulateUSBForm() {
  std::string description;
  LocalizedStringWithProductName(session, kGeneralTextsTable, CString(u"USBSharingDescription"), &description);
  layoutManager.AddTextBlockWithText("USBSharingDescription", CString(description.c_str()), false, false, false);
  layoutManager.AddVerticalSpace(kBelowDescription);
  layoutManager.SetCursorX(kUSBSwitchX);
  layoutManager.AddPropertyControlByCode(C("bsUS"), true, false, 0, false);
  layoutManager.SetCursorX(kListX);
  layoutManager.SetFullColumnWidth();
  // The rows are added before the buttons, which go under the list.
  CListCtrl *list = layoutManager.AddListControl(kUSBListName, CString(), static_cast<int32_t>(IDC_USB_DEVICE_LIST));
  if (list) {
    CRect client;
    list->GetClientRect(&client);
    const int half = client.Width() / 2;
    list->InsertColumn(0, GeneralText("SharedName"), LVCFMT_LEFT, half);
    list->InsertColumn(1, GeneralText("USBDeviceAccess"), LVCFMT_LEFT, half);
    KVTypeRef devices = Devices(session);
    const int32_t count = devices ? KVArrayGetCount(devices) : 0;
    for (int32_t i = 0; i < count; ++i) {
      KVTypeRef device = KVArrayGetValueAtIndex(devices, i);
      // A record without the flag counts as detached. EditDevice counts rows with the same test,
      // so the two must change together.
      if (!RecordFlag(device, "isAttached", false)) continue;
      int row = list->InsertItem(list->GetItemCount(), DiskRecordText(device, "name"));
      if (row >= 0) list->SetItemText(row, 1, DeviceAccessText(session, device));
    }
    layoutManager.AddTableButtons(kUSBListName, 0, 0, IDC_EDIT_USB_DEVICE);
    // Nothing is selected yet; OnNotify enables the button once exactly one row is selected.
    if (CWnd *edit = GetDlgItem(IDC_EDIT_USB_DEVICE)) edit->EnableWindow(FALSE);
  }
  layoutManager.AddVerticalSpace(kBelowDescription);
  layoutManager.Indent();
  layoutManager.AddPropertyIfPresentByCode(C("bsWU"), true, false, 0, false);
  layoutManager.Indent();
  // The tick is remembered before ApplyUSBSharing runs below, because that call may clear the box.
  if (layoutManager.AddPropertyIfPresentByCode(C("bsBU"), true, false, 0, false))
    wideAreaUSBChecked = IsChecked(C("bsBU"));
  layoutManager.Outdent();
  ApplyUSBSharing();
}

void PrintersSubPage::PopulatePrinterForm() {
  layoutManager.AddTextBlock("PrintersDescription", true, false, false);
  layoutManager.AddTextBlock("PrintersChangeNamesDescription", true, false, false);
  layoutManager.SetCursorX(kListX);
  layoutManager.SetFullColumnWidth();
  CListCtrl *list = layoutManager.AddListControl(kPrinterListName, CString(), static_cast<int32_t>(IDC_PRINTER_LIST));
  if (list) {
    CRect client;
    list->GetClientRect(&client);
    list->InsertColumn(0, GeneralText("SharedName"), LVCFMT_LEFT, client.Width());
    KVTypeRef printers = session->GetValue(C("prnR"));
    const int32_t count = KVIsArray(printers) ? KVArrayGetCount(printers) : 0;
    for (int32_t i = 0; i < count; ++i) {
      KVTypeRef printer = KVArrayGetValueAtIndex(printers, i);
      if (!RecordFlag(printer, "USB_PRINTER_PLUGGED_IN", false)) continue;
      KVTypeRef id = KVDictionaryGetValue(printer, KVSTR("USB_PRINTER_UNIQUEID"));
      // A printer gets a row only after its id is stored, so row n of the list always belongs to
      // element n of printerIds_. One without an id is left out, as EditPrinter could not find it
      // again.
      if (!id || KVArrayAppendValue(printerIds_.get(), id) != 0) continue;
      list->InsertItem(list->GetItemCount(), DiskRecordText(printer, "USB_PRINTER_NAME"));
    }
    layoutManager.AddTableButtons(kPrinterListName, 0, 0, IDC_EDIT_PRINTER_BUTTON);
    if (CWnd *edit = GetDlgItem(IDC_EDIT_PRINTER_BUTTON)) edit->EnableWindow(FALSE);
  }
  layoutManager.AddVerticalSpace(kAboveSharing);
  // The wide-area box depends on bsRP when both exist, and is indented beneath it. Without bsRP it
  // stands alone, and ApplyPrinterSharing is not called, since that would read the missing box as
  // unchecked and disable this one.
  if (layoutManager.AddPropertyIfPresentByCode(C("bsRP"), true, false, 0, false)) {
    layoutManager.Indent();
    if (layoutManager.AddPropertyIfPresentByCode(C("bsWP"), true, false, 0, false))
      wideAreaPrintersChecked = IsChecked(C("bsWP"));
    layoutManager.Outdent();
    ApplyPrinterSharing();
  } else if (layoutManager.AddPropertyIfPresentByCode(C("bsWP"), true, false, 0, false)) {
    wideAreaPrintersChecked = IsChecked(C("bsWP"));
  }
}

void PrintersSubPage::ApplyPrinterSharing() {
  auto *wideArea = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsWP")));
  if (!wideArea) return;
  const bool overWan = IsChecked(C("bsRP"));
  wideArea->EnableWindow(overWan);
  // The box shows the remembered tick only while bsRP is on. With bsWP ticked, unticking bsRP
  // clears and greys it, but wideAreaPrintersChecked stays 1, so ticking bsRP again brings the
  // tick back. SetCheck sends no BN_CLICKED, so the member is not overwritten from here.
  wideArea->SetCheck(overWan && wideAreaPrintersChecked ? BST_CHECKED : BST_UNCHECKED);
}

void PrintersSubPage::ApplyUSBSharing() {
  auto *wideArea = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsBU")));
  if (!wideArea) return;
  const bool overWan = IsChecked(C("bsWU"));
  // Enabling needs both bsUS and bsWU, but the tick follows bsWU and the remembered choice alone.
  // With bsUS off and bsWU on, a remembered tick therefore stays visible in a greyed box.
  wideArea->EnableWindow(IsChecked(C("bsUS")) && overWan);
  wideArea->SetCheck(overWan && wideAreaUSBChecked ? BST_CHECKED : BST_UNCHECKED);
}

// Turning USB sharing off greys the list and the WAN box without changing the WAN tick, so turning
// it on again restores the earlier state.
void PrintersSubPage::OnUSBSharingClicked() {
  const bool sharing = IsChecked(C("bsUS"));
  if (CListCtrl *list = List(IDC_USB_DEVICE_LIST)) list->EnableWindow(sharing);
  if (CWnd *overWan = layoutManager.FindControlForCode(C("bsWU"))) overWan->EnableWindow(sharing);
  ApplyUSBSharing();
}

void PrintersSubPage::EditPrinter() {
  CListCtrl *list = List(IDC_PRINTER_LIST);
  const int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  if (row < 0 || row >= KVArrayGetCount(printerIds_.get())) return;
  // The row leads to a unique id, and the id to the record in the current prnR. The row number
  // itself is no index into prnR, because printers that are not plugged in have no row.
  KVTypeRef id = KVArrayGetValueAtIndex(printerIds_.get(), row);
  KVTypeRef current = session->GetValue(C("prnR"));
  const int32_t count = KVIsArray(current) ? KVArrayGetCount(current) : 0;
  int32_t index = 0;
  KVOwned printer;
  for (; index < count; ++index) {
    KVTypeRef record = KVArrayGetValueAtIndex(current, index);
    KVTypeRef own = KVIsDictionary(record) ? KVDictionaryGetValue(record, KVSTR("USB_PRINTER_UNIQUEID")) : nullptr;
    if (own && KVEqual(own, id)) {
      // The dialog works on a copy, so cancelling leaves the session's value untouched.
      printer.reset(KVCreateDeepCopy(nullptr, record));
      break;
    }
  }
  if (!printer.get()) return;
  EditPrinterNameDialog dialog(session, printer.get(), this);
  if (dialog.DoModal() != IDOK) return;
  KVTypeRef name = KVDictionaryGetValue(printer.get(), KVSTR("USB_PRINTER_NAME"));
  // Only the name is carried over into a new copy of the whole array, as the session takes prnR as
  // one value.
  KVTypeRef fresh = session->GetValue(C("prnR"));
  KVOwned copy(KVIsArray(fresh) ? KVCreateDeepCopy(nullptr, fresh) : nullptr);
  if (!name || !copy.get() || index >= KVArrayGetCount(copy.get())) return;
  KVTypeRef record = KVArrayGetValueAtIndex(copy.get(), index);
  KVTypeRef oldName = KVIsDictionary(record) ? KVDictionaryGetValue(record, KVSTR("USB_PRINTER_NAME")) : nullptr;
  // An unchanged name ends here, so no pending prnR value is created for it.
  if (!KVIsDictionary(record) || (oldName && KVEqual(oldName, name))) return;
  if (KVDictionarySetValue(record, KVSTR("USB_PRINTER_NAME"), name) != 0 ||
      session->SetValue(C("prnR"), copy.get()) != 0) {
    return;
  }
  // The row is updated last, once the session has accepted the value. The ids are unchanged by a
  // rename, so the list needs no rebuild.
  list->SetItemText(row, 0, DiskRecordText(printer.get(), "USB_PRINTER_NAME"));
}

void PrintersSubPage::EditDevice() {
  CListCtrl *list = List(IDC_USB_DEVICE_LIST);
  const int row = list ? list->GetNextItem(-1, LVNI_SELECTED) : -1;
  KVTypeRef devices = Devices(session);
  if (row < 0 || !devices) return;
  // Rows list the attached devices only.
  int32_t index = 0, attached = -1;
  const int32_t count = KVArrayGetCount(devices);
  for (; index < count; ++index) {
    // The counter advances only on attached devices, turning a row into an array index. With
    // attached, detached, attached and row 1 selected, it reaches 0 at index 0, skips index 1 and
    // reaches 1 at index 2, which is the device to edit.
    if (RecordFlag(KVArrayGetValueAtIndex(devices, index), "isAttached", false) && ++attached == row) break;
  }
  if (index >= count) return;
  KVOwned device(KVCreateDeepCopy(nullptr, KVArrayGetValueAtIndex(devices, index)));
  if (!device.get()) return;
  EditUSBDeviceDialog dialog(device.get(), session, index, session->HasCapability(C("FUSB")), this);
  if (dialog.DoModal() != IDOK) return;
  KVTypeRef current = session->GetValue(C("RUdv"));
  KVOwned copy(KVCreateDeepCopy(nullptr, current));
  KVTypeRef copied = RecordArray(copy.get(), "devices");
  if (!copied) return;
  // The whole device record replaces the old one, in a copy of RUdv that keeps the value's other
  // entries.
  if (index < KVArrayGetCount(copied) && KVArraySetValueAtIndex(copied, index, device.get()) != 0) return;
  if (session->SetValue(C("RUdv"), copy.get()) != 0) return;
  // The dialog may have changed the name, the mode or the accounts, so the form is rebuilt from
  // the session instead of patching one row. The selection is lost with the old list.
  PopulateControls(false);
}

bool PrintersSubPage::StoreSettings() {
  // A wide-area box before its WAN box, whose store takes it as filled.
  layoutManager.StoreFollowingBox(C("bsWP"), C("bsRP"), wideAreaPrintersChecked);
  layoutManager.StoreFollowingBox(C("bsBU"), C("bsWU"), wideAreaUSBChecked);
  // One list of codes serves both forms, because codes without a control are passed over. The two
  // wide-area boxes are missing from it since StoreFollowingBox has dealt with them above, using
  // the remembered ticks and not what the boxes show.
  for (uint32_t code : {C("prnR"), C("bsRP"), C("bsUS"), C("bsWU")}) {
    if (layoutManager.FindControlForCode(code)) layoutManager.StoreProperty(code);
  }
  return true;
}

BOOL PrintersSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT notification = HIWORD(wParam);
  if (notification == BN_CLICKED) {
    if (LOWORD(wParam) == IDC_EDIT_PRINTER_BUTTON) {
      EditPrinter();
      return TRUE;
    }
    if (LOWORD(wParam) == IDC_EDIT_USB_DEVICE) {
      EditDevice();
      return TRUE;
    }
    // Boxes are recognised by the window handle that BN_CLICKED carries in lParam. Unlike the edit
    // buttons, their clicks go on to ConfigPage afterwards.
    if (IsFrom(layoutManager.FindControlForCode(C("bsRP")), lParam)) {
      ApplyPrinterSharing();
    } else if (IsFrom(layoutManager.FindControlForCode(C("bsWP")), lParam)) {
      // Only a user's click changes the remembered tick after the form is built.
      wideAreaPrintersChecked = IsChecked(C("bsWP"));
    } else if (IsFrom(layoutManager.FindControlForCode(C("bsUS")), lParam)) {
      OnUSBSharingClicked();
    } else if (IsFrom(layoutManager.FindControlForCode(C("bsWU")), lParam)) {
      ApplyUSBSharing();
    } else if (IsFrom(layoutManager.FindControlForCode(C("bsBU")), lParam)) {
      wideAreaUSBChecked = IsChecked(C("bsBU"));
    }
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

BOOL PrintersSubPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  const bool devices = header && header->idFrom == IDC_USB_DEVICE_LIST;
  const bool printers = header && header->idFrom == IDC_PRINTER_LIST;
  if (devices || printers) {
    CListCtrl *list = List(devices ? IDC_USB_DEVICE_LIST : IDC_PRINTER_LIST);
    if (header->code == LVN_ITEMCHANGED && list) {
      if (CWnd *edit = GetDlgItem(devices ? IDC_EDIT_USB_DEVICE : IDC_EDIT_PRINTER_BUTTON))
        edit->EnableWindow(list->GetSelectedCount() == 1);
    } else if (header->code == NM_DBLCLK) {
      if (devices) {
        EditDevice();
      } else {
        EditPrinter();
      }
    }
  }
  return ConfigPage::OnNotify(wParam, lParam, result);
}
