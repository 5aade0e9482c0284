/*
 * Checks that a session can be saved to configuration files and read back. FixtureFile exports a
 * fixture station to XML in memory, the SessionFiles fixture opens those bytes in a session, and
 * each test then saves that session as an archive copy or into a chosen folder. The files go below
 * temporary folders, where the tests look at their names and contents. One test opens a saved copy
 * in a second session and compares the two.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "station/common/station_errors.h"
#include "station/files/config_file.h"
#include "station/files/saved_configurations.h"
#include "station/handle/prepare_upload.h"
#include "station/session/base_station_config_win.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/kv_members.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

// Texts of the fixture's secrets: the administration and reader passwords,
// the SNMP community and the radios' and the guest network's secrets.
const char *const kSecretTexts[] = {"walnut-admin",
                                    "reader-secret",
                                    "community-rw",
                                    "radio-password",
                                    "radius-one",
                                    "radius-two",
                                    "guest-password",
                                    "guest-radius",
                                    "Xu3holqLQoQRrs8wfJr8D8kyJYofdOc5xVGyu6NDsO4=",
                                    "TGGQDESR6PzvEdlbtQmH8eN82i/J+MAuZber4wCIQ7o=",
                                    "SRWbdAZuD5/Pr0r9ihcL500Sk527N4eMj3TQYdQXcIA="};

// The fixture saved as a configuration file with every secret in the clear.
std::string FixtureFile() {
  // The capabilities are derived before the export, and the upload time is a fixed number, so each
  // run produces the same file.
  auto station = LoadStationFixture("config_station.plist");
  EXPECT_EQ(station->DeriveCapabilities(true), 0);
  KVDataRef data = nullptr;
  EXPECT_EQ(station->ExportConfigurationXML(&data, kModeCurrent, false, UploadTime_At(1772366400, 0)), 0);
  // Copies the bytes out, because the data value that owns them is released before the function
  // returns.
  std::string bytes(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                    static_cast<size_t>(KVDataGetLength(data)));
  KVRelease(data);
  return bytes;
}

// The settings a session's archive copy holds.
std::string ArchivedSettings(BaseStationConfigWin &session) {
  // Goes from the handle's exported XML through the parsed report to the settings, and returns
  // them as text that two sessions can be compared by. The exported buffer is the caller's and is
  // given back with free.
  uint8_t *bytes = nullptr;
  size_t size = 0;
  EXPECT_EQ(BaseStationHandle_ExportConfiguration(session.GetHandle(), &bytes, &size), 0);
  KVOwned report;
  EXPECT_EQ(KVLXMLReadBytes(nullptr, bytes, size, report.out()), 0);
  free(bytes);
  KVOwned settings(ConvertChangeReportToSettings(report.get()));
  return CompactXML(settings.get());
}

// Members are built in the order they are declared, so the temporary folders exist before the
// session does and are removed after it.
class SessionFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string file = FixtureFile();
    ASSERT_EQ(session_.OpenConfigurationData(file.data(), file.size(), nullptr), 0);
  }
  // Ends in a slash, so a file name can be added directly.
  std::string Folder() const { return folders_.data() + "/Corva/Wendock/Configuration/"; }

  TempUserFolders folders_;
  BaseStationConfigWin session_;
};

TEST_F(SessionFiles, ArchiveCopyIsNamedAfterTheStationAndHoldsNoSecret) {
  std::string password;
  // Confirms first that the session does hold a secret in the clear. Otherwise its absence from
  // the copy would prove nothing.
  ASSERT_EQ(session_.GetStringAtPath("WiFi.radios.[1].vaps.[0].raCr", &password), 0);
  ASSERT_EQ(password, "guest-password");
  ASSERT_EQ(session_.SaveExportCopy(), 0);
  // The name is made of syNm and the station address without its colons.
  std::string copy = ReadFileText(Folder() + "Office (001124000002).xml");
  // An empty text contains no secret either, so the search below means something only if the file
  // was read.
  ASSERT_NE(copy, "");
  for (const char *secret : kSecretTexts) EXPECT_EQ(copy.find(secret), std::string::npos) << secret;
  EXPECT_NE(copy.find("<string>Office</string>"), std::string::npos);
}

TEST_F(SessionFiles, NewestCopyPerStationOpensAgainAsAnEqualSession) {
  ASSERT_EQ(session_.SaveExportCopy(), 0);
  // The first entry leaves the access time alone and the second sets the modification time back by
  // an hour. Two saves in quick succession could otherwise carry the same time, and which is
  // newest would be left to chance.
  struct timespec anHourAgo[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (Folder() + "Office (001124000002).xml").c_str(), anHourAgo, 0), 0);
  // Renaming the station gives the second copy a file name of its own. Two files then exist for
  // one address, and the listing must reduce them to one entry.
  ASSERT_EQ(session_.SetString(C("syNm"), "Office/Den"), 0);
  ASSERT_EQ(session_.SaveExportCopy(), 0);

  KVOwned listing(ListSavedConfigurations(true));
  ASSERT_EQ(KVDictionaryGetCount(listing.get()), 1);
  KVTypeRef entry = Member(listing.get(), "00:11:24:00:00:02");
  // The listing shows the name as the file has it, with the slash replaced by an underscore. The
  // setting inside keeps the slash, as the reopened session shows further down.
  EXPECT_EQ(CompactXML(Member(entry, kSavedDeviceNameKey)), "<string>Office_Den</string>");
  EXPECT_EQ(CompactXML(Member(entry, kSavedFileNameKey)),
            "<string>" + Folder() + "Office_Den (001124000002).xml</string>");

  BaseStationConfigWin reopened;
  ASSERT_EQ(reopened.OpenWithSettings(Member(entry, kSavedConfigDictKey)), 0);
  std::string name;
  ASSERT_EQ(reopened.GetString(C("syNm"), name), 0);
  EXPECT_EQ(name, "Office/Den");
  EXPECT_EQ(ArchivedSettings(reopened), ArchivedSettings(session_));
}

TEST_F(SessionFiles, ExportToAFolder) {
  std::string folder = folders_.root() + "/chosen";
  // Created by the test because the export does not do so: a missing folder gives kOpenErr.
  std::filesystem::create_directories(folder);
  EXPECT_EQ(session_.ExportConfigurationToFolder(folder.c_str()), 0);
  EXPECT_NE(ReadFileText(folder + "/Office (001124000002).xml"), "");
  EXPECT_EQ(session_.ExportConfigurationToFolder((folder + "/missing").c_str()), kOpenErr);
  EXPECT_EQ(session_.ExportConfigurationToFolder(""), kParamErr);
  EXPECT_EQ(session_.ExportConfigurationToFolder(nullptr), kParamErr);

  // An empty station name must still give a usable file name, so an underscore stands in for it.
  ASSERT_EQ(session_.SetString(C("syNm"), ""), 0);
  EXPECT_EQ(session_.ExportConfigurationToFolder(folder.c_str()), 0);
  EXPECT_NE(ReadFileText(folder + "/_ (001124000002).xml"), "");
  // The address is part of the file name, so one that cannot be parsed stops the export.
  ASSERT_EQ(session_.SetString(C("raMA"), "not a MAC"), 0);
  EXPECT_EQ(session_.ExportConfigurationToFolder(folder.c_str()), kMalformedErr);

  // The folder is valid here, so the error comes from the session that has no configuration
  // opened.
  BaseStationConfigWin unopened;
  EXPECT_EQ(unopened.ExportConfigurationToFolder(folder.c_str()), kBadArgumentErr);
  EXPECT_EQ(unopened.SaveExportCopy(), kBadArgumentErr);
}

}  // namespace
