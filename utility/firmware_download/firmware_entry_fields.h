// Reading the firmware download dialog's entries (copies of catalogue
// entries) and its texts. GUI thread for the texts; the readers any thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"
#include "platform/ui/ui_string.h"

// The text under key; empty when missing or not a string.
std::string FirmwareEntryText(KVTypeRef entry, const char *key);
// True only for a boolean true under key.
bool FirmwareEntryFlag(KVTypeRef entry, KVTypeRef key);
// The entry's product id; 0 when unreadable.
int32_t FirmwareEntryProduct(KVTypeRef entry);
// The product's display name and the version, separated by a blank.
CString FirmwareEntryTitle(KVTypeRef entry);
