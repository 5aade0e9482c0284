/*
 * Keeps track of which WPS page owns the open session and sends the start and stop requests for
 * it. Ownership moves between the sheet's pages through TakeSession, and cancelling stops the
 * session only from the page that holds it.
 */
#include "assistant/mini/wps_pages.h"

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "assistant/mini/mini_assistant.h"
#include "platform/res/res_dialog_ids.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"

WPSMiniAssistantPage::WPSMiniAssistantPage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE) {}

void WPSMiniAssistantPage::TakeSession() {
  if (owner) {
    // The loop clears the flag on this page too, so it has to run before the flag is set below.
    for (MiniAssistantPage *page : owner->pages) {
      if (auto *wps = dynamic_cast<WPSMiniAssistantPage *>(page)) wps->ownsSession_ = false;
    }
  }
  ownsSession_ = true;
}

int32_t WPSMiniAssistantPage::RequestWPS(bool start, bool skipAccessListUpdate, HWND notify) {
  if (!session || !owner) return kBadArgumentErr;
  return session->RunWPSAsync(notify, owner->settings, start, skipAccessListUpdate);
}

void WPSMiniAssistantPage::OnCancel() {
  if (!ownsSession_) return;
  // Cleared before the stop goes out, so a repeated cancel sends no second request.
  ownsSession_ = false;
  RequestWPS(false, true, nullptr);
}

void WPSMiniAssistantPage::AlertFailure(int32_t err) {
  AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
}
