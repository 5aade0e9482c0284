/*
 * Feeds small property lists to a built station's ApplySettings and reads back what was stored.
 * Apply parses compact XML and passes it on, and ValueAt then reads one code as text. With
 * kModeChanged it sees only pending changes, so "<error -5>" there means that no change was stored
 * for the code. Many cases therefore need two checks, a result of 0 and the stored value, because
 * a setting can be left out without an error. Each test builds its own station, so no changes pass
 * from one test to the next.
 */
#include "station/settings/apply_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/station_builder.h"

namespace {

// The parsed settings stay owned here until ApplySettings has returned. Its error code is handed
// back unchecked, so each caller decides whether 0 or an error is right.
int32_t Apply(BaseStation &station, const std::string &compact, bool importableOnly) {
  KVOwned settings(ParseCompactXML(compact));
  return station.ApplySettings(settings.get(), importableOnly);
}

// Leaving out a protected code is not a failure: the call returns 0 although only syNm, one of the
// four keys, is stored.
TEST(ApplySettings, ImportableOnlyNeverTouchesProtectedCodes) {
  auto station = BuildStation({"wiPL", "Prof"}, kSingleRadio);
  ASSERT_EQ(Apply(*station,
                  "<dict><key>syPW</key><string>secret</string>"
                  "<key>Prof</key><dict><key>profiles</key><array/></dict>"
                  "<key>hw01</key><integer>1</integer>"
                  "<key>syNm</key><string>Imported</string></dict>",
                  true),
            0);
  EXPECT_EQ(ValueAt(*station, "syNm", kModeChanged), "<string>Imported</string>");
  // All three must be missing from the changes, whatever type of value they came with: a string, a
  // dictionary and an integer.
  for (const char *code : {"syPW", "Prof", "hw01"}) {
    EXPECT_EQ(ValueAt(*station, code, kModeChanged), "<error -5>") << code;
  }
  // Without the flag the password is an ordinary setting.
  ASSERT_EQ(Apply(*station, "<dict><key>syPW</key><string>secret</string></dict>", false), 0);
  EXPECT_EQ(ValueAt(*station, "syPW", kModeChanged), "<string>secret</string>");
}

struct ConfigureCase {
  int32_t applied;
  const char *result;  // the value set, or the read error of none
};

TEST(ApplySettings, DropDownValuesMustBeInTheirList) {
  auto station = BuildStation({"wiPL"}, kSingleRadio);
  // Of waCV only the method (bits 8 to 11) is a choice; the bits 0x18000
  // are cleared, the station's other bits kept.
  const ConfigureCase cases[] = {{0x8300, "<integer>768</integer>"},
                                 {0x34D, "<integer>845</integer>"},
                                 {0x144D, "<integer>5197</integer>"},
                                 {0x500, "<error -5>"},  // not a method
                                 {0x4D, "<error -5>"}};
  for (const ConfigureCase &c : cases) {
    SCOPED_TRACE(c.applied);
    // The cases share one station. Without this, a dropped value would read as the previous
    // case's: 0x500 would show the 5197 stored for 0x144D.
    ASSERT_EQ(station->DiscardChanges(), 0);
    ASSERT_EQ(Apply(*station, "<dict><key>waCV</key><integer>" + std::to_string(c.applied) + "</integer></dict>",
                    false),
              0);
    // 0x8300 without the bits 0x18000 is 0x300, which is 768. 0x144D has method 4 and none of
    // those bits, so it stays 5197. 0x500 has method 5 and 0x4D method 0; neither is in the list,
    // so the value is dropped while the call still returns 0.
    EXPECT_EQ(ValueAt(*station, "waCV", kModeChanged), c.result);
  }
  // A wrong type is treated differently from a number outside the list: it fails the call, even
  // though the text spells a valid value.
  EXPECT_EQ(Apply(*station, "<dict><key>waCV</key><string>768</string></dict>", false), kBadArgumentErr);
}

TEST(ApplySettings, DefaultsAndEmptyValues) {
  auto station = BuildStation({"wiPL"}, kSingleRadio);
  KVOwned laDefault;
  ASSERT_EQ(station->CreateDefaultValue("laIP", laDefault.out()), 0);
  // The address goes into the device values, not the changes, so the read with kModeChanged below
  // shows only what ApplySettings wrote.
  ASSERT_EQ(station->SetStringProperty(CodeOf("laIP"), "10.0.9.1", kModeDevice), 0);
  // An empty address stands for the default.
  ASSERT_EQ(Apply(*station, "<dict><key>laIP</key><string></string></dict>", false), 0);
  EXPECT_EQ(ValueAt(*station, "laIP", kModeChanged), CompactXML(laDefault.get()));

  // A value equal to its default is not applied.
  KVOwned nameDefault;
  // The default is taken as an object and put into the settings as it is, so the value applied is
  // exactly the one ApplySettings compares with.
  ASSERT_EQ(station->CreateDefaultValue("syNm", nameDefault.out()), 0);
  ASSERT_EQ(station->SetStringProperty(CodeOf("syNm"), "Office", kModeDevice), 0);
  KVOwned settings(ParseCompactXML("<dict/>"));
  KVOwned key(KVStringCreateWithCString(nullptr, "syNm", kKVStringEncodingUTF8));
  ASSERT_EQ(KVDictionarySetValue(settings.get(), key.get(), nameDefault.get()), 0);
  ASSERT_EQ(station->ApplySettings(settings.get(), false), 0);
  // The device holds "Office", so writing the default would have been a real change. It is still
  // skipped, unlike the empty laIP above, which does write its default.
  EXPECT_EQ(ValueAt(*station, "syNm", kModeChanged), "<error -5>");
  // An empty contact is in the empty-means-default set: its default is written.
  ASSERT_EQ(station->SetStringProperty(CodeOf("syCt"), "someone", kModeDevice), 0);
  ASSERT_EQ(Apply(*station, "<dict><key>syCt</key><string></string></dict>", false), 0);
  // The default contact is itself empty, so the change holds an empty string, and that is what
  // replaces "someone". A missing change would read "<error -5>" instead.
  EXPECT_EQ(ValueAt(*station, "syCt", kModeChanged), "<string></string>");
}

// The key stands at the top level of the settings and names no radio, yet the value must be found
// under both entries of WiFi.radios.
TEST(ApplySettings, RadioPropertiesReachEveryRadio) {
  auto station = BuildStation({}, kDualRadios);
  ASSERT_EQ(Apply(*station, "<dict><key>raNm</key><string>Same</string></dict>", false), 0);
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raNm"), "<string>Same</string>");
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[1].raNm"), "<string>Same</string>");
}

TEST(ApplySettings, OrderErrorsAndTheEndOfTheKeys) {
  auto station = BuildStation({"wiPL"}, kSingleRadio);
  // A well-formed value that is not a dictionary; it gets the same error as a null one.
  KVOwned text(ParseCompactXML("<string>x</string>"));
  EXPECT_EQ(station->ApplySettings(text.get(), false), kBadArgumentErr);
  EXPECT_EQ(station->ApplySettings(nullptr, false), kBadArgumentErr);
  // A key without a code ends the loop.
  ASSERT_EQ(Apply(*station, "<dict><key>radios</key><integer>1</integer></dict>", false), 0);
  // Ending the loop is no error: the call returned 0, and nothing was left pending.
  EXPECT_FALSE(station->HasUnsavedChanges());
  // A value of the wrong class is the error.
  EXPECT_EQ(Apply(*station, "<dict><key>syCt</key><integer>4</integer></dict>", false), kBadArgumentErr);
}

// The settings applied here name neither raNA nor waSD. The speed is reset as a side effect of
// applying any setting, here syNm, while raNA is false.
TEST(ApplySettings, PortSpeedClearedWithoutNAT) {
  auto station = BuildStation({"wiPL", "SDuW"}, kSingleRadio);
  ASSERT_EQ(station->SetBoolProperty(CodeOf("raNA"), false, kModeDevice), 0);
  ASSERT_EQ(station->SetIntProperty(CodeOf("waSD"), 3, kModeDevice), 0);
  ASSERT_EQ(Apply(*station, "<dict><key>syNm</key><string>x</string></dict>", false), 0);
  EXPECT_EQ(ValueAt(*station, "waSD"), "<integer>0</integer>");
  // Now the other branch: with raNA true, the same speed of 3 must survive. The helper is called
  // directly, so no other part of ApplySettings can affect the result.
  ASSERT_EQ(station->SetBoolProperty(CodeOf("raNA"), true, kModeCurrent), 0);
  ASSERT_EQ(station->SetIntProperty(CodeOf("waSD"), 3, kModeCurrent), 0);
  ASSERT_EQ(ClearWANPortSpeedWithoutNAT(*station), 0);
  EXPECT_EQ(ValueAt(*station, "waSD"), "<integer>3</integer>");
}

TEST(ApplySettings, DiscardChangesEmptiesTheChanges) {
  auto station = BuildStation({"wiPL"}, kSingleRadio);
  // Set by hand, so the check at the end shows that DiscardChanges itself clears the flag along
  // with the changed values.
  station->refreshRadioAddress = true;
  ASSERT_EQ(Apply(*station, "<dict><key>syNm</key><string>x</string></dict>", false), 0);
  EXPECT_TRUE(station->HasUnsavedChanges());
  EXPECT_EQ(station->DiscardChanges(), 0);
  EXPECT_FALSE(station->HasUnsavedChanges());
  EXPECT_FALSE(station->refreshRadioAddress);
}

}  // namespace
