// The single page of the host names assistant (setting code hoMA): the
// station's local host name and, where the station has it, the dynamic
// global host name with its account. The registration fields (wbRD, wbRU,
// wbRP) show when Ctrl is held as the page is built or when they hold
// values of their own; without them Finish copies each host value that is
// an edit into its registration field. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/options_page.h"

// Host.
class HostnamesMiniAssistantPage : public MiniAssistantOptionsPage {
 public:
  explicit HostnamesMiniAssistantPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "BaseStationHostname"; }
  uint32_t GetPageCode() const override;
  int32_t StoreOptions() override;

  // Whether the global host name (wbEn) applies to the station, as the last
  // layout found.
  bool wideAreaHostname = false;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // The syDN field with the station's host name, or one made from its
  // name, and ".local" beside it; false when a read failed.
  bool AddLocalHostName();
  // The global host name group; false when a read failed.
  bool AddWideAreaHostName();
  // Whether a registration value is set and differs from its host value;
  // a failed read ends with false in *ok.
  bool RegistrationDiffers(bool *ok);
  // The host and registration fields follow the wbEn box.
  void OnWideAreaClicked();
};
