/*
 * Runs a modal progress window on two timers. The kind's row supplies texts, duration and the
 * Cancel state; OnInitDialog lays them out and starts the tick timer unless SetPercent has already
 * switched the dialog to percentages. Tick advances the bar until the limit or the callback ends
 * the wait, and a second timer then closes the dialog. Cancel, a close command and that second
 * timer all end in OnCancel, so a caller tells them apart by WasCancelled and HasFinished after
 * DoModal.
 */
#include "app/progress/progress_dialog.h"

#include <algorithm>

#include "app/controls/control_access.h"
#include "app/controls/text_measure.h"
#include "app/controls/window_sizing.h"
#include "app/progress/progress_kinds.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"

// IDCANCEL goes to OnCancelButton, which marks the dialog as cancelled. OnCancel stays free as the
// common way out for closes that are no cancel.
BEGIN_MESSAGE_MAP(ProgressDialog, CDialog)
ON_WM_TIMER()
ON_COMMAND(IDCANCEL, OnCancelButton)
ON_COMMAND(ID_PROGRESS_CLOSE, OnClose)
ON_COMMAND(ID_PROGRESS_PAUSE, OnPause)
ON_COMMAND(ID_PROGRESS_RESUME, OnResume)
ON_COMMAND(ID_PROGRESS_RESTART, OnRestart)
END_MESSAGE_MAP()

namespace {

// 100 percent times kProgressBarStep, so 45 percent puts the bar at 450.
constexpr int kPercentBarRange = 1000;
constexpr int32_t kPercentDuration = 100;

}  // namespace

ProgressDialog::ProgressDialog(const CString &subject, int32_t kind, CWnd *parent,
                               ProgressContinueCallback callback, void *context)
    : CDialog(IDD_PROGRESS, parent), subject_(subject), kind_(kind), callback_(callback), context_(context) {
  ApplyKind();
}

void ProgressDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PROGRESS_BAR, bar_);
}

// Touches no window, so the constructor can call it. An unknown kind leaves the earlier values in
// place.
void ProgressDialog::ApplyKind() {
  const ProgressKindInfo *info = FindProgressKind(kind_);
  if (!info) return;
  duration_ = info->durationTicks;
  cancelEnabled_ = info->cancelEnabled;
  messageId_ = info->messageId;
  titleId_ = info->titleId;
  // Layout loads titleId_ only into an empty title, so the last operation's title has to go here.
  title_.Empty();
  if (info->titleKey) {
    if (subject_.IsEmpty()) {
      SharedResourceWrangler::LookupString(kProgressTitleTable, info->titleKey, &title_);
    } else {
      CString format;
      SharedResourceWrangler::LookupString(kProgressTitleTable, info->subjectKey, &format);
      title_ = FormatLocalized(format, subject_.GetString());
    }
  }
}

void ProgressDialog::Layout() {
  if (percentMode_) {
    bar_.SetRange32(0, kPercentBarRange);
    bar_.SetPos(elapsed_ * kProgressBarStep);
  } else {
    // A kind of 700 ticks gets a range of 7000 and, at 10 units per tick, fills in 70 seconds.
    bar_.SetRange32(0, duration_ * kProgressBarStep);
    bar_.SetStep(kProgressBarStep);
    bar_.SetPos(0);
  }
  if (title_.IsEmpty() && titleId_) title_.LoadString(titleId_);
  if (!title_.IsEmpty()) SetWindowText(title_);

  CString message;
  if (messageId_) message.LoadString(messageId_);
  if (!subject_.IsEmpty()) message = FormatLocalized(message, subject_.GetString());
  CWnd *text = GetDlgItem(IDC_PROGRESS_MESSAGE);
  text->SetWindowText(message);
  RECT rect = ControlRectInParent(text);
  // The height the message needs beyond what its control has. If it needs 39 pixels and has 26,
  // the bar and Cancel move down by 13 and the window grows by 13. Measuring against the present
  // size lets Layout run again for the next operation.
  const int dy = MeasureTextHeight(text, message, rect.right - rect.left) - (rect.bottom - rect.top);
  if (dy != 0) {
    text->SetWindowPos(nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top + dy,
                       SWP_NOMOVE | SWP_NOZORDER);
    OffsetControl(this, IDC_PROGRESS_BAR, 0, dy);
    OffsetControl(this, IDCANCEL, 0, dy);
    GrowWindowAnimated(this, 0, dy, false);
  }
  EnableControl(this, IDCANCEL, cancelEnabled_);
}

BOOL ProgressDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // elapsed_ is not reset here, so a percentage set before opening survives and Layout shows it.
  paused_ = false;
  finished_ = false;
  SetControlText(this, IDC_PROGRESS_MESSAGE, CString());
  Layout();
  if (timerMode_) SetTimer(kProgressTimerId, kProgressTickMs);
  return TRUE;
}

void ProgressDialog::SetPercent(int32_t percent) {
  if (!percentMode_) {
    percentMode_ = true;
    duration_ = kPercentDuration;
    timerMode_ = false;
    if (m_hWnd) {
      KillTimer(kProgressTimerId);
      bar_.SetRange32(0, kPercentBarRange);
    }
  }
  elapsed_ = std::clamp(percent, 0, 100);
  // Before the window exists the value is only stored; Layout places the bar later.
  if (m_hWnd) bar_.SetPos(elapsed_ * kProgressBarStep);
}

void ProgressDialog::SetOperation(const CString &subject, int32_t kind) {
  subject_ = subject;
  kind_ = kind;
  finished_ = false;
  paused_ = false;
  elapsed_ = 0;
  // The restarting kinds run on time, so a dialog in percent mode returns to the timer here. Other
  // kinds keep the current mode.
  if ((kind == kProgressRestarting || kind == kProgressRestartingLong) && !timerMode_) {
    timerMode_ = true;
    percentMode_ = false;
    if (m_hWnd) SetTimer(kProgressTimerId, kProgressTickMs);
  }
  ApplyKind();
  if (m_hWnd) Layout();
}

void ProgressDialog::OnTimer(UINT_PTR id) {
  if (id == kProgressTimerId) {
    Tick();
  } else if (id == kProgressPauseTimerId) {
    KillTimer(kProgressPauseTimerId);
    elapsed_ = 0;
    // The only place that sets finished_: the wait ended by itself, not by Cancel or by a result.
    finished_ = true;
    OnCancel();
  }
}

void ProgressDialog::Tick() {
  // The timer keeps firing during a pause, but those ticks neither count nor ask the callback.
  if (paused_ || !timerMode_) return;
  ++elapsed_;
  bar_.StepIt();
  const bool goOn = !callback_ || callback_(context_);
  if (goOn && elapsed_ < Limit()) return;
  int lower = 0, upper = 0;
  bar_.GetRange(lower, upper);
  // The range follows the kind's duration, so a shorter tick limit or the callback can end the
  // wait with the bar partly filled; it jumps to full here.
  bar_.SetPos(upper);
  // The full bar stays a moment; posted results keep arriving meanwhile.
  KillTimer(kProgressTimerId);
  SetTimer(kProgressPauseTimerId, kProgressClosePauseMs);
}

void ProgressDialog::OnCancel() {
  KillTimer(kProgressTimerId);
  KillTimer(kProgressPauseTimerId);
  EndDialog(IDCANCEL);
  // A close command can still arrive after another close. closed_ is never cleared, so the parent
  // hears of it once per object.
  if (closed_) return;
  closed_ = true;
  if (m_pParentWnd) m_pParentWnd->PostMessage(WM_WD_PROGRESS_CLOSED, static_cast<WPARAM>(kind_), 0);
}

void ProgressDialog::OnCancelButton() {
  // Escape reaches here too: a disabled Cancel means the operation cannot
  // be cancelled.
  if (!IsControlEnabled(this, IDCANCEL)) return;
  KillTimer(kProgressTimerId);
  // A Cancel during the full-bar pause still counts, because OnCancel stops the pause timer before
  // it can set finished_.
  cancelled_ = true;
  finished_ = false;
  OnCancel();
}

void ProgressDialog::OnClose() {
  // Closed by the operation's result, which may go on to an alert or another
  // dialog: gone at once, not when its loop ends.
  if (GetSafeHwnd()) ShowWindow(SW_HIDE);
  OnCancel();
}

void ProgressDialog::OnPause() {
  paused_ = true;
}

void ProgressDialog::OnResume() {
  paused_ = false;
  cancelled_ = false;
  finished_ = false;
}

void ProgressDialog::OnRestart() {
  OnResume();
  elapsed_ = 0;
  // In percent mode the bar keeps its place until the next SetPercent.
  if (!percentMode_) bar_.SetPos(0);
}
