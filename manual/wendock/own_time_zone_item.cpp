/*
 * Offers the station's own time zone in a popup when the loaded table lacks it, and recognises
 * that choice later. Adding the item marks it with special item data; ShowsOwnTimeZone tests for
 * that mark, and KeepOwnTimeZone then clears the pending value.
 */
#include "manual/wendock/own_time_zone_item.h"

#include <cstdlib>
#include <string>

#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "station/files/time_zones.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// The extracted string belongs to the caller and is freed after copying; a missing zone gives an
// empty string.
std::string ZoneName(BaseStationConfigWin *session, int32_t mode) {
  char *name = nullptr;
  KVExtractFormatted(session->GetValue(C("timz"), mode), &name, "zoneName:utf8");
  std::string text = name ? name : "";
  free(name);
  return text;
}

}  // namespace

bool AddOwnTimeZoneItem(BaseStationConfigWin *session, CComboBox *popup, bool select) {
  if (session == nullptr || popup == nullptr) return false;
  const std::string own = ZoneName(session, kModeDevice);
  if (own.empty() || FindTimeZoneIndex(own.c_str()) >= 0) return false;
  const int index =
      popup->AddString(FormatLocalized(GeneralText("StationValueChoice"), CString(own.c_str()).GetString()));
  if (index < 0) return false;
  popup->SetItemData(index, kOwnTimeZoneItem);
  // A differing pending zone leaves the popup's selection untouched.
  if (select && ZoneName(session, kModeCurrent) == own) popup->SetCurSel(index);
  return true;
}

bool ShowsOwnTimeZone(CComboBox *popup) {
  return popup != nullptr && popup->GetCurSel() >= 0 && popup->GetItemData(popup->GetCurSel()) == kOwnTimeZoneItem;
}

// A null value withdraws the pending timz.
void KeepOwnTimeZone(BaseStationConfigWin *session) {
  if (session != nullptr) session->SetValue(C("timz"), nullptr);
}
