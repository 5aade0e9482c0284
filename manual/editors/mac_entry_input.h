// MACEntryInput: one wireless client as the MAC entry editor takes and gives
// it: six MAC bytes and a NUL-terminated UTF-8 description. Plain data; any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

// At most this many description bytes, the NUL not counted.
constexpr size_t kMACEntryDescriptionBytes = 33;

struct MACEntryInput {
  uint8_t mac[6];
  char description[kMACEntryDescriptionBytes + 1];
};
static_assert(sizeof(MACEntryInput) == 40);

// Copies text into entry->description, cut on a character boundary to
// kMACEntryDescriptionBytes.
void SetMACEntryDescription(MACEntryInput *entry, const char *text);

// ---- MAC entries of a table ({"PeerMAC", "Description"}, wdLs and acTa) ----
// Entry i's MAC and description into *input; false when its MAC cannot be
// read.
bool ReadMACEntryInput(KVTypeRef entries, int32_t index, MACEntryInput *input);
// The index of the first entry from `from` on with this MAC, skipping
// entries that hold key `skipKey` (may be null); -1 when none. *unreadable
// is set, and -1 returned, at an entry whose MAC cannot be read.
int32_t FindMACEntry(KVTypeRef entries, int32_t from, const uint8_t mac[6], const char *skipKey, bool *unreadable);
// "XX:XX:XX:XX:XX:XX" of six bytes.
std::string MACEntryText(const uint8_t mac[6]);
