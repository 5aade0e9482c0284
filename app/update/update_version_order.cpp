/*
 * Compares packed version numbers in two steps, the release bytes and then the stage byte, and
 * reads such a number from a catalogue entry.
 */
#include "app/update/update_version_order.h"

#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"

namespace {

constexpr uint32_t kReleaseMask = 0xFFFFFF00;

// Unsigned wrap-around puts 0 on top: low byte 0x00 gives 0xFF and 0x80 gives 0x7F, so 0x07080000
// is newer than 0x07080080.
uint32_t Stage(uint32_t version) { return (version - 1) & 0xFF; }

}  // namespace

bool UpdateVersionIsNewer(uint32_t version, uint32_t than) {
  if ((version & kReleaseMask) != (than & kReleaseMask)) return (version & kReleaseMask) > (than & kReleaseMask);
  return Stage(version) > Stage(than);
}

bool UpdateVersionIsSame(uint32_t version, uint32_t as) {
  return (version & kReleaseMask) == (as & kReleaseMask) && Stage(version) == Stage(as);
}

uint32_t UpdateEntryVersion(KVTypeRef entry) {
  uint32_t version = 0;
  if (!KVIsDictionary(entry) || KVExtractFormatted(entry, &version, "version:vers") != 0) return 0;
  return version;
}
