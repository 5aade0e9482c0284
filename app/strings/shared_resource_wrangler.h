// The localized string tables: eight XML property lists of key -> text
// (resource type STRINGS_PLIST), each loaded on its first use, and the KVB0
// time-zone table (TIMEZONEPLIST), loaded with the first of them; all kept
// until ReleaseAll. The time-zone table is handed to the station library,
// whose GetTimeZoneTable answers for it.
//
// Keys and texts are UTF-8; the CString forms convert to UTF-16. GUI thread
// only: no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/kv/kv_object.h"
#include "platform/ui/ui_string.h"

// Results of the lookups.
constexpr int32_t kStringFound = 0;
constexpr int32_t kStringKeyMissing = -5;    // the table has no such key
constexpr int32_t kStringLookupFailed = -1;  // unknown or unloaded table, bad key, value not a text

class SharedResourceWrangler {
 public:
  // The bytes of a resource by type name and integer id; false when absent.
  using ResourceFinder =
      std::function<bool(const char16_t *type, uint16_t id, const void **bytes, size_t *size)>;

  // Out untouched unless found.
  static int32_t LookupUTF8String(uint16_t tableId, const char *key, std::string *out);
  // Out replaced by the text, emptied on kStringLookupFailed, untouched on
  // kStringKeyMissing.
  static int32_t LookupString(uint16_t tableId, const char *key, CString *out);
  // Searches the string tables but the time-zone names, in a fixed order;
  // a table that cannot answer is passed over like one without the key.
  // When none has it, out is the key itself and the result kStringKeyMissing.
  static int32_t FindUTF8String(const char *key, std::string *out);
  static int32_t FindString(const char *key, CString *out);

  // The dictionary of a string table (borrowed), loading it when it is
  // missing; null for an unknown id or a table that did not load.
  static KVTypeRef Table(uint16_t tableId);
  // Loads every table now that is not loaded.
  static void EnsureLoaded();
  // Releases every table; a later lookup loads them again.
  static void ReleaseAll();

  // Where the tables come from (null: the program's linked resources). The
  // tables loaded are released.
  static void SetResourceFinder(ResourceFinder finder);
};

// SharedResourceWrangler::LookupString and LookupUTF8String.
int32_t GetLocalizedString(uint16_t tableId, const char *key, CString *out);
int32_t GetLocalizedStringUTF8(uint16_t tableId, const char *key, std::string &out);
// The text under key; empty when the table or key is missing.
CString LocalizedText(uint16_t tableId, const char *key);
// LocalizedText of the general texts table (windows and alerts).
CString GeneralText(const char *key);
