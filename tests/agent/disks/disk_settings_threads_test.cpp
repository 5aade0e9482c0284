// Programs saving disk settings at once lose none of each other's entries.
#include <gtest/gtest.h>

#include "agent/disks/disk_settings.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "tests/agent/disks/disk_fixture.h"

namespace {

constexpr int kPrograms = 4;
constexpr int kSavesEach = 12;

TEST(DiskSettingsProcesses, ConcurrentSavesLoseNothing) {
  TempUserFolders folders;
  int succeeded = RunInChildren(kPrograms, [](int child) {
    // Each pair of child and i gives its own first argument, from 0 * 12 + 0 = 0 to 3 * 12 + 11 =
    // 47, so no two saves share a disk and all values fit in a uint8_t.
    for (int i = 0; i < kSavesEach; i++) {
      KVOwned disk(NewDiskRecord(static_cast<uint8_t>(child * kSavesEach + i), "office.local.",
                                 {{"Music", 0x6, true}}, {"192.0.2.5"}));
      if (SaveDiskSettings(disk.get(), kDiskActionGuest, nullptr) != kNoErr) return false;
    }
    return true;
  });
  EXPECT_EQ(succeeded, kPrograms);
  KVOwned settings(Prefs_CopyAppValue(kDiskSettingsKey, kDiskAgentPrefsDomain));
  ASSERT_TRUE(KVIsDictionary(settings.get()));
  // All 4 * 12 = 48 entries must be there: a save that wrote back a dictionary read before another
  // program's save would drop that entry and lower the count.
  EXPECT_EQ(KVDictionaryGetCount(settings.get()), kPrograms * kSavesEach);
}

}  // namespace
