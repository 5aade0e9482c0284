/*
 * Converts between key-value table rows, the fixed-size MAC entry record and display text. The
 * helpers share no state, and the record's description always ends in a NUL when set here.
 */
#include "manual/editors/mac_entry_input.h"

#include <cstring>
#include <string>

#include "app/display/text_forms.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_hex.h"
#include "station/model/table_records.h"

void SetMACEntryDescription(MACEntryInput *entry, const char *text) {
  std::string cut = text ? text : "";
  TruncateUTF8(&cut, kMACEntryDescriptionBytes);
  // Zeroing all 34 bytes first supplies the NUL, as at most 33 are copied after it, and leaves no
  // bytes of a longer old description.
  std::memset(entry->description, 0, sizeof entry->description);
  std::memcpy(entry->description, cut.data(), cut.size() < kMACEntryDescriptionBytes ? cut.size() : kMACEntryDescriptionBytes);
}

bool ReadMACEntryInput(KVTypeRef entries, int32_t index, MACEntryInput *input) {
  *input = MACEntryInput{};
  return Settings_GetMACEntry(KVArrayGetValueAtIndex(entries, index), input->mac, input->description,
                              sizeof input->description);
}

int32_t FindMACEntry(KVTypeRef entries, int32_t from, const uint8_t mac[6], const char *skipKey, bool *unreadable) {
  *unreadable = false;
  // The key object is built once for the whole search and released on every return path. With a
  // null skipKey no entry is skipped.
  KVOwned skip(skipKey ? KVStringCreateWithCString(nullptr, skipKey, kKVStringEncodingUTF8) : nullptr);
  const int32_t count = KVArrayGetCount(entries);
  for (int32_t i = from; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries, i);
    if (skip.get() && KVDictionaryGetValue(entry, skip.get())) continue;
    uint8_t listed[6];
    char description[kMACEntryDescriptionBytes + 1];
    // The search ends here even if a later entry would match, so callers must check *unreadable
    // before taking -1 as "not listed".
    if (!Settings_GetMACEntry(entry, listed, description, sizeof description)) {
      *unreadable = true;
      return -1;
    }
    if (std::memcmp(listed, mac, 6) == 0) return i;
  }
  return -1;
}

std::string MACEntryText(const uint8_t mac[6]) {
  // Twelve hex digits, five colons and the NUL make 18 characters.
  char text[3 * 6];
  return MACAddressToText(mac, 6, text);
}
