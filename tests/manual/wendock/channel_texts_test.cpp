// The channel texts of a dual-band station: the 5 GHz radio first, the
// automatic text in parentheses, band labels on request; only the
// separator between the radios' entries may break a line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "manual/wendock/channel_texts.h"
#include "station/handle/base_station_handle.h"
#include "station/handle/prepare_upload.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/settings_roundtrip.h"

namespace {

using four_char_codes::C;

// Builds a live configuration session from a station fixture and compares the string
// FormatChannelsText makes with exact expected text. SetUp exports the fixture's settings, opens
// session_ on them and looks up the index of each radio. Tests then set a channel and its
// automatic flag through SetRadio and read the result through Channels, so nothing here assumes
// which index belongs to which band.
class ChannelTextsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    // An export needs the station's identity.
    ASSERT_EQ(station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
    KVTypeRef exported = nullptr;
    ASSERT_EQ(station->ExportConfiguration(&exported, kModeCurrent, false, UploadTime_At(1700000000, 0)), 0);
    KVOwned owned(exported);
    ASSERT_EQ(session_.OpenWithSettings(exported), 0);
    BaseStationHandle *handle = session_.GetHandle();
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(BaseStationHandle_GetRadioCount(handle), 2);
    radio5_ = BaseStationHandle_Get5GHzRadioIndex(handle);
    radio2_ = BaseStationHandle_Get2GHzRadioIndex(handle);
    ASSERT_NE(radio5_, radio2_);
  }
  // The ASSERTs leave this helper alone, not the calling test, so a failed path shows up as its
  // own failure before the text comparison.
  void SetRadio(int32_t radio, int32_t channel, bool automatic) {
    std::string path;
    MakeRadioKeyPath(&path, radio, C("raCh"));
    ASSERT_EQ(session_.SetIntAtPath(path.c_str(), channel), 0) << path;
    MakeRadioKeyPath(&path, radio, C("raCA"));
    ASSERT_EQ(session_.SetBoolAtPath(path.c_str(), automatic), 0) << path;
  }
  // The text, with its no-break spaces shown as '~'.
  std::string Channels(bool withNumber, bool withBands) {
    // The old content must be replaced, not appended to, so it would show up in the result.
    CString text(u"old");
    FormatChannelsText(&session_, &text, withNumber, withBands);
    text.Replace(u'\u00A0', u'~');
    return text.ToUtf8();
  }

  BaseStationConfigWin session_;
  int32_t radio5_ = -1;
  int32_t radio2_ = -1;
};

// Channel 11 on the 5 GHz radio is deliberate material for the labels: "(5~GHz)" comes out
// although 11 is a 2.4 GHz channel number, so the label follows the radio.
TEST_F(ChannelTextsTest, FiveGigahertzFirstJoinedByACommaAndABlank) {
  SetRadio(radio5_, 11, true);
  SetRadio(radio2_, 6, true);
  EXPECT_EQ(Channels(true, false), "11~(Automatic), 6~(Automatic)");
  EXPECT_EQ(Channels(false, false), "Automatic, Automatic");
  EXPECT_EQ(Channels(true, true), "11~(Automatic)~(5~GHz), 6~(Automatic)~(2.4~GHz)");
  SetRadio(radio2_, 1, false);
  EXPECT_EQ(Channels(true, false), "11~(Automatic), 1");
  // Leaving out numbers affects automatic channels; a channel set by hand still shows its number,
  // as it has no other text.
  EXPECT_EQ(Channels(false, true), "Automatic~(5~GHz), 1~(2.4~GHz)");
}

TEST_F(ChannelTextsTest, ASessionWithoutStationGivesNoText) {
  BaseStationConfigWin empty;
  CString text(u"old");
  FormatChannelsText(&empty, &text, true, false);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
