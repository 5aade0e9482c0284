// The bytes of a PNG picture linked into the program, found by name and type,
// with the error codes the picture classes report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ui/ui.h"

// 0 with the resource's bytes (read-only, for the program's life); the
// system's error or kGenericErr when it is missing, kSizeErr when it is empty.
int32_t FindPngResource(LPCWSTR name, LPCWSTR type, const uint8_t **bytes, size_t *size);
