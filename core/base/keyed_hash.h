// A hash of bytes keyed with a random key of this process (SipHash-1-3), for
// tables filled from outside input: without the key no one can choose inputs
// that collide. Values differ from run to run; never store them. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t KeyedHash64(const void *bytes, size_t length);
