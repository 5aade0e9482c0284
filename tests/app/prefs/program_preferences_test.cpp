/*
 * Covers the program's start-up preferences, the list of configured stations and the defaults of
 * the monitoring agent. A station is recorded twice under its MAC text: in the configured list of
 * the program's domain and in the monitor filter of the agent's domain. Start-up fills in defaults
 * and, once, takes stations from the names of archive files in the configuration folder. The
 * helpers read the stored values back from the preferences, and the folders member gives each test
 * its own empty store.
 */
#include "app/prefs/program_preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/data_folders.h"
#include "core/stores/prefs.h"
#include "tests/support/temp_user_folders.h"

namespace {

const uint8_t kOffice[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};

class ProgramPreferences : public ::testing::Test {
 protected:
  // The entry's member as text, or nothing when the entry or member is missing.
  static std::optional<std::string> Member(KVStringRef key, KVStringRef domain, const char *mac,
                                           const char *member) {
    KVOwned dictionary(Prefs_CopyAppValue(key, domain));
    char *text = nullptr;
    // The format walks two dictionary levels, first the MAC and then the member. The text it
    // returns is allocated, so it is copied and freed below.
    if (KVExtractFormatted(dictionary.get(), &text, "%ks.%ks:utf8", mac, member) != kNoErr)
      return std::nullopt;
    std::string result(text);
    free(text);
    return result;
  }
  static std::optional<bool> MonitorProblems(const char *mac) {
    KVOwned filter(Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain));
    bool value = false;
    if (KVExtractFormatted(filter.get(), &value, "%ks.monitorProblems:bool", mac) != kNoErr)
      return std::nullopt;
    return value;
  }
  static int32_t Count(KVStringRef key, KVStringRef domain) {
    KVOwned dictionary(Prefs_CopyAppValue(key, domain));
    // A missing or wrongly typed value counts as 0 entries, so callers can ask before anything is
    // stored.
    return KVIsDictionary(dictionary.get()) ? KVDictionaryGetCount(dictionary.get()) : 0;
  }
  static std::optional<bool> Boolean(KVStringRef key, KVStringRef domain = kProgramPrefsDomain) {
    bool valid = false;
    const bool value = Prefs_GetAppBooleanValue(key, domain, &valid);
    // nullopt means there is no valid boolean, which the tests need to tell apart from a stored
    // false.
    return valid ? std::optional<bool>(value) : std::nullopt;
  }
  std::string ConfigurationFolder() {
    std::u16string folder;
    GetConfigurationFolder(&folder);
    std::string utf8;
    EXPECT_TRUE(FolderPathToUTF8(folder.c_str(), &utf8));
    return utf8;
  }

  TempUserFolders folders;
};

TEST_F(ProgramPreferences, StartUpWritesItsDefaultsOnce) {
  ASSERT_EQ(InitPreferences(), 0);
  EXPECT_EQ(Boolean(kPrefDontAutocheckForUpdates), false);
  EXPECT_EQ(Boolean(kPrefConfiguredListCreated), true);
  // Both values are kept as raw data of eight bytes and start out as zeros.
  for (KVStringRef key : {kPrefUpdateLastCheckDate, kPrefUpdateCheckInterval}) {
    KVOwned data(Prefs_CopyAppValue(key, kProgramPrefsDomain));
    ASSERT_TRUE(KVIsData(data.get()));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(data.get())), 8),
              std::string(8, '\0'));
  }

  // What the user or the update check stored stays.
  ASSERT_EQ(Prefs_SetAppValue(kPrefDontAutocheckForUpdates, kKVBooleanTrue, kProgramPrefsDomain), 0);
  const uint8_t lastCheck[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  KVOwned checked(KVDataCreate(nullptr, lastCheck, 8));
  ASSERT_EQ(Prefs_SetAppValue(kPrefUpdateLastCheckDate, checked.get(), kProgramPrefsDomain), 0);
  // The second start must find the flag and the date valid and leave both alone.
  ASSERT_EQ(InitPreferences(), 0);
  EXPECT_EQ(Boolean(kPrefDontAutocheckForUpdates), true);
  KVOwned data(Prefs_CopyAppValue(kPrefUpdateLastCheckDate, kProgramPrefsDomain));
  EXPECT_TRUE(KVEqual(data.get(), checked.get()));

  // A value of the wrong kind is replaced.
  ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefDontAutocheckForUpdates, 1, kProgramPrefsDomain), 0);
  ASSERT_EQ(InitPreferences(), 0);
  EXPECT_EQ(Boolean(kPrefDontAutocheckForUpdates), false);
}

TEST_F(ProgramPreferences, MigrationTakesTheStationsOfArchiveNamesOnce) {
  const std::string folder = ConfigurationFolder();
  // Only the first name qualifies. The others have text after the closing bracket, no name before
  // the bracket, two characters that are not hex digits, and the wrong extension.
  for (const char *name : {"Office (001122AABBCC).xml", "Office (001122AABBDD) copy.xml",
                           "(001122AABBEE).xml", "Den (0011223344GG).xml", "Attic (001122334455).txt"}) {
    WriteFileText(folder + name, "<plist/>");
  }
  ASSERT_EQ(InitPreferences(), 0);
  EXPECT_EQ(Count(kPrefConfiguredList, kProgramPrefsDomain), 1);
  EXPECT_EQ(Count(kPrefMonitorFilter, kAgentPrefsDomain), 1);
  // The twelve digits 001122AABBCC become the key 00:11:22:AA:BB:CC, and the text before the
  // bracket becomes the name. Both lists must receive the same entry.
  EXPECT_EQ(Member(kPrefConfiguredList, kProgramPrefsDomain, "00:11:22:AA:BB:CC", "deviceName"), "Office");
  EXPECT_EQ(Member(kPrefMonitorFilter, kAgentPrefsDomain, "00:11:22:AA:BB:CC", "deviceName"), "Office");
  EXPECT_EQ(MonitorProblems("00:11:22:AA:BB:CC"), true);

  // This name would qualify, but the first start has already marked the list as created, so the
  // folder is not searched again.
  WriteFileText(folder + "Den (001122334455).xml", "<plist/>");
  ASSERT_EQ(InitPreferences(), 0);
  EXPECT_EQ(Count(kPrefConfiguredList, kProgramPrefsDomain), 1);
}

TEST_F(ProgramPreferences, AFailedSearchLeavesTheMigrationToTheNextStart) {
  // A failed search must not set the created flag, or the stations in the archives would never be
  // taken over.
  EXPECT_NE(MigrateConfiguredBaseStations(folders.root() + "/no-such-folder"), 0);
  EXPECT_EQ(Boolean(kPrefConfiguredListCreated), std::nullopt);
  EXPECT_EQ(MigrateConfiguredBaseStations(""), 0);  // no folder to search
  EXPECT_EQ(Boolean(kPrefConfiguredListCreated), true);
}

TEST_F(ProgramPreferences, ArchiveNames) {
  struct Case {
    const char *fileName;
    const char *mac;  // null: skipped
    const char *name;
  };
  const Case cases[] = {
      {"Office (001122AABBCC).xml", "00:11:22:AA:BB:CC", "Office"},
      {"Caf\xC3\xA9 (Back) (00112233aabb).xml", "00:11:22:33:AA:BB", "Caf\xC3\xA9 (Back)"},
      {"X (0011223344).xml", nullptr, nullptr},     // too short
      {"X (001122334455)).xml", nullptr, nullptr},  // text after ')'
      {"X (001122334455).xmk", nullptr, nullptr},
      {"X (00-11-22-33-4).xml", nullptr, nullptr},  // not twelve digits
      {"(001122334466).xml", nullptr, nullptr},     // '(' first: no name before it
      {"", nullptr, nullptr},
  };
  // The cases share one list, so the count grows by one for each accepted name and must stay put
  // for a skipped one.
  int32_t expected = 0;
  for (const Case &c : cases) {
    // Only the last bracket holds the MAC, so an earlier "(Back)" stays part of the name.
    // Lower-case digits such as 00112233aabb are stored in upper case.
    RegisterConfiguredFromArchiveName(c.fileName);
    if (c.mac) ++expected;
    EXPECT_EQ(Count(kPrefConfiguredList, kProgramPrefsDomain), expected) << c.fileName;
    if (c.mac) {
      EXPECT_EQ(Member(kPrefConfiguredList, kProgramPrefsDomain, c.mac, "deviceName"), c.name);
    }
  }
  // A null name must simply be ignored.
  RegisterConfiguredFromArchiveName(nullptr);
}

TEST_F(ProgramPreferences, AddingAgainChangesOnlyTheName) {
  ASSERT_EQ(AddConfiguredBaseStation(kOffice, "Office"), 0);
  const uint8_t den[6] = {2, 0, 0, 0, 0, 1};
  ASSERT_EQ(AddConfiguredBaseStation(den, "Den"), 0);
  // The user chose not to watch the office station.
  KVOwned stored(Prefs_CopyAppValue(kPrefMonitorFilter, kAgentPrefsDomain));
  // The change is made in a deep copy, so the nested entry can be edited without touching the
  // value the store returned.
  KVOwned filter(KVCreateDeepCopy(nullptr, stored.get()));
  // The entry belongs to filter and is not released here. Changing it changes filter, which is
  // then stored as a whole.
  KVTypeRef entry = KVDictionaryGetValue(filter.get(), KVSTR("00:11:22:AA:BB:CC"));
  ASSERT_TRUE(KVIsDictionary(entry));
  KVDictionarySetValue(entry, kPrefMonitorProblems, kKVBooleanFalse);
  ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorFilter, filter.get(), kAgentPrefsDomain), 0);

  ASSERT_EQ(AddConfiguredBaseStation(kOffice, "Upstairs"), 0);
  // Adding a known station again must not reset the user's choice to true, while its name changes
  // in both lists.
  EXPECT_EQ(MonitorProblems("00:11:22:AA:BB:CC"), false);
  EXPECT_EQ(Member(kPrefMonitorFilter, kAgentPrefsDomain, "00:11:22:AA:BB:CC", "deviceName"), "Upstairs");
  EXPECT_EQ(Member(kPrefConfiguredList, kProgramPrefsDomain, "00:11:22:AA:BB:CC", "deviceName"), "Upstairs");
  EXPECT_EQ(Member(kPrefConfiguredList, kProgramPrefsDomain, "02:00:00:00:00:01", "deviceName"), "Den");
  // A station added for the first time is watched by default.
  EXPECT_EQ(MonitorProblems("02:00:00:00:00:01"), true);
  EXPECT_EQ(Count(kPrefConfiguredList, kProgramPrefsDomain), 2);
}

TEST_F(ProgramPreferences, LastOpenedStation) {
  uint8_t mac[6] = {};
  EXPECT_EQ(GetLastOpenedBaseStation(mac), kNotFoundErr);
  ASSERT_EQ(SaveLastOpenedBaseStation(kOffice), 0);
  KVOwned text(Prefs_CopyAppValue(kPrefLastOpenedStation, kProgramPrefsDomain));
  EXPECT_STREQ(KVStringGetCStringPtr(text.get(), kKVStringEncodingUTF8), "00:11:22:AA:BB:CC");
  ASSERT_EQ(GetLastOpenedBaseStation(mac), 0);
  // Built from pointer ranges so that all six bytes are compared. kOffice begins with a zero byte,
  // at which a C string would already end.
  EXPECT_EQ(std::string(mac, mac + 6), std::string(kOffice, kOffice + 6));

  ASSERT_EQ(Prefs_SetAppValue(kPrefLastOpenedStation, KVSTR("not a MAC"), kProgramPrefsDomain), 0);
  // Text that is no MAC is an error of some kind, while a value that is not text at all counts as
  // not found.
  EXPECT_NE(GetLastOpenedBaseStation(mac), 0);
  ASSERT_EQ(Prefs_SetAppValue(kPrefLastOpenedStation, kKVBooleanTrue, kProgramPrefsDomain), 0);
  EXPECT_EQ(GetLastOpenedBaseStation(mac), kNotFoundErr);
}

TEST_F(ProgramPreferences, AgentDefaultsFillOnlyWhatIsMissing) {
  SetAgentMonitoringDefaults();
  EXPECT_EQ(Boolean(kPrefMonitorUpdates, kAgentPrefsDomain), true);
  EXPECT_EQ(Boolean(kPrefMonitorProblems, kAgentPrefsDomain), true);
  EXPECT_EQ(Boolean(kPrefMonitorFiltered, kAgentPrefsDomain), true);
  // 604800 seconds are 7 * 24 * 3600, one week. The 86400 stored below is one day.
  EXPECT_EQ(Prefs_GetAppIntegerValue(kPrefMonitorUpdatesInterval, kAgentPrefsDomain, nullptr), 604800);

  ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorUpdates, kKVBooleanFalse, kAgentPrefsDomain), 0);
  ASSERT_EQ(Prefs_SetAppIntegerValue(kPrefMonitorUpdatesInterval, 86400, kAgentPrefsDomain), 0);
  // Stands beside a stored false on purpose: the false is a valid boolean and stays, while this
  // text is replaced by the default true.
  ASSERT_EQ(Prefs_SetAppValue(kPrefMonitorProblems, KVSTR("yes"), kAgentPrefsDomain), 0);  // not a boolean
  SetAgentMonitoringDefaults();
  EXPECT_EQ(Boolean(kPrefMonitorUpdates, kAgentPrefsDomain), false);
  EXPECT_EQ(Prefs_GetAppIntegerValue(kPrefMonitorUpdatesInterval, kAgentPrefsDomain, nullptr), 86400);
  EXPECT_EQ(Boolean(kPrefMonitorProblems, kAgentPrefsDomain), true);
}

}  // namespace
