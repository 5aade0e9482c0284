/*
 * Maps property codes, and pairs of code and value, to localized texts by building string keys
 * from them. A display name is tried in its product form first and then under the plain code. A
 * value text comes from the time zone table or from a key of code and value, which is also the key
 * for the article check.
 */
#include "app/display/property_texts.h"

#include <string>

#include "app/display/product_names.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "station/files/time_zones.h"
#include "station/settings/wan_configuration.h"
#include "station/wcp/wcp_codes.h"

namespace {

using four_char_codes::C;

std::string CodeText(uint32_t code) {
  char text[kWCPCodeTextSize];
  return WCP_CodeToString(code, text);
}

bool HasProductForm(uint32_t code) {
  return code == C("bsEP") || code == C("bsUP") || code == C("syNm") || code == C("syPW");
}

}  // namespace

int32_t PropertyDisplayName(uint32_t code, CString *text, int32_t productId) {
  if (text == nullptr) return kStringLookupFailed;
  text->Empty();
  // Product id 0 means no known product, so the plain name is used. If the product form is not
  // found, text is still empty and the lookup further down takes over.
  if (HasProductForm(code) && productId != 0) {
    std::string format;
    if (SharedResourceWrangler::FindUTF8String((CodeText(code) + ".productName").c_str(), &format) ==
        kStringFound) {
      CString product;
      ProductNameForModel(productId, &product, true);
      *text = FormatLocalized(CString(format.c_str()), product.GetString());
    }
  }
  if (!text->IsEmpty()) return kStringFound;
  const int32_t result = SharedResourceWrangler::FindString(CodeText(code).c_str(), text);
  if (result != kStringFound) text->Empty();
  return result;
}

int32_t LocalizedPropertyValueText(uint32_t code, int64_t value, CString *text) {
  if (code == C("bsTZ")) {
    SharedResourceWrangler::EnsureLoaded();
    // The range is tested before the cast to 32 bits; otherwise 4294967296 would narrow to 0 and
    // name the zone at index 0.
    const char *zone =
        value >= 0 && value <= INT32_MAX ? GetTimeZoneName(static_cast<int32_t>(value)) : nullptr;
    if (zone == nullptr) return kStringKeyMissing;
    return GetLocalizedString(kTimeZoneNamesTable, zone, text);
  }
  // The key is built from what ConfigureMethodOf returns, not from the raw value.
  if (code == C("waCV")) value = ConfigureMethodOf(static_cast<int32_t>(value));
  // Code "bsUP" with value 2 looks up "bsUP.2", first in the labels table and then in the guest
  // network table.
  const std::string key = CodeText(code) + "." + std::to_string(value);
  const int32_t result = GetLocalizedString(kLabelsTable, key.c_str(), text);
  if (result == kStringFound) return result;
  return GetLocalizedString(kGuestNetworkTable, key.c_str(), text);
}

bool PropertyValueUsesAlternateArticle(uint32_t code, uint32_t value) {
  return UsesAlternateArticle((CodeText(code) + "." + std::to_string(value)).c_str());
}
