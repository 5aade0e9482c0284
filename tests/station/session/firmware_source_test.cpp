/*
 * Checks how firmware versions are ranked and how a session decides whether an update is
 * available. A scripted source stands in for the catalogue and the downloaded images; it is
 * installed globally, and the session under test asks it during CheckFirmwareUpdate. The session's
 * product and version are set directly, so no station is opened.
 */
#include "station/session/firmware_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/kv/kv_errors.h"
#include "core/text/text_numbers.h"
#include "station/session/base_station_config_win.h"
#include "tests/support/session_test_peer.h"

namespace {

// A text that cannot be parsed is reported with its content, and the test goes on with whatever
// number is there.
uint32_t Num(const char *text) {
  uint32_t version = 0;
  EXPECT_EQ(TextToNumVersion(text, strlen(text), &version), 0) << text;
  return version;
}

TEST(FirmwareVersionTest, FinalBuildZeroRanksAboveNumberedBuilds) {
  struct Case {
    const char *candidate;
    const char *current;
    bool newer;
  } cases[] = {
      {"7.6.1", "7.6", true},       {"7.6", "7.6.1", false},   {"7.6", "7.6", false},
      {"7.6", "7.6b3", true},       {"7.6b3", "7.6", false},   {"7.6b4", "7.6b3", true},
      {"7.6f2", "7.6f1", true},     {"7.6", "7.6f9", true},    {"7.6f1", "7.6", false},
      {"7.6b200", "7.6b199", true}, {"8.0d1", "7.9.1", true},  {"7.5.2", "7.6b1", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsNewerNumVersion(Num(c.candidate), Num(c.current)), c.newer) << c.candidate << " over " << c.current;
  }
}

// A source whose answers the test sets.
class ScriptedSource : public FirmwareSource {
 public:
  int32_t GetNewestFirmwareVersion(int32_t productId, std::string *version, std::string *sourceVersion) override {
    askedProduct = productId;
    ++catalogueAsks;
    *version = catalogue.version;
    *sourceVersion = catalogue.source;
    return catalogue.error;
  }
  // Cache and catalogue requests are counted apart, so a test can tell which of the two was asked.
  int32_t FindNewestCachedFirmware(int32_t, std::string *version, std::string *sourceVersion) override {
    ++cacheAsks;
    *version = cache.version;
    *sourceVersion = cache.source;
    return cache.error;
  }
  struct Answer {
    int32_t error;
    std::string version;
    std::string source;
  };
  // Until a test sets an answer, both succeed with empty versions, which means that no version is
  // known.
  Answer catalogue{0, "", ""};
  Answer cache{0, "", ""};
  int32_t askedProduct = 0;
  int catalogueAsks = 0;
  int cacheAsks = 0;
};

class FirmwareCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFirmwareSource(&source_);
    SessionTestPeer::SetProductId(session_, 120);
    SessionTestPeer::SetFirmwareVersion(session_, "7.6.1");
  }
  // The source must be taken out before source_ is destroyed with the fixture, or the global
  // pointer would dangle. It also leaves no source for the test that expects none.
  void TearDown() override { SetFirmwareSource(nullptr); }

  ScriptedSource source_;
  BaseStationConfigWin session_;
};

TEST(FirmwareCheckWithoutSourceTest, AnswersNotInitialized) {
  BaseStationConfigWin session;
  // Starts as true to show that the check clears the flag even when it fails.
  bool available = true;
  EXPECT_EQ(session.CheckFirmwareUpdate(&available, false, nullptr), kNotInitializedErr);
  EXPECT_FALSE(available);
}

TEST_F(FirmwareCheckTest, CatalogueNewerVersionIsOffered) {
  source_.catalogue = {0, "7.6.2", ""};
  bool available = false;
  std::string text;
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, false, &text), 0);
  EXPECT_TRUE(available);
  EXPECT_EQ(text, "7.6.2");
  EXPECT_EQ(source_.askedProduct, 120);
  EXPECT_EQ(source_.cacheAsks, 0);
}

TEST_F(FirmwareCheckTest, CacheOnlyOrFailedCatalogueUsesTheDownloadedImage) {
  source_.catalogue = {0, "9.0", ""};
  source_.cache = {0, "7.6", ""};
  bool available = true;
  // With true as second argument the catalogue's 9.0 is never asked for, and the cached 7.6 is
  // older than the running 7.6.1.
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, true, nullptr), 0);
  EXPECT_FALSE(available);
  EXPECT_EQ(source_.catalogueAsks, 0);

  // A catalogue that fails is not the end: the cached 7.7 is offered and the timeout is not
  // reported.
  source_.catalogue = {kTimeoutErr, "", ""};
  source_.cache = {0, "7.7", ""};
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, false, nullptr), 0);
  EXPECT_TRUE(available);

  source_.cache = {kNotFoundErr, "", ""};
  // When both fail, the caller gets the cache's error, and the flag left true by the check before
  // is cleared.
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, false, nullptr), kNotFoundErr);
  EXPECT_FALSE(available);
}

TEST_F(FirmwareCheckTest, SourceVersionAndUnreadableVersions) {
  bool available = false;
  std::string text = "unchanged";
  // A higher source version wins over an equal firmware version.
  source_.catalogue = {0, "7.6.1", "7.6.10"};
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, false, &text), 0);
  EXPECT_TRUE(available);
  // No version known: nothing to offer.
  source_.catalogue = {0, "", ""};
  text = "unchanged";
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, false, &text), 0);
  EXPECT_FALSE(available);
  EXPECT_EQ(text, "unchanged");
  source_.catalogue = {0, "x", ""};
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, false, nullptr), kMalformedErr);
  source_.catalogue = {0, "7.7", ""};
  // The session's own version has to be readable too; without it 7.7 cannot be compared and is not
  // offered.
  SessionTestPeer::SetFirmwareVersion(session_, "");
  EXPECT_EQ(session_.CheckFirmwareUpdate(&available, false, nullptr), kMalformedErr);
}

}  // namespace
