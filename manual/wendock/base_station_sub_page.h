// BaseStationSubPage: the station's own identity and administration in the
// Wendock section (sub-page 3): its name, its local host name (edited in a
// mini assistant), the administration password and whether this computer
// remembers it, automatic time and the time zone, and setup over the WAN
// port and over the Internet; and the base-station options assistant.
//
// The password is remembered only once the station took it: storing hands
// it to the sheet, whose window stores it after a successful write.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kBaseStationHelpTopic = 2048;
constexpr UINT IDC_AUTOMATIC_TIME = 28976;
constexpr UINT IDC_BASE_STATION_OPTIONS = 28977;
constexpr UINT IDC_EDIT_HOST_NAME = 28978;
constexpr UINT IDC_REMEMBER_PASSWORD = 29264;

class BaseStationSubPage : public ConfigPage {
 public:
  BaseStationSubPage() { pageCode = kPageWendock + 3; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kBaseStationHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // The password pair must match (not for a configuration file).
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  BOOL OnKillActive() override { return StoreOnKillActive(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The handlers.
  void OnAutomaticTimeClicked();
  // checked: the new state of bsWC. Turning it off while this computer
  // reaches the station over the WAN asks first.
  void OnWanSetupClicked(bool checked);
  void OnNameChanged();
  void EditHostName();
  void OpenOptions();

  uint8_t hasClock = 0;
  uint8_t wideAreaSetupChecked = 0;
  uint8_t refreshingAfterConflict = 0;
  uint8_t rememberPassword = 0;
  uint8_t hostNameEdited = 0;

 private:
  bool IsChecked(UINT id) const;
  bool IsCodeChecked(uint32_t code) const;
  // The host name row and its Edit button; false when a read fails.
  bool AddHostNameRow();
  void ShowHostName(const std::string &hostName);
  void AddRememberPasswordBox();
  // bsWC and wbAC; the wbAC box follows bsWC.
  void AddWanSetupBoxes();
  void EnableWideAreaSetup(bool wanSetup);
  // Runs the mini assistant of the code; true when it ended with Finish.
  bool RunMiniAssistant(uint32_t code);
  CComboBox *TimeZonePopup();
};
