/*
 * Exercises the mutexes, events, threads and thread keys with real threads. A zero-filled mutex is
 * usable at once and is created by its first lock, and an event waits together with a mutex like a
 * condition variable. Worker functions report failure through their exit code, which the test
 * reads after joining. The contexts passed to the workers live on the stack of the test, so each
 * thread must be joined before its context goes out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/kv/kv_errors.h"
#include "core/base/os_primitives.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr int kRacers = 8;
constexpr int kRounds = 200;

struct Race {
  // A manual-reset event, not signalled at first: one SetEvent lets all racers through, and they
  // reach the first mutex nearly together.
  HANDLE start = CreateEvent(TRUE, FALSE);
  Mutex mutexes[kRounds] = {};  // zero-filled: created by whichever thread locks first
  int counts[kRounds] = {};     // guarded by the mutex of the same round
  ~Race() { CloseHandle(start); }
};

// The counter is a plain int, so if two threads ever created separate mutexes for one round,
// increments could be lost and the final count would fall below kRacers.
uint32_t LockEveryRound(void *context) {
  auto *race = static_cast<Race *>(context);
  WaitForSingleObject(race->start, INFINITE);
  for (int round = 0; round < kRounds; round++) {
    if (Mutex_Lock(&race->mutexes[round]) != 0) return 1;
    race->counts[round]++;
    if (Mutex_Unlock(&race->mutexes[round]) != 0) return 1;
  }
  return 0;
}

TEST(OsMutex, ZeroFilledMutexLockedByRacingThreadsIsCreatedOnce) {
  Race race;
  Thread threads[kRacers];
  for (Thread &thread : threads) ASSERT_EQ(Thread_Create(&thread, nullptr, LockEveryRound, &race), 0);
  SetEvent(race.start);
  for (Thread thread : threads) {
    uint32_t exitCode = 1;
    ASSERT_EQ(Thread_Join(thread, &exitCode), 0);
    EXPECT_EQ(exitCode, 0u);
  }
  for (int round = 0; round < kRounds; round++) {
    EXPECT_EQ(race.counts[round], kRacers) << round;
    // State 2 marks a created mutex, as Mutex_Init also leaves it; Mutex_Destroy sets 3.
    EXPECT_EQ(race.mutexes[round].state, 2) << round;
    EXPECT_EQ(Mutex_Destroy(&race.mutexes[round]), 0);
  }
}

TEST(OsMutex, IsRecursiveAndFreeForOthersOnceFullyUnlocked) {
  Mutex mutex = {};
  ASSERT_EQ(Mutex_Lock(&mutex), 0);
  ASSERT_EQ(Mutex_Lock(&mutex), 0);
  ASSERT_EQ(Mutex_Unlock(&mutex), 0);
  ASSERT_EQ(Mutex_Unlock(&mutex), 0);
  // Starts at -1 so that a thread that never ran is not taken for a successful lock. A second
  // thread is needed because the owner could lock a recursive mutex again even if it were still
  // held.
  std::atomic<int32_t> otherLock{-1};
  std::thread([&] {
    otherLock = Mutex_Lock(&mutex);
    Mutex_Unlock(&mutex);
  }).join();
  EXPECT_EQ(otherLock.load(), 0);
  EXPECT_EQ(Mutex_Destroy(&mutex), 0);
}

TEST(OsMutex, MisuseGivesInvalidArgument) {
  Mutex neverLocked = {};
  // Unlocking does not create the mutex the way locking does, so a zero-filled one is refused.
  EXPECT_EQ(Mutex_Unlock(&neverLocked), kPosixInvalid);
  EXPECT_EQ(Mutex_Lock(nullptr), kPosixInvalid);
  EXPECT_EQ(Mutex_Unlock(nullptr), kPosixInvalid);
  EXPECT_EQ(Mutex_Init(nullptr, nullptr), kPosixInvalid);
  EXPECT_EQ(Mutex_Destroy(&neverLocked), 0);  // nothing was created

  Mutex destroyed;
  ASSERT_EQ(Mutex_Init(&destroyed, nullptr), 0);
  EXPECT_EQ(destroyed.state, 2);
  ASSERT_EQ(Mutex_Destroy(&destroyed), 0);
  EXPECT_EQ(destroyed.state, 3);
  // A destroyed mutex is not created anew on the next lock; that happens from the zero state, not
  // from state 3.
  EXPECT_EQ(Mutex_Lock(&destroyed), kPosixInvalid);
  EXPECT_EQ(Mutex_Unlock(&destroyed), kPosixInvalid);
}

struct Mailbox {
  Mutex mutex = {};
  Event event = {};
  int items = 0;  // under mutex
};

// The item is counted and signalled under the mutex, so the consumer cannot check for items and
// miss a signal before it begins to wait.
uint32_t Produce(void *context) {
  auto *mailbox = static_cast<Mailbox *>(context);
  for (int i = 0; i < 100; i++) {
    Mutex_Lock(&mailbox->mutex);
    mailbox->items++;
    Event_Signal(&mailbox->event);
    Mutex_Unlock(&mailbox->mutex);
  }
  return 0;
}

TEST(OsEvent, EventWaitWorksAsAConditionVariable) {
  Mailbox mailbox;
  ASSERT_EQ(Event_Create(&mailbox.event, nullptr), 0);
  Thread producer;
  ASSERT_EQ(Thread_Create(&producer, nullptr, Produce, &mailbox), 0);
  int taken = 0;
  // Held on entry to the loop, because Event_Wait releases the mutex while waiting and has taken
  // it again when it returns. Without that release the producer could never add an item.
  ASSERT_EQ(Mutex_Lock(&mailbox.mutex), 0);
  while (taken < 100) {
    while (mailbox.items == 0) ASSERT_EQ(Event_Wait(&mailbox.event, &mailbox.mutex), 0);
    // Several signals can merge into one wake-up, so the consumer takes all waiting items at once
    // and ends by the number taken, not by the number of wake-ups.
    taken += mailbox.items;
    mailbox.items = 0;
  }
  ASSERT_EQ(Mutex_Unlock(&mailbox.mutex), 0);
  EXPECT_EQ(Thread_Join(producer, nullptr), 0);
  EXPECT_EQ(taken, 100);
  EXPECT_EQ(Event_Close(&mailbox.event), 0);
  EXPECT_EQ(mailbox.event.handle, nullptr);
  EXPECT_EQ(Mutex_Destroy(&mailbox.mutex), 0);
}

TEST(OsEvent, MisuseGivesInvalidArgument) {
  Event empty = {};
  Mutex mutex = {};
  EXPECT_EQ(Event_Create(nullptr, nullptr), kPosixInvalid);
  EXPECT_EQ(Event_Close(&empty), kPosixInvalid);
  EXPECT_EQ(Event_Close(nullptr), kPosixInvalid);
  EXPECT_EQ(Event_Signal(&empty), kPosixInvalid);
  EXPECT_EQ(Event_Wait(&empty, &mutex), kPosixInvalid);
  Event event;
  // A valid event, so that the next two refusals can come from the mutex argument alone.
  ASSERT_EQ(Event_Create(&event, nullptr), 0);
  EXPECT_EQ(Event_Wait(&event, nullptr), kPosixInvalid);
  EXPECT_EQ(Event_Wait(&event, &mutex), kPosixInvalid);  // a mutex not held cannot be released
  EXPECT_EQ(Event_Close(&event), 0);
}

TEST(OsThread, JoinGivesTheExitCodeOfTheFunction) {
  Thread thread;
  // The thread reads this local through a pointer; the join below keeps it alive long enough. The
  // exit code is 41 + 1.
  int argument = 41;
  ASSERT_EQ(Thread_Create(
                &thread, nullptr, [](void *value) -> uint32_t { return *static_cast<int *>(value) + 1; },
                &argument),
            0);
  uint32_t exitCode = 0;
  EXPECT_EQ(Thread_Join(thread, &exitCode), 0);
  EXPECT_EQ(exitCode, 42u);
  EXPECT_EQ(Thread_Join(nullptr, &exitCode), kPosixInvalid);
  EXPECT_EQ(Thread_Create(
                nullptr, nullptr, [](void *) -> uint32_t { return 0; }, nullptr),
            kPosixInvalid);
  EXPECT_EQ(Thread_Create(&thread, nullptr, nullptr, nullptr), kPosixInvalid);
}

// One key's value at thread exit: counts its destructor calls and sets a value
// again (on its own key or another) for the first `resets` calls.
struct KeyValue {
  // The address of this struct is itself the value stored under the key, so the destructor can
  // find its counter and settings through its argument.
  ThreadKey *key = nullptr;
  int calls = 0;
  int resets = 0;
  ThreadKey *resetKey = nullptr;
  void *resetValue = nullptr;
};

// The call is counted before the comparison. With resets = 1 the first call sets the value again
// and the second does not, which makes two calls.
void CountAndReset(void *value) {
  auto *state = static_cast<KeyValue *>(value);
  state->calls++;
  if (state->calls <= state->resets) ThreadKey_SetValue(state->resetKey, state->resetValue);
}

struct KeyScenario {
  KeyValue *values[2];
};

uint32_t SetKeyValues(void *context) {
  auto *scenario = static_cast<KeyScenario *>(context);
  // Runs on the worker thread, since values belong to the thread that sets them. Null entries are
  // skipped and leave their key unset.
  for (KeyValue *value : scenario->values) {
    if (value && ThreadKey_SetValue(value->key, value) != 0) return 1;
  }
  return 0;
}

TEST(OsThreadKey, DestructorRoundsRepeatWhileValuesAreSetAgainAtMostFourTimes) {
  struct Case {
    const char *name;
    int resets;
    int expectedCalls;
  };
  // With three resets the fourth call sets nothing, so the rounds end by themselves. With 1000 the
  // value is set again each time, and the limit of four rounds ends them with a value still
  // stored.
  const Case cases[] = {
      {"value cleared by its destructor", 0, 1},
      {"value set again once", 1, 2},
      {"value set again three times", 3, 4},
      {"value set again every time", 1000, 4},
  };
  for (const Case &c : cases) {
    KeyValue value;
    ASSERT_EQ(ThreadKey_Create(&value.key, CountAndReset), 0);
    value.resets = c.resets;
    value.resetKey = value.key;
    value.resetValue = &value;
    KeyScenario scenario{{&value, nullptr}};
    Thread thread;
    ASSERT_EQ(Thread_Create(&thread, nullptr, SetKeyValues, &scenario), 0);
    ASSERT_EQ(Thread_Join(thread, nullptr), 0);
    EXPECT_EQ(value.calls, c.expectedCalls) << c.name;
    EXPECT_EQ(ThreadKey_Delete(value.key), 0);
  }
}

TEST(OsThreadKey, ValueSetByAnotherKeysDestructorGetsTheNextRound) {
  KeyValue first;
  KeyValue second;
  ASSERT_EQ(ThreadKey_Create(&first.key, CountAndReset), 0);
  ASSERT_EQ(ThreadKey_Create(&second.key, CountAndReset), 0);
  // The worker sets just the first key. Its destructor then stores a value under the second key,
  // whose destructor must still run once before the thread is gone.
  first.resets = 1;
  first.resetKey = second.key;
  first.resetValue = &second;
  KeyScenario scenario{{&first, nullptr}};
  Thread thread;
  ASSERT_EQ(Thread_Create(&thread, nullptr, SetKeyValues, &scenario), 0);
  ASSERT_EQ(Thread_Join(thread, nullptr), 0);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(ThreadKey_Delete(first.key), 0);
  EXPECT_EQ(ThreadKey_Delete(second.key), 0);
}

TEST(OsThreadKey, NoDestructorForNullValuesDeletedKeysOrOtherThreads) {
  KeyValue unset;
  KeyValue deleted;
  KeyValue foreign;
  ASSERT_EQ(ThreadKey_Create(&unset.key, CountAndReset), 0);
  ASSERT_EQ(ThreadKey_Create(&deleted.key, CountAndReset), 0);
  ASSERT_EQ(ThreadKey_Create(&foreign.key, CountAndReset), 0);

  // A null value calls nothing.
  KeyScenario nothingSet{{nullptr, nullptr}};
  Thread thread;
  ASSERT_EQ(Thread_Create(&thread, nullptr, SetKeyValues, &nothingSet), 0);
  ASSERT_EQ(Thread_Join(thread, nullptr), 0);
  EXPECT_EQ(unset.calls, 0);

  // A key deleted while the thread still holds a value calls nothing.
  struct DeleteThenExit {
    KeyValue *value;
    HANDLE valueSet;
    HANDLE keyDeleted;
  } context{&deleted, CreateEvent(TRUE, FALSE), CreateEvent(TRUE, FALSE)};
  ASSERT_EQ(Thread_Create(
                &thread, nullptr,
                [](void *argument) -> uint32_t {
                  auto *c = static_cast<DeleteThenExit *>(argument);
                  ThreadKey_SetValue(c->value->key, c->value);
                  SetEvent(c->valueSet);
                  // Keeps the thread alive until the key is gone; if it exited sooner, the
                  // destructor would run and the count of 0 would fail.
                  WaitForSingleObject(c->keyDeleted, INFINITE);
                  return 0;
                },
                &context),
            0);
  WaitForSingleObject(context.valueSet, INFINITE);
  EXPECT_EQ(ThreadKey_Delete(deleted.key), 0);
  SetEvent(context.keyDeleted);
  ASSERT_EQ(Thread_Join(thread, nullptr), 0);
  EXPECT_EQ(deleted.calls, 0);
  CloseHandle(context.valueSet);
  CloseHandle(context.keyDeleted);

  // Only threads of Thread_Create run the destructors.
  std::thread([&] { ThreadKey_SetValue(foreign.key, &foreign); }).join();
  EXPECT_EQ(foreign.calls, 0);

  EXPECT_EQ(ThreadKey_Delete(unset.key), 0);
  EXPECT_EQ(ThreadKey_Delete(foreign.key), 0);
}

TEST(OsThreadKey, ValuesArePerThreadAndNullKeysAreRefused) {
  ThreadKey *key = nullptr;
  ASSERT_EQ(ThreadKey_Create(&key, nullptr), 0);
  int mine = 0;
  EXPECT_EQ(ThreadKey_GetValue(key), nullptr);
  ASSERT_EQ(ThreadKey_SetValue(key, &mine), 0);
  EXPECT_EQ(ThreadKey_GetValue(key), &mine);
  // Starts as a non-null pointer, so reading null afterwards proves that the other thread looked
  // and found no value of its own.
  std::atomic<void *> seen{&mine};
  std::thread([&] { seen = ThreadKey_GetValue(key); }).join();
  EXPECT_EQ(seen.load(), nullptr);
  EXPECT_EQ(ThreadKey_Delete(key), 0);

  EXPECT_EQ(ThreadKey_Create(nullptr, nullptr), kPosixInvalid);
  EXPECT_EQ(ThreadKey_Delete(nullptr), kPosixInvalid);
  EXPECT_EQ(ThreadKey_SetValue(nullptr, &mine), kPosixInvalid);
  // The getter has no error code to return, so a null key gives the same result as a value that
  // was never set.
  EXPECT_EQ(ThreadKey_GetValue(nullptr), nullptr);
}

}  // namespace
