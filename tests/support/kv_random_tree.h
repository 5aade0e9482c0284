// Seeded random object trees for round-trip tests of the serialisers.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

struct RandomTreeOptions {
  int32_t maxDepth = 4;
  // Strings may hold carriage returns.
  bool carriageReturns = true;
  // Dictionary keys may be numbers as well as strings (KVB0 only).
  bool nonStringKeys = false;
  // Years from 1 to 9999 only, as text peers require; else up to 16383.
  bool fourDigitYears = false;
};

// A new tree, mostly an array or a dictionary at the root (the caller releases it), the same for the same
// seed and options. Dictionaries have the default 101 buckets; strings are valid UTF-8 without control
// characters other than tab, line feed and carriage return.
KVTypeRef CreateRandomTree(uint64_t seed, const RandomTreeOptions &options = {});
