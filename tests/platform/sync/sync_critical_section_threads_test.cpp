/*
 * Checks that a scoped lock keeps a critical section through a nested lock until its own scope
 * ends, probing from a second thread because the owner could re-enter at will.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/sync/sync_critical_section.h"

namespace {

// Whether another thread can enter the section now.
bool FreeForOtherThreads(CRITICAL_SECTION *section) {
  bool entered = false;
  std::thread other([&] {
    entered = TryEnterCriticalSection(section) == TRUE;
    // A probe that got in must leave on the same thread, or the section would stay held.
    if (entered) LeaveCriticalSection(section);
  });
  other.join();
  return entered;
}

TEST(CriticalSectionLock, HoldsTheSectionUntilTheEndOfItsScope) {
  CRITICAL_SECTION section;
  InitializeCriticalSection(&section);
  {
    CriticalSectionLock hold(&section);
    EXPECT_FALSE(FreeForOtherThreads(&section));
    {
      CriticalSectionLock again(&section);  // recursive
    }
    EXPECT_FALSE(FreeForOtherThreads(&section));
  }
  EXPECT_TRUE(FreeForOtherThreads(&section));
  DeleteCriticalSection(&section);
}

}  // namespace
