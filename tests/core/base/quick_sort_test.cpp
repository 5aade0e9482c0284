/*
 * Sorts arrays of pointers with QuickSort, first under a true ordering and then under comparators
 * that contradict themselves. The Table travels through the sort as the context pointer, so each
 * comparison counts itself and records whether an argument lay outside the number array. A true
 * ordering must give the same values as std::sort; for the others only the set of elements and the
 * stack use matter.
 */
#include "core/base/quick_sort.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// A table of numbers and the array of pointers to them that is sorted. The
// comparators check that every argument is an element of the table.
struct Table {
  std::vector<int> numbers;
  std::vector<void *> elements;
  int calls = 0;
  bool strayArgument = false;

  explicit Table(size_t count, unsigned seed) : numbers(count) {
    std::mt19937 random(seed);
    for (int &number : numbers) number = static_cast<int>(random() % 100);
    // The pointers refer into numbers, so that vector must not grow or move its storage after
    // this.
    for (int &number : numbers) elements.push_back(&number);
  }
  int Value(const void *element) {
    const int *number = static_cast<const int *>(element);
    // A stray pointer is flagged and not dereferenced; the comparison goes on with 0 and the test
    // reads the flag afterwards.
    if (number < numbers.data() || number >= numbers.data() + numbers.size()) {
      strayArgument = true;
      return 0;
    }
    return *number;
  }
  std::vector<int> Sorted() const {
    std::vector<int> values;
    for (void *element : elements) values.push_back(*static_cast<int *>(element));
    return values;
  }
};

int Ascending(const void *a, const void *b, void *context) {
  auto *table = static_cast<Table *>(context);
  table->calls++;
  // Values lie between 0 and 99, so the difference stays within -99 to 99 and cannot overflow.
  return table->Value(a) - table->Value(b);
}

int AlwaysBefore(const void *a, const void *b, void *context) {
  // Called for its counting and range check; the result is dropped.
  Ascending(a, b, context);
  return -1;
}

int AlwaysAfter(const void *a, const void *b, void *context) {
  Ascending(a, b, context);
  return 1;
}

int BeforeOrEqual(const void *a, const void *b, void *context) {
  return Ascending(a, b, context) <= 0 ? -1 : 1;
}

int Coin(const void *a, const void *b, void *context) {
  static std::mt19937 random(7);
  Ascending(a, b, context);
  return random() % 2 ? -1 : 1;
}

TEST(QuickSort, NoOrOneElementIsLeftAlone) {
  for (size_t count : {0, 1}) {
    Table table(1, 1);
    void *before = table.elements[0];
    // An empty sort gets a null array; the table still holds one element, so its pointer can be
    // compared afterwards.
    QuickSort(count ? table.elements.data() : nullptr, count, Ascending, &table);
    EXPECT_EQ(table.calls, 0);
    EXPECT_EQ(table.elements[0], before);
  }
}

TEST(QuickSort, SortsARandomTable) {
  for (unsigned seed = 1; seed <= 20; seed++) {
    // Sizes run from 38 to 741; with 100 possible values, duplicates are certain from seed 3 on
    // (112 elements).
    Table table(1 + seed * 37, seed);
    std::vector<int> expected = table.numbers;
    std::sort(expected.begin(), expected.end());
    QuickSort(table.elements.data(), table.elements.size(), Ascending, &table);
    EXPECT_EQ(table.Sorted(), expected) << seed;
    EXPECT_FALSE(table.strayArgument);
  }
}

struct SortJob {
  Table *table;
  QuickSortCompare compare;
};

void *RunSort(void *argument) {
  auto *job = static_cast<SortJob *>(argument);
  QuickSort(job->table->elements.data(), job->table->elements.size(), job->compare, job->table);
  return nullptr;
}

TEST(QuickSort, ComparatorsThatAreNotAnOrderStayInsideTheArrayAndTheStack) {
  const QuickSortCompare comparators[] = {AlwaysBefore, AlwaysAfter, BeforeOrEqual, Coin};
  for (QuickSortCompare compare : comparators) {
    Table table(10000, 3);
    std::vector<int> expected = table.numbers;
    std::sort(expected.begin(), expected.end());
    // On a small stack, which recursion as deep as the array would overflow.
    SortJob job{&table, compare};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 128 KiB over 10000 elements leaves about 13 bytes for each, too little for a call frame per
    // element.
    pthread_attr_setstacksize(&attributes, 128 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, RunSort, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_FALSE(table.strayArgument);
    std::vector<int> values = table.Sorted();
    std::sort(values.begin(), values.end());
    EXPECT_EQ(values, expected);  // a permutation: nothing lost or duplicated
  }
}

}  // namespace
