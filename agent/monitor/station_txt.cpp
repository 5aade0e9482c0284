/*
 * Turns the text of a TXT record into a dictionary by parsing one pair at a time, each call
 * handing back where the next pair starts. ParseTXTPair checks the key's form itself and leaves
 * the value and its escapes to the general pair parser. The grouping key takes a separate path and
 * reads only the MAC from the record.
 */
#include "agent/monitor/station_txt.h"

#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_string.h"
#include "core/text/text_tokens.h"
#include "station/discovery/txt_records.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

constexpr size_t kKeyLength = 4;
// TXTToStationDictionary cuts a longer value to 255 bytes, leaving room for the NUL.
constexpr size_t kValueBufferSize = 256;

// Exactly four unescaped characters and the '='.
bool HasFourCharacterKey(const char *text, size_t length) {
  // The length test comes first, so that index 4 may be read. "wa=A=1" has '=' at index 4 but is
  // refused for the earlier one.
  return length > kKeyLength && text[kKeyLength] == '=' && !memchr(text, '\\', kKeyLength) &&
         !memchr(text, '=', kKeyLength);
}

}  // namespace

int32_t ParseTXTPair(const char *text, size_t length, uint32_t *code, char *buffer, size_t bufferSize,
                     size_t *valueLength, const char **rest, size_t *restLength) {
  if (!text || length == 0) return kTXTPairEmptyErr;
  if (!HasFourCharacterKey(text, length)) return kTXTPairKeyErr;
  if (length == kKeyLength + 1) return kTXTPairNoValueErr;
  const char *end = text + length;
  char key[kKeyLength + 1];
  const char *next = end;
  size_t stored = 0;
  // The key has already been checked, so a failure here is reported as a text ending in an escape.
  if (ParseKeyValuePair(text, end, key, sizeof key, nullptr, nullptr, bufferSize ? buffer : nullptr, bufferSize,
                        &stored, nullptr, &next) != kNoErr) {
    return kTXTPairEscapeEndErr;
  }
  // The key "waMA" gives 0x77614D41. The uint8_t casts keep bytes above 0x7F from spreading their
  // sign into the higher bits.
  if (code) {
    *code = (uint32_t(uint8_t(key[0])) << 24) | (uint32_t(uint8_t(key[1])) << 16) |
            (uint32_t(uint8_t(key[2])) << 8) | uint8_t(key[3]);
  }
  if (valueLength) *valueLength = stored;
  if (rest) *rest = next;
  if (restLength) *restLength = static_cast<size_t>(end - next);
  return kNoErr;
}

int32_t TXTToStationDictionary(const uint8_t *txt, size_t length, KVDictionaryRef *dictionary) {
  if (!txt || length == 0) return kSizeErr;
  KVDictionaryRef result = KVDictionaryCreateStandard();
  if (!result) return kNoMemoryErr;
  // Steps over the length byte. A record of one byte leaves no text, so the loop below ends at
  // once.
  const char *cursor = reinterpret_cast<const char *>(txt + 1);
  size_t remaining = length - 1;
  uint32_t code = 0;
  char value[kValueBufferSize];
  size_t valueLength = 0;
  // Cursor and remaining are both input and output, so each call moves on to the next pair. A
  // malformed pair ends the loop, and the pairs before it are kept.
  while (ParseTXTPair(cursor, remaining, &code, value, sizeof value, &valueLength, &cursor, &remaining) ==
         kNoErr) {
    KVTypeRef object = nullptr;
    if (WCP_CreateValueFromText(code, value, valueLength, &object) != kNoErr) continue;
    const char keyText[] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code), 0};
    KVStringRef key = KVStringCreateWithCString(nullptr, keyText, kKVStringEncodingUTF8);
    int32_t error = key ? KVDictionarySetValue(result, key, object) : kNoMemoryErr;
    KVRelease(key);
    KVRelease(object);
    // Running out of memory gives up the whole dictionary; another error costs just this pair.
    if (error == kNoMemoryErr) {
      KVRelease(result);
      return error;
    }
  }
  WCP_FillVersionFromDescription(result);
  *dictionary = result;
  return kNoErr;
}

int32_t GroupKeyFromTXT(const uint8_t *txt, size_t length, StationGroupKey *key) {
  uint8_t mac[6] = {};
  int32_t error = WCP_StationMACFromTXT(txt, length, true, RadioMACChoice::kFirst, mac);
  if (error != kNoErr) return error;
  // The MAC 00:11:22:33:44:55 gives high 0x00112233 and low 0x4455. On an error above, *key is
  // left as it was.
  key->high = (uint32_t(mac[0]) << 24) | (uint32_t(mac[1]) << 16) | (uint32_t(mac[2]) << 8) | mac[3];
  key->low = (uint32_t(mac[4]) << 8) | mac[5];
  return kNoErr;
}
