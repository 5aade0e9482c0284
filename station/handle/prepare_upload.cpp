/*
 * Makes the last edits to a station's model before its changes go to the device. PrepareForUpload
 * empties the change groups, updates the time zone and profiles where the station's capabilities
 * call for it, and then stamps the model with the time and the uploader's version. The steps run
 * in a fixed order, and the first error ends them with the earlier edits left in place. Both time
 * values come from one UploadTime, so they describe the same moment.
 */
#include "station/handle/prepare_upload.h"

#include <ctime>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "platform/sync/sync_clock.h"
#include "station/files/time_zones.h"
#include "station/model/base_station.h"
#include "station/model/base_station_internal.h"
#include "station/model/profiles.h"
#include "station/settings/apply_settings.h"

namespace {

using four_char_codes::C;

// 2001-01-01 00:00 in seconds since 1970.
constexpr int64_t kSecondsFrom1970To2001 = 978307200;

int32_t SetNumber(BaseStation &station, uint32_t code, int64_t number) {
  KVNumberRef made = nullptr;
  if (KVLNumberCreate(nullptr, number, &made) != 0 || made == nullptr) return kNoMemoryErr;
  KVOwned owned(made);
  return station.SetProperty(code, owned.get(), kModeCurrent);
}

int32_t StoreRestoreProfile(BaseStation &station) {
  KVTypeRef stored = nullptr;
  int32_t err = station.GetProperty(C("Prof"), &stored, kModeCurrent);
  if (err != 0) return err;
  if (!KVIsDictionary(stored)) return kNotPreparedErr;
  KVOwned restore;
  err = BuildProfileFromSettings(station, "restoreProfile", restore.out());
  if (err != 0) return err;
  KVOwned copy;
  // GetProperty may lend the device value itself. Edited in place, it would equal the value passed
  // to SetProperty, which would then see no change to keep, so a copy is edited.
  if (KVLCreateDeepCopy(stored, copy.out()) != 0) return kNoMemoryErr;
  KVOwned key(CreateKeyString("restoreProfile"));
  if (key.get() == nullptr || KVDictionarySetValue(copy.get(), key.get(), restore.get()) != 0) return kNoMemoryErr;
  return station.SetProperty(C("Prof"), copy.get(), kModeCurrent);
}

}  // namespace

// For example, UTC 978310800 with offset 3600 gives 978310800 + 3600 - 978307200 = 7200, which is
// 02:00 local time on the first day of 2001.
UploadTime UploadTime_At(int64_t utcSecondsSince1970, int64_t localOffsetSeconds) {
  UploadTime moment;
  moment.utcSecondsSince1970 = utcSecondsSince1970;
  moment.localSecondsSince2001 = utcSecondsSince1970 + localOffsetSeconds - kSecondsFrom1970To2001;
  time_t seconds = static_cast<time_t>(utcSecondsSince1970);
  tm utc{};
  moment.utcYear = gmtime_r(&seconds, &utc) != nullptr ? utc.tm_year + 1900 : 1970;
  return moment;
}

UploadTime UploadTime_Now() {
  int64_t now = SyncClock_WallTime() / 1000000;
  time_t seconds = static_cast<time_t>(now);
  tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    UploadTime moment = UploadTime_At(now, 0);
    moment.localSecondsSince2001 = -1;
    return moment;
  }
  return UploadTime_At(now, local.tm_gmtoff);
}

int32_t BaseStation::PrepareForUpload(const UploadTime &now) {
  // With no group open, RecordChange ignores the edits below, so they do not become part of a
  // group that can be reverted.
  ClearChangeGroups();
  int32_t err = ClearWANPortSpeedWithoutNAT(*this);
  if (err != 0) return err;
  if (HasCapability(C("RTCl"))) {
    err = MigrateTimeZone(*this);
    if (err != 0) return err;
  }
  if (HasCapability(C("Prof"))) {
    err = UpdateCurrentProfile();
    if (err != 0) return err;
  }
  // Must follow the Prof step, because it adds the restore profile to the Prof value which that
  // step has just updated.
  if (HasCapability(C("rsPr"))) {
    err = StoreRestoreProfile(*this);
    if (err != 0) return err;
  }
  err = SetBoolProperty(C("WAU "), true, kModeCurrent);
  if (err == 0) err = SetNumber(*this, C("ctim"), now.localSecondsSince2001);
  // time is written only from UTC year 2006 on, while ctim is written whatever the year.
  if (err == 0 && now.utcYear > 2005) err = SetNumber(*this, C("time"), now.utcSecondsSince1970);
  if (err == 0) err = SetStringProperty(C("lcVs"), kUploaderVersionText, kModeCurrent);
  return err;
}
