// The main window's progress dialog follows the session's upload and write
// results.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "app/progress/progress_dialog.h"
#include "app/update/update_engine.h"
#include "station/session/session_messages.h"
#include "tests/utility/main_window/main_window_fixture.h"

namespace {

// Decimal and 64 bits wide, so products such as 100 * kMB * 100 (10,000,000,000) stay exact in the
// test's own arithmetic.
constexpr uint64_t kMB = 1000 * 1000;

TEST(FirmwareUploadPercentTest, CountsInSixtyFourBits) {
  struct Case {
    uint64_t done, total;
    int32_t percent;
  };
  // A total of 0 gives 0 instead of a division, the quotient is cut rather than rounded (255 of
  // 256 is 99.6 and gives 99), and a count past the total stays at 100.
  const Case cases[] = {
      {0, 0, 0},
      {5, 0, 0},
      {1, 3, 33},
      {50 * kMB, 100 * kMB, 50},  // done * 100 needs more than 32 bits
      {99 * kMB, 100 * kMB, 99},
      {255ull << 20, 256ull << 20, 99},
      {100 * kMB, 100 * kMB, 100},
      {101 * kMB, 100 * kMB, 100},
  };
  for (const Case &c : cases) EXPECT_EQ(FirmwareUploadPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

class StationMessagesTest : public MainWindowTest {
 protected:
  // Runs an upload's progress dialog while during acts on the open dialog.
  void RunProgress(const std::function<void(ProgressDialog *)> &during) {
    ProgressDialog dialog(CString(), kProgressUploadingFirmware, window_, nullptr, nullptr);
    window_->progress = &dialog;
    ui::test::OnNextModal([&](CDialog *) { during(&dialog); });
    dialog.DoModal();
    window_->progress = nullptr;
  }
  // Sends the message and returns the error code text of the alert it raises. SendMessage comes
  // back only after the handler is done, alert included, so code is filled by then; it stays empty
  // if no alert opened.
  std::string AlertAfter(UINT message, WPARAM wParam) {
    std::string code;
    ui::test::OnNextModal([&code](CDialog *alert) {
      CString text;
      GetControlText(alert, IDC_ERROR_CODE, &text);
      code = text.ToUtf8();
      ui::test::Click(alert->GetDlgItem(IDOK));
    });
    window_->SendMessage(message, wParam, 0);
    return code;
  }
};

TEST_F(StationMessagesTest, ALargeImageShowsItsPercentThenTheRestart) {
  RunProgress([this](ProgressDialog *dialog) {
    const uint64_t total = 100 * kMB;
    for (uint64_t done : {25 * kMB, 60 * kMB, total}) {
      window_->SendMessage(WM_WD_FIRMWARE_UPLOAD_PROGRESS, done, static_cast<LPARAM>(total));
      EXPECT_EQ(dialog->ElapsedTicks(), static_cast<int32_t>(done * 100 / total));
    }
    window_->SendMessage(WM_WD_FIRMWARE_UPLOAD_DONE, 0, 0);
    EXPECT_EQ(dialog->Kind(), kProgressRestarting);
    // The finished upload leaves the dialog open in its restarting state, so the test closes it to
    // let DoModal return.
    dialog->SendMessage(WM_COMMAND, ID_PROGRESS_CLOSE, 0);
  });
}

TEST_F(StationMessagesTest, AFailureClosesTheDialogAndShowsItsError) {
  struct Case {
    UINT message;
    int32_t error;
    bool alert;
  };
  // An error of 0 still closes the dialog but raises no alert.
  const Case cases[] = {
      {WM_WD_FIRMWARE_UPLOAD_FAILED, -19, true},
      {WM_WD_FIRMWARE_UPLOAD_FAILED, 0, false},
      {WM_WD_CONFIG_WRITE_FAILED, -16, true},
  };
  for (const Case &c : cases) {
    RunProgress([&](ProgressDialog *) {
      if (c.alert) {
        // The alert opens from within the progress dialog's own modal run, so two modal calls are
        // nested here.
        EXPECT_NE(AlertAfter(c.message, static_cast<WPARAM>(static_cast<intptr_t>(c.error))), "");
      } else {
        window_->SendMessage(c.message, static_cast<WPARAM>(c.error), 0);
      }
    });
    // The dialog closed: RunProgress returned without closing it.
    if (c.message == WM_WD_CONFIG_WRITE_FAILED) {
      EXPECT_EQ(window_->operationResult, c.error);
    }
  }
}

TEST_F(StationMessagesTest, TheProgressDialogIsGoneBeforeTheAlertThatEndsIt) {
  struct Case {
    const char *name;
    UINT message;
    int32_t error;
  };
  const Case cases[] = {
      {"read", WM_WD_CONFIG_READ_FAILED, -6753},
      {"write", WM_WD_CONFIG_WRITE_FAILED, -16},
      {"upload", WM_WD_FIRMWARE_UPLOAD_FAILED, -19},
      {"update check", WM_WD_UPDATE_CHECK_FAILED, -6753},
  };
  // Set so that the failed update check counts as one the user asked for, the state in which an
  // alert is expected.
  window_->userRequestedUpdateCheck = true;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool alerted = false;
    bool progressShownUnderAlert = false;
    RunProgress([&](ProgressDialog *dialog) {
      ui::test::OnNextModal([&](CDialog *alert) {
        alerted = true;
        // Read while the alert is up, because after SendMessage returns the order of the two
        // dialogs can no longer be told.
        progressShownUnderAlert = dialog->IsWindowVisible();
        ui::test::Click(alert->GetDlgItem(IDOK));
      });
      // The update engine's message carries a catalogue address to free.
      LPARAM lParam = c.message == WM_WD_UPDATE_CHECK_FAILED ? reinterpret_cast<LPARAM>(new char[1]{}) : 0;
      window_->SendMessage(c.message, static_cast<WPARAM>(static_cast<intptr_t>(c.error)), lParam);
    });
    // Without this check a missing alert would pass, since progressShownUnderAlert starts out
    // false.
    EXPECT_TRUE(alerted);
    EXPECT_FALSE(progressShownUnderAlert);
  }
}

}  // namespace
