// In-place quicksort of an array of pointers with a random pivot (drawn from
// the C library's rand()). Not stable. Any comparator is safe: one that is not
// a strict weak order gives some order, never an access outside the array,
// and the recursion stays logarithmically deep.
#pragma once

#include <cstddef>

// Negative when a sorts before b.
using QuickSortCompare = int (*)(const void *a, const void *b, void *context);

void QuickSort(void **elements, size_t count, QuickSortCompare compare, void *context);
