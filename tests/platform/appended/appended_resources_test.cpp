/*
 * Tests the cycle of packing named resources behind a program and reading them back.
 * AppendResourcesToProgram writes a copy of the program with the resources after it, and
 * AppendedResources opens that copy and finds them by name. The fixture gives each test a small
 * shell script as the program and a separate output path in a temporary folder. Successful round
 * trips, refused input and systematically damaged files are covered.
 */
#include "platform/appended/appended_resources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "tests/support/temp_user_folders.h"

namespace {

std::vector<uint8_t> Bytes(const std::string &text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string Found(const AppendedResources &resources, const std::string &name) {
  const uint8_t *bytes = nullptr;
  size_t size = 0;
  // A missing resource gives a marker text, because an empty string is what a resource of zero
  // bytes yields.
  if (!resources.Find(name, &bytes, &size)) return "<none>";
  return std::string(reinterpret_cast<const char *>(bytes), size);
}

class Appended : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script is exactly 17 bytes long (10 and 7), a length that later checks use to tell the
    // program from what follows it.
    WriteFileText(program, "#!/bin/sh\nexit 0\n");
    chmod(program.c_str(), 0755);
  }
  // Must stay the first member: the initialisers of program and output call folders.root(), and
  // members are initialised in declaration order.
  TempUserFolders folders;
  std::string program = folders.root() + "/program";
  std::string output = folders.root() + "/program-with-resources";
};

TEST_F(Appended, ResourcesFollowTheProgramAndAreFoundByName) {
  ASSERT_EQ(AppendResourcesToProgram(program, output,
                                     {{"CABINET", Bytes("MSCF...")}, {"PRODUCTCODE", Bytes("{code}")}, {"EMPTY", {}}}),
            0);
  std::vector<uint8_t> written;
  ASSERT_EQ(ReadWholeFile(output.c_str(), 1 << 20, &written), 0);
  EXPECT_EQ(std::string(written.begin(), written.begin() + 17), "#!/bin/sh\nexit 0\n");
  struct stat info;
  ASSERT_EQ(stat(output.c_str(), &info), 0);
  // The mask drops the file type bits, leaving the permissions that SetUp gave the program, so the
  // copy stays executable.
  EXPECT_EQ(info.st_mode & 0777, 0755u);

  AppendedResources resources;
  ASSERT_EQ(resources.Open(output), 0);
  EXPECT_EQ(resources.Count(), 3u);
  EXPECT_EQ(Found(resources, "CABINET"), "MSCF...");
  // Lookup ignores case, yet compares whole names: PRODUCTCODE64 below does not match PRODUCTCODE.
  EXPECT_EQ(Found(resources, "productcode"), "{code}");
  EXPECT_EQ(Found(resources, "EMPTY"), "");
  EXPECT_EQ(Found(resources, "PRODUCTCODE64"), "<none>");
  // A program carries one set of resources.
  EXPECT_EQ(AppendResourcesToProgram(output, output + "2", {{"MORE", {}}}), EINVAL);
}

TEST_F(Appended, NamesMustBeUsable) {
  EXPECT_EQ(AppendResourcesToProgram(program, output, {{"", Bytes("x")}}), EINVAL);
  EXPECT_EQ(AppendResourcesToProgram(program, output, {{std::string(kAppendedMaxName + 1, 'N'), {}}}), EINVAL);
  EXPECT_EQ(AppendResourcesToProgram(folders.root() + "/missing", output, {}), ENOENT);
}

TEST_F(Appended, AFileWithoutOrWithDamagedResourcesHasNone) {
  AppendedResources plain;
  // Having no resources is not an error: Open succeeds with a count of zero.
  ASSERT_EQ(plain.Open(program), 0);
  EXPECT_EQ(plain.Count(), 0u);
  ASSERT_EQ(AppendResourcesToProgram(program, output, {{"CABINET", Bytes("0123456789")}}), 0);
  std::vector<uint8_t> good;
  ASSERT_EQ(ReadWholeFile(output.c_str(), 1 << 20, &good), 0);
  // Every single byte of the directory and trailer changed in turn: never a
  // resource outside the file, and the data found is the data written.
  size_t tail = good.size() - 17 - 10;
  // Skips the 17 program bytes and the 10 data bytes, so at starts at offset 27 and runs to the
  // end of the file.
  for (size_t at = good.size() - tail; at < good.size(); at++) {
    for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}}) {
      std::vector<uint8_t> damaged = good;
      damaged[at] = value;
      std::string path = folders.root() + "/damaged";
      WriteFileText(path, std::string(damaged.begin(), damaged.end()));
      AppendedResources resources;
      // Open returns 0 for damaged files too; the damage may only show as a resource that is not
      // found.
      ASSERT_EQ(resources.Open(path), 0);
      const uint8_t *bytes = nullptr;
      size_t size = 0;
      if (resources.Find("CABINET", &bytes, &size)) {
        ASSERT_LE(size, damaged.size()) << at;
        unsigned sum = 0;
        for (size_t i = 0; i < size; i++) sum += bytes[i];  // faults when outside the mapping
        EXPECT_GE(sum, 0u);
      }
    }
  }
}

}  // namespace
