/*
 * Shows a date or time picker as a Qt editor, driven by the DTM_ messages that the CDateTimeCtrl
 * methods send. Formats are rewritten from the platform's letters to Qt's on the way in, and
 * values cross as SYSTEMTIME in both directions. A change reaches the parent as DTN_DATETIMECHANGE
 * unless record.state is set, which marks the time while DTM_SETSYSTEMTIME is changing the value.
 */
#include "platform/ui/ui_date_time.h"

#include <QDateTimeEdit>

#include "platform/ui/ui_host.h"
#include "platform/ui/ui_toolbar_private.h"

namespace ui {

// Walks the format once and copies what needs no change, so h:mm tt becomes h:mm AP.
std::u16string QtDateTimeFormat(std::u16string_view format) {
  std::u16string out;
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c == u'\'') {
      size_t end = format.find(u'\'', i + 1);
      // An unclosed quote runs to the end of the format.
      if (end == std::u16string_view::npos) end = format.size() - 1;
      out += format.substr(i, end - i + 1);
      i = end;
      continue;
    }
    // Left as it is, t would make Qt show the time zone.
    if (c == u't') {
      bool twice = i + 1 < format.size() && format[i + 1] == u't';
      out += twice ? u"AP" : u"A";
      if (twice) ++i;
      continue;
    }
    if (c == u'g') continue;  // eras are not shown
    out += c;
  }
  return out;
}

namespace {

// Tab leaves the picker for the next control, as it leaves any other
// control; Left and Right move between its fields.
class DateTimeWidget : public QDateTimeEdit {
 public:
  explicit DateTimeWidget(QWidget *parent) : QDateTimeEdit(parent) {}

 protected:
  // Calls QWidget's version directly, since QDateTimeEdit's would move Tab to the next field
  // inside the picker.
  bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

QDateTimeEdit *EditOf(const WindowRecord &record) {
  return static_cast<QDateTimeEdit *>(record.widget.data());
}

QWidget *CreateDateTime(WindowRecord &record, QWidget *parent) {
  auto *edit = new DateTimeWidget(parent);
  edit->setTimeSpec(Qt::LocalTime);
  // DTS_TIMEFORMAT has more than one bit and shares one with DTS_UPDOWN on the platform, so the
  // whole mask is compared; a nonzero test would take an up-down date picker for a time picker.
  edit->setDisplayFormat((record.style & DTS_TIMEFORMAT) == DTS_TIMEFORMAT ? "h:mm:ss AP" : "d/M/yyyy");
  edit->setCalendarPopup(!(record.style & DTS_UPDOWN) && (record.style & DTS_TIMEFORMAT) != DTS_TIMEFORMAT);
  HWND hwnd = record.hwnd;
  QObject::connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [hwnd](const QDateTime &value) {
    WindowRecord *changed = RecordOf(hwnd);
    if (!changed || changed->state) return;  // set by the program
    NMDATETIMECHANGE change{{nullptr, 0, DTN_DATETIMECHANGE}, GDT_VALID, {}};
    QDate date = value.date();
    QTime time = value.time();
    // Qt counts Monday as 1 to Sunday as 7, SYSTEMTIME Sunday as 0 to Saturday as 6; the remainder
    // by 7 turns 7 into 0 and leaves the other days alone.
    change.st = SYSTEMTIME{static_cast<uint16_t>(date.year()),          static_cast<uint16_t>(date.month()),
                           static_cast<uint16_t>(date.dayOfWeek() % 7), static_cast<uint16_t>(date.day()),
                           static_cast<uint16_t>(time.hour()),          static_cast<uint16_t>(time.minute()),
                           static_cast<uint16_t>(time.second()),        0};
    // change lives on the stack, so the parent may use it only during the call.
    NotifyParent(*changed, &change.nmhdr);
  });
  return edit;
}

bool DateTimeProc(WindowRecord &record, UINT message, WPARAM, LPARAM lParam, LRESULT *result) {
  QDateTimeEdit *edit = EditOf(record);
  switch (message) {
    case DTM_SETFORMATW:
      if (lParam) edit->setDisplayFormat(ToQString(QtDateTimeFormat(reinterpret_cast<LPCWSTR>(lParam))));
      *result = TRUE;
      return true;
    case DTM_GETSYSTEMTIME: {
      auto *out = reinterpret_cast<SYSTEMTIME *>(lParam);
      if (!out) return true;
      QDate date = edit->date();
      QTime time = edit->time();
      *out = SYSTEMTIME{static_cast<uint16_t>(date.year()),          static_cast<uint16_t>(date.month()),
                        static_cast<uint16_t>(date.dayOfWeek() % 7), static_cast<uint16_t>(date.day()),
                        static_cast<uint16_t>(time.hour()),          static_cast<uint16_t>(time.minute()),
                        static_cast<uint16_t>(time.second()),        static_cast<uint16_t>(time.msec())};
      *result = GDT_VALID;
      return true;
    }
    case DTM_SETSYSTEMTIME: {
      auto *in = reinterpret_cast<const SYSTEMTIME *>(lParam);
      if (!in) return true;
      QDateTime value(QDate(in->wYear, in->wMonth, in->wDay),
                      QTime(in->wHour, in->wMinute, in->wSecond, in->wMilliseconds));
      // An impossible date, such as 31 February, leaves the picker as it was. wDayOfWeek is not
      // read.
      if (!value.isValid()) return true;
      // The signal fires inside setDateTime, so the flag must be set before it and cleared after;
      // if it stayed set, the user's later changes would go unreported.
      record.state = std::make_shared<int>(0);  // quiet while the program sets it
      edit->setDateTime(value);
      record.state.reset();
      *result = TRUE;
      return true;
    }
  }
  return false;
}

void DescribeDateTime(const WindowRecord &record, std::string &line) {
  line += " value=\"" + EditOf(record)->text().toStdString() + "\"";
}

const WindowClass kDateTimeClass = {u"SysDateTimePick32",
                                    CreateDateTime,
                                    DateTimeProc,
                                    [] { return static_cast<CWnd *>(new CDateTimeCtrl); },
                                    false,
                                    DescribeDateTime};

}  // namespace

const WindowClass *DateTimeWindowClass() {
  return &kDateTimeClass;
}

}  // namespace ui

BOOL CDateTimeCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"SysDateTimePick32", nullptr, style, rect, parent, id);
}

BOOL CDateTimeCtrl::SetFormat(LPCWSTR format) {
  return static_cast<BOOL>(SendMessage(DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format)));
}

// Compare the answer with GDT_VALID rather than testing for nonzero: that constant is 0 on the
// platform.
DWORD CDateTimeCtrl::GetTime(SYSTEMTIME *time) const {
  return static_cast<DWORD>(SendMessage(DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(time)));
}

BOOL CDateTimeCtrl::SetTime(const SYSTEMTIME *time) {
  return static_cast<BOOL>(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(time)));
}
