/*
 * Runs UnpackCabinet on cabinets made by gcab or built in memory, some of them damaged, and checks
 * what it leaves: the exit code, the files in the output folder, the list of extracted paths and
 * the log. The fixture's Unpack puts the bytes behind the program's own path, collects the log in
 * memory and checks that no handle stays open, also after a failure. The list `extracted` belongs
 * to the fixture and is handed to each call, so loops that unpack repeatedly empty it between
 * runs, and ResetOut does so together with the folder.
 */
#include "setup/cabinet_unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/whole_file.h"
#include "setup/setup_errors.h"
#include "setup/setup_log.h"
#include "tests/support/cabinet_builder.h"
#include "tests/support/installer_packages.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr char kOwnPath[] = "/opt/wendock/WendockSetup";
// Both offsets hold for a cabinet with one folder entry and no reserved area: 36 bytes of header
// and 8 of folder entry put the first file entry at 44, and the folder's compression type at 36 +
// 6 = 42.
constexpr size_t kFirstFileSizeOffset = 44;  // cbFile of the first file entry
constexpr size_t kCompressionOffset = 42;    // typeCompress of the folder

// Sorted, since a directory iterator gives names in no set order.
std::vector<std::string> Listing(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> FileBytes(const std::string &path) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile(path.c_str(), size_t{1} << 30, &bytes), 0) << path;
  return bytes;
}

class CabinetUnpack : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(source);
  }

  // Unpacks the bytes as the program's embedded cabinet into `out`.
  int32_t Unpack(const std::vector<uint8_t> &cabinet) {
    CabinetSystem system;
    // An empty vector stands for a program without a cabinet. Its data() need not be null, so null
    // is passed outright.
    EXPECT_TRUE(CabinetSystemInit(&system, kOwnPath, cabinet.empty() ? nullptr : cabinet.data(), cabinet.size()));
    char *text = nullptr;
    size_t length = 0;
    FILE *log = open_memstream(&text, &length);
    int32_t result = UnpackCabinet(&system, kOwnPath, out, log, &extracted);
    // The memory stream sets `text` and `length` for good only when flushed or closed, so the log
    // is copied after this and not before.
    fclose(log);
    logText.assign(text, length);
    // The stream's buffer comes from malloc and belongs to the caller.
    free(text);
    EXPECT_EQ(CabinetSystemOpenHandles(&system), 0);
    return result;
  }

  // An empty folder to unpack into, since no file is unpacked over another.
  void ResetOut() {
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    extracted.clear();
  }

  void ExpectUnpacked(const std::vector<CabinetEntry> &entries) {
    // Fatal, because the loop indexes `extracted` by the entries. Paths have to come in the
    // cabinet's order too.
    ASSERT_EQ(extracted.size(), entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
      EXPECT_EQ(extracted[i], out + entries[i].name);
      EXPECT_EQ(FileBytes(extracted[i]), entries[i].bytes) << entries[i].name;
    }
  }

  // Has to stay the first member: the initialisers below take their paths from it. `out` ends in a
  // slash because file names are appended to it directly.
  TempUserFolders folders;
  std::string out = folders.root() + "/unpacked/out/";
  std::string source = folders.root() + "/source";
  std::vector<std::string> extracted;
  std::string logText;
};

// Sizes are chosen around the 32768-byte blocks of cabinet data: 100001 bytes need four of them
// (three full and 1697 bytes), the one-byte file shifts what follows, so that a file exactly one
// block long straddles two when all share a folder, and the last file has no data at all.
std::vector<CabinetEntry> SampleEntries() {
  return {{"large.bin", PatternBytes(100001, 1)},
          {"one.txt", {'x'}},
          {"frame.bin", PatternBytes(32768, 2)},
          {"empty.dat", {}}};
}

TEST_F(CabinetUnpack, CabinetsOfGcabUnpackByteForByte) {
  for (bool mszip : {true, false}) {
    ResetOut();
    std::vector<CabinetEntry> entries = SampleEntries();
    std::vector<std::string> names;
    for (const CabinetEntry &entry : entries) {
      WriteFileText(source + "/" + entry.name, std::string(entry.bytes.begin(), entry.bytes.end()));
      names.push_back(entry.name);
    }
    std::string cabinet = folders.root() + "/gcab.cab";
    ASSERT_TRUE(BuildGcabCabinet(source, cabinet, names, mszip));
    extracted.clear();
    EXPECT_EQ(Unpack(FileBytes(cabinet)), kSetupExitSuccess) << logText;
    ExpectUnpacked(entries);
  }
}

TEST_F(CabinetUnpack, LzxCabinetUnpacksByteForByte) {
  std::vector<CabinetEntry> entries = SampleEntries();
  EXPECT_EQ(Unpack(BuildCabinet(entries, CabinetCompression::kLzx)), kSetupExitSuccess) << logText;
  ExpectUnpacked(entries);
}

TEST_F(CabinetUnpack, FilesTakeTheCabinetDateAsLocalTimeAndTheReadOnlyAttribute) {
  // Bit 0 of the attributes is the read-only one: 0x21 has it, 0x20 does not. The seconds are even
  // because cabinet times count in steps of two seconds. One date lies in February and one in
  // November.
  CabinetEntry readOnly{"readonly.txt", {'r'}, 0x21, 2023, 2, 3, 4, 5, 6};
  CabinetEntry writable{"writable.txt", {'w'}, 0x20, 2019, 11, 30, 23, 59, 58};
  ASSERT_EQ(Unpack(BuildCabinet({readOnly, writable}, CabinetCompression::kStored)), kSetupExitSuccess);
  for (const CabinetEntry &entry : {readOnly, writable}) {
    struct tm local = {};
    local.tm_year = entry.year - 1900;
    local.tm_mon = entry.month - 1;
    local.tm_mday = entry.day;
    local.tm_hour = entry.hour;
    local.tm_min = entry.minute;
    local.tm_sec = entry.second;
    // Leaves it to mktime whether summer time held on that date, as the cabinet does not say.
    local.tm_isdst = -1;
    struct stat info;
    ASSERT_EQ(stat((out + entry.name).c_str(), &info), 0);
    EXPECT_EQ(info.st_mtime, mktime(&local)) << entry.name;
    // The mask covers the write bits of owner, group and others, so a read-only file must have
    // lost all three.
    EXPECT_EQ((info.st_mode & 0222) == 0, entry.attributes & 1) << entry.name;
  }
}

TEST_F(CabinetUnpack, NamesLeavingTheFolderAreRefusedAndTheRestUnpacked) {
  for (const char *name : {"../evil", "/tmp/evil", "sub/evil", "sub\\evil", "..", "."}) {
    ResetOut();
    std::vector<CabinetEntry> entries = {{name, {'e'}}, {"ok.txt", {'o', 'k'}}};
    // One refused name decides the exit code even though the other file is unpacked and recorded.
    EXPECT_EQ(Unpack(BuildCabinet(entries, CabinetCompression::kStored)), kSetupExitUnsafeName) << name;
    EXPECT_NE(logText.find("Refused file name in cabinet: '" + std::string(name) + "'\n"), std::string::npos);
    EXPECT_EQ(extracted, std::vector<std::string>{out + "ok.txt"});
    EXPECT_EQ(Listing(out), std::vector<std::string>{"ok.txt"});
    // This is where "../evil" would have landed.
    EXPECT_EQ(Listing(folders.root() + "/unpacked"), std::vector<std::string>{"out"});
  }
}

struct PlantedCase {
  const char *what;
  std::function<void(const std::string &target, const std::string &elsewhere)> plant;
  // Whether `elsewhere` exists after the run. For the link to nothing it must not, since creating
  // the file through the link would make it appear.
  bool elsewhereExists;
};

// Whatever another user put in the folder under a name of the cabinet (a
// world-writable file, a link to a file elsewhere, a link to nothing) is
// neither written, nor followed, nor removed: unpacking stops at that file.
TEST_F(CabinetUnpack, FilesPlantedUnderACabinetNameAreNeverWrittenThrough) {
  const std::string elsewhere = folders.root() + "/elsewhere";
  const std::string target = out + "same.msi";
  const PlantedCase cases[] = {
      {"world-writable file",
       [](const std::string &path, const std::string &) {
         WriteFileText(path, "planted");
         chmod(path.c_str(), 0666);
       },
       false},
      {"link to a file",
       [](const std::string &path, const std::string &other) {
         WriteFileText(other, "planted");
         std::filesystem::create_symlink(other, path);
       },
       true},
      {"link to nothing",
       [](const std::string &path, const std::string &other) {
         std::filesystem::create_symlink(other, path);
       },
       false},
  };
  for (const PlantedCase &test : cases) {
    ResetOut();
    // ResetOut empties only `out`, and the file a previous case planted here would spoil the check
    // of the next.
    std::filesystem::remove(elsewhere);
    test.plant(target, elsewhere);
    std::vector<CabinetEntry> entries = {{"first.txt", {'1'}}, {"same.msi", PatternBytes(5000, 4)}};
    EXPECT_EQ(Unpack(BuildCabinet(entries, CabinetCompression::kStored)),
              SetupExitFromCabinetError(kCabinetErrTargetFile))
        << test.what;
    EXPECT_NE(logText.find("Unable to create '" + target + "': File exists\n" +
                           "FDICopy() failed: code 8 [Failure writing to target file]\n"),
              std::string::npos)
        << test.what << "\n"
        << logText;
    // The file ahead of the planted one was unpacked already and stays recorded. The planted one
    // must not be, since recorded files are the ones to be deleted.
    EXPECT_EQ(extracted, std::vector<std::string>{out + "first.txt"}) << test.what;
    // is_symlink looks at the link itself, so a link counts as untouched without its target being
    // read.
    EXPECT_TRUE(std::filesystem::is_symlink(target) || ReadFileText(target) == "planted") << test.what;
    EXPECT_EQ(std::filesystem::exists(elsewhere), test.elsewhereExists) << test.what;
    if (test.elsewhereExists) {
      EXPECT_EQ(ReadFileText(elsewhere), "planted") << test.what;
    }
  }
}

// A name that holds control characters cannot add lines of its own to the
// log: they are written escaped wherever the name appears.
TEST_F(CabinetUnpack, ControlCharactersOfNamesAreEscapedInTheLog) {
  // The bytes C2 85 are a control character in UTF-8 and get escaped, while C3 A9 is a printable
  // letter and passes unchanged.
  const std::string name = "a\nReturning: 0\n\x1b[2J\r\t\x7f\xc2\x85\xc3\xa9.msi";
  const std::string logged = "a\\nReturning: 0\\n\\x1B[2J\\r\\t\\x7F\\xC2\\x85\xc3\xa9.msi";
  EXPECT_EQ(Unpack(BuildCabinet({{name, {'x'}}}, CabinetCompression::kStored)), kSetupExitSuccess) << logText;
  EXPECT_NE(logText.find("fdintCOPY_FILE\n  file name in cabinet = " + logged + "\n"), std::string::npos)
      << logText;
  EXPECT_NE(logText.find("fdintCLOSE_FILE_INFO\n   file name in cabinet = " + logged + "\n"),
            std::string::npos)
      << logText;
  EXPECT_EQ(logText.find("\nReturning"), std::string::npos) << logText;
  // Escaping is for the log alone: the file on disk and the recorded path keep the raw name.
  EXPECT_EQ(extracted, std::vector<std::string>{out + name});
  // A backslash already in the text is not doubled, so escaped text cannot be turned back without
  // doubt.
  EXPECT_EQ(SetupLogEscaped("/tmp/x\x01y\x1f\\z"), "/tmp/x\\x01y\\x1F\\z");
}

struct BrokenCase {
  const char *what;
  std::function<void(std::vector<uint8_t> *)> damage;
  int32_t exitCode;
  const char *logLine;
};

TEST_F(CabinetUnpack, BrokenCabinetsFailWithTheirCodeAndLeaveNoFileBehind) {
  // Has to outlive `cases`, which keep a pointer into it.
  const std::string isNot = std::string("FDIIsCabinet() failed: '") + kOwnPath + "' is not a cabinet\n";
  const BrokenCase cases[] = {
      {"no cabinet", [](std::vector<uint8_t> *bytes) { bytes->clear(); }, 241,
       "Unable to open '/opt/wendock/WendockSetup' for input\n"},
      {"bad signature", [](std::vector<uint8_t> *bytes) { (*bytes)[0] = 'X'; }, 242, isNot.c_str()},
      {"header cut short", [](std::vector<uint8_t> *bytes) { bytes->resize(20); }, 244, isNot.c_str()},
      {"data cut short", [](std::vector<uint8_t> *bytes) { bytes->resize(bytes->size() - 1000); }, 244,
       "FDICopy() failed: code 4 [Corrupt cabinet]\n"},
      {"unknown compression", [](std::vector<uint8_t> *bytes) { (*bytes)[kCompressionOffset] = 0x0F; }, 246,
       "FDICopy() failed: code 6 [Unknown compression type]\n"},
  };
  // The folder is not reset between cases, so a partly written big.bin left by one would fail the
  // listing check of that case.
  for (const BrokenCase &test : cases) {
    extracted.clear();
    std::vector<uint8_t> cabinet = BuildCabinet({{"big.bin", PatternBytes(50000, 3)}}, CabinetCompression::kStored);
    test.damage(&cabinet);
    EXPECT_EQ(Unpack(cabinet), test.exitCode) << test.what << "\n" << logText;
    EXPECT_NE(logText.find(test.logLine), std::string::npos) << test.what << "\n" << logText;
    EXPECT_TRUE(extracted.empty()) << test.what;
    EXPECT_TRUE(Listing(out).empty()) << test.what;
  }
}

TEST_F(CabinetUnpack, CabinetsBeyondTheBoundsUnpackNothing) {
  std::vector<CabinetEntry> many(kMaxCabinetFiles + 1);
  for (size_t i = 0; i < many.size(); i++) many[i].name = "f" + std::to_string(i);
  EXPECT_EQ(Unpack(BuildCabinet(many, CabinetCompression::kStored)), kSetupExitCabinetTooLarge);

  std::vector<uint8_t> huge = BuildCabinet({{"huge.bin", {1, 2, 3}}}, CabinetCompression::kStored);
  // The size is only claimed: the data stays 3 bytes long, so the refusal must come from the file
  // entry and not from counting written bytes.
  uint32_t claimed = static_cast<uint32_t>(kMaxCabinetUnpacked + 1);
  // Copies the host's byte order, which has to be little-endian like the cabinet's.
  memcpy(&huge[kFirstFileSizeOffset], &claimed, sizeof claimed);
  EXPECT_EQ(Unpack(huge), kSetupExitCabinetTooLarge);
  EXPECT_NE(logText.find("Cabinet is too large"), std::string::npos);
  EXPECT_TRUE(extracted.empty());
  // Covers both cabinets of this test, as the folder is not emptied in between.
  EXPECT_TRUE(Listing(out).empty());
}

TEST_F(CabinetUnpack, OnlyTheFirstFilesAreRecordedForDeletion) {
  std::vector<CabinetEntry> many(kMaxExtractedFiles + 6);
  for (size_t i = 0; i < many.size(); i++) many[i].name = "f" + std::to_string(i);
  EXPECT_EQ(Unpack(BuildCabinet(many, CabinetCompression::kStored)), kSetupExitSuccess);
  EXPECT_EQ(Listing(out).size(), many.size());
  ASSERT_EQ(extracted.size(), kMaxExtractedFiles);
  // Names count from 0, so the last recorded file carries the limit less one. The 6 after it are
  // on disk but not in the list.
  EXPECT_EQ(extracted.back(), out + "f" + std::to_string(kMaxExtractedFiles - 1));
}

}  // namespace
