// The progress dialog on the virtual clock: closing by time, by callback,
// by command and by Cancel, pausing, restarting, percentages, and what each
// kind shows.
#include "app/progress/progress_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/controls/control_access.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// The parent: records the kinds that WM_WD_PROGRESS_CLOSED reports.
class Owner : public CWnd {
 public:
  // Kept in order of arrival and with repeats, so the tests can detect a second report of the same
  // closing.
  std::vector<WPARAM> closed;

 protected:
  LRESULT OnProgressClosed(WPARAM wParam, LPARAM) {
    closed.push_back(wParam);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Owner, CWnd)
  ON_MESSAGE(WM_WD_PROGRESS_CLOSED, OnProgressClosed)
END_MESSAGE_MAP()

// Time passes tick by tick: a periodic timer due several times in one step
// fires once, as on the platform.
void Advance(uint64_t ms) {
  while (ms > 0) {
    // A remainder shorter than a tick becomes the last step, so the clock moves by exactly ms in
    // total. The tests rely on this to stop one millisecond before a deadline.
    const uint64_t step = std::min<uint64_t>(ms, kProgressTickMs);
    ui::test::AdvanceClock(step);
    ms -= step;
  }
}

// The unit depends on the mode: for timed kinds one step is 10 ms (4900 ms reads 490), for
// percentages it is a tenth of a percent (40 reads 400).
int BarPos(CDialog *dialog) { return static_cast<int>(dialog->SendDlgItemMessage(IDC_PROGRESS_BAR, PBM_GETPOS)); }

class ProgressTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // A real window is needed, since the dialog reports its closing by a message to its parent.
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"Owner", WS_POPUP, RECT{0, 0, 200, 100}, nullptr, 0));
  }
  void TearDown() override {
    owner.DestroyWindow();
    UiTest::TearDown();
  }
  // Runs dialog modally with inside; returns DoModal's result.
  INT_PTR Run(ProgressDialog &dialog, std::function<void(ProgressDialog *)> inside) {
    // inside runs while the dialog is open and must close it or let enough time pass, or DoModal
    // would not return. The cast holds because the next modal to open is the dialog passed in.
    ui::test::OnNextModal([inside](CDialog *open) { inside(static_cast<ProgressDialog *>(open)); });
    const INT_PTR result = dialog.DoModal();
    // The closing report is posted, not sent, so it reaches the owner only when the queue is
    // pumped. Without this, closed would still be empty after Run.
    ui::test::Pump();
    return result;
  }
  static void Command(CDialog *dialog, UINT id) { dialog->SendMessage(WM_COMMAND, id); }
  Owner owner;
};

TEST_F(ProgressTest, WithoutACallbackTheKindsDurationAndThePauseCloseIt) {
  // With no callback, time alone ends the dialog; this kind lasts 5 seconds.
  ProgressDialog dialog(u"", kProgressWaitingForStation, &owner, nullptr, nullptr);
  EXPECT_EQ(Run(dialog,
                [this](ProgressDialog *open) {
                  Advance(4900);
                  EXPECT_EQ(BarPos(open), 490);
                  // Reaching the duration fills the bar and starts the pause, but the dialog does
                  // not count as finished until the pause is over and it closes.
                  Advance(100);
                  EXPECT_EQ(BarPos(open), 500) << "full at the end";
                  EXPECT_FALSE(open->HasFinished());
                  Advance(kProgressClosePauseMs - 1);
                  EXPECT_TRUE(open->IsWindowVisible()) << "still showing the full bar";
                  EXPECT_TRUE(owner.closed.empty());
                  Advance(1);
                }),
            IDCANCEL);
  // DoModal gives IDCANCEL even when the time has run out, so callers need these two flags to tell
  // a finished wait from a cancelled one.
  EXPECT_TRUE(dialog.HasFinished());
  EXPECT_FALSE(dialog.WasCancelled());
  EXPECT_EQ(owner.closed, std::vector<WPARAM>{kProgressWaitingForStation});
}

TEST_F(ProgressTest, ACallbackAnsweringFalseOnTheFirstTickClosesAfterTheTickAndThePause) {
  int calls = 0;
  // The context pointer is handed back to the callback, which counts its calls through it. The
  // lambda captures nothing because it has to convert to a plain function pointer.
  ProgressDialog dialog(u"", kProgressScanning, &owner, [](void *context) {
    ++*static_cast<int *>(context);
    return false;
  }, &calls);
  Run(dialog, [](ProgressDialog *open) {
    Advance(kProgressTickMs + kProgressClosePauseMs - 1);
    EXPECT_TRUE(open->IsWindowVisible());
    Advance(1);
  });
  // Once the callback has answered false it is not asked again during the pause.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(dialog.HasFinished());
  EXPECT_EQ(owner.closed, std::vector<WPARAM>{kProgressScanning});
}

TEST_F(ProgressTest, PausedTheBarStandsStillAndRestartRunsTheWholeDurationAgain) {
  ProgressDialog dialog(u"", kProgressWaitingForStation, &owner, nullptr, nullptr);
  Run(dialog, [](ProgressDialog *open) {
    Advance(3000);
    Command(open, ID_PROGRESS_PAUSE);
    // A minute is far beyond the 5-second duration, so a tick that still counted while paused
    // would move the bar from 300 or close the dialog.
    Advance(60000);
    EXPECT_EQ(BarPos(open), 300);
    EXPECT_TRUE(open->IsWindowVisible());
    Command(open, ID_PROGRESS_RESTART);
    EXPECT_EQ(open->ElapsedTicks(), 0);
    // Had the restart merely resumed, the 2 seconds left and the pause would be over by now and
    // the dialog gone.
    Advance(4900 + kProgressClosePauseMs);
    EXPECT_TRUE(open->IsWindowVisible()) << "the whole duration runs again";
    Advance(100);
    EXPECT_TRUE(open->IsWindowVisible());
    Advance(kProgressClosePauseMs);
  });
  EXPECT_TRUE(dialog.HasFinished());
  EXPECT_EQ(owner.closed.size(), 1u);
}

TEST_F(ProgressTest, PercentagesFillTheBarAndTicksNoLongerMoveIt) {
  ProgressDialog dialog(u"", kProgressDownloading, &owner, nullptr, nullptr);
  Run(dialog, [](ProgressDialog *open) {
    open->SetPercent(40);
    EXPECT_EQ(BarPos(open), 400);
    // Values above 100 are limited to a full bar, 1000.
    open->SetPercent(150);
    EXPECT_EQ(BarPos(open), 1000);
    // Even a full bar starts no closing pause in this mode: the dialog stays until something
    // closes it, here the command below.
    Advance(60000);
    EXPECT_EQ(BarPos(open), 1000);
    EXPECT_TRUE(open->IsWindowVisible()) << "percentages never time out";
    Command(open, ID_PROGRESS_CLOSE);
  });
  // Closing by command is a third outcome, neither finished nor cancelled, though the owner is
  // still told.
  EXPECT_FALSE(dialog.HasFinished());
  EXPECT_FALSE(dialog.WasCancelled());
  EXPECT_EQ(owner.closed, std::vector<WPARAM>{kProgressDownloading});
}

TEST_F(ProgressTest, CancelMarksTheDialogCancelledAndACloseDuringThePausePostsOnce) {
  ProgressDialog cancelled(u"", kProgressReading, &owner, nullptr, nullptr);
  Run(cancelled, [](ProgressDialog *open) {
    Advance(1000);
    EXPECT_TRUE(ui::test::Click(open->GetDlgItem(IDCANCEL)));
  });
  EXPECT_TRUE(cancelled.WasCancelled());
  EXPECT_FALSE(cancelled.HasFinished());

  ProgressDialog closing(u"", kProgressScanning, &owner, [](void *) { return false; }, nullptr);
  Run(closing, [](ProgressDialog *open) {
    Advance(kProgressTickMs);  // the pause starts
    Command(open, ID_PROGRESS_CLOSE);
  });
  // Runs past the moment when the pause would have ended. A pause timer that outlived the dialog
  // could report a second time, and the list below would have three entries.
  Advance(kProgressClosePauseMs);
  EXPECT_EQ(owner.closed, (std::vector<WPARAM>{kProgressReading, kProgressScanning}));
}

TEST_F(ProgressTest, EachKindShowsItsTitleAndMessageAndWhetherItCanBeCancelled) {
  // cancel serves twice: it is the expected state of the Cancel button and the expected result of
  // pressing Escape.
  struct Case {
    int32_t kind;
    CString subject;
    CString title;
    CString message;
    bool cancel;
  };
  const Case cases[] = {
      {kProgressJoiningNetwork, u"Home", u"Connecting To Network", u"Connecting to network 'Home'. Please wait...", true},
      {kProgressReading, u"", u"Reading Settings", u"Reading from the Corva wireless device. Please wait...", true},
      {kProgressReadingNoCancel, u"Attic", u"Reading Settings from \"Attic\"",
       u"Reading from the Corva wireless device. Please wait...", false},
      {kProgressWriting, u"", u"Writing to the Corva wireless device",
       u"Writing to the Corva wireless device. Please wait...", false},
      {kProgressUploadingFirmware, u"Attic", u"Updating Firmware on \"Attic\"",
       u"Updating the Corva wireless device firmware. Please wait...", false},
  };
  for (const Case &c : cases) {
    ProgressDialog dialog(c.subject, c.kind, &owner, nullptr, nullptr);
    Run(dialog, [&c](ProgressDialog *open) {
      CString caption, message;
      open->GetWindowText(caption);
      GetControlText(open, IDC_PROGRESS_MESSAGE, &message);
      EXPECT_EQ(caption, c.title) << c.kind;
      EXPECT_EQ(message, c.message) << c.kind;
      EXPECT_EQ(IsControlEnabled(open, IDCANCEL), c.cancel) << c.kind;
      ui::test::PressKey(open, VK_ESCAPE);  // Escape cancels only what Cancel may
      // Where Escape is ignored the dialog is still open, and without this command DoModal would
      // not return.
      if (!c.cancel) Command(open, ID_PROGRESS_CLOSE);
    });
    EXPECT_EQ(dialog.WasCancelled(), c.cancel) << c.kind;
  }
}

TEST_F(ProgressTest, ASwitchToRestartingTurnsTheTimerBackOn) {
  ProgressDialog dialog(u"", kProgressWriting, &owner, nullptr, nullptr);
  Run(dialog, [](ProgressDialog *open) {
    open->SetPercent(50);
    // SetPercent had stopped the timing, and the new kind must start it again from zero: after
    // 29900 ms the bar reads 2990 of its 30 seconds, with nothing left over from the 50 percent.
    open->SetOperation(u"", kProgressRestarting);
    Advance(29900);
    EXPECT_TRUE(open->IsWindowVisible());
    EXPECT_EQ(BarPos(open), 2990);
    Advance(100 + kProgressClosePauseMs);
  });
  EXPECT_TRUE(dialog.HasFinished());
  // The report names the kind in force at closing, not the one the dialog was created with.
  EXPECT_EQ(owner.closed, std::vector<WPARAM>{kProgressRestarting});
}

}  // namespace

namespace {

TEST_F(ProgressTest, ATickLimitSetBeforehandEndsTheWaitInsteadOfTheDuration) {
  ProgressDialog dialog(u"Home", kProgressJoiningNetwork, &owner, nullptr, nullptr);
  // Set before DoModal, so it has to survive the dialog's start. Five ticks then fill the wait,
  // and the usual pause still follows before it closes.
  dialog.SetTickLimit(5);
  Run(dialog, [](ProgressDialog *open) {
    Advance(5 * kProgressTickMs + kProgressClosePauseMs - 1);
    EXPECT_TRUE(open->IsWindowVisible());
    Advance(1);
  });
  EXPECT_TRUE(dialog.HasFinished());
}

}  // namespace
