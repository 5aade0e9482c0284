/*
 * Checks the firmware cache from end to end: how a product and version become a file path, which
 * cached images are accepted, which counts as newest, and how they are merged with a catalogue
 * into the list of choices. Cache writes an image made by Image, with its signature beside it,
 * into temporary user folders, and the tests then ask the cache about it. An image counts when its
 * signature verifies with an allowed key and its header agrees with the file's name. The signing
 * keys are shared by the whole suite, while each test has folders of its own.
 */
#include "app/update/firmware_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/update/update_errors.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "station/wcp/wcp_firmware.h"
#include "tests/app/update/update_test_keys.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Also written as text in the productID of Entry and in the expected folder name, so the three
// must change together.
constexpr uint32_t kProduct = 120;
// One past the last key index, so it cannot be mistaken for a real key.
constexpr size_t kNoSignature = kUpdateKeyCount;

// An image whose header carries product, version and source version.
std::vector<uint8_t> Image(uint32_t product, uint32_t version, uint32_t sourceVersion) {
  // Eight bytes more than the minimum leave some payload at the end, which Cache can alter without
  // touching the header.
  std::vector<uint8_t> image(kWCPFirmwareMinimumSize + 8, 0x5A);
  memcpy(image.data(), kWCPFirmwareMagic, sizeof kWCPFirmwareMagic);
  auto put = [&](size_t at, uint32_t value) {
    // Most significant byte first: 0x07608000 at 20 becomes 07 60 80 00 in bytes 20 to 23.
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  put(16, product);
  put(20, version);
  // The source version is split, with its top byte at 15 and the other three at 24 to 26. 70601 is
  // 0x000113C9, so 00 goes to 15 and 01 13 C9 to 24 onwards. A source version of 0 overwrites the
  // filler as well, which would otherwise read as a version.
  image[15] = static_cast<uint8_t>(sourceVersion >> 24);
  image[24] = static_cast<uint8_t>(sourceVersion >> 16);
  image[25] = static_cast<uint8_t>(sourceVersion >> 8);
  image[26] = static_cast<uint8_t>(sourceVersion);
  return image;
}

class FirmwareCacheTest : public ::testing::Test {
 protected:
  // The keys are made once for the suite, and the tests only sign with them.
  static void SetUpTestSuite() { keys_ = new UpdateTestKeys; }
  static void TearDownTestSuite() {
    delete keys_;
    keys_ = nullptr;
  }

  // Caches an image under that version text, signed with a key (or not).
  std::string Cache(const std::string &version, std::vector<uint8_t> image, size_t keyIndex = kUpdateKeyProduction,
                    bool tamper = false) {
    std::string path;
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(0, GetCachedFirmwarePath(kProduct, version, &path));
    if (keyIndex != kNoSignature) {
      // The signature is made before any tampering, so it covers the bytes as they were.
      std::vector<uint8_t> signature = keys_->Sign(image.data(), image.size(), keyIndex);
      EXPECT_EQ(0, WriteFileBytes(signature.data(), signature.size(), path + kSignatureSuffix));
    }
    // Flips one bit in the last byte, behind the header fields, so product and version still match
    // and just the signature is wrong.
    if (tamper) image.back() ^= 1;
    EXPECT_EQ(0, WriteFileBytes(image.data(), image.size(), path));
    return path;
  }

  static UpdateTestKeys *keys_;
  TempUserFolders folders_;
};

UpdateTestKeys *FirmwareCacheTest::keys_ = nullptr;

TEST_F(FirmwareCacheTest, OnlyPlainVersionTextsBecomeFileNames) {
  std::string path;
  ASSERT_EQ(0, GetCachedFirmwarePath(kProduct, "7.6.1", &path));
  EXPECT_EQ(folders_.data() + "/Corva/Wendock/Firmware/120/7.6.1.basebinary", path);
  // Asking for the path also creates the product's folder, which is why Cache can write there at
  // once.
  EXPECT_TRUE(std::filesystem::is_directory(folders_.data() + "/Corva/Wendock/Firmware/120"));
  // The names with separators or dots alone could lead out of the product's folder. The last one
  // is given its length because the zero inside it would otherwise end the text at x.
  for (std::string_view bad : {std::string_view("../x"), std::string_view(".."), std::string_view("a/b"),
                               std::string_view("a\\b"), std::string_view(""), std::string_view("x\0y", 3)}) {
    EXPECT_EQ(kParamErr, GetCachedFirmwarePath(kProduct, bad, &path)) << bad;
  }
  // The greatest length is still accepted, and one character more is refused.
  EXPECT_EQ(0, GetCachedFirmwarePath(kProduct, std::string(kCachedFirmwareMaxVersionLength, '7'), &path));
  EXPECT_EQ(kParamErr, GetCachedFirmwarePath(kProduct, std::string(kCachedFirmwareMaxVersionLength + 1, '7'), &path));
  EXPECT_EQ(kParamErr, GetCachedFirmwarePath(0, "7.6", &path));
  std::vector<uint8_t> bytes;
  // Loading applies the same check to the version text, so this is a parameter error and not a
  // file that was not found.
  EXPECT_EQ(kParamErr, LoadCachedFirmware(kProduct, "../x", {}, false, &bytes));
}

TEST_F(FirmwareCacheTest, ImagesAreUsedOnlyWithAGoodSignature) {
  // One image with a good signature, one changed after signing, one without a signature and one
  // signed with the quality key.
  Cache("7.6", Image(kProduct, 0x07608000, 0));
  Cache("7.7", Image(kProduct, 0x07708000, 0), kUpdateKeyProduction, true);
  Cache("7.8", Image(kProduct, 0x07808000, 0), kNoSignature);
  Cache("7.9", Image(kProduct, 0x07908000, 0), kUpdateKeyQuality);
  struct Case {
    const char *version;
    // Allows the quality key as well. It does not excuse a wrong or missing signature, as 7.7 and
    // 7.8 show.
    bool internalKeys;
    int32_t expected;
  } cases[] = {
      {"7.6", false, 0},
      {"7.7", false, kUpdateSignatureErr},
      {"7.7", true, kUpdateSignatureErr},
      {"7.8", true, kUpdateSignatureErr},
      {"7.9", false, kUpdateSignatureErr},
      {"7.9", true, 0},
      {"7.5", false, kNotFoundErr},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> bytes;
    EXPECT_EQ(c.expected, LoadCachedFirmware(kProduct, c.version, {}, c.internalKeys, &bytes)) << c.version;
    // A refused image must not leave its bytes with the caller.
    EXPECT_EQ(c.expected == 0, !bytes.empty());
  }
  std::string version;
  std::string sourceVersion;
  // Versions 7.7 to 7.9 are greater but not acceptable here, so 7.6 is the newest; once the
  // internal keys are allowed, it is 7.9.
  ASSERT_EQ(0, FindNewestCachedFirmware(kProduct, false, &version, &sourceVersion));
  EXPECT_EQ("7.6", version);
  ASSERT_EQ(0, FindNewestCachedFirmware(kProduct, true, &version, &sourceVersion));
  EXPECT_EQ("7.9", version);

  KVOwned list;
  // The catalogue may be null, in which case the list is built from the accepted images in the
  // cache alone.
  ASSERT_EQ(0, BuildFirmwareChoiceList(kProduct, nullptr, false, list.out()));
  ASSERT_EQ(1, KVArrayGetCount(list.get()));
}

TEST_F(FirmwareCacheTest, ExpectedSourceVersionNeedsAMatchingHeader) {
  Cache("7.6", Image(kProduct, 0x07608000, 0));
  // The number 70601 is read as 7.6.1: 7 x 10000 + 6 x 100 + 1.
  Cache("7.6.1", Image(kProduct, 0x07618000, 70601));
  std::vector<uint8_t> bytes;
  // The image's source version is 0, so it cannot meet any expected one. The result is
  // kNotFoundErr although the file is there and well signed.
  EXPECT_EQ(kNotFoundErr, LoadCachedFirmware(kProduct, "7.6", "7.6", false, &bytes));
  EXPECT_EQ(0, LoadCachedFirmware(kProduct, "7.6.1", "7.6.1", false, &bytes));
  EXPECT_EQ(kNotFoundErr, LoadCachedFirmware(kProduct, "7.6.1", "7.6.2", false, &bytes));
}

TEST_F(FirmwareCacheTest, NewestPrefersTheGreaterSourceVersion) {
  // 7.7 is the greater version but has no source version, so 7.6 with source version 7.6.1 wins.
  Cache("7.7", Image(kProduct, 0x07708000, 0));
  Cache("7.6", Image(kProduct, 0x07608000, 70601));
  std::string version;
  std::string sourceVersion;
  ASSERT_EQ(0, FindNewestCachedFirmware(kProduct, false, &version, &sourceVersion));
  EXPECT_EQ("7.6", version);
  EXPECT_EQ("7.6.1", sourceVersion);
  EXPECT_EQ(kNotFoundErr, FindNewestCachedFirmware(kProduct + 1, false, &version, &sourceVersion));
  EXPECT_EQ(kParamErr, FindNewestCachedFirmware(0, false, &version, &sourceVersion));
}

// FIFOs in the cache, as image or signature, are passed over at once.
TEST_F(FirmwareCacheTest, FifosInTheCacheAreSkippedWithoutWaiting) {
  Cache("7.6", Image(kProduct, 0x07608000, 0));
  std::string path;
  ASSERT_EQ(0, GetCachedFirmwarePath(kProduct, "9.5", &path));
  std::vector<uint8_t> image = Image(kProduct, 0x09500000, 0);
  ASSERT_EQ(0, WriteFileBytes(image.data(), image.size(), path));
  // Opening a FIFO for reading normally waits for a writer, and none will come, so a plain open
  // would hang the test. Both FIFOs belong to versions above 7.6, so the search has reason to look
  // at them.
  ASSERT_EQ(0, mkfifo((path + kSignatureSuffix).c_str(), 0600));
  ASSERT_EQ(0, GetCachedFirmwarePath(kProduct, "9.6", &path));
  ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
  std::string version;
  std::string sourceVersion;
  ASSERT_EQ(0, FindNewestCachedFirmware(kProduct, false, &version, &sourceVersion));
  EXPECT_EQ("7.6", version);
  std::vector<uint8_t> bytes;
  // path still names the FIFO made for 9.6; a direct read reports it as not found.
  EXPECT_EQ(kNotFoundErr, ReadFileBytes(path, &bytes));
}

TEST_F(FirmwareCacheTest, AFileWhoseHeaderIsNotItsNameIsNotOffered) {
  // A genuine, signed 7.4 image under the name of 7.6.
  Cache("7.6", Image(kProduct, 0x07408000, 0));
  std::string version;
  std::string sourceVersion;
  // The search passes over the misnamed file and finds nothing, whereas loading it by name reports
  // a signature error, though the signature itself fits the bytes.
  EXPECT_EQ(kNotFoundErr, FindNewestCachedFirmware(kProduct, false, &version, &sourceVersion));
  std::vector<uint8_t> bytes;
  EXPECT_EQ(kUpdateSignatureErr, LoadCachedFirmware(kProduct, "7.6", {}, false, &bytes));
  EXPECT_TRUE(bytes.empty());
  KVOwned list;
  ASSERT_EQ(0, BuildFirmwareChoiceList(kProduct, nullptr, false, list.out()));
  EXPECT_EQ(0, KVArrayGetCount(list.get()));

  // The same image under its own name is offered.
  Cache("7.4", Image(kProduct, 0x07408000, 0));
  ASSERT_EQ(0, FindNewestCachedFirmware(kProduct, false, &version, &sourceVersion));
  EXPECT_EQ("7.4", version);
  KVOwned offered;
  ASSERT_EQ(0, BuildFirmwareChoiceList(kProduct, nullptr, false, offered.out()));
  EXPECT_EQ(1, KVArrayGetCount(offered.get()));
}

// Parses the entries into an array that the caller owns; the tests hand it to a KVOwned.
KVTypeRef Entries(const std::string &entries) {
  std::string text = "<plist version=\"1.0\"><array>" + entries + "</array></plist>";
  KVTypeRef object = nullptr;
  EXPECT_EQ(0, KVLXMLReadBytes(nullptr, text.data(), text.size(), &object));
  return object;
}

// The location serves as a marker: "catalogue" for entries already listed, and another text for
// one being added, so a test can tell which of two equal versions stayed. Without a sourceVersion
// the key is left out altogether.
std::string Entry(const char *version, const char *sourceVersion = nullptr, const char *location = "catalogue") {
  std::string text = std::string("<dict><key>productID</key><string>120</string><key>version</key><string>") +
                     version + "</string><key>location</key><string>" + location + "</string>";
  if (sourceVersion != nullptr) text += std::string("<key>sourceVersion</key><string>") + sourceVersion + "</string>";
  return text + "</dict>";
}

std::string Location(KVTypeRef list, int32_t index) {
  char text[512] = {};
  // The two stars in the format take the index and the size of the buffer, in that order.
  EXPECT_EQ(0, KVExtractFormatted(list, text, "[*].location:*utf8", index, sizeof text));
  return text;
}

TEST_F(FirmwareCacheTest, CachedImageReplacesTheEqualCatalogueEntry) {
  std::string path = Cache("7.6", Image(kProduct, 0x07608000, 0));
  KVOwned catalogue(Entries(Entry("7.6") + Entry("7.5", "7.5")));
  KVOwned list;
  ASSERT_EQ(0, BuildFirmwareChoiceList(kProduct, catalogue.get(), false, list.out()));
  // The catalogue's 7.6 is removed and the cached one is added at the end, so 7.5 moves up to
  // index 0 and the cached path is found at index 1.
  ASSERT_EQ(2, KVArrayGetCount(list.get()));
  EXPECT_EQ("catalogue", Location(list.get(), 0));
  EXPECT_EQ(path, Location(list.get(), 1));
  KVOwned none;
  EXPECT_EQ(kParamErr, BuildFirmwareChoiceList(0, catalogue.get(), false, none.out()));
}

TEST(InsertFirmwareEntryTest, SourceVersionsDecide) {
  // Entries of different versions stand side by side. For equal versions the greater source
  // version wins, 7.6.2 over 7.6.1, and at a tie the new entry replaces the listed one if it comes
  // from the cache. A new entry without a source version gives way to a listed one that has one;
  // if neither has one, a cached entry replaces and a catalogue entry is appended.
  struct Case {
    const char *name;
    std::string listed;  // one entry already in the list
    std::string added;
    bool fromCache;
    int32_t count;         // entries afterwards
    // A replacing entry is put at the end, so the last location tells who won.
    const char *location;  // of the last entry
  } cases[] = {
      {"OtherVersionAppends", Entry("7.5"), Entry("7.6", nullptr, "new"), false, 2, "new"},
      {"NoSourceBesideSourceKeeps", Entry("7.6", "7.5"), Entry("7.6", nullptr, "new"), true, 1, "catalogue"},
      {"CatalogueBesideCatalogueAppends", Entry("7.6"), Entry("7.6", nullptr, "new"), false, 2, "new"},
      {"CacheReplaces", Entry("7.6"), Entry("7.6", nullptr, "new"), true, 1, "new"},
      {"GreaterListedSourceKeeps", Entry("7.6", "7.6.2"), Entry("7.6", "7.6.1", "new"), true, 1, "catalogue"},
      {"EqualSourceFromCatalogueKeeps", Entry("7.6", "7.6.1"), Entry("7.6", "7.6.1", "new"), false, 1, "catalogue"},
      {"EqualSourceFromCacheReplaces", Entry("7.6", "7.6.1"), Entry("7.6", "7.6.1", "new"), true, 1, "new"},
      {"GreaterNewSourceReplaces", Entry("7.6", "7.6.1"), Entry("7.6", "7.6.2", "new"), false, 1, "new"},
      // A final release and its beta are different versions.
      {"BetaIsAnotherVersion", Entry("7.6b1"), Entry("7.6", nullptr, "new"), true, 2, "new"},
  };
  for (const Case &c : cases) {
    KVOwned list(Entries(c.listed));
    KVOwned added(Entries(c.added));
    ASSERT_EQ(0, InsertFirmwareEntry(KVArrayGetValueAtIndex(added.get(), 0), list.get(), c.fromCache)) << c.name;
    EXPECT_EQ(c.count, KVArrayGetCount(list.get())) << c.name;
    // Every case leaves at least one entry, so the last index is valid.
    EXPECT_EQ(c.location, Location(list.get(), KVArrayGetCount(list.get()) - 1)) << c.name;
  }
}

TEST_F(FirmwareCacheTest, FileBytesAreWrittenWholeAndReadBack) {
  std::string path = folders_.root() + "/file.bin";
  std::vector<uint8_t> bytes;
  EXPECT_EQ(kNotFoundErr, ReadFileBytes(path, &bytes));
  EXPECT_EQ(kParamErr, ReadFileBytes("", &bytes));
  // Writing nothing is refused, just as an empty path is.
  EXPECT_EQ(kParamErr, WriteFileBytes("x", 0, path));
  EXPECT_EQ(kParamErr, WriteFileBytes("x", 1, ""));
  ASSERT_EQ(0, WriteFileBytes("first", 5, path));
  // The second write replaces the whole file, so nothing of "first" may remain.
  ASSERT_EQ(0, WriteFileBytes("second", 6, path));
  ASSERT_EQ(0, ReadFileBytes(path, &bytes));
  EXPECT_EQ("second", std::string(bytes.begin(), bytes.end()));
  size_t files = 0;
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folders_.root())) {
    if (entry.is_regular_file()) ++files;
  }
  // A single file is left after two writes, so no temporary file stays behind next to it.
  EXPECT_EQ(1u, files);
  // Made with fopen because WriteFileBytes refuses a size of 0. Reading an empty file is an error,
  // not an empty result.
  FILE *empty = fopen((path + ".empty").c_str(), "wb");
  fclose(empty);
  EXPECT_EQ(kSizeErr, ReadFileBytes(path + ".empty", &bytes));
  // The missing folder is not created, and the system's own error number comes back.
  EXPECT_EQ(ENOENT, WriteFileBytes("x", 1, folders_.root() + "/missing/file.bin"));
}

}  // namespace
