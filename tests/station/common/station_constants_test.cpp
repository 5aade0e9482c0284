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
#include "station/wcp/wcp_message.h"

namespace {

std::string Plist(const std::string &dict) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + dict + "</dict></plist>\n";
}

class StationConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/station-constants-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    // Back to the code defaults for the other tests of the process.
    std::string empty = Write("empty.plist", Plist(""));
    EXPECT_EQ(StationConstants_Load(empty.c_str()), 0);
    std::filesystem::remove_all(folder_);
  }
  std::string Write(const std::string &name, const std::string &text) {
    std::string path = folder_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FILE *file = fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
    return path;
  }

  std::string folder_;
};

TEST_F(StationConstantsTest, Defaults) {
  const StationConstants *defaults = StationConstants_Defaults();
  EXPECT_STREQ(defaults->factoryPassword, "walnut");
  EXPECT_STREQ(defaults->snmpCommunity, "walnut");
  uint8_t prime[128];
  BIGNUM *reference = BN_get_rfc2409_prime_1024(nullptr);
  ASSERT_NE(reference, nullptr);
  ASSERT_EQ(BN_bn2binpad(reference, prime, sizeof(prime)), 128);
  BN_free(reference);
  EXPECT_EQ(memcmp(prime, defaults->exchangePrime, sizeof(prime)), 0);
}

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
  for (size_t j = 0; j < sizeof(out); ++j) EXPECT_EQ(out[j], j);
  WCPMessageHeader header;
  ASSERT_EQ(WCP_BuildHeader(0, 0, 20, 0, nullptr, nullptr, &header), 0);
  WCP_Descramble(header.password, sizeof(header.password));
  EXPECT_STREQ(reinterpret_cast<char *>(header.password), "public");
}

TEST_F(StationConstantsTest, BadFilesChangeNothing) {
  std::string good = Write("good.plist", Plist("<key>snmpCommunity</key><string>private</string>"));
  ASSERT_EQ(StationConstants_Load(good.c_str()), 0);
  struct Case {
    std::string text;
    int32_t err;
  } cases[] = {
      {Plist("<key>wcpScrambleTable</key><data>AAAA</data>"), kSizeErr},
      {Plist("<key>keyExchangePrime</key><string>x</string>"), kTypeErr},
      {Plist("<key>wcpScrambleAddend</key><integer>256</integer>"), kRangeErr},
      {Plist("<key>snmpCommunity</key><string>" + std::string(65, 'x') + "</string>"), kSizeErr},
      {"<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>", kTypeErr},
      {"not xml", kMalformedErr},
  };
  int i = 0;
  for (const Case &c : cases) {
    std::string path = Write("bad" + std::to_string(i++) + ".plist", c.text);
    EXPECT_EQ(StationConstants_Load(path.c_str()), c.err) << c.text;
    EXPECT_STREQ(StationConstants_Get()->snmpCommunity, "private");
  }
  std::string missing = folder_ + "/missing.plist";
  EXPECT_EQ(StationConstants_Load(missing.c_str()), ENOENT);
}

TEST_F(StationConstantsTest, DefaultFileLivesInTheConfigurationFolder) {
  const char *saved = getenv("XDG_CONFIG_HOME");
  std::string savedValue = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
  EXPECT_EQ(StationConstants_Load(nullptr), 0) << "a missing default file leaves the defaults";
  EXPECT_STREQ(StationConstants_Get()->snmpCommunity, "walnut");
  Write(std::string("wendock/") + kStationConstantsFileName, Plist("<key>snmpCommunity</key><string>c</string>"));
  EXPECT_EQ(StationConstants_Load(nullptr), 0);
  EXPECT_STREQ(StationConstants_Get()->snmpCommunity, "c");
  if (saved != nullptr) {
    setenv("XDG_CONFIG_HOME", savedValue.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
