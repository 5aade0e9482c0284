/*
 * Takes key paths apart and builds them as plain text, without looking at the station. Readers cut
 * at the first or the last '.' and turn a component into a code, with 0 standing for "no code";
 * the catalogue and then the WCP table supply the value type. Builders write the radio prefix for
 * one index or for all radios and append a code's four characters. Parsed results point into the
 * caller's text.
 */
#include "station/model/key_paths.h"

#include <charconv>
#include <cstring>

#include "core/kv/kv_string.h"
#include "station/catalog/catalog_lookup.h"
#include "station/wcp/wcp_codes.h"

namespace {

// The path must not be null. A path that ends in '.' gives an empty component.
const char *LastComponent(const char *path) {
  const char *dot = strrchr(path, '.');
  return dot == nullptr ? path : dot + 1;
}

uint32_t CodeOfComponent(const char *component) {
  uint32_t code = 0;
  if (WCP_StringToCode(component, -1, &code) != 0) return 0;
  return code;
}

}  // namespace

// "WiFi.radios.[0].raNm" with "raCh" gives "WiFi.radios.[0].raCh". Without a '.', the kept part
// has length 0 and only the component remains. The component must not point into out, which is
// overwritten first.
void KeyPathReplaceLast(const char *path, const char *component, std::string *out) {
  const char *last = LastComponent(path);
  out->assign(path, static_cast<size_t>(last - path));
  out->append(component);
}

void KeyPathReplaceLastWithCode(const char *path, uint32_t code, std::string *out) {
  KeyPathReplaceLast(path, PropertyCodeToString(code).c_str(), out);
}

uint32_t KeyPathGetCode(const char *path) {
  if (path == nullptr) return 0;
  return CodeOfComponent(LastComponent(path));
}

uint32_t KeyPathGetCode(KVTypeRef path) {
  const char *text = KVStringGetCStringPtr(path, kKVStringEncodingUTF8);
  return text == nullptr ? 0 : KeyPathGetCode(text);
}

void SplitKeyPath(const char *path, uint32_t *code, std::string *lastComponent) {
  const char *last = LastComponent(path);
  if (code != nullptr) *code = CodeOfComponent(last);
  if (lastComponent != nullptr) lastComponent->assign(last);
}

std::string MakeRadioKeyPrefix(int32_t radioIndex) {
  char buffer[kRadioKeyPrefixSize];
  return MakeRadioKeyPrefix(radioIndex, buffer);
}

char *MakeRadioKeyPrefix(int32_t radioIndex, char *buffer) {
  // Only -1 selects the "[*]" form; another negative index would be written as a number.
  if (radioIndex == kEveryRadio) {
    memcpy(buffer, kRadioKeyPrefix, sizeof kRadioKeyPrefix);
    return buffer;
  }
  // The prefix up to its "*", the index in decimal, then "].".
  constexpr size_t kHead = sizeof kRadioKeyPrefix - 4;
  // kHead is 13, the length of "WiFi.radios.[" (sizeof counts 17 with the NUL, less "*]." and the
  // NUL). The longest index needs 13 + 14 = 27 bytes, so to_chars can't run out of room and its
  // error isn't checked.
  static_assert(kHead + sizeof "-2147483648]." <= kRadioKeyPrefixSize, "room for any index");
  memcpy(buffer, kRadioKeyPrefix, kHead);
  char *end = std::to_chars(buffer + kHead, buffer + kRadioKeyPrefixSize, radioIndex).ptr;
  // Three bytes, because to_chars writes no NUL and this copy supplies it.
  memcpy(end, "].", 3);
  return buffer;
}

void MakeRadioKeyPath(std::string *out, int32_t radioIndex, uint32_t code) {
  char prefix[kRadioKeyPrefixSize];
  out->assign(MakeRadioKeyPrefix(radioIndex, prefix));
  out->append(PropertyCodeToString(code));
}

std::string MakeRadioKeyPath(int32_t radioIndex, uint32_t code) {
  std::string path;
  MakeRadioKeyPath(&path, radioIndex, code);
  return path;
}

std::string PropertyCodeToString(uint32_t code) {
  char text[kWCPCodeTextSize];
  WCP_CodeToString(code, text);
  // Four bytes even when one of them is zero.
  return std::string(text, 4);
}

int32_t ParseKeyPath(const char *text, ParsedKeyPath *out) {
  const char *dot = strchr(text, '.');
  size_t length = dot == nullptr ? strlen(text) : static_cast<size_t>(dot - text);
  // Filled locally and copied at the end, so out is untouched when the first component is not a
  // code.
  ParsedKeyPath parsed;
  int32_t err = WCP_StringToCode(text, static_cast<ptrdiff_t>(length), &parsed.topCode);
  if (err != 0) return err;
  parsed.text = text;
  // "WiFi." gives an empty rest, not a null one; null means there was no '.' at all.
  parsed.rest = dot == nullptr ? nullptr : dot + 1;
  // "WiFi.radios.[*].raNm" gives topCode WiFi, rest "radios.[*].raNm" and code raNm. A last
  // component that is no code gives 0 and no descriptor, which is not an error.
  parsed.code = dot == nullptr ? parsed.topCode : KeyPathGetCode(text);
  if (parsed.code != 0) Catalog_GetDescriptor(parsed.code, &parsed.descriptor);
  parsed.allRadios = IsAllRadiosKeyPath(text);
  *out = parsed;
  return 0;
}

WCPValueType ValueTypeOfCode(uint32_t code, const PropertyDescriptor *descriptor) {
  // The catalogue wins over the WCP table when both know the code.
  if (descriptor != nullptr) return descriptor->valueType;
  const WCPPropertyType *row = nullptr;
  if (code != 0 && WCP_FindPropertyType(code, &row) == 0) return row->type;
  return WCPValueType::Table;
}

void GetKeyPathValueType(const char *path, WCPValueType *valueType, uint32_t *flags) {
  uint32_t code = KeyPathGetCode(path);
  const PropertyDescriptor *descriptor = nullptr;
  if (code != 0) Catalog_GetDescriptor(code, &descriptor);
  if (valueType != nullptr) *valueType = ValueTypeOfCode(code, descriptor);
  if (flags != nullptr) *flags = descriptor != nullptr ? descriptor->flags : 0;
}

// With index 1, "WiFi.radios.[*].raNm" becomes "WiFi.radios.[1].raNm". A later "[*]", as in a vaps
// segment, is kept.
std::string PinRadioKeyPath(std::string_view path, int32_t radioIndex) {
  std::string_view prefix = kRadioKeyPrefix;
  if (!path.starts_with(prefix)) return std::string(path);
  char pinned[kRadioKeyPrefixSize];
  MakeRadioKeyPrefix(radioIndex, pinned);
  std::string out;
  out.reserve(strlen(pinned) + path.size() - prefix.size());
  out.append(pinned).append(path.substr(prefix.size()));
  return out;
}

bool IsAllRadiosKeyPath(const char *path) {
  // Compares without the prefix's NUL, so that longer paths match.
  return path != nullptr && strncmp(path, kRadioKeyPrefix, sizeof kRadioKeyPrefix - 1) == 0;
}
