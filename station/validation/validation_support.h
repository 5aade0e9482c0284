// Reading helpers shared by the validator files. Values are read in mode 0
// (changed, else device, else default). "At the path's level" is the key path
// with its last component replaced by the code. Same thread rules as the
// station.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"
#include "station/validation/validation.h"

class BaseStation;

// keyPath with its last component replaced by code ("WiFi.radios.[1].raNm"
// with "raWM" gives "WiFi.radios.[1].raWM").
std::string SiblingPath(const char *keyPath, const char *code);

// Typed reads at the path's level: the read's error (kAbsentErr absent), or kSizeErr
// for a value of another form. Booleans also accept numbers (non-zero true).
// The object is borrowed.
int32_t ReadSiblingObject(BaseStation &station, const char *keyPath, const char *code, KVTypeRef *out);
// A number outside the output's range is kSizeErr.
int32_t ReadSiblingInt(BaseStation &station, const char *keyPath, const char *code, int32_t *out);
int32_t ReadSiblingUInt(BaseStation &station, const char *keyPath, const char *code, uint32_t *out);
int32_t ReadSiblingBool(BaseStation &station, const char *keyPath, const char *code, bool *out);
int32_t ReadSiblingString(BaseStation &station, const char *keyPath, const char *code, std::string *out);

// The same at an exact key path.
int32_t ReadPathInt(BaseStation &station, const char *keyPath, int32_t *out);
int32_t ReadPathUInt(BaseStation &station, const char *keyPath, uint32_t *out);
int32_t ReadPathBool(BaseStation &station, const char *keyPath, bool *out);
int32_t ReadPathString(BaseStation &station, const char *keyPath, std::string *out);

// An IPv4 address text in dotted decimal (TextToIPv4Address without flags),
// host byte order; with emptyIsZero an empty text gives 0 without a
// conversion. The conversion's error otherwise.
int32_t ConvertIPv4Text(const std::string &text, bool emptyIsZero, uint32_t *address);

// The capability test of the rules (BaseStation::HasCapability); the text
// holds exactly four characters.
bool StationHas(BaseStation &station, const char *capability);

// The code of a four-character text.
uint32_t CodeOfText(const char *text);

// Catalog_AddProblemRecord for the validators: the four characters of the
// property code and the problem; 0 or kObjectErr.
int32_t AddProblem(size_t *count, ProblemRecord **array, const char *propertyCode, ProblemCode problem);
