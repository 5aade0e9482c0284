/*
 * Reads and edits single values by their path in the station's properties. ReadSettingMemberInt
 * builds on ReadSettingMember, which checks the object's class first, while ChangeSettingBits uses
 * the station's integer calls.
 */
#include "station/settings/settings_fields.h"

#include "core/kv/kv.h"
#include "station/model/base_station.h"
#include "station/common/station_errors.h"

int32_t ChangeSettingBits(BaseStation &station, const std::string &path, uint32_t setMask, uint32_t clearMask,
                          int32_t mode) {
  int32_t bits = 0;
  int32_t err = station.GetIntAtPath(path.c_str(), &bits, mode);
  if (err != 0) return err;
  // Clearing comes before setting, so a bit in both masks ends up set: 0x5 with clear 0x4 and set
  // 0x6 gives 0x7.
  uint32_t changed = (static_cast<uint32_t>(bits) & ~clearMask) | setMask;
  return station.SetIntAtPath(path.c_str(), static_cast<int32_t>(changed), mode);
}

int32_t ReadSettingMember(BaseStation &station, const char *path, KVTypeID expected, KVTypeRef *outValue,
                          int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path, &value, mode);
  if (err != 0) return err;
  if (KVGetTypeID(value) != expected) return kAbsentErr;
  *outValue = value;
  return 0;
}

int32_t ReadSettingMemberInt(BaseStation &station, const char *path, int32_t *outValue, int32_t mode) {
  KVTypeRef value = nullptr;
  int32_t err = ReadSettingMember(station, path, kKVNumberTypeID, &value, mode);
  if (err != 0) return err;
  // A number that does not convert to 32 bits gives kSizeErr, which keeps it apart from an absent
  // one.
  return KVNumberGetValue(value, kKVNumberSInt32Type, outValue) ? 0 : kSizeErr;
}
