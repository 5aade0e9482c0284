// CDateTimeCtrl ("SysDateTimePick32"): a date or, with DTS_TIMEFORMAT, a
// time field with up-down arrows, shown in a picture format of the
// platform's form ("hh':'mm tt", "HH:mm:ss", "dd MMM yyyy"). A change by the
// user sends DTN_DATETIMECHANGE to the parent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/ui_messages.h"
#include "platform/ui/ui_wnd.h"

struct SYSTEMTIME {
  uint16_t wYear;
  uint16_t wMonth;
  uint16_t wDayOfWeek;
  uint16_t wDay;
  uint16_t wHour;
  uint16_t wMinute;
  uint16_t wSecond;
  uint16_t wMilliseconds;
};

constexpr DWORD GDT_VALID = 0;
constexpr UINT DTM_FIRST = 0x1000;
constexpr UINT DTM_GETSYSTEMTIME = DTM_FIRST + 1;
constexpr UINT DTM_SETSYSTEMTIME = DTM_FIRST + 2;
constexpr UINT DTM_SETFORMATW = DTM_FIRST + 50;
constexpr UINT DTN_FIRST = 0u - 760u;
constexpr UINT DTN_DATETIMECHANGE = DTN_FIRST + 1;

struct NMDATETIMECHANGE {
  NMHDR nmhdr;
  DWORD dwFlags;
  SYSTEMTIME st;
};

class CDateTimeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);
  BOOL SetFormat(LPCWSTR format);
  DWORD GetTime(SYSTEMTIME *time) const;
  BOOL SetTime(const SYSTEMTIME *time);
};

namespace ui {
// The picture format in Qt's form ("hh':'mm tt" -> "hh':'mm AP").
std::u16string QtDateTimeFormat(std::u16string_view format);
}  // namespace ui
