// Import Configuration File into a station read from the simulated station,
// with a file that needs no decision: after the write the station holds the
// file's settings; a file whose settings cannot be applied is told; a
// protected file opened without its password brings none of its passwords.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/password/password_request_dialog.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/kv/kv_data.h"
#include "manual/config_file/configuration_file.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/handle/prepare_upload.h"
#include "station/model/key_paths.h"
#include "tests/app/layout/layout_sim_fixture.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_READ_CONFIG_FILE_FAILED = 149;

// Settings of a file that differ from the station's: key path, text.
using FileEdits = std::vector<std::pair<const char *, const char *>>;
const FileEdits kRenamed = {{"syNm", "Imported"}, {"WiFi.radios.[0].raNm", "Granary"}};

class ImportFileSimTest : public LayoutSimTest {
 protected:
  // The station's own settings with the edits (by default another name and
  // network name), saved as a configuration file, its passwords protected
  // when protect is set, after edit changed its text.
  std::string SaveFile(const std::function<void(std::string *)> &edit = nullptr, const FileEdits &edits = kRenamed,
                       bool protect = false) {
    KVDataRef data = nullptr;
    EXPECT_EQ(session_->GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent, false,
                                                                   UploadTime_At(1772366400, 0)),
              0);
    KVOwned owned(data);
    BaseStationConfigWin file;
    EXPECT_EQ(file.OpenConfigurationData(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)),
                                         nullptr),
              0);
    for (auto [path, text] : edits) EXPECT_EQ(file.SetStringAtPath(path, text), 0) << path;
    KVDataRef saved = nullptr;
    EXPECT_EQ(file.GetHandle()->model->ExportConfigurationXML(&saved, kModeCurrent, protect,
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

  // The session's edits written; the station, restarted, read again.
  void WriteAndReadBack() {
    ASSERT_EQ(session_->WriteConfiguration(), 0);
    ASSERT_TRUE(station_.WaitForRestarts(++restarts_));
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  }

  TempFolder files_;
  size_t restarts_ = 0;
  size_t reads_ = 1;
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

// A file saved with its passwords protected, opened with Continue and no
// password: every setting of the file but those passwords. Imported, the
// file's other settings reach the station and the station keeps its own
// passwords (its administration password, its PPPoE password, its wireless
// password).
TEST_F(ImportFileSimTest, AProtectedFileOpenedWithoutItsPasswordLeavesTheStationsPasswords) {
  // The station with a WPA2 network of its own.
  const std::string features = std::string("RsINafupSySt") + "GstNNDeHWPA-AES-";
  KVOwned feat(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(features.data()),
                            static_cast<int32_t>(features.size())));
  ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads_));
  SetInt("WiFi.radios.[0].bsSM", 7);
  SetText("WiFi.radios.[0].bsSK", "station-wifi-pass");
  SetText("peUN", "orchard");
  SetText("pePW", "station-ppp-pass");
  WriteAndReadBack();
  ASSERT_EQ(Text("WiFi.radios.[0].bsSK"), "station-wifi-pass");

  // The file: another name and other passwords, protected by its own
  // administration password.
  const std::string path = SaveFile(nullptr,
                                    {{"syNm", "Imported"},
                                     {"syPW", "file-admin"},
                                     {"pePW", "file-ppp-pass"},
                                     {"WiFi.radios.[0].bsSK", "file-wifi-pass"}},
                                    true);

  WendockAssistant assistant;  // asks for the file's password
  std::vector<std::string> prompts;
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  ui::test::OnNextModal([&prompts](CDialog *shown) {
    auto *request = dynamic_cast<PasswordRequestDialog *>(shown);
    ASSERT_NE(request, nullptr);
    prompts.push_back(request->prompt.ToUtf8());
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  bool applied = false;
  ASSERT_EQ(ImportConfigurationFileInto(nullptr, session_.get(), &applied), 0);
  EXPECT_TRUE(applied);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(prompts, std::vector<std::string>{
                         "Enter a password for this settings file to view all settings and passwords. To view all "
                         "settings except for passwords, click Continue without entering a password."});
  // Read again with the station's own administration password, which the
  // write left alone.
  WriteAndReadBack();
  const std::vector<uint32_t> sent = station_.Script().Sets().back().codes;
  for (uint32_t code : {C("syPW"), C("pePW")}) {
    EXPECT_EQ(std::find(sent.begin(), sent.end(), code), sent.end()) << PropertyCodeToString(code);
  }
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_EQ(Text("pePW"), "station-ppp-pass");
  EXPECT_EQ(Int("WiFi.radios.[0].bsSM"), 7);
  EXPECT_EQ(Text("WiFi.radios.[0].bsSK"), "station-wifi-pass");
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
