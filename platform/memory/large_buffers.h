// Returning large freed buffers to the system. Called first thing in each
// program's main.
#pragma once

#include <cstddef>

// Every block from this size up is mapped on its own and unmapped when freed.
inline constexpr size_t kLargeBufferBytes = 1024 * 1024;

// Fixes the allocator's mapping threshold at kLargeBufferBytes. The default
// threshold grows to the size of the largest block freed, after which
// firmware images and downloads of many megabytes stay in the allocator's
// heaps once freed. False when the allocator refused (a sanitizer's
// allocator ignores the setting).
bool MapLargeBuffersSeparately();
