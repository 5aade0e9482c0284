// Bounds on what the update server sends, checked before anything is kept.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t kUpdateMaxCatalogBytes = 16ull << 20;    // a catalogue or any signature
inline constexpr uint64_t kUpdateMaxImageBytes = 256ull << 20;     // a firmware image
inline constexpr size_t kUpdateMaxCatalogEntries = 10000;          // "firmwareUpdates", after a merge too

// Whole-request limits of the update server's replies, beside the stall
// time-out of every GET: a catalogue or a signature is in within
// kUpdateWholeFetchMs; a firmware image gets that plus one second for every
// kUpdateImageSlowestBytesPerSecond bytes received (at most about 4.6 hours
// for the largest image).
inline constexpr uint32_t kUpdateWholeFetchMs = 60000;
inline constexpr uint32_t kUpdateImageSlowestBytesPerSecond = 16 * 1024;

// What one GET of the update server may bring, and how slowly.
struct UpdateFetchLimits {
  uint64_t maxBytes;
  uint32_t slowestBytesPerSecond;  // 0: the whole GET ends after kUpdateWholeFetchMs
};
inline constexpr UpdateFetchLimits kUpdateCatalogFetch{kUpdateMaxCatalogBytes, 0};
inline constexpr UpdateFetchLimits kUpdateImageFetch{kUpdateMaxImageBytes, kUpdateImageSlowestBytesPerSecond};
