// The upload firmware dialog: the versions of the firmware cache for the
// session's product, "Other..." for a file of that product, and what OK
// gives back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_file_dialog.h"
#include "tests/app/firmware_upload/firmware_files.h"
#include "tests/app/layout/layout_fixture.h"
#include "tests/app/update/update_test_catalogue.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Runs the upload firmware dialog on an open session and checks its popup, its OK button and what
// it returns. The popup lists the cached versions that fit the session's product, then a chosen
// file if there is one, then a separator of 50 dashes and the "Other..." item. Choosing "Other..."
// opens the file chooser, and a refused file opens an alert, so the answers are queued before the
// choice that triggers them. After OK the dialog gives either a version or a file path and leaves
// the other empty.
constexpr uint32_t kProduct = 114;  // the fixture station's

CString Localized(const char *key) {
  CString text;
  GetLocalizedString(kGeneralTextsTable, key, &text);
  return text;
}

class UploadFirmwareDialogTest : public UiTest {
 protected:
  // The base set-up runs first. A fatal failure in here keeps the test body from running, so the
  // tests can use session_ without checking it again.
  void SetUp() override {
    UiTest::SetUp();
    session_ = OpenSessionWithPorts(1);
    ASSERT_NE(session_, nullptr);
    // The cache entries and images are made for kProduct; with another product in the session the
    // dialog would not list them.
    ASSERT_EQ(session_->ProductId(), static_cast<int32_t>(kProduct));
    ASSERT_EQ(session_->SetString(four_char_codes::C("syVs"), "7.6.1", kModeDevice), 0);
  }

  // The popup's items as it shows them.
  static std::vector<std::string> Items(CDialog *dialog) {
    auto *popup = static_cast<CComboBox *>(dialog->GetDlgItem(IDC_FIRMWARE_VERSION_POPUP));
    std::vector<std::string> items;
    for (int index = 0; index < popup->GetCount(); ++index) {
      CString text;
      popup->GetLBText(index, text);
      items.push_back(text.ToUtf8());
    }
    return items;
  }
  // Something must be selected: without a selection GetCurSel gives CB_ERR, which is no index.
  static std::string Selected(CDialog *dialog) {
    auto *popup = static_cast<CComboBox *>(dialog->GetDlgItem(IDC_FIRMWARE_VERSION_POPUP));
    CString text;
    popup->GetLBText(popup->GetCurSel(), text);
    return text.ToUtf8();
  }
  // Finds the item by its text and picks it as the user would, so the dialog reacts to the change.
  // The list is looked up anew on each call because a chosen file shifts the separator and
  // "Other...". An unknown text is reported as a failure, but the test goes on.
  static void Choose(CDialog *dialog, const std::string &item) {
    const std::vector<std::string> items = Items(dialog);
    for (size_t index = 0; index < items.size(); ++index) {
      if (items[index] == item) {
        ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_FIRMWARE_VERSION_POPUP), static_cast<int>(index));
        return;
      }
    }
    ADD_FAILURE() << "no item " << item;
  }
  // The file chooser that "Other..." opens picks path, or is cancelled.
  static void AnswerFileChooser(const std::string &path) {
    // The path is captured by value because the handler runs after this function has returned.
    ui::test::OnNextModal([path](CDialog *shown) {
      if (path.empty()) {
        ui::test::CancelFileDialog(shown);
      } else {
        ui::test::AcceptFileName(shown, Utf8ToUtf16(path));
      }
    });
  }
  static bool OkEnabled(CDialog *dialog) { return IsControlEnabled(dialog, IDOK); }
  static void Screenshot(CDialog *dialog, const char *name) {
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile(name)));
  }

  // Members are destroyed from the last to the first, so the session goes before the folders and
  // keys declared above it.
  TempUserFolders folders_;
  UpdateTestKeys keys_;
  FirmwareFolder files_;
  std::unique_ptr<BaseStationConfigWin> session_;
};

TEST_F(UploadFirmwareDialogTest, WithoutChoicesTheChooserOpensAtOnceAndCancelLeavesOtherWithOkDisabled) {
  // Queued before the dialog's handler because the chooser opens while the dialog is still
  // starting, and handlers are taken in order.
  AnswerFileChooser("");
  ui::test::OnNextModal([](CDialog *dialog) {
    EXPECT_EQ(Items(dialog), (std::vector<std::string>{std::string(50, '-'), Localized("OtherDotDotDot").ToUtf8()}));
    EXPECT_EQ(Selected(dialog), Localized("OtherDotDotDot").ToUtf8());
    EXPECT_FALSE(OkEnabled(dialog));
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  UploadFirmwareDialog dialog(session_.get(), nullptr);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(UploadFirmwareDialogTest, CachedVersionsAreListedNewestFirstAndAFileThenAVersionGivesOnlyTheVersion) {
  // The older version goes in first, so the order checked below cannot come from the order of
  // insertion.
  PutInFirmwareCache(keys_, kProduct, "7.6.5", WithHeaderVersion(SimProfile_FirmwareImage(kProduct), "7.6.5"));
  PutInFirmwareCache(keys_, kProduct, "7.7", WithHeaderVersion(SimProfile_FirmwareImage(kProduct), "7.7"));
  // Not the product's image: never offered.
  PutInFirmwareCache(keys_, kProduct, "7.8", WithHeaderVersion(SimProfile_FirmwareImage(104), "7.8"));
  const std::string file = files_.Write("mine.basebinary", SimProfile_FirmwareImage(kProduct));
  ui::test::OnNextModal([&](CDialog *dialog) {
    const std::string separator(50, '-');
    const std::string other = Localized("OtherDotDotDot").ToUtf8();
    EXPECT_EQ(Items(dialog), (std::vector<std::string>{"7.7", "7.6.5", separator, other}));
    EXPECT_EQ(Selected(dialog), "7.7");
    EXPECT_TRUE(OkEnabled(dialog));
    AnswerFileChooser(file);
    Choose(dialog, other);
    // The file appears after the versions and before the separator, by its name without the
    // folder.
    EXPECT_EQ(Items(dialog), (std::vector<std::string>{"7.7", "7.6.5", "mine.basebinary", separator, other}));
    EXPECT_EQ(Selected(dialog), "mine.basebinary");
    Screenshot(dialog, "upload_firmware_dialog.png");
    // The separator keeps what was chosen.
    Choose(dialog, separator);
    EXPECT_EQ(Selected(dialog), "mine.basebinary");
    // Choosing a version after a file drops the file from the result: FilePath is empty below
    // although "mine.basebinary" was chosen before.
    Choose(dialog, "7.6.5");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  UploadFirmwareDialog dialog(session_.get(), nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.FilePath(), "");
  EXPECT_EQ(dialog.Version(), "7.6.5");
  EXPECT_EQ(dialog.SourceVersion(), "");
}

TEST_F(UploadFirmwareDialogTest, ASecondFileReplacesTheFirstAndOkGivesItsPath) {
  const std::string first = files_.Write("first.bin", SimProfile_FirmwareImage(kProduct));
  const std::string second = files_.Write("second.afrm", SimProfile_FirmwareImage(kProduct));
  // The cache is empty here, so the chooser opens at once and the first file is already selected
  // when the handler below runs.
  AnswerFileChooser(first);
  ui::test::OnNextModal([&](CDialog *dialog) {
    const std::string other = Localized("OtherDotDotDot").ToUtf8();
    EXPECT_EQ(Selected(dialog), "first.bin");
    EXPECT_TRUE(OkEnabled(dialog));
    AnswerFileChooser(second);
    Choose(dialog, other);
    // There is room for one chosen file: first.bin is gone, not listed beside the new one.
    EXPECT_EQ(Items(dialog), (std::vector<std::string>{"second.afrm", std::string(50, '-'), other}));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  UploadFirmwareDialog dialog(session_.get(), nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The result is the full path, though the popup shows only the name.
  EXPECT_EQ(dialog.FilePath(), second);
  EXPECT_EQ(dialog.Version(), "");
}

TEST_F(UploadFirmwareDialogTest, AFileThatIsNotThisProductsFirmwareIsRefusedAndNeverOffered) {
  PutInFirmwareCache(keys_, kProduct, "7.7", WithHeaderVersion(SimProfile_FirmwareImage(kProduct), "7.7"));
  struct Case {
    const char *name;
    std::vector<uint8_t> bytes;
  };
  // Three ways to be wrong: a proper image for product 104, 64 bytes that are no image, and a file
  // without any bytes.
  const Case cases[] = {
      {"other-product.basebinary", SimProfile_FirmwareImage(104)},
      {"not-firmware.bin", std::vector<uint8_t>(64, 'x')},
      {"empty.bin", {}},
  };
  std::vector<std::string> alerts;
  ui::test::OnNextModal([&](CDialog *dialog) {
    for (const Case &c : cases) {
      // Each round needs two handlers, first for the chooser and then for the alert that refuses
      // the file. Both must be queued before "Other..." is chosen.
      AnswerFileChooser(files_.Write(c.name, c.bytes));
      ui::test::OnNextModal([&](CDialog *alert) {
        CString title, message;
        alert->GetWindowText(title);
        GetControlText(alert, IDC_ERROR_MESSAGE, &message);
        // Title and text are joined so that one comparison at the end covers both.
        alerts.push_back(title.ToUtf8() + ": " + message.ToUtf8());
        ui::test::Click(alert->GetDlgItem(IDOK));
      });
      Choose(dialog, Localized("OtherDotDotDot").ToUtf8());
      // A refusal puts the selection back on the version chosen before and does not leave it on
      // "Other...", so OK stays usable.
      EXPECT_EQ(Selected(dialog), "7.7") << c.name;
      // The three items are 7.7, the separator and "Other...".
      EXPECT_EQ(Items(dialog).size(), 3u) << c.name;
    }
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  UploadFirmwareDialog dialog(session_.get(), nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.Version(), "7.7");
  const std::string refused =
      Localized("SoftwareUpdateTitle").ToUtf8() + ": " + Localized("SoftwareUpdateBadFirmware").ToUtf8();
  EXPECT_EQ(alerts, std::vector<std::string>(3, refused));
}

}  // namespace
