/*
 * Writes small property lists into a temporary folder, loads them as station constants and
 * compares the active values with the built-in defaults. A load that succeeds replaces the active
 * set: keys in the file win, and the rest come from the defaults, not from the previous load. A
 * load that fails leaves the active set as it was. That set is shared by the whole process, as are
 * the maker OUIs a load hands to core, so the fixture loads an empty dictionary after each test.
 */
#include "station/common/station_constants.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/kv/kv_errors.h"
#include "core/wireless/vendor_element_ouis.h"
#include "core/wireless/vendor_elements.h"
#include "station/wcp/wcp_message.h"
#include "tests/support/temp_folder.h"

namespace {

// The text goes in unescaped, so callers pass finished XML elements. An empty string still gives a
// valid list with an empty dictionary.
std::string Plist(const std::string &dict) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict + "</dict></plist>\n";
}

class StationConstantsTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ended the test body early, and before folder_ is destroyed, so the
  // file can still be written.
  void TearDown() override {
    // Back to the code defaults for the other tests of the process.
    std::string empty = Write("empty.plist", Plist(""));
    EXPECT_EQ(StationConstants_Load(empty.c_str()), 0);
  }
  // Returns the full path, ready for StationConstants_Load. A second call with the same name
  // replaces the earlier content.
  std::string Write(const std::string &name, const std::string &text) {
    std::string path = folder_.File(name);
    // The name may hold a subfolder, as the configuration folder test needs; fopen would not
    // create it.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE *file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }

  // Googletest makes a new fixture object for each test, so no files are shared between tests.
  TempFolder folder_;
};

TEST_F(StationConstantsTest, Defaults) {
  const StationConstants *defaults = StationConstants_Defaults();
  EXPECT_STREQ(defaults->factoryPassword, "walnut");
  EXPECT_STREQ(defaults->snmpCommunity, "walnut");
  uint8_t prime[128];
  // With a null argument OpenSSL allocates the number, and the caller must free it.
  BIGNUM *reference = BN_get_rfc2409_prime_1024(nullptr);
  ASSERT_NE(reference, nullptr);
  // Writes the prime big-endian and padded to exactly 128 bytes, the form in which the defaults
  // hold it, so memcmp can compare the two.
  ASSERT_EQ(BN_bn2binpad(reference, prime, sizeof(prime)), 128);
  BN_free(reference);
  EXPECT_EQ(memcmp(prime, defaults->exchangePrime, sizeof(prime)), 0);
}

// Checks three things in one load: listed keys win, unlisted ones such as snmpCommunity keep their
// default, and an unknown key like somethingElse does not make the load fail.
TEST_F(StationConstantsTest, FileOverridesKeyByKey) {
  std::string path = Write("constants.plist",
                           Plist("<key>wcpScrambleTable</key><data>AAAAAAAAAAAAAAAAAAAAAA==</data>"
                                 "<key>wcpScrambleAddend</key><integer>0</integer>"
                                 "<key>factoryPassword</key><string>public</string>"
                                 "<key>somethingElse</key><true/>"));
  ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  const StationConstants *constants = StationConstants_Get();
  EXPECT_STREQ(constants->factoryPassword, "public");
  EXPECT_STREQ(constants->snmpCommunity, "walnut");
  EXPECT_EQ(memcmp(constants->sendKeySalt, StationConstants_Defaults()->sendKeySalt, 16), 0);

  // A zero table and addend leave only the index in the scramble.
  uint8_t zeros[20] = {};
  uint8_t out[20];
  WCP_Scramble(zeros, sizeof(zeros), out);
  // The input is zero as well, so each output byte equals its position, from 0 up to 19.
  for (size_t j = 0; j < sizeof(out); ++j) EXPECT_EQ(out[j], j);
  WCPMessageHeader header;
  // The header carries the password in scrambled form. Descrambling it in place must give back the
  // loaded password, which shows that the header code reads the active constants and not the
  // defaults.
  ASSERT_EQ(WCP_BuildHeader(0, 0, 20, 0, nullptr, nullptr, &header), 0);
  WCP_Descramble(header.password, sizeof(header.password));
  EXPECT_STREQ(reinterpret_cast<char *>(header.password), "public");
}

TEST_F(StationConstantsTest, UpdateKeysAndCatalogueURLsOverride) {
  EXPECT_EQ(memcmp(StationConstants_Defaults()->updateKeys[kUpdateKeyProduction], "PLACEHOLDER", 11), 0);
  std::string key(kUpdateKeyLength, '\x07');
  // 294 bytes of 0x07 in base64: 98 groups of "BwcH".
  std::string encoded;
  for (int i = 0; i < 98; ++i) encoded += "BwcH";
  // The fixed part is 22 characters long, so the whole URL has exactly kStationConstantsMaxURL
  // characters, the longest that must still load.
  std::string url = "http://127.0.0.1:8080/" + std::string(kStationConstantsMaxURL - 22, 'u');
  std::string path = Write("update.plist", Plist("<key>updateDevelopmentKey</key><data>" + encoded +
                                                 "</data><key>updateCatalogURL</key><string>" + url + "</string>"));
  ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  const StationConstants *constants = StationConstants_Get();
  EXPECT_EQ(memcmp(constants->updateKeys[kUpdateKeyDevelopment], key.data(), kUpdateKeyLength), 0);
  // The update keys sit in one array but have separate file keys, so setting the development entry
  // must not touch its neighbour.
  EXPECT_EQ(memcmp(constants->updateKeys[kUpdateKeyQuality], StationConstants_Defaults()->updateKeys[kUpdateKeyQuality],
                   kUpdateKeyLength),
            0);
  EXPECT_EQ(url, constants->updateCatalogURL);
  EXPECT_STREQ(StationConstants_Defaults()->internalUpdateCatalogURL, constants->internalUpdateCatalogURL);
}

TEST_F(StationConstantsTest, TheSupportPageOverrides) {
  EXPECT_STREQ(StationConstants_Defaults()->supportURL, "https://support.invalid/wendock/");
  std::string path = Write("support.plist", Plist("<key>supportURL</key><string>https://help.example/</string>"));
  ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  EXPECT_STREQ(StationConstants_Get()->supportURL, "https://help.example/");
}

TEST_F(StationConstantsTest, TheDialUpRealmOverrides) {
  EXPECT_STREQ(StationConstants_Defaults()->aolRealm, "@aol.com");
  std::string path = Write("realm.plist", Plist("<key>aolRealm</key><string>@dial.example</string>"));
  ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  EXPECT_STREQ(StationConstants_Get()->aolRealm, "@dial.example");
}

// Both suffixes live in one array. memberNameAltSuffix sets entry 1 only, and entry 0 keeps its
// default.
TEST_F(StationConstantsTest, TheMemberNameSuffixesOverrideOneByOne) {
  EXPECT_STREQ(StationConstants_Defaults()->memberNameSuffixes[0], "@nubimesh.com");
  EXPECT_STREQ(StationConstants_Defaults()->memberNameSuffixes[1], "@mail.nubimesh.com");
  std::string path = Write("suffixes.plist", Plist("<key>memberNameAltSuffix</key><string>@alt.example</string>"));
  ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  EXPECT_STREQ(StationConstants_Get()->memberNameSuffixes[0], "@nubimesh.com");
  EXPECT_STREQ(StationConstants_Get()->memberNameSuffixes[1], "@alt.example");
}

// The 1024-bit MODP prime of RFC 2409, a safe prime outside RFC 5054, and
// that prime minus 2.
constexpr char kSafePrime[] =
    "///////////JD9qiIWjCNMTGYouA3BzRKQJOCIpnzHQCC76mOxObIlFKCHmONATd75UZs806QxswKwpt8l8UN0/hNW1tUcJF5IW1dmJe"
    "fsb0TELppjftawv/XLb0Brft7jhr+1qJn6WunyQRfEsf5kkoZlHs5lOB//////////8=";
constexpr char kNotAPrime[] =
    "///////////JD9qiIWjCNMTGYouA3BzRKQJOCIpnzHQCC76mOxObIlFKCHmONATd75UZs806QxswKwpt8l8UN0/hNW1tUcJF5IW1dmJe"
    "fsb0TELppjftawv/XLb0Brft7jhr+1qJn6WunyQRfEsf5kkoZlHs5lOB//////////0=";

// The generator is passed as a whole XML element rather than a number, so that a case can give it
// the wrong type.
std::string Group(const std::string &modulus, const std::string &generator) {
  return "<dict><key>modulus</key><data>" + modulus + "</data><key>generator</key>" + generator + "</dict>";
}

TEST_F(StationConstantsTest, ListedSRPGroupsMustBeSafePrimes) {
  std::string path = Write("groups.plist", Plist("<key>srpGroups</key><array>" +
                                                 Group(kSafePrime, "<integer>2</integer>") + "</array>"));
  ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  const StationConstants *constants = StationConstants_Get();
  // An ASSERT, because the lines below index the first group.
  ASSERT_EQ(constants->srpGroupCount, 1u);
  EXPECT_EQ(constants->srpGroups[0].generator, 2u);
  ASSERT_EQ(constants->srpGroups[0].modulusLength, 128u);
  // kSafePrime is the same number as the default exchange prime, so that array serves as the
  // expected modulus.
  EXPECT_EQ(memcmp(constants->srpGroups[0].modulus, StationConstants_Defaults()->exchangePrime, 128), 0);
  // Loading must fill the active set only; the defaults stay without groups.
  EXPECT_EQ(StationConstants_Defaults()->srpGroupCount, 0u);

  std::string five;
  // Each of the five groups is valid alone, so the size error for this list can only come from
  // their number.
  for (int i = 0; i < 5; ++i) five += Group(kSafePrime, "<integer>2</integer>");
  // The modulus cases cover a number of full length that is not prime and one of only 16 bytes.
  // Generator 1 is too small, and 4294967296 is 2^32, one more than 32 bits can hold. A group
  // without a modulus counts as a type error, just like a dictionary in place of the array.
  struct Case {
    std::string groups;
    int32_t err;
  } cases[] = {
      {"<array>" + Group(kNotAPrime, "<integer>2</integer>") + "</array>", kValueErr},
      {"<array>" + Group("AAECAwQFBgcICQoLDA0ODw==", "<integer>2</integer>") + "</array>", kSizeErr},
      {"<array>" + Group(kSafePrime, "<integer>1</integer>") + "</array>", kRangeErr},
      {"<array>" + Group(kSafePrime, "<integer>4294967296</integer>") + "</array>", kRangeErr},
      {"<array>" + Group(kSafePrime, "<string>2</string>") + "</array>", kTypeErr},
      {"<array><dict><key>generator</key><integer>2</integer></dict></array>", kTypeErr},
      {"<array>" + five + "</array>", kSizeErr},
      {"<dict/>", kTypeErr},
  };
  int i = 0;
  for (const Case &c : cases) {
    std::string bad = Write("bad-group" + std::to_string(i++) + ".plist", Plist("<key>srpGroups</key>" + c.groups));
    EXPECT_EQ(StationConstants_Load(bad.c_str()), c.err) << c.groups;
    // The group from the first, good load must survive each failed one.
    EXPECT_EQ(StationConstants_Get()->srpGroupCount, 1u);
  }
}

// The file's OUIs reach core's element parsers; the defaults come back with
// a file that has none.
TEST_F(StationConstantsTest, MakerOUIsOverrideCoresDefaults) {
  // Property list integers are decimal: 1122867 is 0x112233 and 4478310 is 0x445566.
  std::string path = Write("ouis.plist", Plist("<key>makerFirstOUI</key><integer>1122867</integer>"
                                              "<key>makerSecondOUI</key><integer>4478310</integer>"));
  ASSERT_EQ(StationConstants_Load(path.c_str()), 0);
  EXPECT_EQ(StationConstants_Get()->makerOUIs.first, 0x112233u);
  EXPECT_EQ(MakerOUIs_Get().first, 0x112233u);
  EXPECT_EQ(MakerOUIs_Get().second, 0x445566u);

  // Builds a vendor element around the given OUI and returns the product byte, or -1 if the parser
  // refuses it. The length 7 counts what follows it: three OUI bytes, the type and three bytes of
  // content. The result is an int, so -1 cannot be mistaken for a product.
  auto general = [](uint32_t oui) {
    const uint8_t element[] = {kVendorSpecificElementID, 7, uint8_t(oui >> 16), uint8_t(oui >> 8), uint8_t(oui),
                               kMakerGeneralIEType, 0x78, 0x01, 0x02};
    uint8_t product = 0;
    return ParseGeneralIE(element, element + sizeof element, &product, nullptr) == 0 ? product : -1;
  };
  EXPECT_EQ(general(0x112233), 0x78);
  // The loaded OUI replaces the default instead of being accepted beside it.
  EXPECT_EQ(general(kDefaultMakerOUIs.first), -1);

  std::string none = Write("none.plist", Plist(""));
  ASSERT_EQ(StationConstants_Load(none.c_str()), 0);
  EXPECT_EQ(general(kDefaultMakerOUIs.first), 0x78);
  EXPECT_EQ(MakerOUIs_Get().second, kDefaultMakerOUIs.second);
}

TEST_F(StationConstantsTest, BadFilesChangeNothing) {
  // "private" differs from the default, so the checks in the loop notice a failed load that resets
  // the constants as well as one that changes them.
  std::string good = Write("good.plist", Plist("<key>snmpCommunity</key><string>private</string>"));
  ASSERT_EQ(StationConstants_Load(good.c_str()), 0);
  // Several rows sit just past a limit: 256 does not fit a byte, and 16777216 is 2^24, one more
  // than a three-byte OUI can hold. Wrong types, a root that is not a dictionary and text that is
  // not XML each have their own error too.
  struct Case {
    std::string text;
    int32_t err;
  } cases[] = {
      {Plist("<key>wcpScrambleTable</key><data>AAAA</data>"), kSizeErr},
      {Plist("<key>keyExchangePrime</key><string>x</string>"), kTypeErr},
      {Plist("<key>wcpScrambleAddend</key><integer>256</integer>"), kRangeErr},
      {Plist("<key>makerFirstOUI</key><integer>16777216</integer>"), kRangeErr},
      {Plist("<key>makerSecondOUI</key><integer>-1</integer>"), kRangeErr},
      {Plist("<key>makerSecondOUI</key><string>1</string>"), kTypeErr},
      {Plist("<key>snmpCommunity</key><string>" + std::string(65, 'x') + "</string>"), kSizeErr},
      {Plist("<key>updateQualityKey</key><data>AAAA</data>"), kSizeErr},
      {Plist("<key>updateCatalogURL</key><string>" + std::string(1025, 'x') + "</string>"), kSizeErr},
      {Plist("<key>internalUpdateCatalogURL</key><data>AAAA</data>"), kTypeErr},
      {Plist("<key>supportURL</key><string>" + std::string(1025, 'x') + "</string>"), kSizeErr},
      {Plist("<key>aolRealm</key><string>" + std::string(65, 'x') + "</string>"), kSizeErr},
      {Plist("<key>aolRealm</key><integer>1</integer>"), kTypeErr},
      {Plist("<key>memberNameSuffix</key><string>" + std::string(65, 'x') + "</string>"), kSizeErr},
      {Plist("<key>memberNameAltSuffix</key><true/>"), kTypeErr},
      {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", kTypeErr},
      {"not xml", kMalformedErr},
  };
  int i = 0;
  for (const Case &c : cases) {
    std::string path = Write("bad" + std::to_string(i++) + ".plist", c.text);
    EXPECT_EQ(StationConstants_Load(path.c_str()), c.err) << c.text;
    EXPECT_STREQ(StationConstants_Get()->snmpCommunity, "private");
    // The good file sets no OUI, so core must still hold its default after each failure.
    EXPECT_EQ(MakerOUIs_Get().first, kDefaultMakerOUIs.first);
  }
  std::string missing = folder_.File("missing.plist");
  // A missing file is an error when the caller names it, unlike the missing default file in the
  // next test.
  EXPECT_EQ(StationConstants_Load(missing.c_str()), ENOENT);
}

TEST_F(StationConstantsTest, DefaultFileLivesInTheConfigurationFolder) {
  const char *saved = getenv("XDG_CONFIG_HOME");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards saved
  // only tells whether the variable was set.
  std::string savedValue = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
  // A null path makes the loader look in the folder named by XDG_CONFIG_HOME, which is still empty
  // here.
  EXPECT_EQ(StationConstants_Load(nullptr), 0) << "a missing default file leaves the defaults";
  EXPECT_STREQ(StationConstants_Get()->snmpCommunity, "walnut");
  Write(std::string("wendock/") + kStationConstantsFileName, Plist("<key>snmpCommunity</key><string>c</string>"));
  // The file is looked up again on each call, so one created after the first load is found.
  EXPECT_EQ(StationConstants_Load(nullptr), 0);
  EXPECT_STREQ(StationConstants_Get()->snmpCommunity, "c");
  // An unset variable must become unset again, not empty. The checks above are EXPECTs, so a
  // failure there does not skip this step.
  if (saved != nullptr) {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
