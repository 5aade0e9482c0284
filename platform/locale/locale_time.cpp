/*
 * Formats a time of day by passing the locale's own pattern to strftime_l, after spelling out
 * shorthand conversions so that the seconds can be cut from the pattern itself. The locale comes
 * from one atomic pointer shared by the setter and the formatter. The host name code shares
 * nothing with this and cuts by characters.
 */
#include "platform/locale/locale_time.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>

namespace {

// Holds the caller's pointer, not a copy: the string must stay alive while times are formatted.
std::atomic<const char *> gTimeLocale{nullptr};

// The locale's time format with %r, %T and %R spelt out.
std::string ExpandedTimeFormat(locale_t locale) {
  std::string format = nl_langinfo_l(T_FMT, locale);
  std::string expanded;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 == format.size()) {
      expanded += format[i];
      continue;
    }
    // Taking both characters at once keeps "%%T" a literal percent sign followed by T.
    const char conversion = format[++i];
    if (conversion == 'r') {
      expanded += nl_langinfo_l(T_FMT_AMPM, locale);
    } else if (conversion == 'T') {
      expanded += "%H:%M:%S";
    } else if (conversion == 'R') {
      expanded += "%H:%M";
    } else {
      expanded += '%';
      expanded += conversion;
    }
  }
  return expanded;
}

// Needs the expanded format, as it looks for a literal %S: "%I:%M:%S %p" becomes "%I:%M %p". In
// "%H%M%S" the M belongs to a conversion and stays.
void DropSeconds(std::string *format) {
  const size_t seconds = format->find("%S");
  if (seconds == std::string::npos) return;
  size_t start = seconds;
  // The separator before the seconds goes with them.
  if (start > 0 && (*format)[start - 1] != '%' && (start < 2 || (*format)[start - 2] != '%')) --start;
  format->erase(start, seconds + 2 - start);
}

}  // namespace

std::string GetTimeFormatW(int hour, int minute, int second, DWORD flags) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 61) return std::string();
  // Loaded once, so the fallback test below judges the same name that newlocale was given.
  const char *name = gTimeLocale.load();
  locale_t locale = newlocale(LC_TIME_MASK, name ? name : "", static_cast<locale_t>(nullptr));
  // A user's locale that is not installed falls back to the C one.
  if (locale == static_cast<locale_t>(nullptr) && !name) {
    locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  }
  if (locale == static_cast<locale_t>(nullptr)) return std::string();
  std::string format = ExpandedTimeFormat(locale);
  if (flags & TIME_NOSECONDS) DropSeconds(&format);
  struct tm time = {};
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  char text[128];
  // strftime_l gives 0 when the text does not fit, which makes the result empty.
  const size_t length = format.empty() ? 0 : strftime_l(text, sizeof text, format.c_str(), &time, locale);
  freelocale(locale);
  return std::string(text, length);
}

void SetTimeFormatLocale(const char *name) {
  gTimeLocale.store(name && name[0] ? name : nullptr);
}

std::string GetComputerNameW() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  std::string text(name);
  // Characters, not bytes: cut after the 64th UTF-8 lead byte.
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > kComputerNameLength) {
      text.resize(i);
      break;
    }
  }
  return text;
}
