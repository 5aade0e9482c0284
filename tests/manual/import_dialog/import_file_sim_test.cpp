// Import Configuration File into a station read from the simulated station,
// with a file that needs no decision: after the write the station holds the
// file's settings; a file whose settings cannot be applied is told.
#include <gtest/gtest.h>

#include <functional>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_format_builder.h"
#include "manual/config_file/configuration_file.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/handle/prepare_upload.h"
#include "tests/app/layout/layout_sim_fixture.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_READ_CONFIG_FILE_FAILED = 149;

class ImportFileSimTest : public LayoutSimTest {
 protected:
  // The station's own settings with another name and network name, saved
  // as a configuration file after edit changed its text.
  std::string SaveFile(const std::function<void(std::string *)> &edit = nullptr) {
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
    std::string text(reinterpret_cast<const char *>(KVDataGetBytePtr(saved)),
                     static_cast<size_t>(KVDataGetLength(saved)));
    if (edit) edit(&text);
    const std::string path = files_.File("Imported.baseconfig");
    WriteFileText(path, text);
    file.Close();
    return path;
  }

  TempFolder files_;
};

TEST_F(ImportFileSimTest, TheFilesSettingsReachTheStation) {
  const std::string path = SaveFile();
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  bool applied = false;
  ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  EXPECT_TRUE(applied);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no decision, no dialog";
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Text("WiFi.radios.[0].raNm"), "Granary");
}

// A file saved from a station whose WAN configuration word carries bits of
// its own beside DHCP brings DHCP back to a station set by hand since, and
// the station keeps its own bits.
TEST_F(ImportFileSimTest, TheFilesWANMethodReachesTheStationBesideItsOwnBits) {
  const auto hold = [this](int32_t word) {
    KVOwned number;
    ASSERT_EQ(KVCreateFormatted(nullptr, number.out(), "%i", word), 0);
    ASSERT_EQ(station_.SetProperty(C("waCV"), number.get()), 0);
  };
  hold(0x34D);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  const std::string path = SaveFile();
  hold(0x144D);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 3));
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  bool applied = false;
  ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 4));
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Int("waCV"), 0x134D);
}

// The file opens, but its radio list gives the network name as a number,
// which the station refuses: the import fails with the alert of a file that
// cannot be read.
TEST_F(ImportFileSimTest, AFileWhoseSettingsAreRefusedIsToldAndFails) {
  const std::string path = SaveFile([](std::string *text) {
    const std::string top = "<dict>\n";
    size_t at = text->find(top);
    ASSERT_NE(at, std::string::npos);
    text->insert(at + top.size(),
                 "\t<key>WiFi</key>\n\t<dict><key>radios</key><array><dict>"
                 "<key>raNm</key><integer>7</integer></dict></array></dict>\n\n");
  });
  BaseStationConfigWin *read = nullptr;
  ASSERT_EQ(ReadConfigurationFile(path, &read), 0) << "the file itself opens";
  std::unique_ptr<BaseStationConfigWin> opened(read);

  std::string message = "(no alert)";
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  ui::test::OnNextModal([&message](CDialog *alert) {
    GetControlTextUTF8(alert, IDC_ERROR_MESSAGE, &message);
    alert->EndDialog(IDOK);
  });
  bool applied = false;
  EXPECT_NE(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  EXPECT_TRUE(applied) << "the settings before the refused one are pending";
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u) << "no alert came";
  CString expected;
  expected.LoadString(IDS_READ_CONFIG_FILE_FAILED);
  EXPECT_EQ(message, expected.ToUtf8());
}

}  // namespace
