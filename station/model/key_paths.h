// Key-path texts of the device model: a property code's four characters,
// optionally followed by '.' and a path into its value ("WiFi.radios.[0].raNm").
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/kv/kv_object.h"
#include "station/wcp/wcp_property_types.h"

struct PropertyDescriptor;

// The radio prefix whose "*" stands for a radio index.
inline constexpr char kRadioKeyPrefix[] = "WiFi.radios.[*].";
// The guest access point inside a radio path.
inline constexpr char kGuestVapSegment[] = "vaps.[*]";
// Room for MakeRadioKeyPrefix's text into a caller buffer, NUL included.
inline constexpr size_t kRadioKeyPrefixSize = 40;

// out = path up to and including its last '.', then the component; the whole
// path when it has no '.'.
void KeyPathReplaceLast(const char *path, const char *component, std::string *out);
void KeyPathReplaceLastWithCode(const char *path, uint32_t code, std::string *out);

// The code of the last component when that component has exactly four bytes
// (the whole path when it has no '.'); else 0. The object form takes a string
// object and gives 0 for anything else.
uint32_t KeyPathGetCode(const char *path);
uint32_t KeyPathGetCode(KVTypeRef path);

// The text after the last '.' (the whole path without one) and its code (0
// unless four bytes). Either output may be null.
void SplitKeyPath(const char *path, uint32_t *code, std::string *lastComponent);

// The radio index that stands for every radio ("[*]"): a path with it reads
// the 2.4 GHz radio and writes all.
inline constexpr int32_t kEveryRadio = -1;

// "WiFi.radios.[n]." for index n, "WiFi.radios.[*]." for kEveryRadio.
std::string MakeRadioKeyPrefix(int32_t radioIndex);
// The same into buffer (kRadioKeyPrefixSize bytes); returns buffer.
char *MakeRadioKeyPrefix(int32_t radioIndex, char *buffer);
// The radio prefix followed by the code's four characters.
void MakeRadioKeyPath(std::string *out, int32_t radioIndex, uint32_t code);
std::string MakeRadioKeyPath(int32_t radioIndex, uint32_t code);

// The four characters of the code.
std::string PropertyCodeToString(uint32_t code);

// A key path taken apart once, for the model's reads and writes on their way
// down: the stored property (first component), the property the catalogue
// describes (last component), the radio part and the rest.
struct ParsedKeyPath {
  const char *text = nullptr;  // the whole path, borrowed
  uint32_t topCode = 0;        // the first component's code
  const char *rest = nullptr;  // the text after the first '.', null for a bare code
  uint32_t code = 0;           // the last component's code as KeyPathGetCode gives it
  const PropertyDescriptor *descriptor = nullptr;  // code's, null when it has none
  bool allRadios = false;      // begins "WiFi.radios.[*]."
};

// 0 and the parts of text; the error of WCP_StringToCode when the first
// component is not four bytes.
int32_t ParseKeyPath(const char *text, ParsedKeyPath *out);

// The value type of a code whose descriptor is given (null: none): the
// catalogue's, else the WCP table's; WCPValueType::Table when the code is 0
// or unknown to both.
WCPValueType ValueTypeOfCode(uint32_t code, const PropertyDescriptor *descriptor);

// The value type of the path's last code: the catalogue's, else the WCP
// table's; WCPValueType::Table (9) when the code is 0 or unknown to both.
// flags gets the catalogue flags (0 without a descriptor). Either output may
// be null.
void GetKeyPathValueType(const char *path, WCPValueType *valueType, uint32_t *flags);

// The path with its first "WiFi.radios.[*]." prefix's "*" replaced by the
// index; unchanged when it does not begin with that prefix.
std::string PinRadioKeyPath(std::string_view path, int32_t radioIndex);
// True when the path begins with "WiFi.radios.[*].".
bool IsAllRadiosKeyPath(const char *path);
