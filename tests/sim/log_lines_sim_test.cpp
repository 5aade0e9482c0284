// The station's log read through a handle whose session talks to the
// simulated station on loopback.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/handle/base_station_handle.h"
#include "station/settings/log_lines.h"
#include "station/common/station_errors.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/kv_members.h"

namespace {

using four_char_codes::C;
// Puts log buffers on a simulated station and reads them back through Settings_ReadNewLogLines on
// an open handle. The `seen` dictionary, owned by the test, carries the memory from one read to
// the next, so the same one must be passed again for old lines to be held back. SetLog replaces
// the whole buffer, so a test that adds a line repeats the earlier ones.
constexpr char kPassword[] = "secret";

class SettingsSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    // Opened after Start, since the station listens on port 0 and its address is settled only
    // then.
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
    ASSERT_EQ(BaseStationHandle_GetBaseStation(handle_)->SetIntProperty(C("syWD"), kSimProductSRP, kModeDevice),
              0);
  }
  void TearDown() override { BaseStationHandle_Close(handle_); }

  // The station's log buffer: the lines, each ended by a NUL but the last.
  void SetLog(const std::vector<std::string> &lines) {
    std::string buffer;
    for (const std::string &line : lines) buffer += line + '\0';
    // Lines "a" and "b" give three bytes: a, NUL, b. The guard is needed because pop_back on an
    // empty string is undefined.
    if (!buffer.empty()) buffer.pop_back();
    KVOwned data(KVDataCreate(nullptr, buffer.data(), static_cast<int32_t>(buffer.size())));
    ASSERT_EQ(station_.SetProperty(C("logm"), data.get()), 0);
  }
  // The messages of the lines a read hands out.
  std::vector<std::string> ReadNew(KVTypeRef seen) {
    KVTypeRef lines = nullptr;
    EXPECT_EQ(Settings_ReadNewLogLines(handle_, seen, &lines), 0);
    // Takes over the array, which is released on return; the messages are copied out as strings
    // before that.
    KVOwned owned(lines);
    std::vector<std::string> messages;
    for (int32_t i = 0; lines != nullptr && i < KVArrayGetCount(lines); ++i) {
      messages.push_back(Text(Member(KVArrayGetValueAtIndex(lines, i), "LOGS_MESSAGE_COL")));
    }
    return messages;
  }

  SimStation station_;
  BaseStationHandle *handle_ = nullptr;
};

TEST_F(SettingsSimTest, ReadingTheLogTwiceGivesOnlyNewLines) {
  KVOwned seen(KVDictionaryCreateStandard());
  SetLog({"<13>Jan 12 10:20:30 host prog: Link up", "not a log line", "<14>Jan 12 10:20:31 host prog: Lease"});
  EXPECT_EQ(ReadNew(seen.get()), (std::vector<std::string>{"Link up", "Lease"}));
  // Same buffer and same `seen`, so nothing is new.
  EXPECT_EQ(ReadNew(seen.get()), std::vector<std::string>{});
  SetLog({"<13>Jan 12 10:20:30 host prog: Link up", "<14>Jan 12 10:20:31 host prog: Lease",
          "<11>Jan 12 10:21:00 host prog: Link down"});
  EXPECT_EQ(ReadNew(seen.get()), std::vector<std::string>{"Link down"});
  // One entry for each distinct log line handed out: Link up, Lease and Link down. The line that
  // did not parse left none.
  EXPECT_EQ(KVDictionaryGetCount(seen.get()), 3);
}

TEST_F(SettingsSimTest, LogReadErrors) {
  KVOwned seen(KVDictionaryCreateStandard());
  KVTypeRef lines = nullptr;
  EXPECT_EQ(Settings_ReadNewLogLines(nullptr, seen.get(), &lines), kBadArgumentErr);
  EXPECT_EQ(Settings_ReadNewLogLines(handle_, nullptr, &lines), kBadArgumentErr);
  EXPECT_EQ(Settings_ReadNewLogLines(handle_, seen.get(), nullptr), kBadArgumentErr);
  // A station that has no log buffer: its answer reaches the caller, and
  // nothing is handed out.
  station_.RemoveProperty(C("logm"));
  EXPECT_EQ(Settings_ReadNewLogLines(handle_, seen.get(), &lines), kAbsentErr);
  EXPECT_EQ(lines, nullptr);
}

}  // namespace
