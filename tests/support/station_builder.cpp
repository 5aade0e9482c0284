/*
 * Makes stations for tests from a few capabilities, a hardware number and a compact WiFi text, and
 * reads settings back as compact XML for comparison. BuildStation stores everything in device
 * mode, as if the station had reported it, so a test starts without edits of its own.
 */
#include "tests/support/station_builder.h"

#include <gtest/gtest.h>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/model/key_paths.h"
#include "tests/support/kv_compact_xml.h"

// The order matters to key paths: radio 0 is "Five" on channel 36, radio 1 is "Two" on channel 6.
const char kDualRadios[] =
    "<dict><key>radios</key><array>"
    "<dict><key>phymodes</key><integer>48</integer><key>raNm</key><string>Five</string>"
    "<key>raMd</key><integer>4</integer><key>raSt</key><integer>0</integer><key>raCh</key><integer>36</integer>"
    "<key>raMu</key><integer>6</integer><key>wdFl</key><integer>0</integer></dict>"
    "<dict><key>phymodes</key><integer>14</integer><key>raNm</key><string>Two</string>"
    "<key>raMd</key><integer>2</integer><key>raSt</key><integer>0</integer><key>raCh</key><integer>6</integer>"
    "<key>raMu</key><integer>2</integer><key>wdFl</key><integer>0</integer></dict>"
    "</array></dict>";

const char kSingleRadio[] =
    "<dict><key>radios</key><array>"
    "<dict><key>phymodes</key><integer>14</integer><key>raNm</key><string>Home</string>"
    "<key>raMd</key><integer>3</integer><key>raSt</key><integer>0</integer><key>raCh</key><integer>11</integer>"
    "<key>raMu</key><integer>2</integer><key>wdFl</key><integer>0</integer></dict>"
    "</array></dict>";

// Packs four characters, the first in the highest byte: "syWD" gives 0x73795744. The text must
// have at least four; the cast keeps a character above 0x7F from spreading its sign over the other
// bytes.
uint32_t CodeOf(const char *text) {
  uint32_t code = 0;
  for (int i = 0; i < 4; ++i) code = (code << 8) | static_cast<uint8_t>(text[i]);
  return code;
}

std::unique_ptr<BaseStation> BuildStation(std::initializer_list<const char *> capabilities,
                                          const std::string &wifiCompact, int32_t hardware) {
  auto station = std::make_unique<BaseStation>();
  EXPECT_EQ(station->SetIntProperty(CodeOf("syWD"), 120, kModeDevice), 0);
  EXPECT_EQ(station->SetIntProperty(CodeOf("hw01"), hardware, kModeDevice), 0);
  KVOwned feat(KVDataCreate(nullptr, nullptr, 0));
  EXPECT_EQ(station->SetProperty(CodeOf("feat"), feat.get(), kModeDevice), 0);
  for (const char *capability : capabilities) EXPECT_EQ(station->AddCapability(CodeOf(capability)), 0);
  // An empty text leaves the station without any WiFi value, which differs from one with an empty
  // radio list.
  if (!wifiCompact.empty()) {
    KVOwned wifi(ParseCompactXML(wifiCompact));
    EXPECT_EQ(station->SetProperty(CodeOf("WiFi"), wifi.get(), kModeDevice), 0);
  }
  // Done last, when hardware, capabilities and WiFi are all in place. A result of 0 fails the test
  // as well as a negative one.
  EXPECT_GT(station->RebuildSupportedProperties(true), 0);
  return station;
}

std::string ValueAt(BaseStation &station, const std::string &path, int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path.c_str(), &value, mode);
  // The error becomes part of the text, such as "<error -1>", so a comparison with the expected
  // XML fails and shows the code.
  if (err != 0) return "<error " + std::to_string(err) + ">";
  return CompactXML(value);
}
