/*
 * Setting M_MMAP_THRESHOLD explicitly also stops glibc from adjusting it; mallopt returns 1 on
 * success.
 */
#include "platform/memory/large_buffers.h"

#include <malloc.h>

bool MapLargeBuffersSeparately() { return mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBufferBytes)) == 1; }
