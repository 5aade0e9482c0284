// Upload Firmware with a chosen file: the upload dialog looks at the file's
// header only, and the image is read once, after the upload's progress
// dialog shows.
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/host/main_window_ids.h"
#include "app/prefs/program_preferences.h"
#include "core/stores/prefs.h"
#include "platform/ui/ui_file_dialog.h"
#include "station/common/station_constants.h"
#include "tests/app/firmware_upload/firmware_files.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

namespace {

// Counts the times a file was closed after being opened for reading.
class ReadCounter {
 public:
  // The watch must be in place before the reads it is to count; events then wait in the descriptor
  // until Reads fetches them. Non-blocking, so that read fails on an empty queue and ends the loop
  // there instead of waiting.
  explicit ReadCounter(const std::string &path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(inotify_add_watch(fd_, path.c_str(), IN_CLOSE_NOWRITE), 0) << path;
  }
  ~ReadCounter() { close(fd_); }
  // Adds the events since the last call to a running total: 1 before OK and 2 at the end mean one
  // more read in between.
  int Reads() {
    alignas(inotify_event) char buffer[4096];
    for (ssize_t length; (length = read(fd_, buffer, sizeof buffer)) > 0;) {
      for (char *at = buffer; at < buffer + length;) {
        auto *event = reinterpret_cast<inotify_event *>(at);
        if (event->mask & IN_CLOSE_NOWRITE) ++reads_;
        // Events vary in length: len bytes of name may follow the fixed part, and a step of the
        // fixed size alone would land inside them.
        at += sizeof(inotify_event) + event->len;
      }
    }
    return reads_;
  }

 private:
  int fd_;
  int reads_ = 0;
};

class MainWindowFirmwareReadTest : public MainWindowSimTest {
 protected:
  void SetUp() override {
    MainWindowSimTest::SetUp();
    // Both warnings are settled beforehand; a dialog of theirs would take a handler queued for the
    // upload.
    Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain);
    StoreLessSecureConsent(true);
  }
  FirmwareFolder files_;
};

TEST_F(MainWindowFirmwareReadTest, TheFileIsReadOnceUnderTheUploadsProgressDialog) {
  Serve(StationConstants_Get()->factoryPassword, kSimProductExchange);
  const std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductExchange, 0, 4096);
  const std::string path = files_.Write("update.basebinary", image);
  ReadCounter counter(path);
  // Handlers are used in this order: the chooser, the upload dialog, the reading of the station,
  // the upload's progress.
  ui::test::OnNextModal([path](CDialog *chooser) { ui::test::AcceptFileName(chooser, Utf8ToUtf16(path)); });
  int readsBeforeOK = -1;
  ui::test::OnNextModal([&](CDialog *dialog) {
    ASSERT_NE(dynamic_cast<UploadFirmwareDialog *>(dialog), nullptr);
    // Counted before OK, to tell the header check from the upload's own read.
    readsBeforeOK = counter.Reads();
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ui::test::OnNextModal(FinishProgress);  // the station is read first
  ui::test::OnNextModal([&](CDialog *open) {
    auto *progress = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(progress->Kind(), kProgressUploadingFirmware);
    ASSERT_TRUE(PumpUntil([&] { return !sim_.Script().Uploads().empty() || progress->IsClosed(); }))
        << "the image never reached the station";
    // The clock stands still until the dialog leaves the uploading phase; the ticks below then run
    // the rest, with a limit so that a dialog that never closes fails the test.
    ASSERT_TRUE(
        PumpUntil([&] { return progress->Kind() != kProgressUploadingFirmware || progress->IsClosed(); }));
    for (int tick = 0; tick < 2000 && !progress->IsClosed(); ++tick) ui::test::AdvanceClock(kProgressTickMs);
    EXPECT_TRUE(progress->IsClosed());
  });
  window_->SetSelectedDevice(&listed_);
  window_->SendMessage(WM_COMMAND, ID_UPLOAD_FIRMWARE, 0);
  ui::test::Pump();

  EXPECT_EQ(readsBeforeOK, 1) << "the chooser's check reads the header";
  EXPECT_EQ(counter.Reads(), 2) << "the image is read once";
  ASSERT_EQ(sim_.Script().Uploads().size(), 1u);
  EXPECT_EQ(sim_.Script().Uploads()[0].size, image.size());
  EXPECT_FALSE(window_->busy);
}

}  // namespace
