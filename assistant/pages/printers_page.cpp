/*
 * Lets the user rename the station's printers and set their sharing over the WAN, working on a
 * private copy until Next. SetUpPage builds the layout and copies prnR into printers; label edits
 * change that copy, matched by the unique id kept in a row's item data. ValidateAndChooseNext then
 * writes the copy and the two boxes into the session, unless the user keeps the settings. The item
 * data points into printers, so the list and the copy must be rebuilt together.
 */
#include "assistant/pages/printers_page.h"

#include <string>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/page_texts.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "app/disks/disk_record_texts.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;
constexpr int32_t kAfterChoiceSpace = 24;
constexpr int32_t kListX = 40;

constexpr char kTopDescriptionKey[] = "ReconfigurePrintersTopDescription";
constexpr char kPrintersDescriptionKey[] = "PrintersDescription";

}  // namespace

// The wide form of the end-edit notification is mapped because OnPrinterNameEdited reads its
// header as NMLVDISPINFOW.
BEGIN_MESSAGE_MAP(AssistantPrintersPage, AssistantConfigPage)
ON_NOTIFY(NM_DBLCLK, IDC_PRINTER_NAMES, OnPrinterDoubleClick)
ON_NOTIFY(LVN_ENDLABELEDITW, IDC_PRINTER_NAMES, OnPrinterNameEdited)
ON_BN_CLICKED(IDC_SHARE_PRINTERS_OVER_WAN, OnShareOverWANClicked)
END_MESSAGE_MAP()

AssistantPrintersPage::AssistantPrintersPage() : AssistantConfigPage(C("Prnt"), IDD_ASSISTANT_PAGE) {}

bool AssistantPrintersPage::SetUpPage() {
  if (!session) return false;
  // The base begins the Printer change group, so that keeping the
  // settings drops a renamed printer.
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  if (reconfigureMode) {
    layout.AddTextBlockWithText("ReconfigurePrintersPrompt",
                                PageTextWithProduct(session, u"ReconfigurePrintersPrompt"), false, false,
                                false);
    layout.AddVerticalSpace(kSectionSpace);
    AppendReconfigureSummary();
    layout.AddVerticalSpace(kAfterChoiceSpace);
  }
  layout.AddTextBlockWithText(kTopDescriptionKey,
                              PageTextWithProduct(session, u"ReconfigurePrintersTopDescription"), false,
                              false, false);
  layout.AddVerticalSpace(kSectionSpace);
  // When AddPrinterList reports bsRP as unreadable, the page still counts as set up, but the
  // sharing boxes are left out.
  if (session->HasCapability(C("RePr")) && !AddPrinterList()) return true;
  if (session->HasSetting(C("bsRP"))) {
    bool overWan = false;
    if (session->GetBool(C("bsRP"), overWan) != 0) return true;
    // With bsRP stored as false neither box is laid out, so the later lookups of their controls
    // must cope with finding none.
    if (overWan) {
      layout.AddPropertyControlByCode(C("bsRP"), true, false, 0, false);
      if (session->HasSetting(C("bsWP"))) {
        layout.Indent();
        layout.AddPropertyControlByCode(C("bsWP"), true, false, 0, false);
        layout.Outdent();
      }
    }
  }
  // Runs last, since it looks up the text blocks, the list and the boxes built above to give them
  // the state of the current choice.
  if (reconfigureMode) OnChangeChoiceChanged(changeChosen);
  return true;
}

bool AssistantPrintersPage::AddPrinterList() {
  // A deep copy lets the rename handler change the printer dictionaries without touching the
  // session's value. A value that is not an array counts as no printers.
  printers.reset(KVCreateDeepCopy(nullptr, session->GetValue(C("prnR"))));
  const int32_t count = KVIsArray(printers.get()) ? KVArrayGetCount(printers.get()) : 0;
  if (count == 0) {
    layout.AddTextBlockWithText(kPrintersDescriptionKey,
                                PageTextWithProduct(session, u"ReconfigurePrintersNoneDescription"), false,
                                false, false);
    layout.AddVerticalSpace(kSectionSpace);
    return true;
  }
  bool overWan = false;
  if (session->HasSetting(C("bsRP")) && session->GetBool(C("bsRP"), overWan) != 0) return false;
  layout.AddTextBlockWithText(kPrintersDescriptionKey,
                              PageTextWithProduct(session, u"ReconfigurePrintersChangeNamesDescription"),
                              false, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  // The list gets its own x position and the full column width; the old values are put back right
  // after, so that what follows keeps the page's column.
  const int32_t savedX = layout.SetCursorX(kListX);
  const int32_t savedWidth = layout.SetFullColumnWidth();
  CListCtrl *list = layout.AddListControl("PrinterList", CString(), static_cast<int32_t>(IDC_PRINTER_NAMES));
  layout.SetCursorX(savedX);
  layout.SetColumnWidth(savedWidth);
  layout.AddVerticalSpace(kSectionSpace);
  if (!list) return true;
  // Label editing covers the first column, the name; the make and model beside it cannot be
  // edited.
  list->ModifyStyle(0, LVS_EDITLABELS);
  CRect client;
  list->GetClientRect(&client);
  list->InsertColumn(0, GeneralText("PrinterName"), LVCFMT_LEFT, client.Width() / 2);
  list->InsertColumn(1, GeneralText("PrinterDescription"), LVCFMT_LEFT, client.Width() / 2);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef printer = KVArrayGetValueAtIndex(printers.get(), i);
    // InsertItem's result addresses the row from here on, because the control reports where the
    // item really ended up.
    const int row = list->InsertItem(i, DiskRecordText(printer, "USB_PRINTER_NAME"));
    list->SetItemText(row, 1, DiskRecordText(printer, "USB_PRINTER_MAKE_MODEL"));
    // The row's unique id, kept alive by the copy the page holds.
    list->SetItemData(
        row, reinterpret_cast<DWORD_PTR>(KVDictionaryGetValue(printer, KVSTR("USB_PRINTER_UNIQUEID"))));
  }
  return true;
}

void AssistantPrintersPage::OnPrinterDoubleClick(NMHDR *, LRESULT *result) {
  *result = 0;
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_PRINTER_NAMES));
  // A list disabled by the choice to keep the settings is not edited. GetNextItem gives -1 when no
  // row is selected, which the last test sorts out.
  if (!list || !list->IsWindowEnabled()) return;
  const int selected = list->GetNextItem(-1, LVNI_SELECTED);
  if (selected >= 0) list->EditLabel(selected);
}

void AssistantPrintersPage::OnPrinterNameEdited(NMHDR *header, LRESULT *result) {
  *result = FALSE;
  auto *info = reinterpret_cast<NMLVDISPINFOW *>(header);
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_PRINTER_NAMES));
  if (!list || info->item.iSubItem != 0 || info->item.pszText == nullptr) return;
  // The limit counts UTF-8 bytes, so the text is converted before it is measured: 63 ASCII letters
  // pass, but 32 two-byte letters make 64 and are refused.
  const std::string name = CString(info->item.pszText).ToUtf8();
  // An edit that ended without text renames nothing.
  if (name.empty() || name.size() > kNameLimit) return;
  auto id = reinterpret_cast<KVTypeRef>(list->GetItemData(info->item.iItem));
  KVOwned text(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
  const int32_t count = KVIsArray(printers.get()) ? KVArrayGetCount(printers.get()) : 0;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef printer = KVArrayGetValueAtIndex(printers.get(), i);
    KVTypeRef printerId = KVDictionaryGetValue(printer, KVSTR("USB_PRINTER_UNIQUEID"));
    // The search goes by unique id and does not stop at the first hit, so entries with equal ids
    // all get the new name. The id objects the rows point to stay in place, as the name alone is
    // replaced.
    if (id && printerId && KVEqual(id, printerId))
      KVDictionarySetValue(printer, KVSTR("USB_PRINTER_NAME"), text.get());
  }
  *result = TRUE;
}

// Unticking bsRP clears bsWP as well as disabling it. While the settings are merely kept, bsWP is
// disabled but retains its tick.
void AssistantPrintersPage::OnShareOverWANClicked() {
  auto *overWan = dynamic_cast<CButton *>(layout.FindControlForCode(C("bsRP")));
  auto *wideArea = dynamic_cast<CButton *>(layout.FindControlForCode(C("bsWP")));
  if (!wideArea) return;
  const bool ticked = overWan && overWan->GetCheck() == BST_CHECKED;
  wideArea->EnableWindow(ticked && changeChosen);
  if (!ticked) wideArea->SetCheck(BST_UNCHECKED);
}

void AssistantPrintersPage::OnChangeChoiceChanged(bool change) {
  for (const char *key : {kTopDescriptionKey, kPrintersDescriptionKey}) {
    if (CWnd *block = layout.FindTextBlock(key, false)) block->EnableWindow(change);
  }
  if (CWnd *list = GetDlgItem(IDC_PRINTER_NAMES)) list->EnableWindow(change);
  if (layout.FindControlForCode(C("bsRP"))) {
    layout.EnableProperty(C("bsRP"), change);
    // bsWP depends on the bsRP tick as well as on the choice, so its state is worked out
    // separately.
    OnShareOverWANClicked();
  }
}

bool AssistantPrintersPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  if (!session) return true;
  // Keeping the station's settings stores nothing.
  if (reconfigureMode && !changeChosen) {
    *nextPageId = kNoNextPageId;
    return true;
  }
  // printers holds nothing when the station lacks RePr, and prnR is then left alone. If the
  // session refuses the list, the boxes are not stored either.
  if (printers.get() && session->SetValue(C("prnR"), printers.get()) != 0) return true;
  layout.StoreProperty(C("bsRP"));
  layout.StoreProperty(C("bsWP"));
  *nextPageId = kNoNextPageId;
  return true;
}
