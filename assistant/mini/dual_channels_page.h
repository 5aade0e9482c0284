// The single page of the radio-channels mini assistant (setting code bsRC)
// of a dual-band station: the channel popup of each radio, labelled by its
// band. Finish writes a changed channel to the session's pending edits.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/options_page.h"

// DCha: the channels of radio 0 (popup bsR0) and radio 1 (bsR1).
class DualChannelsMiniAssistantPage : public MiniAssistantOptionsPage {
 public:
  explicit DualChannelsMiniAssistantPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "EditDualChannels"; }
  uint32_t GetPageCode() const override;
  int32_t StoreOptions() override;

 protected:
  void OnChannelsOpened(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  static constexpr int kRadios = 2;
  // The channel each popup was loaded with; a refill moves the items, so a
  // change is told by value.
  bool loaded_[kRadios] = {false, false};
  int32_t loadedChannel_[kRadios] = {0, 0};
};
