/*
 * Turns property codes into one localized sentence and shows it in an alert. Both functions stop
 * on an empty list, so the sentence never appears without names.
 */
#include "app/alerts/settings_not_kept.h"

#include "app/alerts/alerts.h"
#include "app/display/property_texts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "station/wcp/wcp_codes.h"

CString SettingsNotKeptText(const std::vector<uint32_t> &codes, int32_t productId) {
  if (codes.empty()) return CString();
  CString names;
  for (uint32_t code : codes) {
    CString name;
    // A failed lookup and an empty name both fall back to the code's text, so no code drops out of
    // the list.
    if (PropertyDisplayName(code, &name, productId) != 0 || name.IsEmpty()) {
      char text[kWCPCodeTextSize];
      name = CString(WCP_CodeToString(code, text));
    }
    if (!names.IsEmpty()) names += u", ";
    names += name;
  }
  return FormatLocalized(LocalizedText(kGeneralTextsTable, "SettingsNotKept").GetString(), names.GetString());
}

void ShowSettingsNotKeptAlert(const std::vector<uint32_t> &codes, int32_t productId) {
  if (codes.empty()) return;
  AlertWithText(CString(), SettingsNotKeptText(codes, productId), false, false);
}
