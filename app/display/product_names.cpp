/*
 * Finds product names by id and inserts the short one into localized formats. The versions that
 * take a session only read its product id and pass on, so the lookups happen in
 * ProductNameForModel and LocalizedStringWithModelNameForKey. The article check is separate and
 * reads a numeric flag stored as text.
 */
#include "app/display/product_names.h"

#include <cstdlib>
#include <string>

#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

void ProductNameForModel(int32_t productId, CString *text, bool shortName) {
  if (text == nullptr) return;
  // Id 120 gives "bsSP.120" or "syWD.120". The labels table is asked first, then the guest network
  // table, and the generic text is the last resort.
  const std::string key = (shortName ? "bsSP." : "syWD.") + std::to_string(productId);
  if (GetLocalizedString(kLabelsTable, key.c_str(), text) == kStringFound) return;
  if (GetLocalizedString(kGuestNetworkTable, key.c_str(), text) == kStringFound) return;
  GetLocalizedString(kGeneralTextsTable, "BaseStation", text);
}

void ProductNameForStation(const BaseStationConfigWin *session, CString *text, bool shortName) {
  if (session != nullptr) ProductNameForModel(session->ProductId(), text, shortName);
}

void LocalizedStringWithModelNameForKey(int32_t productId, uint16_t tableId, const char *key,
                                        std::string *out) {
  if (out == nullptr) return;
  out->clear();
  CString format;
  if (GetLocalizedString(tableId, key, &format) != kStringFound) return;
  CString product;
  ProductNameForModel(productId, &product, true);
  *out = FormatLocalized(format, product.GetString()).ToUtf8();
}

void LocalizedStringWithModelName(int32_t productId, uint16_t tableId, const CString &key, std::string *out) {
  LocalizedStringWithModelNameForKey(productId, tableId, key.ToUtf8().c_str(), out);
}

void LocalizedStringWithProductName(const BaseStationConfigWin *session, uint16_t tableId, const CString &key,
                                    std::string *out) {
  // A null session leaves *out as it was, while a key missing from the table clears it.
  if (session != nullptr) LocalizedStringWithModelName(session->ProductId(), tableId, key, out);
}

bool UsesAlternateArticle(const char *key) {
  if (key == nullptr) return false;
  std::string flag;
  const std::string flagKey = std::string(key) + ".useAlternateArticle";
  if (SharedResourceWrangler::LookupUTF8String(kLabelsTable, flagKey.c_str(), &flag) != kStringFound)
    return false;
  // atoi gives 0 for text that does not start with a number, so such a flag counts as not set.
  return atoi(flag.c_str()) != 0;
}
