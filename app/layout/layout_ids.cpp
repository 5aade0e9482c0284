/*
 * Hands out runs of consecutive ids, searching from a running next id and wrapping to the start of
 * the range. One multiset holds the ids in use: taking a run fills it, releasing empties it.
 * Releasing doesn't move the next id back, so an id is reused only when the search reaches it
 * again.
 */
#include "app/layout/layout_ids.h"

#include <set>

#include "app/layout/layout_manager.h"

namespace {

constexpr int64_t kRangeSize = int64_t{kLastAutomaticId} - kFirstAutomaticId + 1;

UINT g_nextId = kFirstAutomaticId;

std::multiset<UINT> &LiveIds() {
  static std::multiset<UINT> live;
  return live;
}

bool RunIsFree(UINT first, int32_t count) {
  if (int64_t{first} + count - 1 > kLastAutomaticId) return false;
  // The smallest live id at or above first decides: for first 100 and count 3, a live 102 blocks
  // the run and a live 103 doesn't.
  auto it = LiveIds().lower_bound(first);
  return it == LiveIds().end() || *it >= first + static_cast<UINT>(count);
}

}  // namespace

UINT TakeAutomaticIds(int32_t count) {
  if (count < 1 || count > kRangeSize) return 0;
  UINT candidate = g_nextId;
  for (int64_t tried = 0; tried < kRangeSize; ++tried) {
    if (int64_t{candidate} + count - 1 > kLastAutomaticId) candidate = kFirstAutomaticId;
    if (RunIsFree(candidate, count)) {
      for (int32_t i = 0; i < count; ++i) LiveIds().insert(candidate + static_cast<UINT>(i));
      UINT after = candidate + static_cast<UINT>(count);
      g_nextId = after > kLastAutomaticId ? kFirstAutomaticId : after;
      return candidate;
    }
    ++candidate;
  }
  return 0;
}

void ReleaseAutomaticId(UINT id) {
  auto it = LiveIds().find(id);
  if (it != LiveIds().end()) LiveIds().erase(it);
}

UINT PeekNextAutomaticId() {
  return g_nextId;
}
