// Whole-file reading for the simulator's loaders.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

// The object tree of the XML property list at path; the caller releases it.
// The errno value of ReadWholeFile when the file cannot be read (EFBIG over
// kSimMaxFileSize, EISDIR for a folder), else the XML reader's error.
int32_t SimFile_ReadPropertyList(const std::string &path, KVTypeRef *object);

constexpr size_t kSimMaxFileSize = 16 << 20;
