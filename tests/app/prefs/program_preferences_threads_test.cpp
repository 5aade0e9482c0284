// Two programs recording configured stations at the same moment lose none:
// each child process stands for one program.
#include <gtest/gtest.h>

#include <string>

#include "app/prefs/program_preferences.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr int kPrograms = 2;
constexpr int kStations = 12;

// Runs in a child process, so a failure can only come back as false. The program number fills byte
// 4 and the station number byte 5, which keeps all 24 addresses distinct: a short count then means
// a lost entry, not two stations sharing a key.
bool AddStations(int program) {
  for (int station = 0; station < kStations; ++station) {
    const uint8_t mac[6] = {2, 0, 0, 0, static_cast<uint8_t>(program), static_cast<uint8_t>(station)};
    const std::string name = "Station " + std::to_string(program) + "-" + std::to_string(station);
    if (AddConfiguredBaseStation(mac, name.c_str()) != 0) return false;
  }
  return true;
}

TEST(ProgramPreferencesThreads, ProgramsAddingStationsAtOnceLoseNone) {
  TempUserFolders folders;
  ASSERT_EQ(RunInChildren(kPrograms, AddStations), kPrograms);
  // Adding a station touches two lists in two domains, and either could lose an entry by itself,
  // so both must hold 2 * 12 = 24.
  for (auto [key, domain] : {std::pair{kPrefConfiguredList, kProgramPrefsDomain},
                             std::pair{kPrefMonitorFilter, kAgentPrefsDomain}}) {
    KVOwned dictionary(Prefs_CopyAppValue(key, domain));
    ASSERT_TRUE(KVIsDictionary(dictionary.get()));
    EXPECT_EQ(KVDictionaryGetCount(dictionary.get()), kPrograms * kStations);
  }
}

}  // namespace
