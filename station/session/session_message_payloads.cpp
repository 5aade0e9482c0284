/*
 * Maps each message that carries a heap payload to the parameter holding it and to the way it is
 * freed, one function doing the work and the other adapting it to the drop hook's signature.
 */
#include "station/session/session_message_payloads.h"

#include "core/kv/kv_object.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

void Release(uintptr_t object) {
  if (object != 0) KVRelease(reinterpret_cast<KVTypeRef>(object));
}

}  // namespace

void SessionMessage_ReleasePayload(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WD_CONFIG_READ_FAILED:
      delete reinterpret_cast<ReadRetryInfo *>(lParam);
      break;
    case WM_WD_LOGS_READY:
    case WM_WD_WPS_STATUS_READY:
      Release(static_cast<uintptr_t>(lParam));
      break;
    case WM_WD_SETTING_REFRESHED:
    case WM_WD_SETTING_REFRESH_FAILED:
    case WM_WD_MONITOR_EVENT:
      // These carry their object in wParam, unlike the two cases above.
      Release(wParam);
      break;
    default:
      break;
  }
}

void SessionMessage_DropPayload(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  SessionMessage_ReleasePayload(message, wParam, lParam);
}
