// The firmware download dialog's window: its prompt, the list of entries
// with their check rules, the details, Help and the painting of a dialog
// that shows the internal catalogue.
#include "utility/firmware_download/firmware_download_dialog.h"

#include <algorithm>
#include <string>

#include "app/controls/control_access.h"
#include "app/controls/window_sizing.h"
#include "utility/firmware_download/firmware_entry_fields.h"
#include "app/layout/layout_manager.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/update_engine.h"
#include "core/kv/kv.h"
#include "platform/res/res_table_ids.h"

namespace {

constexpr UINT kAlertIconId = 129;
constexpr int32_t kLayoutLeftMargin = 250;
constexpr int32_t kLayoutTopMargin = 20;
constexpr int32_t kLayoutColumnWidth = 250;
// The prompt starts this far right of the icon; the list sits this far
// under the prompt.
constexpr int kPromptGap = 8;
constexpr int kListGap = 8;
// The buttons' row under the prompt or the list.
constexpr int kButtonsGap = 12;
// Added to the measured heading, which alone would leave no margin in the column.
constexpr int kDownloadColumnPadding = 20;
// Room for the vertical scroll bar until the list's layout is refreshed.
constexpr int kVersionColumnInset = 22;
constexpr COLORREF kInternalCatalogColor = RGB(255, 255, 0);
// LayOut moves these buttons by one common distance; a button left out would stay behind when the
// dialog grows.
constexpr UINT kButtonRow[] = {IDC_FIRMWARE_HELP, IDC_FIRMWARE_DETAILS, IDCANCEL, IDOK};

}  // namespace

// LVN_ITEMCHANGING arrives before a change and can refuse it; LVN_ITEMCHANGED arrives after it. A
// refused tick therefore does not reach the entry's request flag.
BEGIN_MESSAGE_MAP(FirmwareDownloadUpdateDialog, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_NOTIFY(LVN_ITEMCHANGING, IDC_FIRMWARE_ENTRY_LIST, OnEntryChanging)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_FIRMWARE_ENTRY_LIST, OnEntryChanged)
ON_NOTIFY(NM_CLICK, IDC_FIRMWARE_ENTRY_LIST, OnEntryClick)
ON_BN_CLICKED(IDC_FIRMWARE_HELP, OnHelpButton)
ON_BN_CLICKED(IDC_FIRMWARE_DETAILS, OnDetails)
ON_MESSAGE(WM_WD_FIRMWARE_DOWNLOAD_DONE, OnDownloadDone)
ON_MESSAGE(WM_WD_FIRMWARE_DOWNLOAD_FAILED, OnDownloadFailed)
ON_MESSAGE(WM_WD_DOWNLOAD_PROGRESS, OnDownloadProgress)
END_MESSAGE_MAP()

FirmwareDownloadUpdateDialog::FirmwareDownloadUpdateDialog(WendockUtilityWindow *owner,
                                                           uint32_t productFilter)
    : CDialog(IDD_FIRMWARE_DOWNLOAD, owner), owner_(owner), productFilter_(productFilter) {}

// Defined here because destroying layout_ needs the full WDLayoutManager type, which the header
// only declares.
FirmwareDownloadUpdateDialog::~FirmwareDownloadUpdateDialog() = default;

void FirmwareDownloadUpdateDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_FIRMWARE_ENTRY_LIST, list_);
}

BOOL FirmwareDownloadUpdateDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  engine_ = owner_ ? owner_->updateEngine : nullptr;
  // Without an engine the dialog stays up with no layout, columns or entries; LayOut checks
  // prompt_ for this case.
  if (!engine_) return TRUE;
  internalCatalog_ = engine_->UsesInternalCatalog();
  layout_ = std::make_unique<WDLayoutManager>();
  layout_->Attach(this, kLayoutLeftMargin, kLayoutTopMargin);
  layout_->SetColumnWidth(kLayoutColumnWidth);
  ShowControl(this, IDC_FIRMWARE_PROMPT_PLACEHOLDER, false);
  RECT icon = ControlRectInParent(GetDlgItem(IDC_FIRMWARE_ICON));
  layout_->SetCursorY(icon.top);
  // The prompt is created at run time beside the icon, in place of the template's placeholder
  // hidden above.
  prompt_ = layout_->AddTextBlockAt("SUFirmwarePrompt", PromptText(), icon.right + kPromptGap, 0, false,
                                    false, false);
  SetTitle();
  SetControlIcon(this, IDC_FIRMWARE_ICON, kAlertIconId);
  FocusControl(this, IDOK);
  SetUpList();
  CollectStationProducts();
  // With nothing both available and requested there is no choice to offer, so the dialog ends with
  // OK before it is shown.
  if (!RefreshCatalogueEntries()) {
    EndDialog(IDOK);
    return FALSE;
  }
  FillList();
  LayOut(false);
  // FALSE keeps the focus set on the OK button above; TRUE would let the dialog pick its first
  // control.
  return FALSE;
}

// prompt_ came from layout_, so both are dropped together; a later LayOut then returns at its null
// check.
void FirmwareDownloadUpdateDialog::PostNcDestroy() {
  layout_.reset();
  prompt_ = nullptr;
  CDialog::PostNcDestroy();
}

// Needs engine_ when internalCatalog_ is set; OnInitDialog sets that flag only after its engine
// check.
void FirmwareDownloadUpdateDialog::SetTitle() {
  CString title = GeneralText("SoftwareUpdateTitle");
  if (internalCatalog_) {
    CString location(engine_->InternalCatalogURL().c_str());
    CString internal;
    internal.Format(u" *****INTERNAL: '%s'", location.GetString());
    title += internal;
  }
  SetWindowText(title);
}

// The second sentence depends on detailsShown_, so the text has to be fetched again whenever the
// details are switched.
CString FirmwareDownloadUpdateDialog::PromptText() const {
  CString text = GeneralText("SUFirmwarePrompt");
  text += u" ";
  text += GeneralText(detailsShown_ ? "SUFirmwareSelectExplain" : "SUFirmwareExplain");
  return text;
}

// ---- The entry list ----

void FirmwareDownloadUpdateDialog::SetUpList() {
  list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  CString download = GeneralText("Download");
  CString version;
  GetLocalizedString(kLabelsTable, "syVs", &version);
  // A heading 50 pixels wide gives a column of 70; in a client area 300 wide the version column
  // then gets 300 - 70 - 22 = 208.
  int downloadWidth = list_.GetStringWidth(download) + kDownloadColumnPadding;
  CRect client;
  list_.GetClientRect(&client);
  list_.InsertColumn(0, download, LVCFMT_LEFT, downloadWidth);
  list_.InsertColumn(1, version, LVCFMT_LEFT,
                     std::max(0, client.Width() - downloadWidth - kVersionColumnInset));
}

// Rebuilds the rows from entries_. While filling_ is set the change handlers return at once;
// otherwise they would take the inserted rows and preset ticks for the user's choices, before a
// row's item data names its entry.
void FirmwareDownloadUpdateDialog::FillList() {
  filling_ = true;
  list_.DeleteAllItems();
  int firstChecked = -1;
  int32_t count = KVArrayGetCount(entries_.get());
  for (int32_t index = 0; index < count; ++index) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries_.get(), index);
    if (!showAll && !FirmwareEntryFlag(entry, kFirmwareNewestKey)) continue;
    int item = list_.InsertItem(list_.GetItemCount(), u"");
    if (item < 0) continue;
    // Skipped entries make row and entry numbers differ, so the row stores its entry's index: if
    // entries 0 and 2 are shown, row 1 stores 2.
    list_.SetItemData(item, static_cast<DWORD_PTR>(index));
    list_.SetItemText(item, 1, FirmwareEntryTitle(entry));
    bool available = FirmwareEntryFlag(entry, kFirmwareUpdateAvailableKey);
    bool checked = available && FirmwareEntryFlag(entry, kFirmwareUpdateRequestedKey);
    // A version in the cache already has nothing to choose: no check box.
    if (available) {
      list_.SetCheck(item, checked);
    } else {
      // State image 0 means no image, so the row gets no box at all instead of an empty one.
      list_.SetItemState(item, INDEXTOSTATEIMAGEMASK(0), LVIS_STATEIMAGEMASK);
    }
    if (checked && firstChecked < 0) firstChecked = item;
  }
  filling_ = false;
  if (firstChecked >= 0) list_.EnsureVisible(firstChecked, FALSE);
  UpdateOKState();
  SetTimer(kFirmwareListTimer, kFirmwareListTimerMs);
}

void FirmwareDownloadUpdateDialog::OnTimer(UINT_PTR id) {
  if (id != kFirmwareListTimer) return;
  // The timer would repeat, so its first tick stops it.
  KillTimer(kFirmwareListTimer);
  CRect client;
  list_.GetClientRect(&client);
  // By now the client width leaves out a visible scroll bar, so the version column can take all
  // that remains without the earlier inset.
  list_.SetColumnWidth(1, std::max(0, client.Width() - list_.GetColumnWidth(0)));
  list_.EnsureVisible(std::max(0, list_.GetTopIndex()), FALSE);
}

// A cached version's check box does not change.
void FirmwareDownloadUpdateDialog::OnEntryChanging(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = FALSE;
  if (filling_ || !(change->uChanged & LVIF_STATE)) return;
  // The exclusive or leaves the bits that differ, so focus and selection changes pass and only
  // check-box changes are tested. A result of TRUE refuses the change, also for a row without an
  // entry.
  if ((change->uNewState ^ change->uOldState) & LVIS_STATEIMAGEMASK) {
    KVTypeRef entry = EntryOfItem(change->iItem);
    if (!entry || !FirmwareEntryFlag(entry, kFirmwareUpdateAvailableKey)) *result = TRUE;
  }
}

// The rows are never selected (the focus moves as usual); a check box that
// changed is the entry's request.
void FirmwareDownloadUpdateDialog::OnEntryChanged(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = 0;
  if (filling_ || !(change->uChanged & LVIF_STATE)) return;
  UINT changed = change->uNewState ^ change->uOldState;
  if ((changed & LVIS_SELECTED) && (change->uNewState & LVIS_SELECTED)) {
    // This call sends another change notification, but there the selected bit is off in the new
    // state, so it does not repeat.
    list_.SetItemState(change->iItem, 0, LVIS_SELECTED);
  }
  KVTypeRef entry = EntryOfItem(change->iItem);
  if (!entry || !(changed & LVIS_STATEIMAGEMASK)) return;
  KVDictionarySetValue(entry, kFirmwareUpdateRequestedKey,
                       list_.GetCheck(change->iItem) ? kKVBooleanTrue : kKVBooleanFalse);
  UpdateOKState();
}

// A click on a row toggles its check box (one on the box toggled it already).
void FirmwareDownloadUpdateDialog::OnEntryClick(NMHDR *header, LRESULT *result) {
  auto *click = reinterpret_cast<NMITEMACTIVATE *>(header);
  *result = 0;
  LVHITTESTINFO hit{click->ptAction, 0, -1, 0};
  // On the box itself the control has already toggled the tick, and a second toggle would undo it.
  if (list_.HitTest(&hit) < 0 || hit.flags == LVHT_ONITEMSTATEICON) return;
  // For a cached version this change is refused in OnEntryChanging, so the click has no effect.
  list_.SetCheck(hit.iItem, !list_.GetCheck(hit.iItem));
}

// Goes through the index stored in the row, so the rows must be refilled whenever the order of
// entries_ changes.
KVTypeRef FirmwareDownloadUpdateDialog::EntryOfItem(int item) const {
  if (item < 0 || item >= list_.GetItemCount()) return nullptr;
  return KVArrayGetValueAtIndex(entries_.get(), static_cast<int32_t>(list_.GetItemData(item)));
}

// Looks at all entries, not just the listed ones, and stops at the first that is both requested
// and available. A request left on a cached version does not count.
void FirmwareDownloadUpdateDialog::UpdateOKState() {
  bool requested = false;
  int32_t count = KVArrayGetCount(entries_.get());
  for (int32_t index = 0; index < count && !requested; ++index) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries_.get(), index);
    requested = FirmwareEntryFlag(entry, kFirmwareUpdateRequestedKey) &&
                FirmwareEntryFlag(entry, kFirmwareUpdateAvailableKey);
  }
  state_ = requested ? kFirmwareDownloadRequested : kFirmwareNothingRequested;
  SetControlText(this, IDOK, GeneralText(requested ? "Download" : "Continue"));
}

// ---- Details, Help, painting ----

void FirmwareDownloadUpdateDialog::OnDetails() {
  // Flipped before LayOut, which reads the flag for the prompt, the list and the button's title.
  detailsShown_ = !detailsShown_;
  LayOut(true);
}

void FirmwareDownloadUpdateDialog::LayOut(bool animate) {
  if (!prompt_) return;
  CString text = PromptText();
  prompt_->SetWindowText(text);
  // The prompt's new height must be settled first, because the list and the buttons are placed
  // from its bottom edge.
  WDLayoutManager::FitWindowHeightToText(prompt_, text, kMeasureWrap);
  RECT prompt = ControlRectInParent(prompt_);
  RECT icon = ControlRectInParent(GetDlgItem(IDC_FIRMWARE_ICON));
  RECT list = ControlRectInParent(&list_);
  int listTop = prompt.bottom + kListGap;
  list_.MoveWindow(prompt.left, listTop, prompt.right - prompt.left, list.bottom - list.top);
  list_.ShowWindow(detailsShown_ ? SW_SHOW : SW_HIDE);
  // With the list hidden, the lower of prompt and icon decides, so a short prompt does not pull
  // the buttons over the icon.
  int contentBottom =
      detailsShown_ ? listTop + (list.bottom - list.top) : std::max(prompt.bottom, icon.bottom);
  // With content ending at 300 and OK at 200, dy is 300 + 12 - 200 = 112. Buttons and dialog
  // height change by the same amount; hiding the list makes it negative and shrinks the dialog.
  int dy = contentBottom + kButtonsGap - ControlRectInParent(GetDlgItem(IDOK)).top;
  for (UINT id : kButtonRow) OffsetControl(this, id, 0, dy);
  SetControlText(
      this, IDC_FIRMWARE_DETAILS,
      GeneralText(detailsShown_ ? "SoftwareUpdateHideDetails" : "SoftwareUpdateShowDetails"));
  GrowWindowAnimated(this, 0, dy, animate);
}

void FirmwareDownloadUpdateDialog::OnHelpButton() {
  if (owner_) owner_->assistant.ShowHelp(this, kFirmwareHelpTopic);
}

void FirmwareDownloadUpdateDialog::OnPaint() {
  if (!internalCatalog_) {
    CDialog::OnPaint();
    return;
  }
  // Only one branch may begin the painting: CPaintDC marks the area as painted, so the base method
  // is not called as well. The brush is made on first use and kept for later paints.
  CPaintDC dc(this);
  if (!internalBrush_.GetSafeHandle()) internalBrush_.CreateSolidBrush(kInternalCatalogColor);
  CRect client;
  GetClientRect(&client);
  dc.FillRect(&client, &internalBrush_);
}
