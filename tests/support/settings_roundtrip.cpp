/*
 * Loads property list fixtures into dictionaries or whole stations, and checks that a setting
 * survives being written and read back. LoadStationFixture builds on ReadStationFixture and feeds
 * every pair to the station as a device value. SettingRoundTrip works on copies, so one loaded
 * station can serve many checks. Loading problems are reported as non-fatal test failures and the
 * code carries on, while the round trip returns its verdict with the path and value in the
 * message.
 */
#include "tests/support/settings_roundtrip.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/kv/kv_xml.h"
#include "platform/files/whole_file.h"
#include "station/wcp/wcp_codes.h"

namespace {

// 1,048,576 bytes, the size limit handed to ReadWholeFile.
constexpr size_t kMaxFixtureSize = 1 << 20;

// Numbers are tried first, then the two boolean objects by identity; whatever is left is shown as
// text in quotes. So the number 5 prints as 5 and the string as "5", which tells them apart in a
// failure message.
std::string Describe(KVTypeRef value) {
  if (value == nullptr) return "null";
  int64_t number = 0;
  if (KVNumberGetValue(value, kKVNumberSInt64Type, &number)) return std::to_string(number);
  if (value == kKVBooleanTrue) return "true";
  if (value == kKVBooleanFalse) return "false";
  char *text = nullptr;
  KVStringCopyUTF8(value, &text);
  std::string result = std::string("\"") + (text != nullptr ? text : "") + "\"";
  free(text);
  return result;
}

}  // namespace

// EXPECT does not stop the function: after a failed read the parser still runs on whatever bytes
// there are, and plist stays null unless parsing sets it.
KVTypeRef ReadStationFixture(const char *name) {
  const char *root = getenv("WD_SOURCE_DIR");
  std::string path = std::string(root != nullptr ? root : ".") + "/tests/station/fixtures/" + name;
  std::vector<uint8_t> bytes;
  KVTypeRef plist = nullptr;
  EXPECT_EQ(ReadWholeFile(path.c_str(), kMaxFixtureSize, &bytes), 0) << path;
  EXPECT_EQ(KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), &plist), 0) << path;
  return plist;
}

KVTypeRef ReadValidStationSettings() {
  KVTypeRef settings = ReadStationFixture("validation_dual_band.plist");
  if (settings == nullptr) return nullptr;
  int32_t keyTimeout = 3600, none = 0;
  KVOwned keyTimeoutValue(KVNumberCreate(nullptr, kKVNumberSInt32Type, &keyTimeout));
  KVOwned zero(KVNumberCreate(nullptr, kKVNumberSInt32Type, &none));
  // The chain stops at the first path that cannot be set, so made is true only when all seven
  // values went in.
  const bool made = KVSetValueAtKeyPath(settings, "WiFi.radios.[0].raKT", keyTimeoutValue.get()) == 0 &&
                    KVSetValueAtKeyPath(settings, "WiFi.radios.[1].wdFl", zero.get()) == 0 &&
                    KVSetValueAtKeyPath(settings, "WiFi.radios.[1].vaps.[0].raNm", KVSTR("Office Guest")) == 0 &&
                    KVSetValueAtKeyPath(settings, "fe01", zero.get()) == 0 &&
                    KVSetValueAtKeyPath(settings, "syFl", zero.get()) == 0 &&
                    KVSetValueAtKeyPath(settings, "slvl", zero.get()) == 0 &&
                    KVSetValueAtKeyPath(settings, "syNm", KVSTR("Attic")) == 0;
  EXPECT_TRUE(made);
  // On success the caller takes over the reference; otherwise the half-changed settings are
  // released here.
  if (made) return settings;
  KVRelease(settings);
  return nullptr;
}

std::unique_ptr<BaseStation> LoadStationFixture(const char *name, FixtureStore store) {
  KVTypeRef plist = ReadStationFixture(name);
  auto station = std::make_unique<BaseStation>();
  KVDictionaryIterator *iterator = nullptr;
  EXPECT_EQ(KVDictionaryIteratorCreate(plist, &iterator), 0) << name;
  KVTypeRef key = nullptr, value = nullptr;
  // Set before the first pair is stored and cleared after the last, so the choice of store governs
  // the loading only and later writes by the test take the normal way.
  station->bypassSettingsDispatch = store == FixtureStore::kAsTheyCame;
  while (iterator != nullptr && KVDictionaryIteratorNext(iterator, &key, &value)) {
    uint32_t code = 0;
    EXPECT_EQ(WCP_StringToCode(KVStringGetCStringPtr(key, kKVStringEncodingUTF8), -1, &code), 0);
    EXPECT_EQ(station->SetProperty(code, value, kModeDevice), 0);
  }
  station->bypassSettingsDispatch = false;
  free(iterator);
  // Released only after the loop, as key and value come out of this dictionary.
  KVRelease(plist);
  return station;
}

// Each half starts from a fresh copy of the station, so the mode 0 write cannot influence the mode
// 2 checks and the caller's station keeps its values.
testing::AssertionResult SettingRoundTrip(const BaseStation &station, const char *path, KVTypeRef value) {
  BaseStation current(station);
  int32_t err = current.SetPropertyAtPath(path, value, kModeCurrent);
  if (err != 0)
    return testing::AssertionFailure() << path << " = " << Describe(value) << ": set gave " << err;
  KVTypeRef read = nullptr;
  err = current.GetPropertyAtPath(path, &read, kModeCurrent);
  if (err != 0)
    return testing::AssertionFailure() << path << " after " << Describe(value) << ": get gave " << err;
  if (!KVEqual(read, value)) {
    return testing::AssertionFailure()
           << path << ": wrote " << Describe(value) << ", read " << Describe(read);
  }

  BaseStation device(station);
  // The group has to be open before the write; otherwise the check below that nothing was recorded
  // in it would prove nothing.
  device.BeginChangeGroup("round trip");
  err = device.SetPropertyAtPath(path, value, kModeDevice);
  if (err != 0)
    return testing::AssertionFailure() << path << " = " << Describe(value) << ": mode 2 set gave " << err;
  // A device value is what the station itself reported, so storing it must not count as an edit
  // waiting to be saved.
  if (KVDictionaryGetCount(device.changedValues) != 0 || device.HasUnsavedChanges()) {
    return testing::AssertionFailure() << path << " = " << Describe(value) << ": mode 2 write kept a change";
  }
  if (device.HasChangeGroup("round trip")) {
    return testing::AssertionFailure()
           << path << " = " << Describe(value) << ": mode 2 write recorded in the group";
  }
  err = device.GetPropertyAtPath(path, &read, kModeDevice);
  if (err != 0)
    return testing::AssertionFailure() << path << " after mode 2 " << Describe(value) << ": get gave " << err;
  if (!KVEqual(read, value)) {
    return testing::AssertionFailure()
           << path << ": wrote " << Describe(value) << " in mode 2, read " << Describe(read);
  }
  return testing::AssertionSuccess();
}
