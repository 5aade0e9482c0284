// Import Configuration File into a station read from the simulated station,
// with a file that needs no decision: after the write the station holds the
// file's settings.
#include <gtest/gtest.h>

#include <fstream>

#include "core/kv/kv_data.h"
#include "manual/config_file/configuration_file.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/handle/prepare_upload.h"
#include "tests/app/layout/layout_sim_fixture.h"

namespace {

using four_char_codes::C;

class ImportFileSimTest : public LayoutSimTest {
 protected:
  // The station's own settings with another name and network name, saved
  // as a configuration file.
  std::string SaveFile() {
    KVDataRef data = nullptr;
    EXPECT_EQ(session_->GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent, false,
                                                                   UploadTime_At(1772366400, 0)),
              0);
    KVOwned owned(data);
    BaseStationConfigWin file;
    EXPECT_EQ(file.OpenConfigurationData(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)),
                                         nullptr),
              0);
    EXPECT_EQ(file.SetStringAtPath("syNm", "Imported"), 0);
    EXPECT_EQ(file.SetStringAtPath("WiFi.radios.[0].raNm", "Granary"), 0);
    KVDataRef saved = nullptr;
    EXPECT_EQ(file.GetHandle()->model->ExportConfigurationXML(&saved, kModeCurrent, false,
                                                              UploadTime_At(1772366400, 0)),
              0);
    KVOwned ownedSaved(saved);
    const std::string path = files_.File("Imported.baseconfig");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(KVDataGetBytePtr(saved)), KVDataGetLength(saved));
    file.Close();
    return path;
  }

  TempFolder files_;
};

TEST_F(ImportFileSimTest, TheFilesSettingsReachTheStation) {
  const std::string path = SaveFile();
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get()), 0);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no decision, no dialog";
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Text("WiFi.radios.[0].raNm"), "Granary");
}

}  // namespace
