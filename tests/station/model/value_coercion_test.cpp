/*
 * Checks what form a setting's value takes when it is written, and when a setting applies to a
 * station at all. The coercion tests call CoerceValueForKeyPath with one value per row, then
 * repeat a few cases through the station's setters to see what is stored and sent. The
 * applicability tests build a station from a list of capabilities, store device values such as
 * raNA, raSt and raMd, and ask the station about key paths, default numbers and importable codes.
 */
#include "station/model/value_coercion.h"

#include <gtest/gtest.h>

#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "tests/support/kv_compact_xml.h"
#include "tests/support/station_builder.h"

namespace {

// One value offered to one path. A row with an error is finished once the error matches; in a row
// that succeeds, stored also says whether a new value has to be created.
struct CoercionCase {
  const char *path;
  const char *value;  // compact XML
  int32_t err;
  const char *stored;  // compact XML; null: the value itself
};

// The rule follows the setting and not the value alone: true becomes 1 for raMd and naFl, stays a
// boolean for raNA and is refused for 6aut and waCV. For raMd it is the same with and without the
// radio path in front.
TEST(ValueCoercion, StoredFormPerValueType) {
  const CoercionCase cases[] = {
      // 4: 16-bit number; a boolean becomes 1 or 0.
      {"WiFi.radios.[0].raMd", "<true/>", 0, "<integer>1</integer>"},
      {"raMd", "<false/>", 0, "<integer>0</integer>"},
      {"raMd", "<integer>5</integer>", 0, nullptr},
      {"raMd", "<string>5</string>", kBadArgumentErr, nullptr},
      // 5: a boolean only for a check box.
      {"naFl", "<true/>", 0, "<integer>1</integer>"},
      {"waCV", "<true/>", kBadArgumentErr, nullptr},
      {"waCV", "<integer>768</integer>", 0, nullptr},
      // 6: a number for a drop-down list, else a boolean.
      {"6aut", "<integer>1</integer>", 0, nullptr},
      {"6aut", "<true/>", kBadArgumentErr, nullptr},
      {"raNA", "<true/>", 0, nullptr},
      {"raNA", "<integer>1</integer>", kBadArgumentErr, nullptr},
      // Addresses: the zero forms are stored as empty text.
      {"laIP", "<string>0.0.0.0</string>", 0, "<string></string>"},
      {"laIP", "<string>10.0.1.1</string>", 0, nullptr},
      {"laIP", "<integer>0</integer>", kBadArgumentErr, nullptr},
      {"raMA", "<string>00:00:00:00:00:00</string>", 0, "<string></string>"},
      {"6Wad", "<string>::</string>", 0, "<string></string>"},
      {"syNm", "<string>Office</string>", 0, nullptr},
      {"syNm", "<integer>1</integer>", kBadArgumentErr, nullptr},
      {"feat", "<data>AAAA</data>", 0, nullptr},
      {"feat", "<string>x</string>", kBadArgumentErr, nullptr},
      {"pmTa", "<string>anything</string>", 0, nullptr},
      {"WiFi", "<array/>", 0, nullptr},
      {"WiFi", "<string>x</string>", kBadArgumentErr, nullptr},
      // A command is never stored.
      {"ssSN", "<integer>1</integer>", kNotTableErr, nullptr},
  };
  for (const CoercionCase &c : cases) {
    KVOwned value(ParseCompactXML(c.value));
    KVTypeRef stored = nullptr;
    bool created = false;
    EXPECT_EQ(CoerceValueForKeyPath(c.path, value.get(), &stored, &created), c.err)
        << c.path << " " << c.value;
    // After an error the outputs are not looked at.
    if (c.err != 0) continue;
    // The created flag must be true exactly when the stored form differs from the value given.
    EXPECT_EQ(created, c.stored != nullptr) << c.path;
    EXPECT_EQ(CompactXML(stored), c.stored != nullptr ? c.stored : c.value) << c.path;
    // An unchanged value is the caller's own object, already held by the KVOwned above; releasing
    // it here too would release it twice.
    if (created) KVRelease(stored);
  }
  // Both outputs start with the opposite of what is expected, so the checks prove that they are
  // written. A null value is accepted and stays null.
  KVTypeRef stored = kKVBooleanTrue;
  bool created = true;
  EXPECT_EQ(CoerceValueForKeyPath("syNm", nullptr, &stored, &created), 0);
  EXPECT_EQ(stored, nullptr);
  EXPECT_FALSE(created);
}

// The same rules seen from outside, through setters for a bare code and for a path, to show that a
// write cannot get round the coercion.
TEST(ValueCoercion, WritesStoreTheCoercedForm) {
  auto station = BuildStation({"wiPL"}, kSingleRadio);
  ASSERT_EQ(station->SetBoolAtPath("WiFi.radios.[0].raMd", true, kModeCurrent), 0);
  EXPECT_EQ(ValueAt(*station, "WiFi.radios.[0].raMd"), "<integer>1</integer>");

  // The zero address is kept as empty text and goes out as the zero address.
  ASSERT_EQ(station->SetStringProperty(CodeOf("laIP"), "0.0.0.0", kModeCurrent), 0);
  EXPECT_EQ(ValueAt(*station, "laIP"), "<string></string>");
  KVTypeRef wire = nullptr;
  bool converted = false;
  ASSERT_EQ(station->GetWireValue(CodeOf("laIP"), &wire, &converted, kModeCurrent), 0);
  EXPECT_EQ(CompactXML(wire), "<string>0.0.0.0</string>");
  // Only a converted wire value belongs to the caller.
  if (converted) KVRelease(wire);

  // A value of a type that cannot be coerced makes the setter fail: a number for a text setting,
  // then a text for a number.
  EXPECT_EQ(station->SetIntProperty(CodeOf("syNm"), 3, kModeCurrent), kBadArgumentErr);
  EXPECT_EQ(station->SetStringAtPath("WiFi.radios.[0].raMu", "fast", kModeCurrent), kBadArgumentErr);
}

// One question to a station: nat is stored as raNA and role as the first radio's raSt before the
// path is asked about.
struct ApplicableCase {
  const char *path;
  bool nat;
  int32_t role;
  bool applicable;
};

// The pairs of rows change one condition at a time. The path bsGN applies with NAT on and role 0,
// and is lost when NAT is off or when the role is 3; raMu is lost when the role goes from 0 to 1;
// syNm applies even with NAT off and role 3.
TEST(SettingApplicability, NetworkModeRules) {
  const ApplicableCase cases[] = {
      {"bsGN", true, 0, true},    {"bsGN", false, 0, false}, {"bsGN", true, 3, false},
      {"waSD", true, 0, true},    {"waSD", false, 0, false}, {"raMu", true, 0, true},
      {"raMu", true, 1, false},   {"bs8M", false, 2, false}, {"syNm", false, 3, true},
      {"WiFi.radios.[0].raCl", true, 0, true},             {"bsGD", true, 0, false},
  };
  for (const ApplicableCase &c : cases) {
    // Each row gets a new station with the same four capabilities, so only the path, NAT and role
    // differ between rows.
    auto station = BuildStation({"wiPL", "GstN", "SDuW", "MCRt"}, kSingleRadio);
    ASSERT_EQ(station->SetBoolProperty(CodeOf("raNA"), c.nat, kModeDevice), 0);
    ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].raSt", c.role, kModeDevice), 0);
    EXPECT_EQ(station->IsSettingApplicable(c.path), c.applicable) << c.path << " " << c.nat << " " << c.role;
  }
  // A capability the station lacks.
  auto plain = BuildStation({"wiPL"}, kSingleRadio);
  ASSERT_EQ(plain->SetBoolProperty(CodeOf("raNA"), true, kModeDevice), 0);
  EXPECT_FALSE(plain->IsSettingApplicable("bsGN"));
  // No path at all counts as applicable.
  EXPECT_TRUE(plain->IsSettingApplicable(nullptr));
}

// Runs twice with the same steps and only the region's ht40_5GHz flag changed, so a difference in
// raWC can come from nothing else.
TEST(SettingApplicability, WideChannelsFollowTheRegion) {
  for (bool wide : {false, true}) {
    auto station = BuildStation({"wiPL", "WdCh", "RaRo"}, kSingleRadio);
    std::string regulatory = std::string("<dict><key>regions</key><array><dict><key>region</key><integer>3</integer>") +
                             "<key>ht40_5GHz</key>" + (wide ? "<true/>" : "<false/>") + "</dict></array></dict>";
    KVOwned data(ParseCompactXML(regulatory));
    ASSERT_EQ(station->SetProperty(CodeOf("syLR"), data.get(), kModeDevice), 0);
    // Matches the region number in the table just stored, which makes that entry the one
    // GetRegionBool reads.
    ASSERT_EQ(station->SetIntProperty(CodeOf("syRe"), 3, kModeDevice), 0);
    ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].raMd", 5, kModeDevice), 0);
    EXPECT_EQ(station->IsSettingApplicable("raWC"), wide);
    EXPECT_EQ(station->GetRegionBool("ht40_5GHz"), wide);
    // 5 GHz without RRFG: the 2.4 GHz rule does not carry over.
    EXPECT_FALSE(station->IsSettingApplicable("raRo"));
    // The same station moves to another radio mode. Now raWC does not apply even where the region
    // allows wide channels, while raRo does.
    ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].raMd", 3, kModeDevice), 0);
    EXPECT_FALSE(station->IsSettingApplicable("raWC"));
    EXPECT_TRUE(station->IsSettingApplicable("raRo"));
  }
}

// A default can depend on other settings: raMu gives 2 at first and 6 once the same radio's raMd
// is 5.
TEST(SettingApplicability, DefaultNumbers) {
  auto station = BuildStation({"wiPL"}, kSingleRadio);
  int32_t number = -1;
  EXPECT_EQ(station->GetDefaultIntValue("SUFq", &number), 0);
  EXPECT_EQ(number, 604800);
  EXPECT_EQ(station->GetDefaultIntValue("WiFi.radios.[0].raMu", &number), 0);
  EXPECT_EQ(number, 2);
  ASSERT_EQ(station->SetIntAtPath("WiFi.radios.[0].raMd", 5, kModeCurrent), 0);
  EXPECT_EQ(station->GetDefaultIntValue("WiFi.radios.[0].raMu", &number), 0);
  EXPECT_EQ(number, 6);
  // A text setting succeeds with 0. The variable still held 6 from the check before, so the call
  // must have written it.
  EXPECT_EQ(station->GetDefaultIntValue("syNm", &number), 0);
  EXPECT_EQ(number, 0);
  // This path ends at the list of radios and not at a setting, so it has no default number.
  EXPECT_EQ(station->GetDefaultIntValue("WiFi.radios", &number), kBadArgumentErr);
  EXPECT_EQ(station->GetDefaultIntValue("syNm", nullptr), kBadArgumentErr);
}

// The refused codes include one that is no real setting name, so a code has to qualify before it
// is imported.
TEST(SettingApplicability, ImportableCodes) {
  auto station = BuildStation({"wiPL"});
  for (const char *code : {"syPW", "Prof", "hw01", "feat", "waMA", "zzzz"}) {
    EXPECT_FALSE(IsImportableCode(*station, CodeOf(code))) << code;
  }
  for (const char *code : {"syNm", "laIP", "bsGN", "raNm"}) EXPECT_TRUE(IsImportableCode(*station, CodeOf(code))) << code;
  // The catalogue marks the product id read-only, whatever the station's own.
  ASSERT_EQ(station->SetIntProperty(CodeOf("syWD"), 0, kModeDevice), 0);
  EXPECT_FALSE(IsImportableCode(*station, CodeOf("syWD")));
}

}  // namespace
