// A station from a device-form property list of tests/station/fixtures, and
// reads and writes of its settings as compact XML texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "core/kv.h"
#include "core/kv_utilities.h"
#include "core/kv_xml.h"
#include "station/base_station.h"
#include "station/wcp_codes.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/kv_owned.h"

inline std::string FixturePath(const std::string &relative) {
  const char *root = getenv("WD_SOURCE_DIR");
  return std::string(root != nullptr ? root : ".") + "/" + relative;
}

inline std::unique_ptr<BaseStation> LoadSettingsStation(const char *name) {
  std::string path = FixturePath(std::string("tests/station/fixtures/") + name);
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  KVTypeRef plist = nullptr;
  EXPECT_EQ(KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), &plist), 0) << path;
  auto station = std::make_unique<BaseStation>();
  KVDictionaryIterator *iterator = nullptr;
  EXPECT_EQ(KVDictionaryIteratorCreate(plist, &iterator), 0);
  KVTypeRef key = nullptr, value = nullptr;
  while (iterator != nullptr && KVDictionaryIteratorNext(iterator, &key, &value)) {
    uint32_t code = 0;
    EXPECT_EQ(WCP_StringToCode(KVStringGetCStringPtr(key, kKVStringEncodingUTF8), -1, &code), 0);
    EXPECT_EQ(station->SetProperty(code, value, kModeDevice), 0);
  }
  free(iterator);
  KVRelease(plist);
  return station;
}

// The value at the path as compact XML, or "<error>" with its code.
inline std::string Read(BaseStation &station, const char *path, int32_t mode = kModeCurrent) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetPropertyAtPath(path, &value, mode);
  if (err != 0) return "<" + std::to_string(err) + ">";
  return value == nullptr ? "<null>" : CompactXML(value);
}

// Writes the value given as compact XML ("" for null); the setter's code.
inline int32_t Write(BaseStation &station, const char *path, const std::string &compact, int32_t mode = kModeCurrent) {
  Owned value(compact.empty() ? nullptr : ParseCompactXML(compact));
  return station.SetPropertyAtPath(path, value.object, mode);
}
