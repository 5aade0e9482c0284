/*
 * Reads members and values of trees so that a failed lookup or conversion becomes null, a marker
 * text or a fallback that a test can compare directly.
 */
#include "tests/support/kv_members.h"

#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"

KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  // The key lives only for the lookup; the value returned stays the dictionary's.
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return KVDictionaryGetValue(dictionary, keyString.get());
}

std::string Text(KVTypeRef value) {
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  return text != nullptr ? text : "<not text>";
}

KVTypeRef CodeMember(KVTypeRef dictionary, uint32_t code) {
  KVTypeRef value = nullptr;
  return KVExtractFormatted(dictionary, &value, "%kC", code) == kNoErr ? value : nullptr;
}

int64_t NumberOr(KVTypeRef value, int64_t fallback) {
  int64_t number = fallback;
  // The type check comes first, so null and other types never reach the conversion.
  if (!KVIsNumber(value) && !KVIsBoolean(value)) return fallback;
  return KVObjectGetInt64(value, &number) == kNoErr ? number : fallback;
}
