// The single page of the base-station options assistant (setting code boMA):
// contact and location, the status light, the firmware update check and
// the storing of software updates on the station, each where the station
// has it. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/options_page.h"

// BOpt.
class BaseStationOptionsMiniAssistantPage : public MiniAssistantOptionsPage {
 public:
  explicit BaseStationOptionsMiniAssistantPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "BaseStationOptions"; }
  uint32_t GetPageCode() const override;
  int32_t StoreOptions() override;

  // The station's capabilities as the last layout found them.
  bool hasStatusLight = false;  // LEDC
  bool hasUpdateCheck = false;  // ChUp
  bool hasUpdateStore = false;  // suPR

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // The update frequency is enabled while the update check is on.
  void OnUpdateCheckClicked();
  // The bsUP box and its text in the wide column; false when the setting
  // has no name.
  bool AddUpdateStore();
};
