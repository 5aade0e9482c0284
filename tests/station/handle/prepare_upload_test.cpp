/*
 * Tests PrepareForUpload, which closes the open change group, stamps version and clock values as
 * edits and brings the stored profiles up to date. A test builds a station with the capabilities
 * it needs, sets values, passes in a moment and reads the results through ValueAt as XML text.
 * Passing the moment in keeps these results independent of the clock, which just the last test
 * reads.
 */
#include "station/handle/prepare_upload.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/station_builder.h"

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr int64_t kNow = 1700000000;
// 978307200 seconds lie between the starts of 1970 and 2001 in UTC, which leaves 721692800.
constexpr int64_t kSince2001 = kNow - 978307200;

TEST(PrepareForUpload, StampsTheStation) {
  // A station with a clock, so that time is among its properties.
  auto station = BuildStation({"wiPL", "RTCl"}, kSingleRadio);
  ASSERT_EQ(station->BeginChangeGroup("page"), 0);
  ASSERT_EQ(station->SetStringProperty(CodeOf("syNm"), "Edited", kModeCurrent), 0);
  ASSERT_TRUE(station->HasChangeGroup("page"));

  ASSERT_EQ(station->PrepareForUpload(UploadTime_At(kNow, 3600)), 0);
  EXPECT_FALSE(station->HasChangeGroup("page"));
  EXPECT_TRUE(station->currentChangeGroup.empty());
  EXPECT_EQ(ValueAt(*station, "lcVs", kModeChanged), "<string>551.10</string>");
  EXPECT_EQ(ValueAt(*station, "WAU ", kModeChanged), "<true/>");
  // ctim counts local seconds since 2001, here 721692800 + 3600 = 721696400; time counts UTC
  // seconds since 1970 and ignores the zone.
  EXPECT_EQ(ValueAt(*station, "ctim", kModeChanged), "<integer>" + std::to_string(kSince2001 + 3600) + "</integer>");
  EXPECT_EQ(ValueAt(*station, "time", kModeChanged), "<integer>" + std::to_string(kNow) + "</integer>");
}

TEST(PrepareForUpload, ClockBefore2006LeavesTimeAlone) {
  auto station = BuildStation({"wiPL", "RTCl"}, kSingleRadio);
  // 2005-12-31 23:59:59 UTC.
  UploadTime moment = UploadTime_At(1136073599, 0);
  EXPECT_EQ(moment.utcYear, 2005);
  ASSERT_EQ(station->PrepareForUpload(moment), 0);
  // One second before 2006 the clock is taken as not set: time gets no edit, while the version is
  // still stamped.
  EXPECT_EQ(ValueAt(*station, "time", kModeChanged), "<error -5>");
  EXPECT_EQ(ValueAt(*station, "lcVs", kModeChanged), "<string>551.10</string>");

  // No local time: ctim is -1.
  UploadTime unknown = UploadTime_At(kNow, 0);
  // The -1 is passed through as it is, not turned into a date.
  unknown.localSecondsSince2001 = -1;
  ASSERT_EQ(station->PrepareForUpload(unknown), 0);
  EXPECT_EQ(ValueAt(*station, "ctim"), "<integer>-1</integer>");
}

TEST(PrepareForUpload, ProfilesAndRestoreProfile) {
  auto station = BuildStation({"wiPL", "Prof", "rsPr", "SDuW"}, kSingleRadio);
  KVOwned profiles(ParseCompactXML(
      "<dict><key>profiles</key><array><dict><key>name</key><string>Main</string></dict></array></dict>"));
  KVDataRef data = nullptr;
  ASSERT_EQ(KVBinaryWrite(nullptr, profiles.get(), &data), 0);
  KVOwned owned(data);
  ASSERT_EQ(station->SetProperty(CodeOf("Prof"), data, kModeDevice), 0);
  ASSERT_EQ(station->SetBoolProperty(CodeOf("raNA"), false, kModeDevice), 0);
  ASSERT_EQ(station->SetIntProperty(CodeOf("waSD"), 2, kModeDevice), 0);
  ASSERT_EQ(station->DeriveCapabilities(true), 0);
  ASSERT_EQ(station->SetStringProperty(CodeOf("syNm"), "Edited", kModeCurrent), 0);

  ASSERT_EQ(station->PrepareForUpload(UploadTime_At(kNow, 0)), 0);
  EXPECT_EQ(ValueAt(*station, "Prof.profiles.[0].name"), "<string>Main</string>");
  // The edit is saved into the profile, whose own name stays "Main"; restoreProfile gets a second
  // copy.
  EXPECT_EQ(ValueAt(*station, "Prof.profiles.[0].syNm"), "<string>Edited</string>");
  EXPECT_EQ(ValueAt(*station, "Prof.restoreProfile.name"), "<string>restoreProfile</string>");
  EXPECT_EQ(ValueAt(*station, "Prof.restoreProfile.syNm"), "<string>Edited</string>");
  // The 2 read from the device is reset to 0.
  EXPECT_EQ(ValueAt(*station, "waSD"), "<integer>0</integer>");
  EXPECT_EQ(ValueAt(*station, "lcVs"), "<string>551.10</string>");
}

TEST(PrepareForUpload, NowComesFromTheProcessClock) {
  UploadTime now = UploadTime_Now();
  EXPECT_GT(now.utcYear, 2005);
  EXPECT_GT(now.localSecondsSince2001, 0);
  // The two epochs are 31 years apart, far more than a zone offset can make up.
  EXPECT_GT(now.utcSecondsSince1970, now.localSecondsSince2001);
}

}  // namespace
