// The station's properties: code -> value bytes in wire form. Values come in
// as objects of the object model (device form) and are encoded by the
// property-type table. Not locked: the owning station serialises access.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/kv/kv_object.h"

using SimStore = std::map<uint32_t, std::vector<uint8_t>>;

// The wire bytes of object for code, by the code's value type (raw data for a
// code not in the table). kTypeErr for an object of the wrong class, kRangeErr for
// a number out of the type's unsigned range, the text parser's error for a
// bad address, the KVB0 writer's error, kUnsupportedErr for a command code (it has no
// value), kOverflowErr for a value over the size limit of a reply.
int32_t SimStore_Encode(uint32_t code, KVTypeRef object, std::vector<uint8_t> *bytes);

// Replaces *store with the properties of an XML property list: a dictionary
// of four-character code texts to values (its kSimFunctionsKey entry is no
// property and is skipped). On failure *store is unchanged and
// *failedCode (may be null) names the key at fault (empty when the document
// itself is at fault); kSizeErr for a key that is not four bytes, kTypeErr for a
// root that is not a dictionary, else as SimFile_ReadPropertyList and
// SimStore_Encode.
int32_t SimStore_Load(const std::string &path, SimStore *store, std::string *failedCode);
// The same from an object tree already in memory.
int32_t SimStore_LoadObject(KVTypeRef root, SimStore *store, std::string *failedCode);
