// The main window with a station file of the fixtures served by the
// simulated station as it is, listed as discovery lists it, with another
// station listed below it.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/sim/station/sim_file.h"
#include "tests/utility/main_window/main_window_valid_station_fixture.h"

// The folder of the station files.
inline std::string StationFixturesFolder() {
  const char *root = std::getenv("WD_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/station/fixtures/";
}

class MainWindowStationFileTest : public MainWindowValidStationTest {
 protected:
  static constexpr char kStationPassword[] = "walnut-admin";

  // The file served with the password the tests give it and what a station
  // reports where the file leaves it out (its flags and product), listed by
  // the MACs a read of it gives, its password remembered. With
  // writesDictionary the station takes its settings as one dictionary
  // (drTY added to its capabilities). shape edits the file's settings (a
  // mutable dictionary) before the station takes them.
  void ServeStationFile(const std::string &file, bool writesDictionary = false,
                        const std::function<void(KVTypeRef settings)> &shape = nullptr) {
    using four_char_codes::C;
    KVOwned settings;
    ASSERT_EQ(SimFile_ReadPropertyList(StationFixturesFolder() + file, settings.out()), 0) << file;
    if (shape) shape(settings.get());
    SimStore store;
    std::string failed;
    ASSERT_EQ(SimStore_LoadObject(settings.get(), &store, &failed), 0) << failed;
    const bool hasFlags = store.count(C("syFl")) > 0, hasProduct = store.count(C("syWD")) > 0;
    std::vector<uint8_t> features = store[C("feat")];
    sim_.SetStore(std::move(store));
    if (writesDictionary) {
      features.insert(features.end(), {'d', 'r', 'T', 'Y'});
      KVOwned feat(KVDataCreate(nullptr, features.data(), static_cast<int32_t>(features.size())));
      ASSERT_EQ(sim_.SetProperty(C("feat"), feat.get()), 0);
    }
    int32_t zero = 0, product = static_cast<int32_t>(kSimProductSRP);
    KVOwned none(KVNumberCreate(nullptr, kKVNumberSInt32Type, &zero));
    KVOwned productId(KVNumberCreate(nullptr, kKVNumberSInt32Type, &product));
    if (!hasFlags) {
      ASSERT_EQ(sim_.SetProperty(C("syFl"), none.get()), 0);
    }
    if (!hasProduct) {
      ASSERT_EQ(sim_.SetProperty(C("syWD"), productId.get()), 0);
    }
    KVOwned password(KVStringCreateWithCString(nullptr, kStationPassword, kKVStringEncodingUTF8));
    ASSERT_EQ(sim_.SetProperty(C("syPW"), password.get()), 0);
    sim_.SetLogins(kSimLoginSRP);
    sim_.SetPassword(kStationPassword);
    StartAndList(kSimProductSRP);
    ASSERT_EQ(listed_.SetIntProperty(C("syFl"), 0, kModeDevice), 0);
    BaseStationConfigWin read;
    ASSERT_EQ(read.SetDevice(&listed_), 0);
    read.SetPassword(kStationPassword);
    ASSERT_EQ(read.ReadConfiguration(), 0);
    for (uint32_t code : {C("raMA"), C("waMA")}) {
      std::string mac;
      ASSERT_EQ(read.GetString(code, mac), 0);
      if (!mac.empty()) {
        ASSERT_EQ(listed_.SetStringProperty(code, mac.c_str(), kModeDevice), 0);
      }
    }
    RememberPassword(&listed_, kStationPassword);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    ASSERT_NO_FATAL_FAILURE(ListAnotherStation());
  }
  // The station's settings as a session of its own reads them: a new
  // dictionary (the caller releases it), null when the read fails.
  KVTypeRef StationSettings() {
    BaseStationConfigWin read;
    EXPECT_EQ(read.SetDevice(&listed_), 0);
    read.SetPassword(kStationPassword);
    KVTypeRef settings = nullptr;
    EXPECT_EQ(read.ReadConfiguration(), 0);
    if (read.GetHandle() != nullptr) KVLCreateDeepCopy(read.GetHandle()->model->deviceValues, &settings);
    return settings;
  }
};
