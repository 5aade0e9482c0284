// Table cases of the WAN and service validators: a station whose unset
// values read as the catalogue defaults, with one radio in WiFi (or none: flat radio values), the
// capabilities and values a case names; the problems of validating codes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/model/base_station.h"
#include "station/validation/validation.h"
#include "station/wcp/wcp_property_types.h"
#include "tests/support/kv_compact_xml.h"

// One value: compact XML at a key path, stored as read from the device
// (mode 2) or as a change (mode 0).
struct CaseValue {
  std::string path;
  std::string compact;
  int32_t mode = kModeDevice;
};

inline CaseValue Text(const std::string &path, const std::string &text) {
  return {path, "<string>" + text + "</string>"};
}
inline CaseValue Number(const std::string &path, int64_t number) {
  return {path, "<integer>" + std::to_string(number) + "</integer>"};
}
inline CaseValue Flag(const std::string &path, bool on) {
  return {path, on ? "<true/>" : "<false/>"};
}
inline CaseValue Changed(CaseValue value) {
  value.mode = kModeCurrent;
  return value;
}

struct ValidatorCase {
  const char *name;
  std::string capabilities;  // four-character codes separated by blanks
  std::vector<CaseValue> values;
  std::vector<const char *> codes;  // validated with Catalog_ValidateCode
  std::set<std::string> expected;   // "property problem"
  bool flatRadio = false;           // no WiFi: radio values are top-level
};

inline void SetCapabilities(BaseStation &station, const std::string &codes) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 4 <= codes.size(); i += 5) bytes.insert(bytes.end(), codes.begin() + i, codes.begin() + i + 4);
  KVOwned data(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
  ASSERT_EQ(station.SetProperty(four_char_codes::C("feat"), data.get(), kModeDevice), 0);
}

inline void SetValue(BaseStation &station, const CaseValue &value) {
  KVOwned object(ParseCompactXML(value.compact));
  ASSERT_NE(object.get(), nullptr) << value.path;
  ASSERT_EQ(station.SetPropertyAtPath(value.path.c_str(), object.get(), value.mode), 0) << value.path;
}

// One radio creating a WPA2 Personal network without RADIUS.
inline constexpr char kOneRadio[] =
    "<dict><key>radios</key><array><dict>"
    "<key>raNm</key><string>Home</string><key>raSt</key><integer>0</integer>"
    "<key>raWM</key><integer>5</integer><key>raEA</key><false/><key>raFl</key><integer>0</integer>"
    "<key>raI1</key><string></string><key>raAu</key><integer>1812</integer><key>raSe</key><string></string>"
    "<key>raI2</key><string></string><key>raU2</key><integer>1812</integer><key>raS2</key><string></string>"
    "<key>acEn</key><false/>"
    "</dict></array></dict>";

inline std::unique_ptr<BaseStation> MakeCaseStation(const ValidatorCase &c) {
  auto station = std::make_unique<BaseStation>();
  if (!c.flatRadio) SetValue(*station, {"WiFi", kOneRadio});
  SetCapabilities(*station, c.capabilities);
  for (const CaseValue &value : c.values) SetValue(*station, value);
  return station;
}

inline std::string Code(uint32_t code) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[i] = static_cast<char>(code >> (24 - 8 * i));
  return text;
}

// The problems of validating the codes, each "property problem".
inline std::set<std::string> Problems(BaseStation &station, const std::vector<const char *> &codes) {
  size_t count = 0;
  ProblemRecord *array = nullptr;
  for (const char *code : codes) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(code[i]);
    Catalog_ValidateCode(station, value, &count, &array);
  }
  std::set<std::string> problems;
  for (size_t i = 0; i < count; ++i) problems.insert(Code(array[i].propertyCode) + " " + Code(array[i].problemCode));
  free(array);
  return problems;
}

inline void RunValidatorCases(const std::vector<ValidatorCase> &cases) {
  for (const ValidatorCase &c : cases) {
    SCOPED_TRACE(c.name);
    auto station = MakeCaseStation(c);
    EXPECT_EQ(Problems(*station, c.codes), c.expected);
  }
}
