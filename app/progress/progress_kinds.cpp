/*
 * Keeps the fixed texts, duration and Cancel state of each dialog kind, which ProgressDialog looks
 * up by number.
 */
#include "app/progress/progress_kinds.h"

namespace {

// Durations count ticks of 100 ms. Kinds 4 and 5 differ only in theirs, 30 against 75 seconds, and
// kinds 6 and 7 only in whether Cancel is enabled.
constexpr ProgressKindInfo kKinds[] = {
    {1, 100, 373, nullptr, nullptr, 374, true},
    {2, 50, 375, nullptr, nullptr, 376, true},
    {3, 700, 377, nullptr, nullptr, 378, true},
    {4, 300, 379, nullptr, nullptr, 380, true},
    {5, 750, 379, nullptr, nullptr, 380, true},
    {6, 700, 0, "progReading", "progReadingSpecific", 382, true},
    {7, 700, 0, "progReading", "progReadingSpecific", 382, false},
    {8, 700, 383, nullptr, nullptr, 384, false},
    {9, 900, 0, "progUploading", "progUploadingSpecific", 386, false},
    {10, 600, 104, nullptr, nullptr, 103, true},
    {11, 6000, 104, nullptr, nullptr, 103, true},
    {12, 100, 106, nullptr, nullptr, 105, true},
};

}  // namespace

const ProgressKindInfo *FindProgressKind(int32_t kind) {
  for (const ProgressKindInfo &info : kKinds) {
    if (info.kind == kind) return &info;
  }
  return nullptr;
}
