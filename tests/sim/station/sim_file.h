// Whole-file reading for the simulator's loaders.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

// The object tree of the XML property list at path; the caller releases it.
// -6755 when the file cannot be read, else the XML reader's error.
int32_t SimFile_ReadPropertyList(const std::string &path, KVTypeRef *object);
