// The session's archive copy of a station read from and written to the
// simulated station, as the write worker saves it.
#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/session/base_station_config_win.h"
#include "station/handle/base_station_handle.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/temp_user_folders.h"

using four_char_codes::C;

namespace {

// Reads a simulated station into a session, renames it, writes the change back and saves the
// archive copy, then checks the copy's file name and contents. The steps depend on their order:
// the copy is saved only after the write, and must carry the new name but neither the radio
// password nor the station password.
constexpr char kPassword[] = "secret";

TEST(SessionArchiveSim, CopyAfterAWriteIsNamedAfterTheNewNameAndHoldsNoRadioPassword) {
  // Created first, so the copy lands in a temporary folder and not in the user's own.
  TempUserFolders folders;
  SimStation station;
  ASSERT_TRUE(SimProfile_Apply(&station, kSimProductSRP, kPassword));
  ASSERT_EQ(station.SetProperty(C("raMA"), KVSTR("00:11:24:ab:cd:ef")), 0);
  ASSERT_TRUE(SimProfile_AddDualBand(&station));
  const char radioPassword[] = "sim-radio-password";
  // The 2.4 GHz radio's raCr holds the password (in Base64).
  KVOwned wifi(
      ParseCompactXML("<dict><key>radios</key><array>"
                      "<dict><key>raNm</key><string>Orchard</string><key>raCh</key><integer>6</integer>"
                      "<key>raMd</key><integer>3</integer>"
                      "<key>raCr</key><data>c2ltLXJhZGlvLXBhc3N3b3Jk</data></dict>"
                      "<dict><key>raNm</key><string>Orchard-5</string><key>raCh</key><integer>36</integer>"
                      "<key>raMd</key><integer>4</integer></dict></array></dict>"));
  ASSERT_EQ(station.SetProperty(C("WiFi"), wifi.get()), 0);
  ASSERT_EQ(station.Start("127.0.0.1", 0), 0);

  BaseStationConfigWin session;
  // Opened by Connect, on the simulated station's own port.
  session.SetPassword(kPassword);
  ASSERT_EQ(session.ConnectToAddress(station.Entry().c_str(), {}), 0);
  ASSERT_EQ(BaseStationHandle_GetBaseStation(session.GetHandle())
                ->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice),
            0);
  ASSERT_EQ(BaseStationHandle_ReadSettings(session.GetHandle(), true), 0);
  // Proves that the session really holds the radio password; without this, its absence from the
  // copy would show nothing.
  ASSERT_NE(CompactXML(session.GetValueAtPath("WiFi")).find(radioPassword), std::string::npos);
  ASSERT_EQ(session.SetString(C("syNm"), "Office/Den"), 0);
  ASSERT_EQ(BaseStationHandle_WriteSettings(session.GetHandle()), 0);
  ASSERT_EQ(session.SaveExportCopy(), 0);

  // The file name comes from the new name and raMA: the slash in "Office/Den" would split the path
  // and becomes an underscore, and 00:11:24:ab:cd:ef loses its colons and turns upper case.
  std::string copy =
      ReadFileText(folders.data() + "/Corva/Wendock/Configuration/Office_Den (001124ABCDEF).xml");
  // Inside the file the name keeps its slash. This check is fatal because an empty text would pass
  // the absence checks below.
  ASSERT_NE(copy.find("<string>Office/Den</string>"), std::string::npos) << copy;
  EXPECT_EQ(copy.find(radioPassword), std::string::npos);
  // The password's Base64 form, as data.
  EXPECT_EQ(copy.find("c2ltLXJhZGlvLXBhc3N3b3Jk"), std::string::npos);
  EXPECT_EQ(copy.find(kPassword), std::string::npos);
}

}  // namespace
