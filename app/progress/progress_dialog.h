// ProgressDialog: the modal "please wait" window of a device operation
// (template 295). Each operation kind brings a title, a message and an
// expected duration; in timer mode the bar advances every
// kProgressTickMs so that it fills in that time, or it follows the
// percentages the owner reports. The dialog closes on ID_PROGRESS_CLOSE,
// when the continue callback answers false, when its tick limit is reached
// (after a short pause with a full bar), or on Cancel; it then posts
// WM_WD_PROGRESS_CLOSED to its parent, once.
//
// GUI thread only: workers never touch it; the owning window relays their
// results as the commands below or calls SetPercent and SetOperation.
// Every time goes through the process clock (timers of platform/msg).
#pragma once

#include <cstdint>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"
#include "platform/res/res_dialog_ids.h"

constexpr UINT IDC_PROGRESS_MESSAGE = 0xFFFF;
constexpr UINT IDC_PROGRESS_BAR = 1015;

// Posted to the parent when the dialog closes; wParam: the operation kind.
constexpr UINT WM_WD_PROGRESS_CLOSED = 5005;
// Commands to the dialog.
constexpr UINT ID_PROGRESS_CLOSE = 5005;
constexpr UINT ID_PROGRESS_PAUSE = 5006;
constexpr UINT ID_PROGRESS_RESUME = 5007;   // clears paused, cancelled and finished
constexpr UINT ID_PROGRESS_RESTART = 5008;  // as resume, and from no elapsed time

constexpr UINT_PTR kProgressTimerId = 5001;
constexpr UINT_PTR kProgressPauseTimerId = 5002;
constexpr UINT kProgressTickMs = 100;
constexpr UINT kProgressClosePauseMs = 500;  // the full bar stays this long
constexpr int kProgressBarStep = 10;         // bar units per tick

enum ProgressKind : int32_t {
  kProgressScanning = 1,
  kProgressWaitingForStation = 2,
  kProgressJoiningNetwork = 3,
  kProgressRestarting = 4,
  kProgressRestartingLong = 5,
  kProgressReading = 6,
  kProgressReadingNoCancel = 7,
  kProgressWriting = 8,
  kProgressUploadingFirmware = 9,
  kProgressCheckingUpdates = 10,
  kProgressCheckingUpdatesLong = 11,
  kProgressDownloading = 12,
};

// Answers false when the wait is over.
using ProgressContinueCallback = bool (*)(void *context);

class ProgressDialog : public CDialog {
 public:
  ProgressDialog(const CString &subject, int32_t kind, CWnd *parent, ProgressContinueCallback callback,
                 void *context);

  // Before the dialog opens.
  void SetTimedProgress(bool on) { timerMode_ = on; }
  // Ends the wait after ticks instead of the kind's duration (0: the
  // duration); before the dialog opens.
  void SetTickLimit(int32_t ticks) { tickLimit_ = ticks; }
  // The first call switches to percentages; percent is limited to 0..100.
  void SetPercent(int32_t percent);
  // Another operation in the open dialog, from no elapsed time.
  void SetOperation(const CString &subject, int32_t kind);

  bool WasCancelled() const { return cancelled_; }
  bool HasFinished() const { return finished_; }
  // True once it closed (its modal loop ends when the caller returns).
  bool IsClosed() const { return closed_; }
  bool IsPaused() const { return paused_; }
  int32_t Kind() const { return kind_; }
  int32_t ElapsedTicks() const { return elapsed_; }

  BOOL OnInitDialog() override;
  void OnCancel() override;

 protected:
  void DoDataExchange(CDataExchange *dx) override;
  void OnTimer(UINT_PTR id);
  void OnCancelButton();
  void OnClose();
  void OnPause();
  void OnResume();
  void OnRestart();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyKind();
  void Layout();
  void Tick();
  int32_t Limit() const { return tickLimit_ > 0 ? tickLimit_ : duration_; }

  int32_t elapsed_ = 0;   // ticks, or percent in percent mode
  int32_t duration_ = 1;  // ticks
  int32_t tickLimit_ = 0;
  UINT titleId_ = 0;
  CString title_;
  UINT messageId_ = 0;
  CString subject_;
  bool cancelEnabled_ = true;
  bool paused_ = false;
  bool cancelled_ = false;
  bool timerMode_ = true;
  bool percentMode_ = false;
  bool finished_ = false;
  bool closed_ = false;
  int32_t kind_;
  ProgressContinueCallback callback_;
  void *context_;
  CProgressCtrl bar_;
};
