// Seconds since 1 January 2001 00:00:00 UTC.
#pragma once

#include <cstdint>
#include <ctime>

// `time` holds UTC fields (null: now). kRangeErr for a time before 2001, kGenericErr
// when a time cannot be converted.
int32_t GetSecondsSince2001(const struct tm *time, int64_t *seconds);
