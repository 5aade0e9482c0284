// DNS names in wire form as text. Pure; any thread.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_types.h"

// Bytes a text of DNSNameToText may need, the NUL included.
constexpr size_t kDNSNameTextSize = kMaxNameText + 1;

// The wire name at `name`, which must end (its zero byte included) before
// `end`, as text: labels joined with '.' and ended by '.', the root as ".";
// '.' and '\' escaped with '\', bytes 0 to 32 as '\' and three decimal digits.
// The position of the text's NUL, or null (text "") for a label of 64 bytes
// or more, a name of more than 255 bytes or one that runs past `end`.
char *DNSNameToText(const uint8_t *name, const uint8_t *end, char *text);
