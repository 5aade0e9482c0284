// TXT records of base stations: device key and typed TXT dictionary.
#include "station/discovery/txt_records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_utilities.h"
#include "core/text/text_hex.h"
#include "core/text/text_numbers.h"
#include "core/text/text_tokens.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

using four_char_codes::C;

// Buffers of the pair walks; longer keys and values are cut, never overrun.
constexpr size_t kKeyWalkBufferSize = 32;
constexpr size_t kTXTKeyBufferSize = 16;
constexpr size_t kTXTValueBufferSize = 256;
constexpr size_t kProblemItemBufferSize = 16;

// The text after the first length byte; false for empty TXT data.
bool PairText(const uint8_t *txt, size_t length, const char **begin, const char **end) {
  // A length of 1 is the length byte alone, without text. That byte's value is not consulted: the
  // text runs to the end of the data, so a length of 5 gives four characters.
  if (!txt || length <= 1) return false;
  *begin = reinterpret_cast<const char *>(txt + 1);
  *end = reinterpret_cast<const char *>(txt + length);
  return true;
}

}  // namespace

// Walks the pairs once and ends at the first waMA, holding a raMA aside because a waMA may still
// follow it. With raMA=X, raMA=Y and no waMA, kFirst gives X and kLast gives Y; a waMA after them
// wins over both.
int32_t WCP_StationMACFromTXT(const uint8_t *txt, size_t length, bool stopAtOtherKey, RadioMACChoice radio,
                              uint8_t mac[6]) {
  const char *cursor = nullptr;
  const char *end = nullptr;
  if (!PairText(txt, length, &cursor, &end)) return kSizeErr;
  bool haveMAC = false;
  // Has the size of value below, since the memcpy moves valueLength bytes from one to the other;
  // change the two together.
  char radioMAC[kKeyWalkBufferSize] = {};
  size_t radioMACLength = 0;
  bool haveRadioMAC = false;
  while (cursor < end && !haveMAC) {
    char name[kKeyWalkBufferSize];
    char value[kKeyWalkBufferSize];
    size_t nameLength = 0;
    size_t nameCount = 0;
    size_t valueLength = 0;
    const char *next = end;
    // Text that does not parse ends the walk without an error of its own: a raMA held by then is
    // still used, otherwise the result is kNotFoundErr.
    if (ParseKeyValuePair(cursor, end, name, sizeof name, &nameLength, &nameCount, value, sizeof value,
                          &valueLength, nullptr, &next) != kNoErr) {
      break;
    }
    // Tested before the pair is used, so a waMA behind such a key is not seen and a raMA held by
    // then decides.
    if (stopAtOtherKey && (nameLength != 4 || nameCount != 4)) break;
    cursor = next;
    if (strcmp(name, "waMA") == 0) {
      int32_t error = TextToMACAddress(value, valueLength, 6, mac);
      // A malformed waMA fails the call; there is no fallback to a raMA.
      if (error != kNoErr) return error;
      haveMAC = true;
    } else if (strcmp(name, "raMA") == 0 && !(haveRadioMAC && radio == RadioMACChoice::kFirst)) {
      // Every raMA must parse when the last one counts; the first one is
      // read only when no waMA follows it.
      if (radio == RadioMACChoice::kLast) {
        // This parse is a check that uses mac as scratch space. On success a waMA, or the final
        // parse of the held text, overwrites it; after an error mac has no meaning.
        int32_t error = TextToMACAddress(value, valueLength, 6, mac);
        if (error != kNoErr) return error;
      }
      memcpy(radioMAC, value, valueLength);
      radioMACLength = valueLength;
      haveRadioMAC = true;
    }
  }
  if (haveMAC) return kNoErr;
  return haveRadioMAC ? TextToMACAddress(radioMAC, radioMACLength, 6, mac) : kNotFoundErr;
}

// The key is set only on success, and the caller then frees it. Errors of the MAC walk pass
// through unchanged.
int32_t WCP_MakeDeviceKeyFromTXT(const uint8_t *txt, size_t length, const char *instanceName, char **key) {
  if (!key || !instanceName) return kParamErr;
  uint8_t mac[6] = {};
  int32_t error = WCP_StationMACFromTXT(txt, length, false, RadioMACChoice::kLast, mac);
  if (error != kNoErr) return error;
  unsigned long long number = 0;
  // The first byte ends up most significant, and %llx drops leading zeros: 00:1A:2B:3C:4D:5E with
  // the name "Attic" gives "1a2b3c4d5e.Attic".
  for (uint8_t byte : mac) number = (number << 8) | byte;
  // This call only measures. The example above has 10 + 1 + 5 = 16 characters, so 17 bytes are
  // allocated with the terminator.
  int size = snprintf(nullptr, 0, "%llx.%s", number, instanceName);
  char *text = static_cast<char *>(malloc(static_cast<size_t>(size) + 1));
  if (!text) return kNoMemoryErr;
  snprintf(text, static_cast<size_t>(size) + 1, "%llx.%s", number, instanceName);
  *key = text;
  return kNoErr;
}

int32_t WCP_MakeDeviceKey(TallyhoManagerRef, TallyhoManagerService *service, char **key, void *) {
  if (!service) return kParamErr;
  size_t length = 0;
  const uint8_t *txt = TallyhoManagerService_GetTXT(service, &length);
  return WCP_MakeDeviceKeyFromTXT(txt, length, TallyhoManagerService_GetName(service), key);
}

int32_t WCP_ParseProblemList(const char *value, size_t length, KVTypeRef txt) {
  KVArrayRef problems = KVArrayCreateStandard();
  if (!problems) return kNoMemoryErr;
  // The array is stored while still empty and filled afterwards. Once our reference is released
  // the dictionary's keeps it alive, so the appends below rely on txt holding this same array. An
  // empty value therefore leaves an empty "problemArray".
  int32_t error = KVDictionarySetValue(txt, KVSTR("problemArray"), problems);
  KVRelease(problems);
  if (error != kNoErr) return error;
  const char *cursor = value;
  const char *end = value + length;
  bool more = false;
  while (cursor < end) {
    char item[kProblemItemBufferSize];
    const char *next = end;
    // A token that fails to parse ends the list; the items before it stay and the call can still
    // succeed.
    if (ParseEscapedToken(cursor, end, ';', item, sizeof item, nullptr, nullptr, &next) != kNoErr) break;
    cursor = next;
    KVStringRef text = KVStringCreateWithCString(nullptr, item, kKVStringEncodingUTF8);
    if (!text) return kNoMemoryErr;
    KVArrayAppendValue(problems, text);
    KVRelease(text);
    // The "+" is also kept as an item: "a;b;+" stores three items and sets the flag.
    if (strcmp(item, "+") == 0) more = true;
  }
  if (more) return KVDictionarySetValue(txt, KVSTR("hasMoreProblems"), kKVBooleanTrue);
  return kNoErr;
}

int32_t WCP_FillVersionFromDescription(KVTypeRef txt) {
  // A version already present wins, and txt is left alone.
  if (KVDictionaryGetValue(txt, KVSTR("syVs"))) return kNoErr;
  KVTypeRef description = KVDictionaryGetValue(txt, KVSTR("syDs"));
  if (!description) return kNotFoundErr;
  char *text = nullptr;
  int32_t error = KVStringCopyUTF8(description, &text);
  if (error != kNoErr) return error;
  const char *marker = strstr(text, " V");
  // Skips the blank and the V, so "Base V7.6.1" yields "7.6.1"; without the marker the whole
  // description is tried.
  const char *version = marker ? marker + 2 : text;
  uint32_t number = 0;
  // The number serves only as a check that the text is a version; what gets stored is the text
  // itself.
  error = TextToNumVersion(version, strlen(version), &number);
  if (error == kNoErr) {
    KVStringRef string = KVStringCreateWithCString(nullptr, version, kKVStringEncodingUTF8);
    if (!string) {
      error = kMalformedErr;
    } else {
      error = KVDictionarySetValue(txt, KVSTR("syVs"), string);
      KVRelease(string);
    }
  }
  // Freed only here because version points into text.
  free(text);
  return error;
}

// Fills the caller's dictionary pair by pair. A pair that cannot be used is skipped and a parse
// failure ends the walk, yet both return 0 with whatever was stored so far; only empty TXT data is
// an error.
int32_t WCP_ParseTXTData(const uint8_t *txt, size_t length, KVTypeRef txtDictionary) {
  const char *cursor = nullptr;
  const char *end = nullptr;
  if (!PairText(txt, length, &cursor, &end)) return kSizeErr;
  while (cursor < end) {
    char name[kTXTKeyBufferSize];
    char value[kTXTValueBufferSize];
    size_t nameLength = 0;
    size_t nameCount = 0;
    size_t valueLength = 0;
    const char *next = end;
    if (ParseKeyValuePair(cursor, end, name, sizeof name, &nameLength, &nameCount, value, sizeof value,
                          &valueLength, nullptr, &next) != kNoErr) {
      break;
    }
    cursor = next;
    if (nameLength != 4 || nameCount != 4) continue;
    uint32_t code = C({name[0], name[1], name[2], name[3], 0});
    KVTypeRef object = nullptr;
    // Skipping here also skips the problem list, so a prob whose value cannot be typed adds no
    // "problemArray".
    if (WCP_CreateValueFromText(code, value, valueLength, &object) != kNoErr) continue;
    KVStringRef key = KVStringCreateWithCString(nullptr, name, kKVStringEncodingUTF8);
    if (key) KVDictionarySetValue(txtDictionary, key, object);
    KVRelease(key);
    KVRelease(object);
    // Works from the raw text, so prob appears twice: as its typed value and split into items.
    if (code == C("prob")) WCP_ParseProblemList(value, valueLength, txtDictionary);
  }
  // Must follow the walk, so that a syVs anywhere in the data takes precedence over syDs. The
  // result is ignored because a station without a readable version is still a valid record.
  WCP_FillVersionFromDescription(txtDictionary);
  return kNoErr;
}

int32_t WCP_ParseTXTRecord(TallyhoManagerRef, TallyhoManagerDevice *, TallyhoManagerService *service,
                           KVDictionaryRef record, void *) {
  KVTypeRef txt = record ? KVDictionaryGetValue(record, KVSTR("txt")) : nullptr;
  if (!txt) return kInternalErr;
  size_t length = 0;
  // Without a service the length stays 0, which WCP_ParseTXTData answers with kSizeErr.
  const uint8_t *bytes = service ? TallyhoManagerService_GetTXT(service, &length) : nullptr;
  return WCP_ParseTXTData(bytes, length, txt);
}
