// AudioPage: the Music section of the manual configuration (code 32), shown
// only for stations with audio; AudioSubPage holds its controls: streaming
// on, streaming over Ethernet, the speaker's name and password. GUI thread
// only.
#pragma once

#include <cstdint>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/res/res_dialog_ids.h"

constexpr int32_t kAudioHelpTopic = 2121;

class AudioSubPage : public ConfigPage {
 public:
  AudioSubPage() { pageCode = kPageMusic; }

  BOOL OnInitDialog() override;
  void PopulateControls(bool firstPopulation) override;
  // A mismatching password pair alerts (with reportErrors) and focuses it.
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  int32_t GetHelpTopicId() override { return kAudioHelpTopic; }
  BOOL OnKillActive() override { return StoreOnKillActive(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // Enables and fills the controls that depend on streaming being on and on
  // the network mode of the current radio.
  void UpdateAudioControls();

  // The last state the user gave streaming over Ethernet, given back to the
  // box when streaming is turned on again.
  uint8_t rememberedEthernetAudio = 0;

 private:
  // Whether streaming and the network mode, which the Ethernet box follows,
  // are as the station holds them.
  bool RuleFollowsTheStation();
};

class AudioPage : public ConfigPage {
 public:
  AudioPage() : ConfigPage(IDD_SECTION_PAGE) { pageCode = kPageMusic; }

  bool CreateSubPages() override;
  // The one sub-page for every code, once it is in the sheet.
  ConfigPage *GetSubPage(int32_t code) override;

  AudioSubPage audioSubPage;
};
