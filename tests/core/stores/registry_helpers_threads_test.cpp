// URL schemes registered on one thread while others of the same program
// read and write the classes hive: every write stays, and a reader finds
// each key either missing or whole.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/stores/registry_helpers.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr int kRounds = 24;

std::u16string Numbered(const char16_t *stem, int round) {
  std::u16string name(stem);
  for (char digit : std::to_string(round)) name.push_back(static_cast<char16_t>(digit));
  return name;
}

bool HasKey(const std::u16string &path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(RegisterURLProtocol, ThreadsWritingAndReadingTheClassesHiveAtOnceLoseNothing) {
  TempUserFolders folders;
  std::atomic<int> failures{0};
  std::atomic<bool> registering{true};
  std::thread registrar([&] {
    for (int round = 0; round < kRounds; round++) {
      if (!RegisterURLProtocol(Numbered(u"scheme", round).c_str(), u"URL:Test", u"/opt/test/program")) {
        failures++;
      }
    }
    registering = false;
  });
  std::thread reader([&] {
    // Reads while the writes go on: a key is there or not, never a damaged hive.
    while (registering) {
      HKEY key = nullptr;
      LONG err = RegOpenKeyExW(HKEY_CLASSES_ROOT, u"scheme0\\shell\\open\\command", 0, KEY_READ, &key);
      if (err == ERROR_SUCCESS) {
        RegCloseKey(key);
      } else if (err != ERROR_FILE_NOT_FOUND) {
        failures++;
      }
    }
  });
  for (int round = 0; round < kRounds; round++) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, Numbered(u"other\\", round).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
      failures++;
      continue;
    }
    RegCloseKey(key);
  }
  registrar.join();
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  for (int round = 0; round < kRounds; round++) {
    EXPECT_TRUE(HasKey(Numbered(u"scheme", round) + u"\\shell\\open\\command")) << round;
    EXPECT_TRUE(HasKey(Numbered(u"other\\", round))) << round;
  }
}

}  // namespace
