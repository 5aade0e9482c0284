/*
 * Tests listing a folder's files by wildcard and converting Unix times to FILETIME. FindFiles
 * fills a vector sorted by name with each regular file's name and write time, and
 * FileTimeFromUnixTime is checked at the edges of its range.
 */
#include "platform/files/find_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_user_folders.h"

namespace {

uint64_t Ticks(const FILETIME &time) {
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

TEST(FindFiles, MatchingRegularFilesInNameOrderWithTheirWriteTimes) {
  TempUserFolders folders;
  std::string folder = folders.root() + "/list";
  // Against "*(*).xml", notes.xml lacks the parentheses and c (3).xml.bak has the wrong ending,
  // while a leading dot does not hide .d (4).xml.
  for (const char *name : {"b (2).xml", "a (1).xml", "notes.xml", "c (3).xml.bak", ".d (4).xml"}) {
    WriteFileText(folder + "/" + name, "x");
  }
  std::filesystem::create_directories(folder + "/e (5).xml");
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 123456789}};
  ASSERT_EQ(utimensat(AT_FDCWD, (folder + "/a (1).xml").c_str(), times, 0), 0);

  std::vector<FoundFile> files;
  ASSERT_EQ(FindFiles(folder, "*(*).xml", &files), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (const FoundFile &file : files) names.push_back(file.name);
  EXPECT_EQ(names, (std::vector<std::string>{".d (4).xml", "a (1).xml", "b (2).xml"}));
  // FILETIME counts 100 ns steps from 1601, so 123456789 ns becomes 1234567 steps, and the last
  // term is the distance from 1601 to 1970.
  EXPECT_EQ(Ticks(files[1].lastWriteTime), 1700000000ULL * 10000000 + 1234567 + 116444736000000000ULL);

  EXPECT_EQ(FindFiles(folder + "/missing", "*", &files), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(files.empty());
  EXPECT_EQ(FindFiles("", "*", &files), ERROR_INVALID_PARAMETER);
}

TEST(FindFiles, FileTimesOfTheUnixEpochAndBeyondTheirRange) {
  EXPECT_EQ(Ticks(FileTimeFromUnixTime(0, 0)), 116444736000000000ULL);
  // This second is the start of 1601, tick 0; earlier times are held at 0 instead of wrapping to
  // huge unsigned values.
  EXPECT_EQ(Ticks(FileTimeFromUnixTime(-11644473600LL, 0)), 0u);
  EXPECT_EQ(Ticks(FileTimeFromUnixTime(-20000000000LL, 0)), 0u);
  EXPECT_LE(Ticks(FileTimeFromUnixTime(INT64_MAX, 999999999)), static_cast<uint64_t>(INT64_MAX));
}

}  // namespace
