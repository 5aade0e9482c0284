#include "core/base/quick_sort.h"

#include <cstdlib>
#include <utility>

void QuickSort(void **elements, size_t count, QuickSortCompare compare, void *context) {
  if (!elements || !compare) return;
  while (count > 1) {
    std::swap(elements[0], elements[static_cast<size_t>(rand()) % count]);
    size_t below = 0;
    for (size_t i = 1; i < count; i++) {
      if (compare(elements[i], elements[0], context) < 0) std::swap(elements[++below], elements[i]);
    }
    std::swap(elements[0], elements[below]);
    // Recurse into the smaller part and loop on the larger, so that a
    // comparator that puts everything on one side cannot exhaust the stack.
    size_t above = count - below - 1;
    if (below < above) {
      QuickSort(elements, below, compare, context);
      elements += below + 1;
      count = above;
    } else {
      QuickSort(elements + below + 1, above, compare, context);
      count = below;
    }
  }
}
