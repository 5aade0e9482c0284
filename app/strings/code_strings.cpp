/*
 * Turns a 32-bit code into a four-byte string object and back through the WCP text conversions.
 */
#include "app/strings/code_strings.h"

#include "core/kv/kv.h"
#include "station/wcp/wcp_codes.h"

KVStringRef CodeToKVString(uint32_t code) {
  char text[kWCPCodeTextSize];
  WCP_CodeToString(code, text);
  return KVStringCreateWithBytes(nullptr, text, 4, kKVStringEncodingUTF8, false);
}

uint32_t KVStringToCode(KVTypeRef string) {
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  // 0 also stands for failure, so callers cannot tell it apart.
  if (!KVIsString(string) || text == nullptr) return 0;
  uint32_t code = 0;
  if (WCP_StringToCode(text, KVStringGetLength(string), &code) != 0) return 0;
  return code;
}
