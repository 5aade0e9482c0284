// Import Configuration File from the main window, with a file whose access
// list and port mappings need the user's decision.
#include <gtest/gtest.h>

#include "core/kv/kv.h"
#include "core/kv/kv_data.h"
#include "core/kv/kv_format_builder.h"
#include "manual/import_dialog/import_dialog.h"
#include "manual/pages/page_codes.h"
#include "manual/wendock/wendock_page.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/handle/base_station_handle.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

using four_char_codes::C;

constexpr UINT ID_IMPORT_CONFIGURATION_FILE = 32803;
constexpr char kAccessModePath[] = "WiFi.radios.[*].bsAT";

class ImportFromMainWindowTest : public MainWindowTest {
 protected:
  // The station's settings with a name, a MAC access list and a port
  // mapping (a firewall entry for this station) of their own, saved as a
  // configuration file.
  std::string SaveFile() {
    std::unique_ptr<BaseStation> station = LoadStationFixture("validation_dual_band.plist");
    EXPECT_EQ(station->SetStringProperty(C("raMA"), "02:00:00:AB:CD:EF", kModeDevice), 0);
    KVOwned exported;
    EXPECT_EQ(station->ExportConfiguration(exported.out(), kModeCurrent, false, UploadTime_At(1700000000, 0)),
              0);
    BaseStationConfigWin file;
    EXPECT_EQ(file.OpenWithSettings(exported.get()), 0);
    EXPECT_EQ(file.SetString(C("syNm"), "Imported"), 0);
    KVOwned access, mappings;
    EXPECT_EQ(KVCreateFormatted(nullptr, access.out(), "[{PeerMAC=02:00:00:00:00:07;Description=Kitchen;}]"),
              0);
    EXPECT_EQ(file.SetValue(C("acTa"), access.get()), 0);
    EXPECT_EQ(file.SetIntAtPath(kAccessModePath, 1), 0);
    EXPECT_EQ(KVCreateFormatted(nullptr, mappings.out(), "[{pmTp=%i}]", 1000), 0);
    EXPECT_EQ(file.SetValue(C("pmTa"), mappings.get()), 0);
    KVDataRef data = nullptr;
    EXPECT_EQ(file.GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent, false,
                                                              UploadTime_At(1772366400, 0)),
              0);
    KVOwned owned(data);
    std::string path = folders_.root() + "/Imported.baseconfig";
    WriteFileText(path, std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(data)),
                                    static_cast<size_t>(KVDataGetLength(data))));
    return path;
  }
  // Chooses the file, then lets user answer the import dialog.
  void Import(const std::string &path, const std::function<void(CDialog *)> &user) {
    ui::test::OnNextModal([&](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
    ui::test::OnNextModal(user);
    window_->SendMessage(WM_COMMAND, ID_IMPORT_CONFIGURATION_FILE, 0);
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_FALSE(window_->busy);
  }
  // The Base Station tab shown and text typed over its name field, which
  // is returned (null when missing).
  CWnd *TypeName(const char16_t *text) {
    CWnd *field = NameField();
    if (!field) return nullptr;
    field->SetWindowText(u"");
    ui::test::Type(field, text);
    return field;
  }
  // The name field of the Base Station tab, shown; null when missing.
  CWnd *NameField() {
    auto *section = static_cast<WendockPage *>(window_->manualSheet->GetPageByCode(kPageWendock));
    if (!section || !window_->manualSheet->SelectPage(kPageWendock, section->baseStationPage.pageCode)) {
      return nullptr;
    }
    ui::test::Pump();
    return section->baseStationPage.layoutManager.FindControlForCode(C("syNm"));
  }
  std::string Name() {
    std::string name;
    EXPECT_EQ(window_->session.GetString(C("syNm"), name), 0);
    return name;
  }
};

TEST_F(ImportFromMainWindowTest, TheChosenSettingsBecomePendingEdits) {
  OpenSession();
  EnterManual();
  std::string path = SaveFile();
  int32_t modeBefore = 0;
  ASSERT_EQ(window_->session.GetIntAtPath(kAccessModePath, &modeBefore), 0);
  ASSERT_NE(modeBefore, 1);
  KVOwned accessBefore(KVCreateDeepCopy(nullptr, window_->session.GetValue(C("acTa"))));
  ASSERT_NE(Name(), "Imported");

  bool shown = false;
  Import(path, [&](CDialog *dialog) {
    shown = dynamic_cast<ImportDialog *>(dialog) != nullptr;
    ASSERT_TRUE(shown);
    CWnd *access = dialog->GetDlgItem(C("acTa"));
    if (access) ui::test::Click(access);
    EXPECT_NE(access, nullptr);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(Name(), "Imported");
  EXPECT_TRUE(window_->session.HasUnsavedChanges());
  int32_t modeAfter = 0;
  ASSERT_EQ(window_->session.GetIntAtPath(kAccessModePath, &modeAfter), 0);
  EXPECT_EQ(modeAfter, modeBefore) << "the access list and its mode stay";
  EXPECT_TRUE(KVEqual(window_->session.GetValue(C("acTa")), accessBefore.get()));
}

TEST_F(ImportFromMainWindowTest, CancelChangesNothing) {
  OpenSession();
  EnterManual();
  std::string path = SaveFile();
  std::string before = Name();
  Import(path, [](CDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDCANCEL)); });
  EXPECT_EQ(Name(), before);
  EXPECT_FALSE(window_->session.HasUnsavedChanges());
}

// OK with every box unticked chooses nothing: nothing from the file becomes
// pending and the sheet is not filled again, so a name typed before stays
// in its field (and pending, as the import commits the pages first).
TEST_F(ImportFromMainWindowTest, OKWithNothingTickedImportsNothing) {
  OpenSession();
  EnterManual();
  std::string path = SaveFile();
  CWnd *field = TypeName(u"Typed");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(window_->manualSheet->CommitAllPages());
  KVOwned editsBefore;
  ASSERT_EQ(BaseStationHandle_CopyChanges(window_->session.GetHandle(), editsBefore.out()), 0);

  bool allClear = false;
  Import(path, [&](CDialog *dialog) {
    ASSERT_NE(dynamic_cast<ImportDialog *>(dialog), nullptr);
    ui::test::Click(dialog->GetDlgItem(IDC_IMPORT_ALL));
    allClear = true;
    for (CWnd *box = dialog->GetWindow(GW_CHILD); box; box = box->GetWindow(GW_HWNDNEXT)) {
      if (box->SendMessage(BM_GETCHECK, 0, 0) != BST_UNCHECKED) allClear = false;
    }
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_TRUE(allClear) << "a box stayed ticked";
  KVOwned editsAfter;
  ASSERT_EQ(BaseStationHandle_CopyChanges(window_->session.GetHandle(), editsAfter.out()), 0);
  EXPECT_TRUE(KVEqual(editsAfter.get(), editsBefore.get())) << "an edit came from the file";
  EXPECT_EQ(Name(), "Typed");
  CString shown;
  field->GetWindowText(shown);
  EXPECT_EQ(shown.ToUtf8(), "Typed") << "the sheet was filled again";
}

// Only the access list chosen: it becomes pending beside the name typed
// before the import, which the sheet, filled again, still shows.
TEST_F(ImportFromMainWindowTest, OneSettingChosenKeepsTheNameTypedBefore) {
  OpenSession();
  EnterManual();
  std::string path = SaveFile();
  CWnd *field = TypeName(u"Typed");
  ASSERT_NE(field, nullptr);

  Import(path, [&](CDialog *dialog) {
    ui::test::Click(dialog->GetDlgItem(IDC_IMPORT_ALL));
    ui::test::Click(dialog->GetDlgItem(C("acTa")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(Name(), "Typed");
  // The sheet filled again may have made its fields anew.
  field = NameField();
  ASSERT_NE(field, nullptr);
  CString shown;
  field->GetWindowText(shown);
  EXPECT_EQ(shown.ToUtf8(), "Typed");
  KVOwned access;
  ASSERT_EQ(KVCreateFormatted(nullptr, access.out(), "[{PeerMAC=02:00:00:00:00:07;Description=Kitchen;}]"), 0);
  EXPECT_TRUE(KVEqual(window_->session.GetValue(C("acTa")), access.get())) << "the access list was not taken";
}

}  // namespace
