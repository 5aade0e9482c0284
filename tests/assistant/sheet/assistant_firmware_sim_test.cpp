// The assistant's firmware install against a simulated station, with the
// update catalogue on a local HTTP server: the listed station read, the
// version downloaded and uploaded, the station waited for and read again;
// and each way it ends early. Any alert a case does not expect fails it.
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/update/firmware_cache.h"
#include "core/kv/kv_errors.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "tests/app/firmware_upload/firmware_files.h"
#include "tests/utility/main_window/main_window_catalogue_firmware_fixture.h"
#include "tests/app/update/update_test_catalogue.h"

namespace {

constexpr const char *kVersion = "7.7";

class AssistantFirmwareTest : public MainWindowCatalogueFirmwareTest {
 protected:
  void SetUp() override {
    MainWindowCatalogueFirmwareTest::SetUp();
    Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
    image_ = WithHeaderVersion(SimProfile_FirmwareImage(kSimProductSRP, 0, 4096), kVersion);
    ServeCatalogue(image_, kUpdateKeyProduction);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  }
  int32_t Install() {
    const int32_t result = window_->assistant.InstallFirmwareForStation(&listed_, kVersion, "");
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    return result;
  }
  // The station back after the upload's restart: the wait ends by itself.
  static void WaitForTheStation(CDialog *open) {
    ProgressDialog *waiting = WaitDialog(open);
    AdvanceUntilClosed(waiting, 80000);
    EXPECT_TRUE(waiting->IsClosed());
  }
  // The error alert's message, closed.
  void RecordAlert() {
    ui::test::OnNextModal([this](CDialog *alert) {
      CString message;
      GetControlText(alert, IDC_ERROR_MESSAGE, &message);
      alerts_.push_back(message.ToUtf8());
      alert->EndDialog(IDOK);
    });
  }

  std::vector<uint8_t> image_;
  std::vector<std::string> alerts_;
};

TEST_F(AssistantFirmwareTest, AVersionIsDownloadedUploadedAndTheStationReadAgain) {
  ui::test::OnNextModal(FinishProgress);
  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, nullptr); });
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) { DriveUpload(open, &seen); });
  ui::test::OnNextModal(WaitForTheStation);
  bool reReadQuietly = false;
  ui::test::OnNextModal([&](CDialog *open) {
    reReadQuietly = window_->assistant.updatingFirmware;
    FinishProgress(open);
  });
  EXPECT_EQ(Install(), 0);
  EXPECT_TRUE(reReadQuietly) << "the read after the update goes on nowhere";
  EXPECT_FALSE(window_->assistant.updatingFirmware);
  EXPECT_EQ(server_.Requests("/fw/7.7.basebinary"), 1);
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].size, image_.size());
  EXPECT_EQ(seen.percents.front(), 0);
  EXPECT_EQ(seen.percents.back(), 100);
  EXPECT_TRUE(seen.restarted);
  EXPECT_EQ(window_->assistant.completionFailure, CompletionFailure::kNone);
  EXPECT_NE(window_->assistant.session, &window_->session) << "a session of the assistant's own";
  EXPECT_NE(window_->assistant.session->GetHandle(), nullptr);
}

TEST_F(AssistantFirmwareTest, ACancelledDownloadEndsTheInstallSilently) {
  // The image's first bytes, then nothing until the server lets go.
  server_.Set("/fw/7.7.basebinary", HttpTestServer::Reply{std::string(image_.begin(), image_.end()), true, 4, true});
  ui::test::OnNextModal(FinishProgress);
  ui::test::OnNextModal([this](CDialog *open) {
    ASSERT_TRUE(PumpUntil([this] { return server_.Requests("/fw/7.7.basebinary") == 1; }));
    ui::test::Click(open->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(Install(), kCanceledErr);
  EXPECT_TRUE(sim_.Script().Uploads().empty());
}

TEST_F(AssistantFirmwareTest, ARefusedUploadIsToldAndEndsTheInstallAtOnce) {
  sim_.Script().SetElementStatus(four_char_codes::C("fuup"), kRefusedErr);
  ui::test::OnNextModal(FinishProgress);
  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, nullptr); });
  ui::test::OnNextModal([this](CDialog *open) {
    RecordAlert();
    auto *progress = static_cast<ProgressDialog *>(open);
    ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); }));
  });
  EXPECT_EQ(Install(), kRefusedErr);  // and no wait for a restart
  EXPECT_EQ(alerts_.size(), 1u);
  EXPECT_EQ(window_->assistant.completionFailure, CompletionFailure::kFirmwareNotUpdated);
}

TEST_F(AssistantFirmwareTest, AStationThatCannotBeReadAfterTheUpdateIsAFailedUpdate) {
  ui::test::OnNextModal(FinishProgress);
  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, nullptr); });
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) { DriveUpload(open, &seen); });
  // The station comes back with a password nobody knows; the prompt is cancelled.
  ui::test::OnNextModal([this](CDialog *open) {
    sim_.SetPassword(std::string("unknown-now"));
    WaitForTheStation(open);
  });
  ui::test::OnNextModal([](CDialog *open) {
    AnswerPassword(nullptr);
    FinishProgress(open);
  });
  EXPECT_EQ(Install(), kFirmwareNotUpdatedErr);
  EXPECT_EQ(window_->assistant.completionFailure, CompletionFailure::kFirmwareNotUpdated);
  EXPECT_FALSE(window_->assistant.updatingFirmware);
}

}  // namespace
