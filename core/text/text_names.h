// Names made safe for DNS host labels, volumes and file names. Pure functions; any
// thread.
#pragma once

#include <cstddef>
#include <string>

#include "core/text/text_length.h"

constexpr size_t kDNSLabelSize = 64;  // 63 characters and the NUL
constexpr size_t kVolumeNameMaxLength = 27;

// Keeps ASCII letters, digits and '-', drops apostrophes (' and U+2019),
// turns every other run of characters into one '-' (never at the start),
// stops at 63 characters and removes '-' at the end. `label` holds
// kDNSLabelSize bytes.
void NameToDNSLabel(const char *name, char *label);

// White space to ' ', a leading '.' dropped, '/' and ':' to '_', cut to at
// most 27 bytes (and outSize - 1) on a UTF-8 boundary, "Untitled" when
// nothing is left; NUL-terminated. True when the result differs from the
// name.
bool SanitizeVolumeName(const char *name, size_t length, char *out, size_t outSize);

// The name without '/' and ':', which would make a proposed file name a
// path into other folders.
std::string NameForFileName(std::string name);
