// Bytes the process holds from its allocator now: for checks of how much
// memory building something keeps, counted rather than timed.
#pragma once

#include <cstddef>

size_t HeapBytesInUse();
