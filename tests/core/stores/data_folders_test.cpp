/*
 * Checks where the application's data folders lie and that a folder exists once its path has been
 * given. The path is the only result: it ends in a slash, or is empty when no folder can be had.
 */
#include "core/stores/data_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_user_folders.h"

namespace {

// Cuts each UTF-16 unit to one char, so it holds only for ASCII paths.
std::string Narrow(const std::u16string &text) {
  return std::string(text.begin(), text.end());
}

TEST(DataFolders, LieInTheLocalApplicationDataFolder) {
  TempUserFolders folders;
  std::u16string path;
  GetConfigurationFolder(&path);
  EXPECT_EQ(Narrow(path), folders.data() + "/Corva/Wendock/Configuration/");
  EXPECT_TRUE(std::filesystem::is_directory(Narrow(path)));

  GetFirmwareFolder(&path);
  EXPECT_EQ(Narrow(path), folders.data() + "/Corva/Wendock/Firmware/");
  EXPECT_TRUE(std::filesystem::is_directory(Narrow(path)));

  GetDataFolder(u"WendockPath", nullptr, &path);
  EXPECT_EQ(Narrow(path), folders.data() + "/Corva/Wendock/");
  GetDataFolder(u"ConfigurationPath", u"Configuration", &path);  // again: it exists
  EXPECT_EQ(Narrow(path), folders.data() + "/Corva/Wendock/Configuration/");
}

TEST(DataFolders, WithoutHomeThePathIsEmpty) {
  TempUserFolders folders;
  unsetenv("XDG_DATA_HOME");
  std::u16string path = u"x";
  GetFirmwareFolder(&path);
  EXPECT_EQ(Narrow(path), folders.root() + "/home/.local/share/Corva/Wendock/Firmware/");
  // With XDG_DATA_HOME already gone, HOME was the remaining source of a base folder.
  unsetenv("HOME");
  GetFirmwareFolder(&path);
  EXPECT_TRUE(path.empty());
}

TEST(DataFolders, AFolderThatCannotBeMadeGivesAnEmptyPath) {
  TempUserFolders folders;
  // A file where a parent folder belongs makes creating the folders fail.
  WriteFileText(folders.data() + "/Corva", "a file, not a folder");
  std::u16string path = u"x";
  GetConfigurationFolder(&path);
  EXPECT_TRUE(path.empty());
}

}  // namespace
