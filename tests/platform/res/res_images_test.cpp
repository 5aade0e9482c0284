// The icon and picture generator draws the same bytes at every run, and those
// are the bytes linked into the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>

#include "platform/res/res.h"
#include "platform/res/res_table_ids.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;  // name -> bytes

// Runs the generator with the folder as its one argument, then reads back whatever the folder
// holds, keyed by file name, so the folder has to start out empty. The path goes into the shell
// command as it stands and must hold no spaces.
Files DrawInto(const std::string &folder) {
  std::string command = std::string("QT_QPA_PLATFORM=offscreen ") + WD_DRAW_IMAGES + " " + folder;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  Files files;
  for (const auto &entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

TEST(DrawnImages, EveryRunDrawsTheSameBytes) {
  TempFolder first, second;
  Files a = DrawInto(first.path());
  Files b = DrawInto(second.path());
  // Two runs that drew nothing would compare equal, so a least number of files is asked for first.
  EXPECT_GT(a.size(), 20u);
  EXPECT_TRUE(a == b);
}

TEST(DrawnImages, TheLinkedBytesAreTheDrawnOnes) {
  TempFolder folder;
  const std::regex iconName(R"(icon-(\d+)-(\d+)\.png)");
  for (const auto &[name, bytes] : DrawInto(folder.path())) {
    SCOPED_TRACE(name);
    std::smatch match;
    std::string linked;
    // A name such as icon-7-32.png is looked up as icon 7 at size 32; other names are taken as
    // pictures.
    if (std::regex_match(name, match, iconName)) {
      std::vector<uint8_t> png = res::LoadIconPng(std::stoul(match[1]), std::stoi(match[2]));
      linked.assign(png.begin(), png.end());
    } else {
      // Cuts the four characters of ".png" and widens the rest one by one, which holds for ASCII
      // names: "led.png" becomes u"led".
      std::u16string resource(name.begin(), name.end() - 4);
      HRSRC found = FindResourceW(nullptr, resource.c_str(), kPngImageType);
      ASSERT_NE(found, nullptr);
      linked.assign(static_cast<const char *>(LockResource(LoadResource(nullptr, found))),
                    SizeofResource(nullptr, found));
    }
    EXPECT_TRUE(linked == bytes);
  }
}

}  // namespace
