/*
 * Checks the names a station gets by default and the host label made from a name. A default name
 * joins a product name, chosen by product id, with the last three bytes of the MAC address. The
 * host label is built from the given name and falls back to that default name when no usable
 * character is left. Both functions return their string through an out parameter, and the tests
 * take ownership of it.
 */
#include "station/settings/device_names.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

// Turns a missing string into a visible "<null>", since building a std::string from a null pointer
// is undefined.
std::string Text(KVTypeRef string) {
  const char *text = KVStringGetCStringPtr(string, kKVStringEncodingUTF8);
  return text == nullptr ? "<null>" : text;
}

std::string DeviceName(int32_t productId, const char *mac) {
  // A null mac stays a null reference and does not become an empty string, so the two inputs are
  // tested apart.
  KVOwned macText(mac == nullptr ? nullptr : KVStringCreateWithCString(nullptr, mac, kKVStringEncodingUTF8));
  KVTypeRef name = nullptr;
  Settings_MakeDefaultDeviceName(productId, macText.get(), &name);
  KVOwned owned(name);
  // The text is copied into the result before owned releases the name at the end of the function.
  return Text(name);
}

// The suffix is lowercased and keeps its zeros: 00:0a:01 becomes 000a01. An empty, short or null
// MAC gives no name at all, not a name without a suffix.
TEST(DeviceNames, DefaultDeviceName) {
  EXPECT_EQ(DeviceName(106, "02:00:00:AB:CD:EF"), "Hoardbox abcdef");
  EXPECT_EQ(DeviceName(109, "02:00:00:AB:CD:EF"), "Hoardbox abcdef");
  EXPECT_EQ(DeviceName(113, "02:00:00:00:0a:01"), "Hoardbox 000a01");
  EXPECT_EQ(DeviceName(104, "02:00:00:AB:CD:EF"), "Base Station abcdef");
  EXPECT_EQ(DeviceName(104, ""), "<null>");
  EXPECT_EQ(DeviceName(104, "02:00"), "<null>");
  EXPECT_EQ(DeviceName(104, nullptr), "<null>");
  // There is no result to check; the call only has to return when it has nowhere to store the
  // name.
  Settings_MakeDefaultDeviceName(104, KVSTR("02:00:00:AB:CD:EF"), nullptr);
}

TEST(DeviceNames, HostName) {
  BaseStation station;
  // The product id and the MAC serve only the fallback; the first two cases never show them.
  ASSERT_EQ(station.SetIntProperty(C("syWD"), 106, kModeDevice), 0);
  ASSERT_EQ(station.SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
  struct Case {
    const char *name;
    const char *label;
  } cases[] = {
      {"Kim's Base Station", "Kims-Base-Station"},
      {"  Office / Upstairs  ", "Office-Upstairs"},
      {"!!!", "Hoardbox-abcdef"},
      {"", "Hoardbox-abcdef"},
  };
  // An apostrophe vanishes without a gap, while a run of other characters becomes one hyphen, so "
  // / " gives a single one. Hyphens at either end are dropped. "!!!" leaves nothing, so the
  // default name is used, with its space turned into a hyphen.
  for (const Case &c : cases) {
    KVOwned name(KVStringCreateWithCString(nullptr, c.name, kKVStringEncodingUTF8));
    KVTypeRef label = nullptr;
    ASSERT_EQ(Settings_MakeHostName(&station, name.get(), &label), 0) << c.name;
    KVOwned owned(label);
    EXPECT_EQ(Text(label), c.label);
  }
}

TEST(DeviceNames, HostNameErrors) {
  BaseStation station;
  KVTypeRef label = nullptr;
  EXPECT_EQ(Settings_MakeHostName(nullptr, KVSTR("x"), &label), kBadArgumentErr);
  EXPECT_EQ(Settings_MakeHostName(&station, nullptr, &label), kBadArgumentErr);
  EXPECT_EQ(Settings_MakeHostName(&station, KVSTR("x"), nullptr), kBadArgumentErr);
  // Neither the name nor a device name without a MAC gives a label.
  ASSERT_EQ(station.SetStringProperty(C("raMA"), "", kModeDevice), 0);
  // Hyphens alone leave no label, and the empty raMA set above rules out the fallback, so both
  // sources fail.
  EXPECT_EQ(Settings_MakeHostName(&station, KVSTR("--"), &label), kNoTextErr);
  EXPECT_EQ(label, nullptr);
}

}  // namespace
