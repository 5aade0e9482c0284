// Bounds on what the update server sends, checked before anything is kept.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint64_t kUpdateMaxCatalogBytes = 16ull << 20;    // a catalogue or any signature
inline constexpr uint64_t kUpdateMaxImageBytes = 256ull << 20;     // a firmware image
inline constexpr size_t kUpdateMaxCatalogEntries = 10000;          // "firmwareUpdates", after a merge too
