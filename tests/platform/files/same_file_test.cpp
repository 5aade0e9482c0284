/*
 * Tests whether two paths name one file. Existing files compare by identity, so a "./" prefix or a
 * symbolic link makes no difference, while missing ones compare by path text.
 */
#include "platform/files/same_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_user_folders.h"

namespace {

TEST(IsSameFile, AsTheFileSystemDecides) {
  TempUserFolders folders;
  const std::string folder = folders.root() + "/files";
  // The two names differ only in case, so the test needs a case-sensitive file system; elsewhere
  // the second write would replace the first file.
  WriteFileText(folder + "/site.baseconfig", "a");
  WriteFileText(folder + "/SITE.baseconfig", "b");
  ASSERT_EQ(symlink((folder + "/site.baseconfig").c_str(), (folder + "/link.baseconfig").c_str()), 0);
  struct Case {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {"site.baseconfig", "site.baseconfig", true},
      {"site.baseconfig", "SITE.baseconfig", false},  // two files
      {"site.baseconfig", "./site.baseconfig", true},
      {"site.baseconfig", "link.baseconfig", true},
      {"gone.baseconfig", "gone.baseconfig", true},  // no file: the path text
      {"gone.baseconfig", "GONE.baseconfig", false},
      {"site.baseconfig", "gone.baseconfig", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.first + " " + c.second);
    EXPECT_EQ(IsSameFile(folder + "/" + c.first, folder + "/" + c.second), c.same);
  }
}

}  // namespace
