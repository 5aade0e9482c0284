// SummarySubPage: the first tab of the Wendock section (sub-page 0): the
// station's name, status with its light, firmware version with an update
// button when the catalogue knows newer firmware, serial number and MAC
// addresses, printer, wireless network, clients and Internet connection, as
// read-only rows. While it is shown on a station without an event monitor,
// the session polls the station's status for it. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kSummaryHelpTopic = 2042;
// Beside the version row: update to the catalogue's newest firmware.
constexpr UINT IDC_SUMMARY_UPDATE_FIRMWARE = 28752;
// Beside the status row: its light, which shows the station's problems.
constexpr UINT IDC_SUMMARY_STATUS_LIGHT = 28754;
// The command of the window holding the sheet that updates to the newest
// firmware of the catalogue.
constexpr UINT ID_UPDATE_TO_NEWEST_FIRMWARE_COMMAND = 32800;
// Status poll intervals, seconds.
constexpr int64_t kStatusPollWithProblems = 5;
constexpr int64_t kStatusPollQuiet = 10;

class SummarySubPage : public ConfigPage {
 public:
  SummarySubPage() { pageCode = kPageWendock; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kSummaryHelpTopic; }
  // Unless guarded, stores and refreshes every page; then starts the
  // status poll when the station needs one.
  BOOL OnSetActive() override;
  // Ends the poll; stores and checks nothing.
  BOOL OnKillActive() override;
  void OnSettingUpdated(uint32_t code, intptr_t extra) override;
  void PopulateControls(bool firstPopulation) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The bsRC row shows the channels, as wide as their text.
  void UpdateChannelText();
  // The version row between syVs and the source version srcv.
  void ToggleSourceVersion();
  // Whether this page asks the session to poll the station's status.
  bool NeedsStatusPoll();

  // While set, showing the page neither stores nor refreshes the pages.
  uint8_t activationGuard = 0;
  int showSourceVersion = 0;

 protected:
  // The poller's results (1243, 1244).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // Rows 2 and 3: status, version, identity, power or printer; false when a
  // read ends the build.
  bool AddStationRows();
  void AddStatusRow();
  void AddVersionRow();
  bool AddAddressRows();
  bool AddPowerOrPrinterRow();
  bool AddPrinterRow();
  void AddNetworkRows(int32_t mode);
  void AddInternetRows();
  void OnStatusReady(bool changed);
  void RemovePollIfHidden();
};
