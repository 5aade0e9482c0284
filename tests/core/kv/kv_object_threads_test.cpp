/*
 * Puts reference counting and class registration under contention from several threads. Each test
 * creates its objects on the main thread, lets the workers of RunTogether use them at the same
 * moment, and checks retain counts or finalizations only after the join, when no worker can still
 * change them. The finalization counter runs on across tests, so a test that uses it reads it
 * first and compares differences.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/kv/kv.h"
#include "tests/support/kv_counted.h"

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 20000;

// Starts all workers at once and joins them.
template <class Work>
void RunTogether(int threads, Work work) {
  // Workers spin on this flag until all of them exist; otherwise the first could finish its rounds
  // before the last has started, and little would overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // The index is captured by value because the loop goes on changing it. The flag and the work
    // are captured by reference, which holds because every worker is joined before this function
    // returns.
    workers.emplace_back([&, t] {
      while (!go.load(std::memory_order_acquire)) std::this_thread::yield();
      work(t);
    });
  }
  go.store(true, std::memory_order_release);
  for (std::thread &worker : workers) worker.join();
}

TEST(KVObjectThreads, RetainAndReleaseFromManyThreads) {
  int64_t before = CountedFinalizations();
  CountedObject *shared = CreateCounted(1);
  RunTogether(kThreads, [&](int) {
    for (int i = 0; i < kRounds; ++i) {
      // A worker holds at most two extra references, so the count stays between 1 and 1 + 8 * 2 =
      // 17. It cannot reach zero before the creator's own release below.
      KVRetain(shared);
      KVRetain(shared);
      KVRelease(shared);
      KVRelease(shared);
    }
  });
  EXPECT_EQ(RetainCountOf(shared), 1);
  EXPECT_EQ(CountedFinalizations(), before);
  KVRelease(shared);
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

TEST(KVObjectThreads, LastReleaseOnAnyThreadFinalizesOnce) {
  int64_t before = CountedFinalizations();
  constexpr int kObjects = 200;
  std::vector<CountedObject *> objects;
  for (int i = 0; i < kObjects; ++i) {
    objects.push_back(CreateCounted(i));
    // The creator's reference plus seven retains makes eight, one for each worker. Whichever
    // worker comes last takes the count to zero and has to finalize the object.
    for (int t = 1; t < kThreads; ++t) KVRetain(objects.back());
  }
  // Each thread lets go of its one reference to every object.
  RunTogether(kThreads, [&](int) {
    for (CountedObject *object : objects) KVRelease(object);
  });
  EXPECT_EQ(CountedFinalizations(), before + kObjects);
}

TEST(KVObjectThreads, SharedElementsOfCollectionsOwnedByEachThread) {
  int64_t before = CountedFinalizations();
  CountedObject *shared = CreateCounted(7);
  RunTogether(kThreads, [&](int t) {
    for (int i = 0; i < 500; ++i) {
      KVDictionaryRef dictionary = KVDictionaryCreateStandard();
      KVArrayRef array = KVArrayCreateStandard();
      KVArrayAppendValue(array, shared);
      KVDictionarySetValue(dictionary, KVSTR("list"), array);
      KVDictionarySetValue(dictionary, KVSTR("item"), shared);
      // The dictionary keeps the array alive from here on, so releasing the dictionary must also
      // give back both references to the shared object, the array's and its own.
      KVRelease(array);
      KVTypeRef copy = KVCreateDeepCopy(nullptr, KVSTR("static"));
      KVDictionarySetValue(dictionary, copy, kKVBooleanTrue);
      KVRelease(copy);
      EXPECT_EQ(KVDictionaryGetCount(dictionary), 3) << "thread " << t;
      KVRelease(dictionary);
    }
  });
  EXPECT_EQ(RetainCountOf(shared), 1);
  KVRelease(shared);
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

TEST(KVObjectThreads, RegistrationWhileObjectsAreInUse) {
  static const KVRuntimeClass description = {0,       "Late",  nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr};
  CountedObject *shared = CreateCounted(3);
  std::atomic<int> registered{0};
  // Worker 0 registers the same description 20 times and makes an instance of each new class,
  // while the other three keep looking up and counting an object of an older class.
  RunTogether(4, [&](int t) {
    if (t == 0) {
      for (int i = 0; i < 20; ++i) {
        KVTypeID id = KVRuntimeRegisterClass(&description);
        KVTypeRef instance = KVRuntimeCreateInstance(nullptr, id, 0);
        if (instance != nullptr) registered.fetch_add(1);
        KVRelease(instance);
      }
      return;
    }
    for (int i = 0; i < 5000; ++i) {
      KVRetain(shared);
      EXPECT_TRUE(KVEqual(shared, shared));
      KVRelease(shared);
    }
  });
  EXPECT_EQ(registered.load(), 20);
  EXPECT_EQ(RetainCountOf(shared), 1);
  KVRelease(shared);
}

}  // namespace
