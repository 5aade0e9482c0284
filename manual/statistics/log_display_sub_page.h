// LogDisplaySubPage: the station's system log in a list (template 254), kept
// current by the session's poller while the page is shown and, on stations
// with the event monitor, by monitor events; Export Log writes the chosen or
// all rows to a tab-separated text file. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kLogHelpTopic = 2065;
constexpr UINT IDC_LOG_LIST = 1402;
constexpr UINT IDC_EXPORT_LOG = 1452;
// How often the log is polled while the page is shown.
constexpr int64_t kLogPollSeconds = 5;

class LogDisplaySubPage : public ConfigPage {
 public:
  LogDisplaySubPage() { pageCode = kPageLogs; }

  // The list's columns; polls at once for a live station without the
  // monitor. False without the list.
  bool InitLists() override;
  // The rows stay: only firstPopulation is cleared.
  void PopulateControls(bool firstPopulation) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  // A monitor event's log line, shown unless seen before.
  void OnPropertyFetched(KVTypeRef event) override;
  int32_t GetHelpTopicId() override { return kLogHelpTopic; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Appends a parsed log line; nothing unless it has all three columns.
  void AddLogRow(KVTypeRef row);
  // The selected rows, else all, as "date\tseverity\tmessage\r\n" lines.
  std::string LogText();
  // Export Log: asks for the file and saves the log there.
  void ExportLog();
  // Replaces the file with LogText (an old file stays when that fails);
  // alerts and is false on failure.
  bool SaveLog(const std::string &path);

  int fetchPending = 0;
  int logReceived = 0;
  bool monitorAvailable = false;

 private:
  CListCtrl *List();
  void StopPolling();
  void OnLogsReady(KVTypeRef lines);
  void OnLogsFailed();
};
