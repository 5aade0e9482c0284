// The welcome page's firmware install against the simulated station, the
// update catalogue on a local HTTP server: the offer of the catalogue's
// version, Update pressed, the image downloaded and uploaded, the station
// waited for and read again, and the assistant ending on its page of a
// completed update; a refused upload ends on the failure page instead.
#include <string>
#include <vector>

#include "app/prefs/program_preferences.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/welcome_page.h"
#include "core/stores/prefs.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "tests/app/firmware_upload/firmware_files.h"
#include "tests/utility/main_window/main_window_catalogue_firmware_fixture.h"
#include "tests/app/update/update_test_catalogue.h"

namespace {

using four_char_codes::C;

constexpr const char *kVersion = "7.7";

class WelcomeInstallTest : public MainWindowCatalogueFirmwareTest {
 protected:
  void SetUp() override {
    MainWindowCatalogueFirmwareTest::SetUp();
    // No question about interrupting disk users.
    ASSERT_EQ(Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain), 0);
    Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
    listed_.SetIntProperty(C("syFl"), 0, kModeDevice);
    image_ = WithHeaderVersion(SimProfile_FirmwareImage(kSimProductSRP, 0, 4096), kVersion);
    ServeCatalogue(image_, kUpdateKeyProduction);
    ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
    page_ = dynamic_cast<AssistantWelcomePage *>(window_->assistant.ActiveAssistantPage());
    ASSERT_NE(page_, nullptr);
    ASSERT_TRUE(page_->updateShown());
  }
  static void WaitForTheStation(CDialog *open) {
    ProgressDialog *waiting = WaitDialog(open);
    AdvanceUntilClosed(waiting, 80000);
    EXPECT_TRUE(waiting->IsClosed());
  }
  // Update pressed; the flow's page afterwards.
  uint32_t PressUpdate() {
    EXPECT_TRUE(ui::test::Click(page_->GetDlgItem(IDC_WELCOME_UPDATE)));
    ui::test::Pump();
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    AssistantConfigPage *shown = window_->assistant.ActiveAssistantPage();
    return shown ? shown->pageId() : 0;
  }

  std::vector<uint8_t> image_;
  AssistantWelcomePage *page_ = nullptr;
};

TEST_F(WelcomeInstallTest, UpdateInstallsTheOfferedVersionAndEndsOnItsCompletion) {
  EXPECT_EQ(page_->layout.FindControl("bsNV") ? "offered" : "none", std::string("offered"));
  ui::test::OnNextModal(FinishProgress);
  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, nullptr); });
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) {
    // The offered row now tells what is being installed.
    CString label;
    page_->layout.FindCompanion("bsNV", ".Label")->GetWindowText(label);
    EXPECT_NE(label.ToUtf8().find(GeneralText("InstallVersion").ToUtf8()), std::string::npos);
    DriveUpload(open, &seen);
  });
  ui::test::OnNextModal(WaitForTheStation);
  ui::test::OnNextModal(FinishProgress);
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_EQ(PressUpdate(), C("Cong"));
  EXPECT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(window_->assistant.completionKind, kCompletionFirmwareUpdate);
  EXPECT_TRUE(window_->summaryMode) << "the window shows the updated station";
  const std::string dump = ui::test::Dump(window_->assistant.ActiveAssistantPage());
  EXPECT_NE(dump.find(LocalizedText(kPageTitlesTable, "UpdateComplete").ToUtf8()), std::string::npos) << dump;
}

TEST_F(WelcomeInstallTest, ARefusedUploadEndsOnTheFailurePage) {
  sim_.Script().SetElementStatus(C("fuup"), kRefusedErr);
  ui::test::OnNextModal(FinishProgress);
  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, nullptr); });
  int alerts = 0;
  ui::test::OnNextModal([&alerts](CDialog *open) {
    // The refusal is told while the upload's dialog is up.
    ui::test::OnNextModal([&alerts](CDialog *alert) {
      ++alerts;
      alert->EndDialog(IDOK);
    });
    auto *progress = static_cast<ProgressDialog *>(open);
    ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); }));
  });
  EXPECT_EQ(PressUpdate(), C("CngF"));
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(window_->assistant.completionFailure, CompletionFailure::kFirmwareNotUpdated);
}

}  // namespace
