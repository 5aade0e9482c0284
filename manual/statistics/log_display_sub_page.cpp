/*
 * Collects a station's log lines in a three-column list and exports them as text. Lines come in as
 * arrays with WM_WD_LOGS_READY or singly through OnPropertyFetched, and both ways end in
 * AddLogRow, which only appends. InitLists notes whether the station has the monitor, and
 * OnSetActive weighs that with logReceived when deciding whether to request polling. logReceived
 * also holds back single lines until a first array has arrived. Leaving the page withdraws the
 * poll request.
 */
#include "manual/statistics/log_display_sub_page.h"

#include "app/alerts/alerts.h"
#include "app/controls/list_columns.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "core/text/text_names.h"
#include "platform/files/whole_file.h"
#include "platform/msg/msg_window.h"
#include "platform/ui/ui_file_dialog.h"
#include "core/kv/kv_errors.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_message_payloads.h"
#include "station/session/session_messages.h"
#include "station/settings/log_lines.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_LOG_DATE = 357;
constexpr UINT IDS_LOG_SEVERITY = 355;
constexpr UINT IDS_LOG_MESSAGE = 356;
constexpr UINT IDS_LOG_FILE_FILTER = 130;
constexpr UINT IDS_LOG_FILE_EXTENSION = 131;
constexpr int kDateColumnWidth = 100;
constexpr int kSeverityColumnWidth = 75;

// In the order of the list's columns, since AddLogRow uses the same index for the key and the
// cell.
constexpr const char *kColumnKeys[] = {"LOGS_DATE_COL", "LOGS_SEV_COL", "LOGS_MESSAGE_COL"};

CString ResourceText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

// Null when the control is missing or of another class; each caller checks for it.
CListCtrl *LogDisplaySubPage::List() { return dynamic_cast<CListCtrl *>(GetDlgItem(IDC_LOG_LIST)); }

BOOL LogDisplaySubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  // Lines still queued for the page when its window goes are freed.
  SetMessageDropHook(m_hWnd, SessionMessage_DropPayload);
  return TRUE;
}

bool LogDisplaySubPage::InitLists() {
  CListCtrl *list = List();
  if (!list) return false;
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  list->InsertColumn(0, ResourceText(IDS_LOG_DATE), LVCFMT_LEFT, kDateColumnWidth);
  list->InsertColumn(1, ResourceText(IDS_LOG_SEVERITY), LVCFMT_LEFT, kSeverityColumnWidth);
  // The width of 0 is a placeholder, as StretchLastColumn sizes this column next.
  list->InsertColumn(2, ResourceText(IDS_LOG_MESSAGE), LVCFMT_LEFT, 0);
  StretchLastColumn(list);
  // Kept for OnSetActive and the message handlers, so these rely on InitLists having run.
  monitorAvailable = session && session->HasCapability(C("AMon"));
  if (session && !session->IsFromConfigurationFile() && !monitorAvailable) session->PollNow();
  return true;
}

void LogDisplaySubPage::PopulateControls(bool) { firstPopulation = 0; }

BOOL LogDisplaySubPage::OnSetActive() {
  // PopulateControls must have cleared firstPopulation before polling can start. With the monitor
  // and a log already received no request is made, because OnPropertyFetched then delivers new
  // lines. Without the monitor each activation makes a request.
  bool polls = session && !session->IsFromConfigurationFile() && !firstPopulation &&
               !(monitorAvailable && logReceived);
  if (polls && GetSafeHwnd()) session->AddPollRequest(C("logm"), m_hWnd, kLogPollSeconds);
  return ConfigPage::OnSetActive();
}

BOOL LogDisplaySubPage::OnKillActive() {
  if (session && !session->IsFromConfigurationFile()) StopPolling();
  return ConfigPage::OnKillActive();
}

// Names the same code and window as AddPollRequest, which is how the request is matched. The
// window check matters because StatisticsPage::OnKillActive calls every page in its sheet,
// including one whose window has not been created yet.
void LogDisplaySubPage::StopPolling() {
  if (session && GetSafeHwnd()) session->RemovePollRequest(C("logm"), m_hWnd);
}

LRESULT LogDisplaySubPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WD_LOGS_READY) {
    // The array is ours from here on.
    KVOwned lines(reinterpret_cast<KVTypeRef>(lParam));
    // The array is released when this block ends, so OnLogsReady must not keep it or its rows. A
    // null payload is answered with kParamErr.
    OnLogsReady(lines.get());
    return lines.get() ? 0 : kParamErr;
  }
  if (message == WM_WD_LOGS_FAILED) {
    OnLogsFailed();
    return 0;
  }
  return ConfigPage::WindowProc(message, wParam, lParam);
}

void LogDisplaySubPage::OnLogsReady(KVTypeRef lines) {
  if (!lines) return;
  if (!IsWindowVisible() || !monitorAvailable) StopPolling();
  int32_t count = KVIsArray(lines) ? KVArrayGetCount(lines) : 0;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef row = KVArrayGetValueAtIndex(lines, i);
    // A null entry ends the batch; rows after it are not added.
    if (!row) break;
    AddLogRow(row);
  }
  fetchPending = 0;
  // Set even when the payload held no rows, so an empty log also opens the way for monitor lines.
  logReceived = 1;
}

// logReceived is left as it was, so after a failed first fetch the next activation can request the
// log again.
void LogDisplaySubPage::OnLogsFailed() {
  if (!IsWindowVisible() || !monitorAvailable) StopPolling();
  fetchPending = 0;
}

// Lines that arrive before the first full log are dropped.
void LogDisplaySubPage::OnPropertyFetched(KVTypeRef event) {
  if (!logReceived || !session) return;
  char *text = nullptr;
  if (KVExtractFormatted(event, &text, "%kC:utf8", C("logm")) != 0) return;
  // The parsed row and the key are both made from text and so must come before the free. The key
  // is the whole raw line, by which the session tells a repeated line from a new one.
  KVOwned parsed(Settings_ParseLogLine(text));
  KVOwned key(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
  free(text);
  if (parsed.get() && session->RecordSeenLogLine(key.get(), parsed.get())) AddLogRow(parsed.get());
}

void LogDisplaySubPage::AddLogRow(KVTypeRef row) {
  CListCtrl *list = List();
  if (!list) return;
  // All three texts are gathered before anything is inserted, so an incomplete line leaves no
  // partial row behind.
  CString columns[3];
  for (int i = 0; i < 3; ++i) {
    char *text = nullptr;
    if (KVExtractFormatted(row, &text, "%ks:utf8", kColumnKeys[i]) != 0) return;
    columns[i] = CString(text);
    free(text);
  }
  int item = list->InsertItem(list->GetItemCount(), columns[0]);
  list->SetItemText(item, 1, columns[1]);
  list->SetItemText(item, 2, columns[2]);
}

// Any selection narrows the result: with three rows and only the second selected, one line comes
// back; with none selected, all three do. An empty list gives an empty string.
std::string LogDisplaySubPage::LogText() {
  CListCtrl *list = List();
  if (!list) return {};
  bool onlySelected = list->GetSelectedCount() > 0;
  CString text;
  for (int item = 0; item < list->GetItemCount(); ++item) {
    if (onlySelected && !(list->GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED)) continue;
    text += list->GetItemText(item, 0) + u"\t" + list->GetItemText(item, 1) + u"\t" + list->GetItemText(item, 2) +
            u"\r\n";
  }
  return text.ToUtf8();
}

// Without a session the station name stays empty and the file name is formatted with that. The
// name goes through NameForFileName first because it becomes part of a file name. Cancelling the
// dialog writes nothing.
void LogDisplaySubPage::ExportLog() {
  std::string stationName;
  if (session) session->GetString(C("syNm"), stationName);
  CString fileName = FormatLocalized(GeneralText("LogFileNameWithoutExtension"),
                                     CString(NameForFileName(stationName).c_str()).GetString());
  CString extension = ResourceText(IDS_LOG_FILE_EXTENSION);
  CString filter = ResourceText(IDS_LOG_FILE_FILTER);
  CFileDialog dialog(FALSE, extension, fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING, filter,
                     this);
  if (dialog.DoModal() == IDOK) SaveLog(dialog.GetPathName().ToUtf8());
}

bool LogDisplaySubPage::SaveLog(const std::string &path) {
  // The text is complete before the file is touched, and it is written by size, without a
  // terminating zero.
  std::string text = LogText();
  if (ReplaceWholeFile(path.c_str(), text.data(), text.size()) == 0) return true;
  AlertWithText(CString(), GeneralText("LogExportFailed"), false, false);
  return false;
}

BOOL LogDisplaySubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word carries the control and the high word the notification; other notifications of
  // the button go on to the base class.
  if (LOWORD(wParam) == IDC_EXPORT_LOG && HIWORD(wParam) == BN_CLICKED) {
    ExportLog();
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}
