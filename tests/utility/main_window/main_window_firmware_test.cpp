// The main window's Upload Firmware command on a listed station of the
// simulated station: a chosen file or a catalogue version, the progress
// dialog's phases and what reached the station.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/host/main_window_ids.h"
#include "app/password/less_secure_warning.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/firmware_cache.h"
#include "app/update/update_engine.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/common/station_constants.h"
#include "tests/app/firmware_upload/firmware_files.h"
#include "tests/utility/main_window/main_window_catalogue_firmware_fixture.h"
#include "tests/utility/main_window/main_window_firmware_fixture.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"
#include "tests/app/update/update_test_catalogue.h"
#include "tests/support/http_test_server.h"

namespace {

// A file of the station's product chosen for a listed, unopened station.
struct FileCase {
  // Becomes the suffix of the test's name through the lambda in the instantiation. GoogleTest
  // accepts only letters, digits and underscores there.
  const char *name;
  uint32_t product;
  // Sets the size of the generated image. What reached the station is compared with the whole
  // image's size, not with this number.
  size_t payload;
  // Tells which of two bars to expect: one that counts to kPercentBarRange, or one with a larger
  // range that runs on time.
  bool percentBar;
};

class MainWindowFileUploadTest : public MainWindowFirmwareTest, public testing::WithParamInterface<FileCase> {};

// SendMessage returns only after the dialogs it opened have ended, so their handlers are queued
// beforehand, in the order the dialogs appear: file choice, reading the station, upload.
TEST_P(MainWindowFileUploadTest, AMatchingFileIsUploadedUnderItsProgressAndTheStationRestarts) {
  const FileCase &c = GetParam();
  Serve(StationConstants_Get()->factoryPassword, c.product);
  const std::vector<uint8_t> image = SimProfile_FirmwareImage(c.product, 0, c.payload);
  ChooseFileInUploadDialog(files_.Write("update.basebinary", image));
  ui::test::OnNextModal(FinishProgress);  // the station is read first
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) {
    // Only the small percent case passes a name. The size is tested as well because the
    // hundred-megabyte case also has a percent bar and would otherwise use the same name.
    DriveUpload(open, &seen, c.payload == 64 && c.percentBar ? "main_window_firmware" : nullptr);
  });
  // The station is selected but not opened, so the command has to open a session of its own and
  // close it again, which the last checks look for.
  window_->SetSelectedDevice(&listed_);
  window_->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE, 0);

  // Fatal on purpose, because the next checks index the first upload.
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].status, 0);
  EXPECT_EQ(sim_.Script().Uploads()[0].size, image.size());
  EXPECT_TRUE(sim_.WaitForRestarts(1));
  EXPECT_TRUE(seen.restarted);
  if (c.percentBar) {
    EXPECT_EQ(seen.barRange, kPercentBarRange) << "a percent bar";
    // The exact list catches a product that wraps. Halfway through a hundred megabytes, done * 100
    // is about 5,000,000,000; cut to 32 unsigned bits and divided by the size, it would give less
    // than 10 instead of 50.
    EXPECT_EQ(seen.percents, (std::vector<int32_t>{0, 25, 50, 75, 100}));
  } else {
    EXPECT_GT(seen.barRange, kPercentBarRange) << "a bar timed by the kind's duration";
  }
  EXPECT_EQ(window_->session.GetHandle(), nullptr) << "the temporary session is closed";
  EXPECT_FALSE(window_->busy);
}

INSTANTIATE_TEST_SUITE_P(Products, MainWindowFileUploadTest,
                         testing::Values(FileCase{"percent", kSimProductSRP, 64, true},
                                         FileCase{"timed", kSimProductExchange, 64, false},
                                         // Past 43 MB, done * 100 no longer fits 32 bits.
                                         FileCase{"hundred_megabytes", kSimProductSRP, kHundredMegabytes, true}),
                         [](const testing::TestParamInfo<FileCase> &info) { return std::string(info.param.name); });

// Here the image comes from the test's server instead of a file. The download's dialog precedes
// the two that an upload from a file shows, so its handler is queued ahead of theirs.
TEST_F(MainWindowCatalogueFirmwareTest, ACatalogueVersionIsDownloadedVerifiedCachedAndUploaded) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
  // The header gets the same version that the request path and the cached file's name carry below.
  const std::vector<uint8_t> image = WithHeaderVersion(SimProfile_FirmwareImage(kSimProductSRP, 0, 4096), "7.7");
  // Signed with the production key, which the engine accepts; the signature test below differs by
  // passing the quality key.
  ServeCatalogue(image, kUpdateKeyProduction);
  TakeOfferedVersion();
  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, "main_window_firmware_download.png"); });
  ui::test::OnNextModal(FinishProgress);
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) { DriveUpload(open, &seen); });
  window_->SetSelectedDevice(&listed_);
  window_->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE, 0);

  EXPECT_EQ(server_.Requests("/fw/7.7.basebinary"), 1);
  std::vector<std::string> cached;
  ASSERT_EQ(ListCachedFirmwareFiles(kSimProductSRP, &cached), 0);
  EXPECT_EQ(cached, std::vector<std::string>{"7.7.basebinary"});
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].size, image.size());
  EXPECT_EQ(sim_.Script().Uploads()[0].status, 0);
  // Only the end value matters here; the single steps are checked by the file test.
  EXPECT_EQ(seen.percents.back(), 100);
  EXPECT_TRUE(sim_.WaitForRestarts(1));
}

// No version is taken and no download handler is queued, so the only dialogs answered are the read
// and the upload.
TEST_F(MainWindowCatalogueFirmwareTest, TheCatalogueCommandUploadsTheNewestVersionFromTheCacheWithoutAsking) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
  const std::vector<uint8_t> image = WithHeaderVersion(SimProfile_FirmwareImage(kSimProductSRP, 0, 1024), "7.7");
  ServeCatalogue(image, kUpdateKeyProduction);
  // The cache holds the same bytes the server offers, so the uploaded size can't tell the two
  // sources apart. The request count of 0 does.
  PutInFirmwareCache(keys_, kSimProductSRP, "7.7", image);
  ui::test::OnNextModal(FinishProgress);
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) { DriveUpload(open, &seen); });
  window_->SetSelectedDevice(&listed_);
  window_->SendMessage(WM_COMMAND, ID_UPLOAD_CATALOGUE_FIRMWARE, 0);

  EXPECT_EQ(server_.Requests("/fw/7.7.basebinary"), 0) << "the cached image is used";
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].size, image.size());
  EXPECT_TRUE(sim_.WaitForRestarts(1));
}

TEST_F(MainWindowCatalogueFirmwareTest, ACancelledDownloadStopsTheEngineAndNothingIsToldOrUploaded) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
  const std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductSRP);
  ServeCatalogue(image, kUpdateKeyProduction);
  // The image's first bytes, then nothing until the server lets go.
  server_.Set("/fw/7.7.basebinary", HttpTestServer::Reply{std::string(image.begin(), image.end()), true, 4, true});
  TakeOfferedVersion();
  ui::test::OnNextModal([this](CDialog *open) {
    // Cancel is pressed only once the server has the request, so it interrupts a running download
    // and not one that has yet to start.
    ASSERT_TRUE(PumpUntil([this] { return server_.Requests("/fw/7.7.basebinary") == 1; }));
    ui::test::Click(open->GetDlgItem(IDCANCEL));
  });
  window_->SetSelectedDevice(&listed_);
  window_->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE, 0);  // and no alert

  std::vector<std::string> cached;
  // With nothing cached the listing reports kNotFoundErr, not success with an empty list, so this
  // shows that the partial image was not kept.
  EXPECT_EQ(ListCachedFirmwareFiles(kSimProductSRP, &cached), kNotFoundErr);
  EXPECT_TRUE(sim_.Script().Uploads().empty());
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
  EXPECT_FALSE(window_->busy);
  EXPECT_FALSE(window_->operationRunning);
}

TEST_F(MainWindowCatalogueFirmwareTest, AnImageThatFailsItsSignatureIsToldAndNeverReachesTheStation) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
  // The same kind of image as in the cancelled download, but signed with a key that the check
  // refuses.
  ServeCatalogue(SimProfile_FirmwareImage(kSimProductSRP), kUpdateKeyQuality);
  TakeOfferedVersion();
  // The download itself runs to its end; the refusal follows as an alert, whose handler is queued
  // next.
  ui::test::OnNextModal([](CDialog *open) { FinishDownload(open, nullptr); });
  CString message;
  ui::test::OnNextModal([&message](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  window_->SetSelectedDevice(&listed_);
  window_->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE, 0);

  CString expected;
  // The expected text is read from the program's own table, so the test checks which message is
  // shown and does not depend on its wording.
  GetLocalizedString(kGeneralTextsTable, "binSignature", &expected);
  EXPECT_EQ(message, expected);
  std::vector<std::string> cached;
  // A refused image must not stay in the cache, where a later upload could pick it up without
  // downloading.
  EXPECT_EQ(ListCachedFirmwareFiles(kSimProductSRP, &cached), kNotFoundErr);
  EXPECT_TRUE(sim_.Script().Uploads().empty());
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
  EXPECT_FALSE(window_->busy);
}

// The open station with a password edited and not written: the
// unsaved-changes warning answered with Continue, the new firmware restarts
// the station with the password it has, and the re-read logs in with that.
TEST_F(MainWindowFirmwareTest, AnUploadWithAnUnwrittenPasswordReadsTheStationAgainWithItsOwn) {
  const char *password = StationConstants_Get()->factoryPassword;
  Serve(password, kSimProductSRP);
  // A fatal assertion inside a helper leaves only that helper. The wrapper ends the test too.
  ASSERT_NO_FATAL_FAILURE(AdvertiseFollowingRestarts());
  ReadManually();
  ASSERT_TRUE(window_->manualMode);
  // The edit stays in the session and the station keeps the factory password, so a re-read that
  // logged in with the edited one would be refused.
  ASSERT_EQ(window_->session.SetString(four_char_codes::C("syPW"), "never-written"), 0);
  sim_.SetRestartDowntime(60000);
  // First of five dialogs, queued in order: the warning, the file choice, the upload, the wait for
  // the restart and the re-read.
  ui::test::OnNextModal([](CDialog *warning) { warning->EndDialog(IDOK); });
  ChooseFileInUploadDialog(files_.Write("update.basebinary", SimProfile_FirmwareImage(kSimProductSRP)));
  UploadSeen seen;
  ui::test::OnNextModal([&](CDialog *open) { DriveUpload(open, &seen); });
  ui::test::OnNextModal([this](CDialog *open) { ComeBackDuringTheWait(open, 1); });
  // Declared out here so that it outlives the re-read's handler that fills it: the window's
  // animation sleeps on the GUI thread and needs stepping until the command returns.
  std::optional<AnimationStepper> stepper;
  ui::test::OnNextModal(FinishReReadStepping(&stepper));
  window_->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE, 0);
  stepper.reset();
  ui::test::Pump();

  // A handler left over would mean that one of the expected dialogs never appeared.
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_TRUE(seen.restarted);
  EXPECT_EQ(window_->operationResult, 0) << "read again";
  EXPECT_EQ(window_->session.Password(), password);
  EXPECT_TRUE(window_->manualMode);
  // Unlike an upload to a station that is only listed, this one ends with the session open.
  EXPECT_NE(window_->session.GetHandle(), nullptr);
  EXPECT_FALSE(window_->busy);
}

// Consent to the less secure login: the warning comes first, unless the
// stored preference turned it off.
class MainWindowLessSecureUploadTest : public MainWindowFirmwareTest {
 protected:
  // The base set-up goes first, so the value stored here is the one in force when the test starts.
  void SetUp() override {
    MainWindowFirmwareTest::SetUp();
    StoreLessSecureConsent(false);
  }
  // Only queues the answer; the warning is met later, when the command runs.
  static void AnswerWarning(UINT button) {
    ui::test::OnNextModal([button](CDialog *warning) { 
      // Not fatal, so that a wrong dialog is reported and still gets its button.
      EXPECT_NE(dynamic_cast<WarnAboutLessSecureWCPDialog *>(warning), nullptr);
      warning->SendMessage(WM_COMMAND, button);
    });
  }
};

TEST_F(MainWindowLessSecureUploadTest, UpdateFirmwareInTheReadsWarningUploadsToThatStationWithoutAskingAgain) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  const std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductExchange);
  const std::string file = files_.Write("update.basebinary", image);
  UploadSeen seen;
  // The later handlers are queued while the first read's dialog is open, before FinishProgress
  // lets it end, because the warning comes out of that read. They then run in order: warning, file
  // choice, second read, upload.
  ui::test::OnNextModal([&](CDialog *open) {
    AnswerWarning(kUpdateFirmwareButtonId);
    ChooseFileInUploadDialog(file);
    ui::test::OnNextModal([](CDialog *o) { FinishProgress(o); });  // read again, with the consent given
    ui::test::OnNextModal([&](CDialog *upload) { DriveUpload(upload, &seen); });
    FinishProgress(open);
  });
  window_->SetSelectedDevice(&listed_);
  window_->OpenSelectedDeviceInAssistant(false);
  ui::test::Pump();

  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].status, 0);
  EXPECT_TRUE(seen.restarted);
  EXPECT_FALSE(window_->lessSecureChosenForUpdate) << "the consent ends with the upload";
  // The read began as an opening of the station, but the choice in the warning turned it into an
  // upload, so the window is back at its list.
  EXPECT_FALSE(window_->summaryMode);
  EXPECT_EQ(window_->session.GetHandle(), nullptr);
}

TEST_F(MainWindowLessSecureUploadTest, AnOpenStationThatOffersOnlyTheLessSecureLoginIsUploadedToOnlyWithConsent) {
  struct Case {
    const char *name;
    bool turnedOff;  // the preference stored for the station
    UINT answer;
    bool uploaded;
  };
  // The station was read by SRP: the preference does not spare it the
  // warning once it offers less.
  const Case cases[] = {
      {"declined", false, IDCANCEL, false},
      {"agreed", false, IDOK, true},
      {"turned off, yet asked again and declined", true, IDCANCEL, false},
  };
  Serve(StationConstants_Get()->factoryPassword, kSimProductSRP);
  const std::string file = files_.Write("update.basebinary", SimProfile_FirmwareImage(kSimProductSRP));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round left the station with the older login only; the opening below needs the
    // secure one.
    sim_.SetLogins(kSimLoginAll);
    window_->SetSelectedDevice(&listed_);
    ui::test::OnNextModal(FinishProgress);
    window_->OpenSelectedDeviceInAssistant(false);
    ui::test::Pump();
    ASSERT_NE(window_->session.GetHandle(), nullptr);
    // Makes sure the round starts from a session that was opened securely, without which the
    // warning would prove nothing.
    ASSERT_TRUE(window_->session.SecureLoginOnly());
    // The station now offers only the older key exchange.
    sim_.SetLogins(kSimLoginExchange);
    StoreLessSecureConsent(c.turnedOff);
    // Uploads add up over the rounds, so each is measured against its own start: the counts before
    // are 0, 0 and 1, and after 0, 1 and 1.
    const size_t before = sim_.Script().Uploads().size();
    ChooseFileInUploadDialog(file);
    // This dialog is only watched until it closes, because the login is refused and the read can't
    // finish normally.
    ui::test::OnNextModal([](CDialog *open) {
      auto *progress = static_cast<ProgressDialog *>(open);
      ASSERT_TRUE(PumpUntil([progress] { return progress->IsClosed(); })) << "the refused login never came back";
    });
    AnswerWarning(c.answer);
    UploadSeen seen;
    // Queued only when an upload is expected; otherwise it would stay pending and fail the check
    // below.
    if (c.uploaded) ui::test::OnNextModal([&](CDialog *open) { DriveUpload(open, &seen); });
    window_->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE, 0);  // and no alert

    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    EXPECT_EQ(sim_.Script().Uploads().size(), before + (c.uploaded ? 1 : 0));
    EXPECT_EQ(seen.restarted, c.uploaded);
    EXPECT_FALSE(window_->busy);
    if (c.uploaded) {
      // Restarts are counted over all rounds like the uploads, so the total is awaited. It also
      // keeps the next round from opening a station that is still restarting.
      EXPECT_TRUE(sim_.WaitForRestarts(sim_.Script().Uploads().size()));
    }
    // Leaves the open station, so that the next round can select and open it afresh.
    window_->OnGoBack();
  }
}

}  // namespace
