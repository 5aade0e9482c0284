/*
 * Reads single fields of a firmware entry into plain values and turns a failed read into a neutral
 * result, so callers need no error path. The title is built from the product and version readers.
 */
#include "utility/firmware_download/firmware_entry_fields.h"

#include "app/display/property_texts.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"

std::string FirmwareEntryText(KVTypeRef entry, const char *key) {
  char text[kStationConstantsMaxURL + 1] = {};
  if (KVExtractFormatted(entry, text, "%ks:*utf8", key, sizeof text) != 0) return {};
  return text;
}

bool FirmwareEntryFlag(KVTypeRef entry, KVTypeRef key) {
  // Compares with the shared true object, so a number 1 counts as false.
  return KVDictionaryGetValue(entry, key) == kKVBooleanTrue;
}

int32_t FirmwareEntryProduct(KVTypeRef entry) {
  int32_t product = 0;
  return KVExtractFormatted(entry, &product, "productID:int") == 0 ? product : 0;
}

CString FirmwareEntryTitle(KVTypeRef entry) {
  CString title;
  LocalizedPropertyValueText(four_char_codes::C("syWD"), FirmwareEntryProduct(entry), &title);
  // Without a product name the title is the version alone, with no leading blank.
  if (!title.IsEmpty()) title += u" ";
  title += CString(FirmwareEntryText(entry, "version").c_str());
  return title;
}

