/*
 * Checks the table of file functions through which cabinet code reads: the program's own path
 * opens a block of bytes in memory, other paths open real files. The fixture sets the table up
 * over 100 bytes whose values equal their offsets, so a byte read tells where it came from. Tests
 * open a handle through `base`, work on it and close it, and the teardown fails a test that leaves
 * one open. Handles sit in a fixed number of slots, and the order in which slots are reused is
 * checked as well.
 */
#include "setup/cabinet_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_user_folders.h"

namespace {

constexpr char kOwnPath[] = "/opt/wendock/WendockSetup";

class CabinetSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 100; i++) bytes.push_back(static_cast<uint8_t>(i));
    ASSERT_TRUE(CabinetSystemInit(&system, kOwnPath, bytes.data(), bytes.size()));
  }
  void TearDown() override { EXPECT_EQ(CabinetSystemOpenHandles(&system), 0); }

  mspack_system *sys() { return &system.base; }
  mspack_file *OpenOwn() { return sys()->open(sys(), kOwnPath, MSPACK_SYS_OPEN_READ); }
  // Works because the pointer handed out as mspack_file is the address of a CabinetHandle.
  static int SlotOf(mspack_file *file) { return reinterpret_cast<CabinetHandle *>(file)->slot; }

  std::vector<uint8_t> bytes;
  CabinetSystem system;
};

TEST_F(CabinetSystemTest, OwnPathReadsTheEmbeddedBytesUpToTheirEnd) {
  mspack_file *file = OpenOwn();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(reinterpret_cast<CabinetHandle *>(file)->kind, kCabinetHandleResource);
  uint8_t buffer[64];
  EXPECT_EQ(sys()->read(file, buffer, 60), 60);
  EXPECT_EQ(buffer[59], 59);
  // 60 of the 100 bytes are gone, so this read gets the 40 left and starts at byte 60. The next
  // one gets 0, the sign of the end.
  EXPECT_EQ(sys()->read(file, buffer, 60), 40);
  EXPECT_EQ(buffer[0], 60);
  EXPECT_EQ(sys()->read(file, buffer, 60), 0);
  EXPECT_EQ(sys()->read(file, buffer, -1), -1);
  // Writes to the embedded bytes are swallowed.
  EXPECT_EQ(sys()->write(file, buffer, 10), 10);
  EXPECT_EQ(bytes[0], 0);
  sys()->close(file);
}

struct SeekCase {
  uint32_t from;
  off_t offset;
  int origin;
  int result;
  off_t position;
};

TEST_F(CabinetSystemTest, SeeksAreClampedIntoTheEmbeddedBytes) {
  // Each case starts at 50 of 100 bytes. A target past the end is clamped: 50 + 80 = 130 becomes
  // 100. One before the start fails and leaves the position alone (50 - 60), except when counted
  // from the end, where 100 - 130 becomes 0 with success. Origin 3 is none of the three named ones
  // and fails.
  const SeekCase cases[] = {
      {50, 30, MSPACK_SYS_SEEK_START, 0, 30},   {50, 130, MSPACK_SYS_SEEK_START, 0, 100},
      {50, -1, MSPACK_SYS_SEEK_START, -1, 50},  {50, 20, MSPACK_SYS_SEEK_CUR, 0, 70},
      {50, 80, MSPACK_SYS_SEEK_CUR, 0, 100},    {50, -20, MSPACK_SYS_SEEK_CUR, 0, 30},
      {50, -60, MSPACK_SYS_SEEK_CUR, -1, 50},   {50, 0, MSPACK_SYS_SEEK_END, 0, 100},
      {50, -30, MSPACK_SYS_SEEK_END, 0, 70},    {50, -130, MSPACK_SYS_SEEK_END, 0, 0},
      {50, 10, MSPACK_SYS_SEEK_END, 0, 100},    {50, 0, 3, -1, 50},
  };
  for (const SeekCase &test : cases) {
    mspack_file *file = OpenOwn();
    ASSERT_EQ(sys()->seek(file, test.from, MSPACK_SYS_SEEK_START), 0);
    EXPECT_EQ(sys()->seek(file, test.offset, test.origin), test.result)
        << test.offset << " from origin " << test.origin;
    EXPECT_EQ(sys()->tell(file), test.position) << test.offset << " from origin " << test.origin;
    sys()->close(file);
  }
}

TEST_F(CabinetSystemTest, SlotsAreTakenRoundRobinAndReusedFromTheLastClosed) {
  std::vector<mspack_file *> files;
  for (int i = 0; i < kCabinetHandleSlots; i++) {
    files.push_back(OpenOwn());
    ASSERT_NE(files.back(), nullptr);
    EXPECT_EQ(SlotOf(files.back()), i);
  }
  // Every slot is in use, so there is no handle to give.
  EXPECT_EQ(OpenOwn(), nullptr);
  sys()->close(files[7]);
  sys()->close(files[3]);
  // The search starts at the slot closed last.
  files[3] = OpenOwn();
  EXPECT_EQ(SlotOf(files[3]), 3);
  // Slots 4 to 6 are still in use, so the search passes over them.
  files[7] = OpenOwn();
  EXPECT_EQ(SlotOf(files[7]), 7);
  sys()->close(files[200]);
  sys()->close(files[100]);
  files[100] = OpenOwn();
  EXPECT_EQ(SlotOf(files[100]), 100);
  // After an open the search goes on from the next slot.
  files[200] = OpenOwn();
  EXPECT_EQ(SlotOf(files[200]), 200);
  for (mspack_file *file : files) sys()->close(file);
}

TEST_F(CabinetSystemTest, OtherPathsAreRealFiles) {
  TempUserFolders folders;
  std::string path = folders.root() + "/target.bin";
  mspack_file *out = sys()->open(sys(), path.c_str(), MSPACK_SYS_OPEN_WRITE);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(reinterpret_cast<CabinetHandle *>(out)->kind, kCabinetHandleFile);
  char text[] = "written through the table";
  EXPECT_EQ(sys()->write(out, text, 25), 25);
  EXPECT_EQ(sys()->tell(out), 25);
  sys()->close(out);
  EXPECT_EQ(ReadFileText(path), "written through the table");

  mspack_file *in = sys()->open(sys(), path.c_str(), MSPACK_SYS_OPEN_READ);
  ASSERT_NE(in, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(sys()->seek(in, -5, MSPACK_SYS_SEEK_END), 0);
  // Only 5 bytes lie behind the position, and the zeroed buffer supplies the terminator for the
  // comparison below.
  EXPECT_EQ(sys()->read(in, buffer, 8), 5);
  EXPECT_STREQ(buffer, "table");
  sys()->close(in);
  EXPECT_EQ(sys()->open(sys(), (folders.root() + "/missing").c_str(), MSPACK_SYS_OPEN_READ), nullptr);
}

TEST(CabinetSystem, WithoutCabinetTheOwnPathDoesNotOpen) {
  CabinetSystem system;
  ASSERT_TRUE(CabinetSystemInit(&system, kOwnPath, nullptr, 0));
  EXPECT_EQ(system.base.open(&system.base, kOwnPath, MSPACK_SYS_OPEN_READ), nullptr);
  EXPECT_EQ(CabinetSystemOpenHandles(&system), 0);
}

}  // namespace
