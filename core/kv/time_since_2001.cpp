#include "core/kv/time_since_2001.h"

#include "core/kv/kv_errors.h"

int32_t GetSecondsSince2001(const struct tm *time, int64_t *seconds) {
  if (!seconds) return kParamErr;
  // UTC fields: timegm, as mktime would apply the local zone and summer time.
  struct tm epoch = {};
  epoch.tm_year = 101;
  epoch.tm_mday = 1;
  time_t since = timegm(&epoch);
  time_t at;
  if (time) {
    struct tm copy = *time;
    at = timegm(&copy);
    if (at == static_cast<time_t>(-1)) return kGenericErr;
  } else {
    at = ::time(nullptr);
  }
  if (since == static_cast<time_t>(-1) || at == static_cast<time_t>(-1)) return kGenericErr;
  if (at < since) return kRangeErr;
  *seconds = static_cast<int64_t>(at - since);
  return kNoErr;
}
