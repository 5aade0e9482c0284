// msctls_progress32: a bar with a range, a position and a step, or a
// marquee that runs while it is on.
#include <QProgressBar>

#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_host.h"

namespace ui {
namespace {

// Kept apart from the QProgressBar because a running marquee sets the bar's own range to 0..0; the
// real range and position survive here and come back when it stops.
struct ProgressState {
  int lower = 0;
  int upper = 100;
  int position = 0;
  int step = 10;
  bool marquee = false;
};

// Creates the state on first use. The cast is unchecked, so record.state must hold nothing but a
// ProgressState for this class.
ProgressState &StateOf(WindowRecord &record) {
  if (!record.state) record.state = std::make_shared<ProgressState>();
  return *static_cast<ProgressState *>(record.state.get());
}

void Show(WindowRecord &record) {
  auto *bar = static_cast<QProgressBar *>(record.widget.data());
  ProgressState &state = StateOf(record);
  // Both are needed: the style permits a marquee and PBM_SETMARQUEE turns it on.
  if (state.marquee && (record.style & PBS_MARQUEE)) {
    // QProgressBar shows a busy indicator when minimum and maximum are both 0.
    bar->setRange(0, 0);
    return;
  }
  // An inverted range collapses to its lower end: lower 50 with upper 20 shows as 50..50.
  bar->setRange(state.lower, std::max(state.upper, state.lower));
  bar->setValue(state.position);
}

// Stores the position clamped to the range, refreshes the bar and returns the position before the
// change, which is what the PBM_ messages answer. The max keeps std::clamp's bounds in order, as
// it requires.
int SetPosition(WindowRecord &record, int position) {
  ProgressState &state = StateOf(record);
  int previous = state.position;
  state.position = std::clamp(position, state.lower, std::max(state.upper, state.lower));
  Show(record);
  return previous;
}

QWidget *CreateProgress(WindowRecord &record, QWidget *parent) {
  auto *bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setOrientation(record.style & PBS_VERTICAL ? Qt::Vertical : Qt::Horizontal);
  return bar;
}

// Returns true for a message handled here. Answers that report an old value are written to result
// before the state changes, so that order must stay.
bool ProgressProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  ProgressState &state = StateOf(record);
  switch (message) {
    case WM_NULL:
    case BM_SETSTYLE:
      Show(record);
      return true;
    case PBM_SETRANGE:
      *result = MAKELPARAM(static_cast<uint32_t>(state.lower), static_cast<uint32_t>(state.upper));
      // The cast to int16_t restores the sign: a lower limit of -5 arrives as 65531 and becomes -5
      // again.
      state.lower = static_cast<int16_t>(LOWORD(lParam));
      state.upper = static_cast<int16_t>(HIWORD(lParam));
      // Setting the same position again clamps it to the new range: 80 becomes 50 when the range
      // shrinks to 0..50.
      SetPosition(record, state.position);
      return true;
    case PBM_SETRANGE32:
      *result = MAKELPARAM(static_cast<uint32_t>(state.lower), static_cast<uint32_t>(state.upper));
      state.lower = static_cast<int>(wParam);
      state.upper = static_cast<int>(lParam);
      SetPosition(record, state.position);
      return true;
    case PBM_GETRANGE:
      *result = wParam ? state.lower : state.upper;
      return true;
    case PBM_SETPOS:
      *result = SetPosition(record, static_cast<int>(wParam));
      return true;
    case PBM_DELTAPOS:
      *result = SetPosition(record, state.position + static_cast<int>(wParam));
      return true;
    case PBM_GETPOS:
      *result = state.position;
      return true;
    case PBM_SETSTEP:
      *result = state.step;
      state.step = static_cast<int>(wParam);
      return true;
    case PBM_STEPIT: {
      int next = state.position + state.step;
      // Passing the upper end starts over at the lower one. With range 0..100 and step 10, 90 goes
      // to 100, while 95 would reach 105 and goes to 0. A negative step does not wrap; SetPosition
      // stops it at lower.
      if (next > state.upper) next = state.lower;
      *result = SetPosition(record, next);
      return true;
    }
    case PBM_SETMARQUEE:
      state.marquee = wParam != 0;
      Show(record);
      *result = TRUE;
      return true;
  }
  return false;
}

void DescribeProgress(const WindowRecord &record, std::string &line) {
  auto &state = *static_cast<const ProgressState *>(record.state.get());
  line += " pos=" + std::to_string(state.position) + " range=(" + std::to_string(state.lower) + "," +
          std::to_string(state.upper) + ")";
  if (state.marquee && (record.style & PBS_MARQUEE)) line += " marquee";
}

const WindowClass kProgressClass = {u"msctls_progress32", CreateProgress, ProgressProc,
                                    [] { return static_cast<CWnd *>(new CProgressCtrl); }, false, DescribeProgress};

}  // namespace

const WindowClass *ProgressWindowClass() {
  return &kProgressClass;
}

}  // namespace ui

BOOL CProgressCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"msctls_progress32", nullptr, style, rect, parent, id);
}

// Each limit travels in 16 bits of one LPARAM; SetRange32 sends them as two full parameters.
void CProgressCtrl::SetRange(short lower, short upper) {
  SendMessage(PBM_SETRANGE, 0, MAKELPARAM(static_cast<uint16_t>(lower), static_cast<uint16_t>(upper)));
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper);
}

void CProgressCtrl::GetRange(int &lower, int &upper) const {
  lower = static_cast<int>(SendMessage(PBM_GETRANGE, TRUE));
  upper = static_cast<int>(SendMessage(PBM_GETRANGE, FALSE));
}

int CProgressCtrl::SetPos(int position) {
  return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(position)));
}

int CProgressCtrl::GetPos() const {
  return static_cast<int>(SendMessage(PBM_GETPOS));
}

int CProgressCtrl::OffsetPos(int delta) {
  return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta)));
}

int CProgressCtrl::SetStep(int step) {
  return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step)));
}

// Returns the position before the step, not the one reached.
int CProgressCtrl::StepIt() {
  return static_cast<int>(SendMessage(PBM_STEPIT));
}

BOOL CProgressCtrl::SetMarquee(BOOL on, UINT intervalMs) {
  return static_cast<BOOL>(SendMessage(PBM_SETMARQUEE, on, intervalMs));
}
