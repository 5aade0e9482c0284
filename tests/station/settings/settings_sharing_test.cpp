/*
 * Checks the sharing settings, which are views on other stored properties: most are bits of usbF,
 * others live in RUfl, IDNm, fssp or suPR. Tests put raw values into the device layer and read the
 * settings, or write the settings and read the raw values back. Writes go to the current layer and
 * leave the device value as it was. The lookup of the built-in disk's partition is tested directly
 * on parsed storage lists, and a last test sends settings through a shared round-trip helper.
 */
#include "station/settings/settings_sharing.h"

#include <gtest/gtest.h>

#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "tests/station/settings/settings_station_fixture.h"

namespace {

using four_char_codes::C;

constexpr char kInt0[] = "<integer>0</integer>";

// Bit 0x4 is inverted: set, it turns bsFS off. The others are direct: 0x8 is bsRF, 0x200 bsWF, 0x2
// bsRP and 0x100 bsWP. bsGA is read from the pair 0x30: both bits give 0, 0x20 alone gives 1 and
// neither gives 2.
TEST(SharingSettings, ReadsTheBitsOfUSBFlags) {
  auto station = LoadStationFixture("settings_station.plist");
  EXPECT_EQ(Read(*station, "bsFS"), "<true/>");
  EXPECT_EQ(Read(*station, "bsGA"), "<integer>2</integer>");
  EXPECT_EQ(Read(*station, "bsFM"), kInt0);
  EXPECT_EQ(Read(*station, "bsRF"), "<false/>");

  // Second row as an example: 0x8 | 0x20 is 0x28. Bit 0x4 is clear, so bsFS is true; 0x8 makes
  // bsRF true; 0x20 without 0x10 makes bsGA 1.
  struct Case {
    int32_t flags;
    const char *fileSharing, *disksOverWAN, *disksWideArea, *printersOverWAN, *printersWideArea, *guests;
  } cases[] = {
      {0x4, "<false/>", "<false/>", "<false/>", "<false/>", "<false/>", "<integer>2</integer>"},
      {0x8 | 0x20, "<true/>", "<true/>", "<false/>", "<false/>", "<false/>", "<integer>1</integer>"},
      {0x2 | 0x30, "<true/>", "<false/>", "<false/>", "<true/>", "<false/>", kInt0},
      {0x300, "<true/>", "<false/>", "<true/>", "<false/>", "<true/>", "<integer>2</integer>"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(station->SetIntProperty(C("usbF"), c.flags, kModeDevice), 0);
    EXPECT_EQ(Read(*station, "bsFS"), c.fileSharing) << c.flags;
    EXPECT_EQ(Read(*station, "bsRF"), c.disksOverWAN) << c.flags;
    EXPECT_EQ(Read(*station, "bsWF"), c.disksWideArea) << c.flags;
    EXPECT_EQ(Read(*station, "bsRP"), c.printersOverWAN) << c.flags;
    EXPECT_EQ(Read(*station, "bsWP"), c.printersWideArea) << c.flags;
    EXPECT_EQ(Read(*station, "bsGA"), c.guests) << c.flags;
  }
}

TEST(SharingSettings, WritesChangeOnlyTheirBits) {
  auto station = LoadStationFixture("settings_station.plist");
  // 0x1000 belongs to none of the settings written below. It has to survive each write, which
  // shows that the setters change single bits and do not rebuild the whole value.
  ASSERT_EQ(station->SetIntProperty(C("usbF"), 0x1000, kModeDevice), 0);
  // The rows build on each other, so their order matters: each expected value contains the bits
  // left by the rows before it.
  struct Case {
    const char *path, *value;
    const char *flags;
  } cases[] = {
      {"bsGA", kInt0, "0x1030"},
      {"bsGA", "<integer>1</integer>", "0x1020"},
      {"bsGA", "<integer>2</integer>", "0x1000"},
      {"bsGA", "<integer>9</integer>", "0x1030"},
      {"bsFS", "<false/>", "0x1034"},
      {"bsFS", "<true/>", "0x1030"},
      {"bsRF", "<true/>", "0x1038"},
      {"bsWF", "<true/>", "0x1238"},
      {"bsRP", "<true/>", "0x123a"},
      {"bsWP", "<true/>", "0x133a"},
      {"bsWF", "<string>yes</string>", "0x113a"},
  };
  // From 0x1030, bsFS false adds 0x4 and gives 0x1034, and true takes it away again. A bsGA of 9
  // is stored like 0, as 0x30. In the last row a string written to bsWF counts as false: 0x200 is
  // cleared, 0x133a becomes 0x113a, and no error is returned.
  for (const Case &c : cases) {
    ASSERT_EQ(Write(*station, c.path, c.value), 0) << c.path;
    int32_t flags = 0;
    ASSERT_EQ(station->GetIntProperty(C("usbF"), &flags, kModeCurrent), 0);
    char text[16];
    snprintf(text, sizeof text, "0x%x", flags);
    EXPECT_STREQ(text, c.flags) << c.path << " " << c.value;
  }
  // Unlike bsWF, bsGA refuses a string.
  EXPECT_EQ(Write(*station, "bsGA", "<string>1</string>"), kSizeErr);
}

TEST(SharingSettings, DiskSecurityModeAndPassword) {
  auto station = LoadStationFixture("settings_station.plist");
  // 0x40 is the bit behind bsFM. When it is set, the password decides the mode: 2 without one, 1
  // with one.
  ASSERT_EQ(station->SetIntProperty(C("usbF"), 0x40, kModeDevice), 0);
  EXPECT_EQ(Read(*station, "bsFM"), "<integer>2</integer>");
  ASSERT_EQ(station->SetStringProperty(C("fssp"), "secret", kModeDevice), 0);
  EXPECT_EQ(Read(*station, "bsFM"), "<integer>1</integer>");

  // Mode 1 keeps the disk password; 0 clears the bit and empties it.
  ASSERT_EQ(Write(*station, "bsFM", "<integer>1</integer>"), 0);
  EXPECT_EQ(Read(*station, "fssp"), "<string>secret</string>");
  ASSERT_EQ(Write(*station, "bsFM", kInt0), 0);
  EXPECT_EQ(Read(*station, "usbF"), kInt0);
  EXPECT_EQ(Read(*station, "fssp"), "<string></string>");
  // The emptied password is an edit lying over the device value, which still holds the old text.
  EXPECT_EQ(Read(*station, "fssp", kModeDevice), "<string>secret</string>");
  // Sets 0x40 again, which is the 64 read below. The current password is empty by now, so the mode
  // reads as 2 and not 1.
  ASSERT_EQ(Write(*station, "bsFM", "<integer>2</integer>"), 0);
  EXPECT_EQ(Read(*station, "usbF"), "<integer>64</integer>");
  EXPECT_EQ(Read(*station, "bsFM"), "<integer>2</integer>");

  // A null value and a value of the wrong type are told apart by their codes.
  EXPECT_EQ(station->SetProperty(C("bsFM"), nullptr, kModeCurrent), kParamErr);
  EXPECT_EQ(Write(*station, "bsFM", "<true/>"), kSizeErr);
}

TEST(SharingSettings, USBSettingsNeedPerRadioWireless) {
  auto station = LoadStationFixture("settings_station.plist");
  ASSERT_EQ(Write(*station, "bsUS", "<true/>"), 0);
  ASSERT_EQ(Write(*station, "bsBU", "<true/>"), 0);
  // bsUS and bsBU share RUfl. The second write keeps the bit of the first, so bsUS still reads
  // true.
  EXPECT_EQ(Read(*station, "RUfl"), "<integer>5</integer>");
  EXPECT_EQ(Read(*station, "bsUS"), "<true/>");
  EXPECT_EQ(Read(*station, "bsWU"), "<false/>");

  // Replaces the whole feature list with a single four-byte code. After that, a write of bsWU
  // still returns 0 but stores nothing: RUfl stays 5 and there is no change to read. Callers
  // cannot tell from the return code that the setting was dropped.
  KVOwned features(KVDataCreate(nullptr, "GstN", 4));
  ASSERT_EQ(station->SetProperty(C("feat"), features.get(), kModeDevice), 0);
  ASSERT_EQ(Write(*station, "bsWU", "<true/>"), 0);
  EXPECT_EQ(Read(*station, "RUfl"), "<integer>5</integer>");
  EXPECT_EQ(Read(*station, "bsWU", kModeChanged), "<-5>");
}

TEST(SharingSettings, InternalDiskName) {
  auto station = LoadStationFixture("settings_station.plist");
  EXPECT_EQ(Read(*station, "bsDN"), "<string>Hoard Disk</string>");
  ASSERT_EQ(Write(*station, "bsDN", "<string>Archive</string>"), 0);
  EXPECT_EQ(Read(*station, "IDNm"), "<string>Archive</string>");
  EXPECT_EQ(Read(*station, "bsDN"), "<string>Archive</string>");

  // A second station is needed because the first already carries an edited disk name. This one
  // lists a single disk that is not built in.
  auto bare = LoadStationFixture("settings_station.plist");
  KVOwned external(ParseCompactXML("<array><dict><key>builtin</key><false/></dict></array>"));
  ASSERT_EQ(bare->SetProperty(C("MaSt"), external.get(), kModeDevice), 0);
  EXPECT_EQ(Read(*bare, "bsDN", kModeChanged), "<-5>");
}

TEST(SharingSettings, FindBuiltinDiskPartition) {
  // The built-in disk comes second, so the search has to pass over the external one before it.
  KVOwned storage(ParseCompactXML(
      "<array><dict><key>builtin</key><false/></dict><dict><key>builtin</key><true/><key>partitions</"
      "key><array>"
      "<dict><key>uuid</key><string>U</string><key>deviceName</key><string>D</string><key>name</key>"
      "<string>N</string></dict></array></dict></array>"));
  // The three results are not wrapped in KVOwned as output values are in other tests, and they are
  // read while storage is still alive.
  KVTypeRef uuid = nullptr, device = nullptr, name = nullptr;
  ASSERT_EQ(FindBuiltinDiskPartition(storage.get(), &uuid, &device, &name), 0);
  EXPECT_EQ(CompactXML(uuid) + CompactXML(device) + CompactXML(name),
            "<string>U</string><string>D</string><string>N</string>");

  // A list with only external disks is no error: it returns 0 and finds nothing, so a caller must
  // test the output as well as the code. A builtin that is missing or not a boolean gives
  // kAbsentErr. A built-in disk without a partitions key gives kNotFoundErr, and one with an empty
  // array kRangeErr.
  struct Case {
    const char *storage;
    int32_t err;
    bool found;
  } cases[] = {
      {"<dict/>", kBadArgumentErr, false},
      {"<array/>", kAbsentErr, false},
      {"<array><dict><key>builtin</key><integer>1</integer></dict></array>", kAbsentErr, false},
      {"<array><dict/></array>", kAbsentErr, false},
      {"<array><dict><key>builtin</key><false/></dict></array>", 0, false},
      {"<array><dict><key>builtin</key><true/></dict></array>", kNotFoundErr, false},
      {"<array><dict><key>builtin</key><true/><key>partitions</key><array/></dict></array>", kRangeErr,
       false},
  };
  for (const Case &c : cases) {
    KVOwned value(ParseCompactXML(c.storage));
    // Reset for each row, so that found reflects this call alone. The other two outputs are passed
    // as null, which the function accepts.
    name = nullptr;
    EXPECT_EQ(FindBuiltinDiskPartition(value.get(), nullptr, nullptr, &name), c.err) << c.storage;
    EXPECT_EQ(name != nullptr, c.found) << c.storage;
  }
}

TEST(SharingSettings, StoreSoftwareUpdates) {
  auto station = LoadStationFixture("settings_station.plist");
  EXPECT_EQ(Read(*station, "bsUP"), "<false/>");
  ASSERT_EQ(Write(*station, "bsUP", "<true/>"), 0);
  // bsUP is stored as the enabled member inside the suPR dictionary.
  EXPECT_EQ(Read(*station, "suPR.enabled"), "<true/>");
  EXPECT_EQ(Read(*station, "bsUP"), "<true/>");
}

TEST(SharingSettings, RoundTrips) {
  auto station = LoadStationFixture("settings_station.plist");
  // One station serves all rows, so each value is written over what the rows before it left.
  const char *cases[][2] = {
      {"bsFS", "<false/>"},
      {"bsFS", "<true/>"},
      {"bsRF", "<true/>"},
      {"bsWF", "<true/>"},
      {"bsRP", "<true/>"},
      {"bsWP", "<true/>"},
      {"bsGA", kInt0},
      {"bsGA", "<integer>1</integer>"},
      {"bsGA", "<integer>2</integer>"},
      {"bsFM", kInt0},
      {"bsFM", "<integer>2</integer>"},
      {"bsUS", "<true/>"},
      {"bsWU", "<true/>"},
      {"bsBU", "<true/>"},
      {"bsDN", "<string>Archive</string>"},
      {"bsUP", "<true/>"},
      {"bsUP", "<false/>"},
  };
  for (const auto &c : cases) {
    KVOwned value(ParseCompactXML(c[1]));
    EXPECT_TRUE(SettingRoundTrip(*station, c[0], value.get()));
  }
}

}  // namespace
