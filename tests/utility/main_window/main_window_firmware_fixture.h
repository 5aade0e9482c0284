// The main window with a simulated station, set up for firmware uploads:
// choosing a file in the upload dialog and driving the upload's progress
// dialog on the virtual clock, recording what it showed.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/firmware_upload/upload_firmware_dialog.h"
#include "app/prefs/program_preferences.h"
#include "core/stores/prefs.h"
#include "platform/ui/ui_file_dialog.h"
#include "tests/app/firmware_upload/firmware_files.h"
#include "tests/utility/main_window/main_window_sim_fixture.h"

constexpr size_t kHundredMegabytes = 100u << 20;
// The progress bar's upper end in percent mode.
constexpr int kPercentBarRange = 1000;

// Pumps until done answers true or two seconds of real time passed: long
// enough for a worker's exchange with the station to end before the clock
// moves again, so that no socket wait runs out of virtual time.
inline bool PumpBriefly(const std::function<bool()> &done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    ui::test::Pump();
    std::this_thread::yield();
  }
  return done();
}

// What the upload's progress dialog showed.
struct UploadSeen {
  int barRange = 0;              // the bar's upper end as the upload began
  std::vector<int32_t> percents;  // each new percent, in percent mode
  bool restarted = false;         // it turned to the restarting phase
};

class MainWindowFirmwareTest : public MainWindowSimTest {
 protected:
  void SetUp() override {
    MainWindowSimTest::SetUp();
    // The disk users' warning and the less secure one are answered already.
    Prefs_SetAppValue(kPrefWarnStationRestart, kKVBooleanTrue, kProgramPrefsDomain);
    StoreLessSecureConsent(true);
  }

  // The upload dialog of a product without versions: the chooser picks
  // path, then OK.
  static void ChooseFileInUploadDialog(const std::string &path) {
    ui::test::OnNextModal([path](CDialog *chooser) { ui::test::AcceptFileName(chooser, Utf8ToUtf16(path)); });
    ui::test::OnNextModal([](CDialog *dialog) {
      ASSERT_NE(dynamic_cast<UploadFirmwareDialog *>(dialog), nullptr);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
  }

  // Drives the upload's progress dialog on the virtual clock until it
  // closes: the station reports its progress once a second of that clock.
  void DriveUpload(CDialog *open, UploadSeen *seen, const char *screenshot = nullptr) {
    auto *progress = static_cast<ProgressDialog *>(open);
    EXPECT_EQ(progress->Kind(), kProgressUploadingFirmware);
    int lower = 0;
    static_cast<CProgressCtrl *>(progress->GetDlgItem(IDC_PROGRESS_BAR))->GetRange(lower, seen->barRange);
    ASSERT_TRUE(PumpUntil([&] { return !sim_.Script().Uploads().empty() || progress->IsClosed(); }))
        << "the image never reached the station";
    if (seen->barRange == kPercentBarRange) {
      // The installation starts (fust); the station's progress is read once a
      // second from then on.
      EXPECT_TRUE(PumpUntil([this] {
        for (const SimSetRequest &set : sim_.Script().Sets()) {
          if (std::find(set.codes.begin(), set.codes.end(), four_char_codes::C("fust")) != set.codes.end()) return true;
        }
        return false;
      }));
    } else {
      // The timed bar: the station restarts once it has the image, and the
      // clock waits for its answer.
      EXPECT_TRUE(PumpUntil([progress] {
        return progress->Kind() != kProgressUploadingFirmware || progress->IsClosed();
      }));
    }
    int32_t last = -1;
    for (int round = 0; round < 1000 && !progress->IsClosed(); ++round) {
      if (progress->Kind() == kProgressUploadingFirmware) {
        if (progress->ElapsedTicks() != last) {
          last = progress->ElapsedTicks();
          seen->percents.push_back(last);
          if (screenshot && last == 50) Screenshot(progress, screenshot, "_uploading.png");
        }
        ui::test::AdvanceClock(1000);
        PumpBriefly([&] { return progress->IsClosed() || progress->ElapsedTicks() != last; });
        continue;
      }
      // The restarting phase: a timed bar, one step per tick.
      if (!seen->restarted && screenshot) Screenshot(progress, screenshot, "_restarting.png");
      seen->restarted = true;
      ui::test::AdvanceClock(kProgressTickMs);
    }
    EXPECT_TRUE(progress->IsClosed());
  }
  static void Screenshot(CWnd *window, const char *stem, const char *suffix) {
    EXPECT_TRUE(ui::test::Screenshot(window, ScreenshotPath((std::string(stem) + suffix).c_str())));
  }

  FirmwareFolder files_;
};
