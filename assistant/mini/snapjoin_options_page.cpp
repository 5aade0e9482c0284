/*
 * Lays out the options for joining clients and keeps the list of ignored devices in step with the
 * station. BuildLayout fills the list from the sjcf setting that the session holds. A removal
 * takes several steps: OnRemoveClicked sends a request, its answer arrives as a window message,
 * OnIgnoreDone then asks for sjcf again, and OnRefreshed rebuilds the rows from the new value. Row
 * numbers stand for positions in the ignoredDevices dictionary, so list and dictionary must be
 * walked in the same order. StoreOptions writes the two boxes.
 */
#include "assistant/mini/snapjoin_options_page.h"

#include <vector>

#include "app/display/product_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_message_payloads.h"
#include "station/session/session_messages.h"

using four_char_codes::C;

namespace {

constexpr int32_t kPageMargin = 10;
constexpr int32_t kRemoveDrop = 5;
constexpr int32_t kBelowList = 10;
constexpr char kListName[] = "bsEC.ignoreTable";
constexpr char kRemoveName[] = "removeButton";

}  // namespace

BEGIN_MESSAGE_MAP(SnapJoinOptionsMiniAssistantPage, MiniAssistantOptionsPage)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_IGNORED_DEVICES, OnIgnoredDeviceChanged)
ON_MESSAGE(WM_WD_ENROLLEE_IGNORE_DONE, OnIgnoreDone)
ON_MESSAGE(WM_WD_ENROLLEE_IGNORE_FAILED, OnIgnoreFailed)
ON_MESSAGE(WM_WD_SETTING_REFRESHED, OnRefreshed)
ON_MESSAGE(WM_WD_SETTING_REFRESH_FAILED, OnRefreshFailed)
END_MESSAGE_MAP()

SnapJoinOptionsMiniAssistantPage::SnapJoinOptionsMiniAssistantPage(BaseStationConfigWin *session)
    : MiniAssistantOptionsPage(session) {}

uint32_t SnapJoinOptionsMiniAssistantPage::GetPageCode() const {
  return C("Snap");
}

// The key also names the text block; OnEnrolmentClicked finds the bsEP text by it.
void SnapJoinOptionsMiniAssistantPage::AddProductTextBlock(const char *key) {
  std::string text;
  LocalizedStringWithModelNameForKey(session->ProductId(), kLabelsTable, key, &text);
  layout.AddTextBlockAt(key, CString(text.c_str()), layout.ColumnX(), 0, false, false, false);
}

bool SnapJoinOptionsMiniAssistantPage::BuildLayout() {
  if (!session || !owner) return false;
  layout.Reset();
  // Column position and width are changed below and put back before the result is checked, so a
  // build that fails restores them too.
  const int32_t columnX = layout.ColumnX();
  const int32_t columnWidth = layout.ColumnWidth();
  CRect client;
  GetClientRect(&client);
  layout.SetCursorX(kPageMargin);
  layout.SetColumnWidth(client.Width() - 2 * kPageMargin);
  AddProductTextBlock("bsEC.description");
  layout.AddPropertyControlByCode(C("bsEC"), true, false, 0, false);
  layout.Indent();
  layout.SetColumnWidth(client.Width() - 2 * kPageMargin - WDLayoutManager::kIndentStep);
  bool built = layout.AddPropertyControlByCode(C("bsEP"), true, false, 0, false) != nullptr;
  if (built) {
    AddProductTextBlock("bsEP.description");
    layout.Outdent();
    layout.SetColumnWidth(client.Width() - 2 * kPageMargin);
    CListCtrl *list = layout.AddListControl(kListName, LocalizedText(kGeneralTextsTable, "CorvaWiFiConnectIgnore"),
                                            static_cast<int32_t>(IDC_IGNORED_DEVICES));
    CRect listRect;
    if (list) {
      // listRect serves twice: its client width sizes the single column, then it holds the list's
      // place on the page, from which the Remove button takes its left edge.
      list->GetClientRect(&listRect);
      list->InsertColumn(0, u"", LVCFMT_LEFT, listRect.Width());
      list->GetWindowRect(&listRect);
      ScreenToClient(&listRect);
    }
    layout.AddVerticalSpace(kRemoveDrop);
    if (CButton *remove = layout.AddPushButton(kRemoveName, LocalizedText(kGeneralTextsTable, "Remove"), nullptr,
                                               static_cast<int32_t>(IDC_REMOVE_IGNORED_DEVICE))) {
      // Under the list's left edge.
      CRect rect;
      remove->GetWindowRect(&rect);
      ScreenToClient(&rect);
      if (list) remove->MoveWindow(listRect.left, rect.top, rect.Width(), rect.Height());
      remove->EnableWindow(FALSE);
    }
    layout.AddVerticalSpace(kBelowList);
    // Without sjcf this gives false and the whole page counts as not built.
    built = FillIgnoredDevices();
  }
  layout.SetCursorX(columnX);
  layout.SetColumnWidth(columnWidth);
  if (!built) return false;
  OnEnrolmentClicked();
  EndLayout();
  return true;
}

// An empty dictionary counts as none, so callers that get a pointer have at least one device to
// walk.
KVTypeRef SnapJoinOptionsMiniAssistantPage::IgnoredDevices() const {
  KVTypeRef config = session->GetValue(C("sjcf"));
  if (!KVIsDictionary(config)) return nullptr;
  KVTypeRef devices = KVDictionaryGetValue(config, KVSTR("ignoredDevices"));
  return KVIsDictionary(devices) && KVDictionaryGetCount(devices) > 0 ? devices : nullptr;
}

bool SnapJoinOptionsMiniAssistantPage::FillIgnoredDevices() {
  // Checked before the rows are deleted: if sjcf is gone after a refresh, the old rows stay.
  if (!KVIsDictionary(session->GetValue(C("sjcf")))) return false;
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_IGNORED_DEVICES));
  if (!list) return true;
  list->DeleteAllItems();
  selectedIgnoredRow = -1;
  if (CWnd *remove = GetDlgItem(IDC_REMOVE_IGNORED_DEVICE)) remove->EnableWindow(FALSE);
  KVTypeRef devices = IgnoredDevices();
  if (!devices) return true;
  const int32_t count = KVDictionaryGetCount(devices);
  std::vector<KVTypeRef> values(static_cast<size_t>(count));
  if (KVDictionaryGetKeysAndValues(devices, nullptr, values.data()) != 0) return true;
  for (KVTypeRef device : values) {
    std::string name;
    // A device that is not a dictionary still gets a row, with an empty name. Skipping it would
    // shift the rows below, and Remove would then act on a different device.
    if (KVIsDictionary(device)) name = StringText(KVDictionaryGetValue(device, KVSTR("name")));
    list->InsertItem(list->GetItemCount(), CString(name.c_str()));
  }
  return true;
}

// The bsEC click goes on to the base class after the update, while the Remove click ends here.
BOOL SnapJoinOptionsMiniAssistantPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT notification = HIWORD(wParam);
  if (notification == BN_CLICKED && IsFromControl(C("bsEC"), lParam)) {
    OnEnrolmentClicked();
  } else if (notification == BN_CLICKED && LOWORD(wParam) == IDC_REMOVE_IGNORED_DEVICE) {
    OnRemoveClicked();
    return TRUE;
  }
  return MiniAssistantOptionsPage::OnCommand(wParam, lParam);
}

void SnapJoinOptionsMiniAssistantPage::OnEnrolmentClicked() {
  const bool enabled = IsChecked(C("bsEC"));
  layout.EnableProperty(C("bsEP"), enabled);
  if (CWnd *text = layout.FindTextBlock("bsEP.description", false)) text->EnableWindow(enabled);
}

void SnapJoinOptionsMiniAssistantPage::OnIgnoredDeviceChanged(NMHDR *, LRESULT *result) {
  *result = 0;
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_IGNORED_DEVICES));
  if (!list) return;
  // With rows 1 and 3 selected this holds 1, but Remove stays disabled, because a removal takes
  // exactly one device.
  selectedIgnoredRow = list->GetNextItem(-1, LVNI_SELECTED);
  if (CWnd *remove = GetDlgItem(IDC_REMOVE_IGNORED_DEVICE)) remove->EnableWindow(list->GetSelectedCount() == 1);
}

void SnapJoinOptionsMiniAssistantPage::OnRemoveClicked() {
  KVTypeRef devices = IgnoredDevices();
  // The devices are read again here, since the setting may have changed after the list was filled;
  // the range check keeps an outdated row from indexing past the values.
  if (!devices || selectedIgnoredRow < 0 || selectedIgnoredRow >= KVDictionaryGetCount(devices)) return;
  std::vector<KVTypeRef> values(static_cast<size_t>(KVDictionaryGetCount(devices)));
  if (KVDictionaryGetKeysAndValues(devices, nullptr, values.data()) != 0) return;
  // One removal at a time: the rows stand until the station answered.
  if (session->SetEnrolleeIgnoredAsync(values[static_cast<size_t>(selectedIgnoredRow)], false, m_hWnd) == 0) {
    if (CWnd *remove = GetDlgItem(IDC_REMOVE_IGNORED_DEVICE)) remove->EnableWindow(FALSE);
  }
}

// The answer only confirms the removal; the rows change in OnRefreshed, once the new sjcf is in.
LRESULT SnapJoinOptionsMiniAssistantPage::OnIgnoreDone(WPARAM, LPARAM) {
  KVOwned codes;
  if (KVCreateFormatted(nullptr, codes.out(), "[%C]", C("sjcf")) == 0) session->RefreshSettingsAsync(codes.get(), m_hWnd);
  return 0;
}

LRESULT SnapJoinOptionsMiniAssistantPage::OnIgnoreFailed(WPARAM, LPARAM) {
  // The rows stand; the selected one can be removed again.
  auto *list = dynamic_cast<CListCtrl *>(GetDlgItem(IDC_IGNORED_DEVICES));
  CWnd *remove = GetDlgItem(IDC_REMOVE_IGNORED_DEVICE);
  if (list && remove) remove->EnableWindow(list->GetSelectedCount() == 1);
  return 0;
}

// The payload has to be released on success and on failure alike. The rows come from the session,
// not from the message, so it can go first.
LRESULT SnapJoinOptionsMiniAssistantPage::OnRefreshed(WPARAM wParam, LPARAM lParam) {
  SessionMessage_ReleasePayload(WM_WD_SETTING_REFRESHED, wParam, lParam);
  FillIgnoredDevices();
  return 0;
}

LRESULT SnapJoinOptionsMiniAssistantPage::OnRefreshFailed(WPARAM wParam, LPARAM lParam) {
  SessionMessage_ReleasePayload(WM_WD_SETTING_REFRESH_FAILED, wParam, lParam);
  return 0;
}

// bsEP is stored only while bsEC is checked; otherwise its stored value is left alone. An error
// from bsEC stops before bsEP.
int32_t SnapJoinOptionsMiniAssistantPage::StoreOptions() {
  if (int32_t err = layout.StoreProperty(C("bsEC")); err != 0) return err;
  return IsChecked(C("bsEC")) ? layout.StoreProperty(C("bsEP")) : 0;
}
