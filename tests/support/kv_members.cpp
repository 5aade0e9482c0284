#include "tests/support/kv_members.h"

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"

KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return KVDictionaryGetValue(dictionary, keyString.get());
}

std::string Text(KVTypeRef value) {
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  return text != nullptr ? text : "<not text>";
}
