// The single page of the wireless options assistant (setting code woMA):
// the separate 5 GHz network name, country, multicast rate, transmit power,
// the group key timeout (modes 0 and 10 with WPA security only), wide
// channels, closed network and interference robustness, each where it
// applies. A country change writes syRe at once and rebuilds the page, as
// the other settings depend on it; an end without OK gives the session back
// its edits as they were before the first change. GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "assistant/mini/options_page.h"
#include "core/kv/kv_owned.h"

// The check box that labels the 5 GHz network name.
constexpr UINT IDC_SEPARATE_5GHZ_NAME = 28963;

// WOpt.
class WirelessOptionsMiniAssistantPage : public MiniAssistantOptionsPage {
 public:
  explicit WirelessOptionsMiniAssistantPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "WirelessOptions"; }
  // Whether any option applies; asked before the sheet is shown.
  bool HasContent() override;
  uint32_t GetPageCode() const override;
  // Every enabled property control, the 5 GHz name included.
  int32_t StoreOptions() override;
  BOOL OnWizardFinish() override;

  // The modes the last layout read.
  int32_t networkMode = 0;
  int32_t securityMode = 0;
  bool countryChanging = false;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // bsNM and bsSM into the fields; false when either cannot be read.
  bool ReadModes();
  // Whether the group key timeout applies to the modes read.
  bool ShowsGroupKeyTimeout() const;
  // The 5 GHz name field shows the common name, a name of its own, or, when
  // proposing (the user ticked the box), the common name marked " (5 GHz)".
  // Filled, it shows what the station holds: where the two names are read
  // from one radio (radios that each work in both bands) a mark shown then
  // would be written over that radio's name by OK untouched.
  void UpdateFiveGHzName(bool proposing);
  void OnCountryChanged();
  // A check box of the wide column with its explanation under it.
  void AddExplainedCheckBox(const std::string &keyPath, const char *textKey);
  std::string FiveGHzNamePath() const;
  std::string TwoGHzNamePath() const;
  // The session's edits (code -> changed value) before the first country
  // change, and their return.
  void KeepEdits();
  void GiveBackEdits();

  std::map<uint32_t, KVOwned> editsBeforeCountry_;
  bool countryChanged_ = false;
  bool finished_ = false;
};
