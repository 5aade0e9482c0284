/*
 * Answers two questions about the computer, its time zone and its user's country, from the C
 * library or from an installed provider. The public functions read the shared provider pointer on
 * each call and use the system's answer when the provider, or its function for that question, is
 * null.
 */
#include "platform/locale/locale_info.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <atomic>

namespace {

std::atomic<const ComputerLocaleProvider *> gProvider{nullptr};

// Offset east of UTC in seconds and the daylight-saving flag at noon UTC of
// the day.
bool OffsetOn(int year, int month, long *offset, bool *isDST) {
  tm day{};
  day.tm_year = year - 1900;
  day.tm_mon = month;
  day.tm_mday = 1;
  day.tm_hour = 12;
  time_t when = timegm(&day);
  tm local{};
  if (when == static_cast<time_t>(-1) || localtime_r(&when, &local) == nullptr) return false;
  *offset = local.tm_gmtoff;
  *isDST = local.tm_isdst > 0;
  return true;
}

BOOL SystemTimeZone(TIME_ZONE_INFORMATION *information) {
  // localtime_r need not read the TZ setting itself, so it is loaded here first.
  tzset();
  time_t now = time(nullptr);
  tm today{};
  if (localtime_r(&now, &today) == nullptr) return FALSE;
  long january = 0, july = 0;
  bool januaryDST = false, julyDST = false;
  if (!OffsetOn(today.tm_year + 1900, 0, &january, &januaryDST) ||
      !OffsetOn(today.tm_year + 1900, 6, &july, &julyDST)) {
    return FALSE;
  }
  // Whichever of January and July is without daylight saving gives the standard offset, which
  // covers both hemispheres. New York has -18000 s in January and -14400 s in July: Bias is 300
  // and DaylightBias -60. A zone without daylight saving gets a DaylightBias of 0.
  long standard = januaryDST && !julyDST ? july : january;
  long daylight = januaryDST ? january : julyDST ? july : standard;
  information->Bias = static_cast<LONG>(-standard / 60);
  information->StandardBias = 0;
  information->DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
  return TRUE;
}

bool SystemCountry(std::string *code) {
  // The empty name takes the locale from the environment, without changing the locale of the
  // process.
  locale_t locale = newlocale(LC_ADDRESS_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return false;
  const char *text = nl_langinfo_l(_NL_ADDRESS_COUNTRY_AB3, locale);
  bool found = text != nullptr && text[0] != '\0';
  // Copied before freelocale, because the text belongs to the locale object.
  if (found) code->assign(text);
  freelocale(locale);
  return found;
}

}  // namespace

BOOL GetTimeZoneInformation(TIME_ZONE_INFORMATION *information) {
  if (information == nullptr) return FALSE;
  const ComputerLocaleProvider *provider = gProvider.load();
  if (provider != nullptr && provider->timeZone != nullptr) return provider->timeZone(information);
  return SystemTimeZone(information);
}

bool GetUserCountryISO3(std::string *code) {
  if (code == nullptr) return false;
  const ComputerLocaleProvider *provider = gProvider.load();
  if (provider != nullptr && provider->country != nullptr) return provider->country(code);
  return SystemCountry(code);
}

void SetComputerLocaleProvider(const ComputerLocaleProvider *provider) {
  // Only the pointer is kept, so the provider must outlive its use here.
  gProvider.store(provider);
}
