// For the sweeps that leave the assistant's pages untouched: this computer's
// country, and what a write changed in the station's store (one line a
// setting, but for those every write sends whatever was edited).
#pragma once

#include <set>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "platform/locale/locale_info.h"
#include "tests/support/kv_compact_xml.h"

// This computer's country: Germany, region 16.
inline const ComputerLocaleProvider kInGermany = {nullptr, [](std::string *code) {
                                                    *code = "DEU";
                                                    return true;
                                                  }};

inline const std::set<std::string> kEveryWriteSends = {"ctim", "time", "lcVs", "WAU ", "acFN",
                                                       "acRI", "acRB", "timz", "Prof"};

// "<code> was <before> now <after>" for each setting whose value differs.
inline std::string SettingsChangedByWrite(KVTypeRef before, KVTypeRef after) {
  std::string codes;
  const int32_t count = KVDictionaryGetCount(after);
  std::vector<KVTypeRef> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
  KVDictionaryGetKeysAndValues(after, keys.data(), values.data());
  for (int32_t i = 0; i < count; ++i) {
    const std::string code = KVStringGetCStringPtr(keys[i], kKVStringEncodingUTF8);
    KVTypeRef held = KVDictionaryGetValue(before, keys[i]);
    if (kEveryWriteSends.count(code) == 0 && (held == nullptr || !KVEqual(held, values[i]))) {
      codes += code + " was " + (held ? CompactXML(held) : "(none)") + " now " + CompactXML(values[i]) + "\n";
    }
  }
  return codes;
}
