// Reads and writes of a station's settings as compact XML texts, for the
// tests of the sharing, guest and system settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/model/base_station.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/settings_roundtrip.h"

inline std::string FixturePath(const std::string &relative) {
  const char *root = getenv("WD_SOURCE_DIR");
  return std::string(root != nullptr ? root : ".") + "/" + relative;
}

inline std::unique_ptr<BaseStation> LoadSettingsStation(const char *name) {
  return LoadStationFixture(name);
}

// The value at the path as compact XML, or "<error>" with its code.
inline std::string Read(BaseStation &station, const char *path, int32_t mode = kModeCurrent) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path, &value, mode);
  if (err != 0) return "<" + std::to_string(err) + ">";
  return value == nullptr ? "<null>" : CompactXML(value);
}

// Writes the value given as compact XML ("" for null); the setter's code.
inline int32_t Write(BaseStation &station, const char *path, const std::string &compact,
                     int32_t mode = kModeCurrent) {
  KVOwned value(compact.empty() ? nullptr : ParseCompactXML(compact));
  return station.SetPropertyAtPath(path, value.get(), mode);
}
