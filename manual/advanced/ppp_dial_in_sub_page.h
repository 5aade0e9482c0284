// PPPDialInSubPage: the PPP Dial-in tab of the Advanced section (code 84,
// stations with ReDI): whether a remote computer may dial in to the modem
// (bsDI) and its account (pdUN, the pdPW pair, pdAR, pdID, pdMC), which is
// enabled with bsDI. Stores only after the user changed something. GUI
// thread only.
#pragma once

#include <cstdint>

#include "manual/internet/internet_tab_page.h"
#include "manual/pages/page_codes.h"

class PPPDialInSubPage : public InternetTabPage {
 public:
  PPPDialInSubPage() { pageCode = kPageAdvanced + 4; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return 0; }
  void PopulateControls(bool firstPopulation) override;
  // With bsDI checked, the pdPW pair must match.
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  bool DialInChecked() const;
  void EnableAccount();
  // The rings before answering as a popup of 1 to 7, with the station's
  // number added (marked as its own) when it is none of them, so that it is
  // kept.
  void AddAnswerRingPopup();
  // The number chosen; -1 without a choice.
  int32_t ChosenAnswerRing() const;
};
