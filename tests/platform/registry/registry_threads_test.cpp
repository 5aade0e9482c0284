/*
 * Runs many concurrent read-modify-write rounds on registry counters under the hive lock, then
 * checks that no update was lost. One test drives them from child processes, the other from
 * threads of a single process, both through the same increment helper. A round opens the key,
 * locks, reads, adds one, writes and unlocks, so a lost update shows as a total below workers
 * times rounds. The temporary user folders come first in each test, before any registry call.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr int kWorkers = 6;
constexpr int kRounds = 40;

// One read-modify-write of a counter under the hive lock.
bool Increment(const char16_t *name) {
  HKEY key;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Counters", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr)) {
    return false;
  }
  bool ok = RegLockHive(key) == 0;
  if (ok) {
    DWORD value = 0, size = sizeof value;
    // A counter that does not exist yet is no failure: value keeps its 0 and the first write
    // stores 1.
    LONG err = RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
    value++;
    ok = (err == 0 || err == ERROR_FILE_NOT_FOUND) &&
         RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), 4) == 0;
    // The unlock stands left of && so that it runs even when the read or the write failed;
    // otherwise the hive would stay locked.
    ok = RegUnlockHive(key) == 0 && ok;
  }
  RegCloseKey(key);
  return ok;
}

DWORD Counter(const char16_t *name) {
  HKEY key;
  DWORD value = 0, size = sizeof value;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Counters", 0, KEY_READ, &key)) return 0;
  RegQueryValueExW(key, name, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size);
  RegCloseKey(key);
  return value;
}

TEST(RegistryLock, ProcessesLoseNoIncrement) {
  TempUserFolders folders;
  int done = RunInChildren(kWorkers, [](int child) {
    for (int round = 0; round < kRounds; round++) {
      // Each child also writes a value of its own, so that every write
      // replaces the file that the others change.
      const char16_t name[] = {u'c', static_cast<char16_t>(u'0' + child), 0};
      if (!Increment(u"shared") || !Increment(name)) return false;
    }
    return true;
  });
  EXPECT_EQ(done, kWorkers);
  // 6 workers of 40 rounds each must add up to 240.
  EXPECT_EQ(Counter(u"shared"), static_cast<DWORD>(kWorkers * kRounds));
  for (int child = 0; child < kWorkers; child++) {
    const char16_t name[] = {u'c', static_cast<char16_t>(u'0' + child), 0};
    EXPECT_EQ(Counter(name), static_cast<DWORD>(kRounds));
  }
}

TEST(RegistryLock, ThreadsLoseNoIncrement) {
  TempUserFolders folders;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < kWorkers; i++) {
    threads.emplace_back([&failures] {
      for (int round = 0; round < kRounds; round++) {
        // Workers just count failures in an atomic; the main thread asserts after the joins.
        if (!Increment(u"shared")) failures++;
      }
    });
  }
  for (std::thread &thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(Counter(u"shared"), static_cast<DWORD>(kWorkers * kRounds));
}

}  // namespace
