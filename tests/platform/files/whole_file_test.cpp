#include "platform/files/whole_file.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_user_folders.h"

namespace {

TEST(ReadWholeFile, BoundedBytesOrTheCause) {
  TempUserFolders folders;
  const std::string folder = folders.root() + "/files";
  WriteFileText(folder + "/four", "abcd");
  WriteFileText(folder + "/empty", "");
  std::filesystem::create_directories(folder + "/dir");
  struct Case {
    const char *name;
    size_t maxSize;
    int err;
    std::string contents;
  } cases[] = {
      {"four", 4, 0, "abcd"},   {"four", 3, EFBIG, ""}, {"empty", 0, 0, ""},
      {"missing", 16, ENOENT, ""}, {"dir", 1 << 20, EISDIR, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " max " + std::to_string(c.maxSize));
    std::vector<uint8_t> bytes = {'x'};
    EXPECT_EQ(ReadWholeFile((folder + "/" + c.name).c_str(), c.maxSize, &bytes), c.err);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.contents);
  }
}

// The new bytes or the old file, and no temporary file left either way.
TEST(ReplaceWholeFile, ReplacesWholeOrLeavesTheOldFile) {
  TempUserFolders folders;
  const std::string folder = folders.root() + "/files";
  const std::string path = folder + "/kept";
  WriteFileText(path, "old");
  EXPECT_EQ(ReplaceWholeFile(path.c_str(), "newer", 5), 0);
  EXPECT_EQ(ReplaceWholeFile((folder + "/missing/file").c_str(), "x", 1), ENOENT);
  std::filesystem::create_directories(folder + "/dir");
  EXPECT_EQ(ReplaceWholeFile((folder + "/dir").c_str(), "x", 1), EISDIR);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(path.c_str(), 16, &bytes), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "newer");
  size_t entries = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u);  // kept and dir
}

}  // namespace
