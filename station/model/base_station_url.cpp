// Station URLs: {scheme, host, baseStations: [{address, ...}, ...]}.
#include "station/model/base_station_url.h"

#include <cstring>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/text/url_text.h"

namespace {

// Turns a station link into a dictionary with the scheme, the host and a list of station entries.
// ParseBaseStationURL splits the link, stores the fixed parts and hands the empty list to
// ParseQuery, which walks the query once from left to right, decodes each value and writes it into
// the entry opened last. Parameter order therefore decides which station a value belongs to:
// "address=1&raNm=x&address=2" gives two entries, with raNm in the first.
constexpr size_t kParameterLimit = 256;
constexpr char kAddressKey[] = "address";

// A null text becomes the empty string, so it must come with length 0; the length is passed on
// unchanged.
KVTypeRef TextObject(const char *text, size_t length) {
  return KVStringCreateWithBytes(nullptr, text != nullptr ? text : "", static_cast<int32_t>(length),
                                 kKVStringEncodingUTF8, false);
}

int32_t SetText(KVTypeRef dictionary, const char *key, size_t keyLength, const char *text, size_t length) {
  KVOwned keyObject(TextObject(key, keyLength));
  KVOwned value(TextObject(text, length));
  if (keyObject.get() == nullptr || value.get() == nullptr) return kNoMemoryErr;
  return KVDictionarySetValue(dictionary, keyObject.get(), value.get());
}

int32_t ParseQuery(const URLParts &parts, KVTypeRef stations) {
  if (parts.query == nullptr) return 0;
  const char *cursor = parts.query;
  const char *end = parts.query + parts.queryLength;
  KVTypeRef entry = nullptr;  // borrowed from stations
  while (cursor < end) {
    const char *key = nullptr;
    const char *value = nullptr;
    size_t keyLength = 0;
    size_t valueLength = 0;
    // Moves cursor past the parameter it returns, which is what ends the loop. kNotFoundErr means
    // no further parameter and counts as success.
    int32_t err = NextQueryParameter(cursor, end, &key, &keyLength, &value, &valueLength, &cursor);
    if (err == kNotFoundErr) break;
    if (err != 0) return err;
    char decoded[kParameterLimit];
    size_t decodedLength = 0;
    size_t count = 0;
    // Only the value is decoded; the key goes into the entry as it stands in the link.
    err = PercentDecode(value, valueLength, decoded, sizeof(decoded), &decodedLength, &count);
    if (err != 0) return err;
    bool addressKey = keyLength <= strlen(kAddressKey) && strncmp(key, kAddressKey, keyLength) == 0;
    // The first parameter opens an entry whatever its key is, so entry is never null when SetText
    // uses it.
    if (entry == nullptr || addressKey) {
      KVOwned fresh(KVDictionaryCreateStandard());
      if (fresh.get() == nullptr) return kNoMemoryErr;
      err = KVArrayAppendValue(stations, fresh.get());
      if (err != 0) return err;
      // fresh gives up its reference at the end of this block; the array's own reference keeps
      // entry alive.
      entry = fresh.get();
    }
    err = SetText(entry, key, keyLength, decoded, decodedLength);
    if (err != 0) return err;
  }
  return 0;
}

}  // namespace

int32_t ParseBaseStationURL(const char *text, KVTypeRef *outDictionary) {
  if (text == nullptr || text[0] == '\0' || outDictionary == nullptr) return kParamErr;
  *outDictionary = nullptr;
  KVOwned result(KVDictionaryCreateStandard());
  KVOwned stations(KVArrayCreateStandard());
  if (result.get() == nullptr || stations.get() == nullptr) return kNoMemoryErr;
  URLParts parts = {};
  const char *parsedEnd = nullptr;
  int32_t err = ParseURL(text, nullptr, &parts, &parsedEnd);
  // When the link can't be split, the caller gets the error and also an empty dictionary that it
  // owns.
  if (err != 0) {
    *outDictionary = result.release();
    return err;
  }
  err = SetText(result.get(), "scheme", 6, parts.scheme, parts.schemeLength);
  if (err == 0) err = SetText(result.get(), "host", 4, parts.host, parts.hostLength);
  KVOwned stationsKey(TextObject("baseStations", 12));
  // The list goes into the result while still empty; ParseQuery then fills that same array.
  if (err == 0) {
    err = stationsKey.get() == nullptr ? kNoMemoryErr
                                       : KVDictionarySetValue(result.get(), stationsKey.get(), stations.get());
  }
  if (err == 0) err = ParseQuery(parts, stations.get());
  if (err != 0) return err;
  *outDictionary = result.release();
  return 0;
}
