// Disks cancelled in this run of the agent.
#include "agent/disks/disk_records.h"

#include <gtest/gtest.h>

#include "core/kv/kv_owned.h"
#include "tests/agent/disks/disk_fixture.h"

namespace {

using DiskRecordsTest = DiskTest;

// Cancelled disks are told apart by their MAC: both records have the same host name and address,
// yet only the marked one counts as cancelled.
TEST_F(DiskRecordsTest, ACancelHoldsUntilItIsClearedAndOnlyForItsDisk) {
  KVOwned disk(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  KVOwned other(NewDiskRecord(2, "office.local.", {{"Music", 0x6, true}}, {"192.0.2.5"}));
  EXPECT_FALSE(IsDiskCanceled(disk.get()));
  ASSERT_EQ(MarkDiskCanceled(disk.get()), kNoErr);
  EXPECT_TRUE(IsDiskCanceled(disk.get()));
  EXPECT_FALSE(IsDiskCanceled(other.get()));
  ASSERT_EQ(ClearDiskCanceled(disk.get()), kNoErr);
  EXPECT_FALSE(IsDiskCanceled(disk.get()));
  EXPECT_EQ(ClearDiskCanceled(disk.get()), kNoErr);  // nothing to clear
}

TEST_F(DiskRecordsTest, WithoutASixByteMACThereIsNothingToCancel) {
  KVOwned noMAC(NewDiskRecord(1, "office.local.", {{"Music", 0x6, true}}, {}));
  KVDictionaryRemoveValue(noMAC.get(), KVSTR("waMA"));
  // A record without waMA, a value that is no dictionary and null are treated alike: marking and
  // clearing give a type error, and the query simply answers false.
  for (KVTypeRef disk : std::initializer_list<KVTypeRef>{noMAC.get(), KVSTR("disk"), nullptr}) {
    EXPECT_EQ(MarkDiskCanceled(disk), kTypeErr);
    EXPECT_EQ(ClearDiskCanceled(disk), kTypeErr);
    EXPECT_FALSE(IsDiskCanceled(disk));
  }
}

}  // namespace
