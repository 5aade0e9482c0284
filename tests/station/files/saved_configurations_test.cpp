/*
 * Checks the archive of configuration files, in which a file name carries the station name and its
 * MAC address. The name tests work on strings alone; the others put files with chosen names,
 * contents and write times into a temporary user folder. The listing brings the pieces together:
 * it parses the file names, keeps the newest file per address and, on request, loads the contents
 * as settings. Loading and writing single files are also checked on their own, down to the error
 * code for each kind of failure.
 */
#include "station/files/saved_configurations.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/kv_members.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Contains letter digits, so the tests also see their case: AB, CD and EF come out in capitals,
// without separators in file names and with colons in parsed addresses.
constexpr uint8_t kMAC[6] = {0x00, 0x11, 0x24, 0xab, 0xcd, 0xef};

// A change report as the archive copies hold it.
constexpr char kReport[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>Changed</key><dict><key>syNm</key><dict><key>Current</key><string>Attic</string>"
    "<key>Previous</key><string>Den</string></dict></dict>"
    "<key>Unchanged</key><dict><key>syCt</key><string>Ann</string></dict></dict></plist>\n";

// Starts at -1, which is no file time expected here, so a number that is not filled in shows up as
// a mismatch.
int64_t Number(KVTypeRef value) {
  int64_t number = -1;
  KVNumberGetValue(value, kKVNumberSInt64Type, &number);
  return number;
}

// A new fixture object is built for each test, so each one starts with its own temporary folders
// and no files from another test.
class SavedConfigurations : public testing::Test {
 protected:
  // Ends with a slash, so file names can be appended directly. It has to match what
  // ConfigurationFolderPath returns, which one of the tests checks.
  std::string Folder() const { return folders_.data() + "/Corva/Wendock/Configuration/"; }

  // Writes a file into the configuration folder, last written at the given
  // second since 1970.
  std::string Save(const std::string &name, int64_t writtenAt, const std::string &content = kReport) {
    std::string path = Folder() + name;
    WriteFileText(path, content);
    // The first entry is the access time, left alone by UTIME_OMIT, and the second the
    // modification time. They are set after the write, which would otherwise stamp the file with
    // the present time and leave the tests without a known newest file.
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(writtenAt), 0}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    return path;
  }

  // Converts seconds since 1970 to 100-nanosecond steps since 1601, the Windows file time.
  // 1700000500 becomes 17000005000000000 + 116444736000000000 = 133444741000000000.
  static int64_t FileTime(int64_t writtenAt) { return writtenAt * 10000000 + 116444736000000000LL; }

  TempUserFolders folders_;
};

TEST(ConfigurationFileNames, NameAndMACMakeTheFileNameThatParsesBack) {
  // Characters that are not allowed in file names, and control characters, each become one
  // underscore, so the parsed name is the cleaned one and not always the original. UTF-8 bytes
  // stay as they are, and an empty name becomes "_". "Den (upstairs)" shows that the address is
  // taken from the last pair of parentheses.
  struct Case {
    const char *station;
    const char *fileName;
    const char *parsedName;
  } cases[] = {
      {"Office/Den", "Office_Den (001124ABCDEF).xml", "Office_Den"},
      {"My Station", "My Station (001124ABCDEF).xml", "My Station"},
      {"a\"b*c/d:e<f>g?h\\i|j", "a_b_c_d_e_f_g_h_i_j (001124ABCDEF).xml", "a_b_c_d_e_f_g_h_i_j"},
      {"Den (upstairs)", "Den (upstairs) (001124ABCDEF).xml", "Den (upstairs)"},
      {"Tab\tand\nline", "Tab_and_line (001124ABCDEF).xml", "Tab_and_line"},
      {"Caf\xc3\xa9", "Caf\xc3\xa9 (001124ABCDEF).xml", "Caf\xc3\xa9"},
      {"", "_ (001124ABCDEF).xml", "_"},
  };
  for (const Case &c : cases) {
    std::string fileName = ConfigurationFileName(c.station, kMAC);
    EXPECT_EQ(fileName, c.fileName);
    std::string name, mac;
    EXPECT_EQ(ParseConfigurationFileName(fileName.c_str(), &name, &mac), 0) << fileName;
    EXPECT_EQ(name, c.parsedName);
    EXPECT_EQ(mac, "00:11:24:AB:CD:EF");
  }
}

TEST(ConfigurationFileNames, NamesOfAnotherForm) {
  // Preset so that the checks after the loop can tell that failed parses leave both outputs alone.
  std::string name = "kept", mac = "kept";
  // Each name breaks the form in its own way: too few or too many digits, no blank before the
  // parenthesis, a digit that is not hexadecimal, another extension, or extra text before or after
  // it.
  for (const char *fileName : {"Notes (123).xml", "NoBlank(001124ABCDEF).xml", "(001124ABCDEF).xml",
                               "Hex (001124ABCDEG).xml", "Ext (001124ABCDEF).txt", "Long (001124ABCDEF0).xml",
                               "Paren (001124ABCDEF)x.xml", "Late (001124ABCDEF).xml (1)", ""}) {
    EXPECT_EQ(ParseConfigurationFileName(fileName, &name, &mac), kMalformedErr) << fileName;
  }
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(mac, "kept");
  // The blank is required but the name before it may be empty, and small hex digits are accepted
  // and returned as capitals.
  EXPECT_EQ(ParseConfigurationFileName(" (001124abcdef).xml", &name, &mac), 0);
  EXPECT_EQ(name, "");
  EXPECT_EQ(mac, "00:11:24:AB:CD:EF");
  EXPECT_EQ(ParseConfigurationFileName(nullptr, &name, &mac), kParamErr);
  EXPECT_EQ(ParseConfigurationFileName("A (001124ABCDEF).xml", nullptr, &mac), kParamErr);
  EXPECT_EQ(ParseConfigurationFileName("A (001124ABCDEF).xml", &name, nullptr), kParamErr);
}

TEST_F(SavedConfigurations, NewestFilePerStationWhicheverComesFirst) {
  // For one address the newest file comes last by name (Office after Den), for the other it comes
  // first (Attic before Zed). Keeping simply the first or the last file found would fail for one
  // of them.
  Save("Den (001124ABCDEF).xml", 1700000000);
  Save("Office (001124ABCDEF).xml", 1700000500);
  Save("Attic (001124000001).xml", 1700000900);
  Save("Zed (001124000001).xml", 1700000100);
  Save("readme.txt", 1700000000);
  KVOwned listing(ListSavedConfigurations(false));
  ASSERT_EQ(KVDictionaryGetCount(listing.get()), 2);

  KVTypeRef first = Member(listing.get(), "00:11:24:AB:CD:EF");
  EXPECT_EQ(Text(Member(first, kSavedDeviceNameKey)), "Office");
  EXPECT_EQ(Text(Member(first, kSavedFileNameKey)), Folder() + "Office (001124ABCDEF).xml");
  EXPECT_EQ(Number(Member(first, kSavedFileModDateKey)), FileTime(1700000500));
  // The listing was asked for without contents, so the entry has no such key.
  EXPECT_EQ(Member(first, kSavedConfigDictKey), nullptr);
  KVTypeRef second = Member(listing.get(), "00:11:24:00:00:01");
  EXPECT_EQ(Text(Member(second, kSavedDeviceNameKey)), "Attic");
  EXPECT_EQ(Number(Member(second, kSavedFileModDateKey)), FileTime(1700000900));
}

TEST_F(SavedConfigurations, AFileWhoseNameDoesNotParseEndsTheListing) {
  // The result depends on files being visited in name order: A is listed, Notes fails to parse,
  // and Z is not reached.
  Save("A (001124000001).xml", 1700000000);
  Save("Notes (123).xml", 1700000000);
  Save("Z (001124000002).xml", 1700000000);
  KVOwned listing(ListSavedConfigurations(false));
  EXPECT_EQ(KVDictionaryGetCount(listing.get()), 1);
  EXPECT_NE(Member(listing.get(), "00:11:24:00:00:01"), nullptr);
}

TEST_F(SavedConfigurations, ContentsAreLoadedAndUnreadableFilesLeftOut) {
  Save("A (001124000001).xml", 1700000000);
  // Unlike a name that does not parse, bad or empty content only leaves out that one file: D comes
  // after both and is still listed.
  Save("B (001124000002).xml", 1700000000, "not a property list");
  Save("C (001124000003).xml", 1700000000, "");
  Save("D (001124000004).xml", 1700000000);
  KVOwned listing(ListSavedConfigurations(true));
  ASSERT_EQ(KVDictionaryGetCount(listing.get()), 2);
  for (const char *mac : {"00:11:24:00:00:01", "00:11:24:00:00:04"}) {
    EXPECT_EQ(CompactXML(Member(Member(listing.get(), mac), kSavedConfigDictKey)),
              "<dict><key>CORVA-CONFIG</key><string></string><key>syCt</key><string>Ann</string>"
              "<key>syNm</key><string>Attic</string></dict>")
        << mac;
  }
}

TEST_F(SavedConfigurations, AnEmptyOrUnusableFolderGivesAnEmptyListing) {
  // With no file saved the result is an empty dictionary and not null, so a caller can tell it
  // apart from a failure to create one.
  KVOwned empty(ListSavedConfigurations(true));
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(KVDictionaryGetCount(empty.get()), 0);
  EXPECT_EQ(ConfigurationFolderPath(), Folder());

  // rmdir succeeds only on an existing, empty folder. The file written next takes its place, so
  // the folder cannot be created again, and the path comes back empty.
  ASSERT_EQ(rmdir(Folder().c_str()), 0);
  WriteFileText(folders_.data() + "/Corva/Wendock/Configuration", "a file where the folder belongs");
  KVOwned unusable(ListSavedConfigurations(false));
  ASSERT_NE(unusable.get(), nullptr);
  EXPECT_EQ(KVDictionaryGetCount(unusable.get()), 0);
  EXPECT_EQ(ConfigurationFolderPath(), "");
}

TEST_F(SavedConfigurations, LoadingAFile) {
  constexpr char kSavedConfiguration[] =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      "<key>CORVA-CONFIG</key><data>AAAA</data><key>syNm</key><string>Den</string></dict></plist>\n";
  constexpr char kArray[] = "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><array/></plist>\n";
  // A change report is converted to settings, while a file that already has the header is returned
  // as it is. The failures have separate codes: no file, an empty file, text that does not parse,
  // and a property list whose root is not a dictionary.
  struct Case {
    const char *content;  // null: no such file
    int32_t result;
    const char *settings;
  } cases[] = {
      {kReport, 0,
       "<dict><key>CORVA-CONFIG</key><string></string><key>syCt</key><string>Ann</string>"
       "<key>syNm</key><string>Attic</string></dict>"},
      {kSavedConfiguration, 0,
       "<dict><key>CORVA-CONFIG</key><data>AAAA</data><key>syNm</key><string>Den</string></dict>"},
      {nullptr, kOpenErr, nullptr},
      {"", kSizeErr, nullptr},
      {"<plist", kMalformedErr, nullptr},
      {kArray, kTypeErr, nullptr},
  };
  for (const Case &c : cases) {
    std::string path = Folder() + "case.xml";
    // Removes the file of the previous case, so the case without content really finds none.
    unlink(path.c_str());
    if (c.content != nullptr) WriteFileText(path, c.content);
    // Preset to something other than null, so the check below proves that a failed load sets the
    // output to null.
    KVTypeRef settings = KVSTR("untouched");
    EXPECT_EQ(LoadConfigurationFile(path.c_str(), &settings), c.result)
        << (c.content ? c.content : "missing");
    if (c.settings != nullptr) {
      EXPECT_EQ(CompactXML(settings), c.settings);
      // A successful load hands over a reference that the caller must release.
      KVRelease(settings);
    } else {
      EXPECT_EQ(settings, nullptr);
    }
  }
  KVTypeRef settings = nullptr;
  EXPECT_EQ(LoadConfigurationFile("", &settings), kParamErr);
  EXPECT_EQ(LoadConfigurationFile(nullptr, &settings), kParamErr);
  EXPECT_EQ(LoadConfigurationFile((Folder() + "case.xml").c_str(), nullptr), kParamErr);
}

// The last check needs a system with the device /dev/full, such as Linux; it is reached by passing
// "/dev" as the folder and "full" as the file name.
TEST_F(SavedConfigurations, WritingAFile) {
  std::string folder = folders_.root() + "/export";
  WriteFileText(folder + "/old (001124ABCDEF).xml", "an older and longer copy");
  // The new content is shorter than the old, so bytes left over from the older copy would show in
  // the comparison.
  EXPECT_EQ(WriteConfigurationFile(folder.c_str(), "old (001124ABCDEF).xml", "new", 3), 0);
  EXPECT_EQ(ReadFileText(folder + "/old (001124ABCDEF).xml"), "new");
  // The folder may end with a slash or not, and a length of zero is valid and creates an empty
  // file.
  EXPECT_EQ(WriteConfigurationFile((folder + "/").c_str(), "b.xml", "", 0), 0);
  EXPECT_EQ(ReadFileText(folder + "/b.xml"), "");

  // A missing folder is not created; opening the file fails instead.
  EXPECT_EQ(WriteConfigurationFile((folder + "/missing").c_str(), "c.xml", "x", 1), kOpenErr);
  EXPECT_EQ(WriteConfigurationFile("", "c.xml", "x", 1), kParamErr);
  EXPECT_EQ(WriteConfigurationFile(nullptr, "c.xml", "x", 1), kParamErr);
  EXPECT_EQ(WriteConfigurationFile(folder.c_str(), "", "x", 1), kParamErr);
  // A device that takes no byte: the write comes up short.
  EXPECT_EQ(WriteConfigurationFile("/dev", "full", "x", 1), kWriteErr);
}

}  // namespace
