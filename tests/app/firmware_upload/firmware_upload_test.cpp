// Configure Other's address dialog, reading a firmware file and starting
// its upload to the simulated station.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/firmware_upload/choose_other_dialog.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/update_limits.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_file_dialog.h"
#include "platform/ui/ui_test.h"
#include "station/common/station_errors.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Works through the address dialog, the firmware file reader, the file chooser and the start of an
// upload. A call that opens a dialog returns only after the dialog closes, so each test queues a
// handler with OnNextModal before that call, and the handler types, clicks and checks from inside.
// Queued handlers are used up in order, one for each dialog. The upload tests add the simulated
// station: the start call returns a code, and what the station makes of the image arrives later as
// a message at the sink window.
std::string MessageOf(CDialog *alert) {
  CString text;
  GetControlText(alert, IDC_ERROR_MESSAGE, &text);
  return text.ToUtf8();
}

std::string StringResource(UINT id) {
  CString text;
  text.LoadString(id);
  return text.ToUtf8();
}

// The fatal checks need a function that returns void, and they leave only this helper: the calling
// test goes on after a failure here.
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes) {
  FILE *file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  // An empty vector may hand out a null data pointer. Opening the file has already created it with
  // size zero, which is what the empty cases need.
  if (!bytes.empty()) {
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  fclose(file);
}

using ChooseOtherTest = UiTest;

TEST_F(ChooseOtherTest, TheAddressTakesOnlyHostNameCharacters) {
  ui::test::OnNextModal([](CDialog *dialog) {
    CWnd *address = dialog->GetDlgItem(IDC_CHOOSE_OTHER_ADDRESS);
    // The count runs on across tests, so only the difference from here is compared.
    const int beeps = ui::test::BeepCount();
    ui::test::Type(address, u"10.0.1/1 base-1");
    EXPECT_EQ(ui::test::BeepCount(), beeps + 2);  // '/' and ' '
    CString text;
    address->GetWindowText(text);
    EXPECT_EQ(text.ToUtf8(), "10.0.11base-1");
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  ChooseOtherDialog dialog;
  // Values that no dialog would produce show that Cancel leaves both outputs as they were, rather
  // than clearing them.
  std::string address = "untouched", password = "untouched";
  EXPECT_FALSE(dialog.Run(&address, &password));
  EXPECT_EQ(address, "untouched");
  EXPECT_EQ(password, "untouched");
}

TEST_F(ChooseOtherTest, OkWantsAnAddressThenAPasswordAndStaysOpenUntilBoth) {
  CString needPassword;
  GetLocalizedString(kGeneralTextsTable, "errNeedPassword", &needPassword);
  std::vector<std::string> alerts;
  ui::test::OnNextModal([&alerts](CDialog *dialog) {
    // With a password present, the first OK can fail for the missing address only.
    ui::test::Type(dialog->GetDlgItem(IDC_CHOOSE_OTHER_PASSWORD), u"secret");
    // Round one has no address but a password, round two an address but an emptied password, so
    // each round raises a different alert and their order can be compared below.
    for (const char16_t *address : {u"", u"10.0.1.1"}) {
      dialog->GetDlgItem(IDC_CHOOSE_OTHER_ADDRESS)->SetWindowText(address);
      if (address[0] != 0) dialog->GetDlgItem(IDC_CHOOSE_OTHER_PASSWORD)->SetWindowText(u"");
      // The alert opens inside the click on OK, so its handler has to be queued first.
      ui::test::OnNextModal([&alerts](CDialog *alert) {
        alerts.push_back(MessageOf(alert));
        ui::test::Click(alert->GetDlgItem(IDOK));
      });
      ui::test::Click(dialog->GetDlgItem(IDOK));
      EXPECT_TRUE(dialog->IsWindowVisible());
    }
    // The password field was emptied in round two and the address still stands, so this is the
    // last missing piece and the next OK closes the dialog.
    ui::test::Type(dialog->GetDlgItem(IDC_CHOOSE_OTHER_PASSWORD), u"p\u00e4ss");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ChooseOtherDialog dialog;
  std::string address, password;
  EXPECT_TRUE(dialog.Run(&address, &password));
  EXPECT_EQ(alerts, (std::vector<std::string>{StringResource(IDS_NO_ADDRESS_ENTERED), needPassword.ToUtf8()}));
  EXPECT_EQ(address, "10.0.1.1");
  // The one typed character U+00E4 comes back as the two UTF-8 bytes C3 A4.
  EXPECT_EQ(password, "p\xc3\xa4ss");
}

TEST_F(ChooseOtherTest, ThePasswordIsCutAtItsLimit) {
  ui::test::OnNextModal([](CDialog *dialog) {
    ui::test::Type(dialog->GetDlgItem(IDC_CHOOSE_OTHER_ADDRESS), u"base.local");
    // Typing goes past the limit on purpose. Only the first kChooseOtherPasswordLimit characters
    // may come back, and the dialog still accepts OK.
    ui::test::Type(dialog->GetDlgItem(IDC_CHOOSE_OTHER_PASSWORD), std::u16string(40, u'x'));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ChooseOtherDialog dialog;
  std::string address, password;
  ASSERT_TRUE(dialog.Run(&address, &password));
  EXPECT_EQ(password, std::string(kChooseOtherPasswordLimit, 'x'));
}

class FirmwareFileTest : public UiTest {
 protected:
  // Names a file in the test's folder without creating it, which the case of the missing file
  // relies on.
  std::string Path(const char *name) const { return folder_.File(name); }
  TempUserFolders user_;  // the file chooser keeps its state there
  TempFolder folder_{"wd-firmware"};
};

TEST_F(FirmwareFileTest, ReadingMapsEveryFailureToItsCode) {
  WriteFile(Path("image.basebinary"), {1, 2, 3});
  WriteFile(Path("empty.bin"), {});
  // Larger than any image may be, without taking the room: nothing is read.
  WriteFile(Path("huge.bin"), {});
  // One byte over the limit is the smallest size that must be refused.
  ASSERT_EQ(truncate(Path("huge.bin").c_str(), static_cast<off_t>(kUpdateMaxImageBytes + 1)), 0);
  WriteFile(Path("unreadable.bin"), {1});
  ASSERT_EQ(chmod(Path("unreadable.bin").c_str(), 0), 0);
  // Root reads a file whatever its mode bits say, so the unreadable case holds for other users
  // only.
  const bool asRoot = geteuid() == 0;
  struct Case {
    std::string path;
    int32_t result;
  };
  std::vector<Case> cases = {
      {Path("image.basebinary"), 0},
      {Path("missing.bin"), kPathMissingErr},
      {folder_.path(), kPathMissingErr},
      {Path("empty.bin"), kSizeErr},
      {Path("huge.bin"), kSizeErr},
  };
  // A file that gives fewer bytes than its size says (the kernel's own files
  // announce a page).
  const char *shortFile = "/sys/devices/system/cpu/online";
  // The kernel file is not there on every system, so its case joins the list only where it can be
  // read.
  if (access(shortFile, R_OK) == 0) cases.push_back({shortFile, kSizeErr});
  if (!asRoot) cases.push_back({Path("unreadable.bin"), kPathMissingErr});
  for (const Case &c : cases) {
    // Starting with a byte in the vector shows that a failed read empties it instead of leaving
    // old data for the caller to send.
    std::vector<uint8_t> image = {9};
    EXPECT_EQ(ReadFirmwareFile(c.path, &image), c.result) << c.path;
    EXPECT_EQ(image.empty(), c.result != 0) << c.path;
  }
  std::vector<uint8_t> image;
  // The loop only tells empty from filled; this compares the bytes themselves.
  ASSERT_EQ(ReadFirmwareFile(Path("image.basebinary"), &image), 0);
  EXPECT_EQ(image, (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(FirmwareFileTest, TheChooserOffersFirmwareFilesAndReadsTheOneChosen) {
  WriteFile(Path("image.basebinary"), {7, 8});
  ui::test::OnNextModal([this](CDialog *shown) {
    CFileDialog *files = ui::test::FileDialogOf(shown);
    ASSERT_NE(files, nullptr);
    // Equality, not a bit test: a flag too many fails as well as one that is missing.
    EXPECT_EQ(files->m_ofn.Flags, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLESIZING);
    ui::test::AcceptFileName(shown, Utf8ToUtf16(Path("image.basebinary")));
  });
  std::vector<uint8_t> image;
  EXPECT_EQ(ChooseFirmwareFile(&image), 0);
  EXPECT_EQ(image, (std::vector<uint8_t>{7, 8}));

  ui::test::OnNextModal([](CDialog *shown) { ui::test::CancelFileDialog(shown); });
  EXPECT_EQ(ChooseFirmwareFile(&image), kCanceledErr);
}

using FirmwareUploadTest = LayoutSimTest;

TEST_F(FirmwareUploadTest, WithoutAnImageTheChosenFileGoesToTheStation) {
  HWND owner = sink_->hwnd();
  // No handler is queued for these two calls, so a missing owner or session has to be refused
  // before any dialog opens.
  EXPECT_EQ(StartFirmwareUpload(nullptr, session_.get(), {1}, false), kParamErr);
  EXPECT_EQ(StartFirmwareUpload(owner, nullptr, {1}, false), kParamErr);

  // A cancelled chooser stops silently: a further dialog would fail the test.
  ui::test::OnNextModal([](CDialog *shown) { ui::test::CancelFileDialog(shown); });
  EXPECT_EQ(StartFirmwareUpload(owner, session_.get(), {}, false), kCanceledErr);

  // The station refuses another product's image once it has it whole.
  TempFolder folder;
  const std::string path = folder.File("foreign.bin");
  // The image is made for product 104, so it can be read and sent, and only the station turns it
  // down.
  WriteFile(path, SimProfile_FirmwareImage(104));
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  // Zero means that the upload has started. The refusal cannot be seen in this result and is
  // awaited as a message.
  EXPECT_EQ(StartFirmwareUpload(owner, session_.get(), {}, false), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_FIRMWARE_UPLOAD_FAILED));
  // The message carries the station's error code in wParam. Last is asked only after WaitFor has
  // seen the message arrive.
  EXPECT_EQ(sink_->Last(WM_WD_FIRMWARE_UPLOAD_FAILED).wParam, kForeignValueErr);
}

TEST_F(FirmwareUploadTest, AFileThatCannotBeReadIsShownAndReturned) {
  TempFolder folder;
  const std::string path = folder.File("empty.bin");
  WriteFile(path, {});
  std::string alert;
  ui::test::OnNextModal([&path](CDialog *shown) { ui::test::AcceptFileName(shown, Utf8ToUtf16(path)); });
  // Both dialogs open within the one call below, first the chooser and then the alert, so both
  // handlers are queued beforehand in that order.
  ui::test::OnNextModal([&alert](CDialog *shown) {
    alert = MessageOf(shown);
    ui::test::Click(shown->GetDlgItem(IDOK));
  });
  // The caller gets the precise code for an empty file, while the user reads the general station
  // access text.
  EXPECT_EQ(StartFirmwareUpload(sink_->hwnd(), session_.get(), {}, false), kSizeErr);
  EXPECT_EQ(alert, StringResource(IDS_STATION_ACCESS_ERROR));
}

}  // namespace
