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

}  // namespace
