// The edits made to a station's model just before its changes are written to
// the device (BaseStation::PrepareForUpload, base_station.h). The moment is
// passed in, so that callers and tests decide which clock it comes from.
// Same thread rules as the station.
#pragma once

#include <cstdint>

// The version text this program writes into lcVs.
inline constexpr char kUploaderVersionText[] = "551.10";

struct UploadTime {
  // Local time in seconds since 2001-01-01 00:00; -1 when unavailable.
  int64_t localSecondsSince2001 = -1;
  // UTC seconds since 1970-01-01.
  int64_t utcSecondsSince1970 = 0;
  // The UTC year of utcSecondsSince1970.
  int32_t utcYear = 1970;
};

// Now, from the process clock (SyncClock_WallTime) and the local time zone.
UploadTime UploadTime_Now();
// The moment of UTC seconds since 1970 with the local offset in seconds east
// of UTC.
UploadTime UploadTime_At(int64_t utcSecondsSince1970, int64_t localOffsetSeconds);
