/*
 * Turns string-table keys, catalogue entries and radio descriptions into what a page shows or
 * checks. No state is kept here: the session supplies the product put into a text, and the result
 * goes to the caller, into the layout passed in or into an alert.
 */
#include "assistant/pages/page_texts.h"

#include <algorithm>
#include <string>

#include "app/alerts/alerts.h"
#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "app/layout/layout_manager.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/catalog/catalog_lookup.h"
#include "station/session/base_station_config_win.h"

CString PageTextWithProduct(BaseStationConfigWin *session, const char16_t *key) {
  std::string text;
  LocalizedStringWithProductName(session, kPageTitlesTable, key, &text);
  return CString(text.c_str());
}

void AlertMissingStationName(BaseStationConfigWin *session) {
  // Without a session the product is 0, and the article check and the warning's model name both
  // work from that value.
  const int32_t product = session ? session->ProductId() : 0;
  const bool alternate =
      PropertyValueUsesAlternateArticle(four_char_codes::C("syWD"), static_cast<uint32_t>(product));
  std::string warning;
  LocalizedStringWithModelNameForKey(
      product, kPageTitlesTable,
      alternate ? "genericMissingNameWarning.alternateArticle" : "genericMissingNameWarning", &warning);
  AlertWithText(CString(), CString(warning.c_str()), false, false);
}

size_t CatalogByteLimit(uint32_t code) {
  const PropertyDescriptor *descriptor = nullptr;
  // A negative maximum is caught before the cast, since -1 as a size_t would become the largest
  // value there is; like a failed lookup it ends as 0.
  if (Catalog_GetDescriptor(code, &descriptor) != 0 || !descriptor || descriptor->maximum < 0) return 0;
  return static_cast<size_t>(descriptor->maximum);
}

bool AddDescribedRadios(WDLayoutManager &layout, const std::vector<DescribedRadio> &radios, int32_t spacing) {
  KVOwned choices(KVArrayCreateStandard());
  for (const DescribedRadio &radio : radios) {
    KVTypeRef choice = nullptr;
    if (CreateRadioChoiceInfo(&choice, radio.title.ToUtf8().c_str(), static_cast<int32_t>(radio.id),
                              radio.description.ToUtf8().c_str(), radio.descriptionId) != 0) {
      return false;
    }
    KVArrayAppendValue(choices.get(), choice);
    KVRelease(choice);
  }
  // The layout is touched after all the choices exist, so a failure part-way adds no radio.
  layout.AddRadioChoices(CString(), choices.get(), spacing, 0);
  return true;
}

void AddSpaceBeforeChoices(WDLayoutManager &layout) {
  constexpr int32_t kChoicesTop = 100;
  constexpr int32_t kMaximumHeaderSpace = 40;
  // With the cursor at 30, the 70 left are cut to 40; at 80 the space is 20.
  layout.AddVerticalSpace(std::min(kMaximumHeaderSpace, kChoicesTop - layout.CursorY()));
}
