/*
 * Checks the lookup of descriptors by code: which row comes back, what an unknown code, a zero
 * code or a null output gives, and what the field and value-kind queries derive from a row. All
 * lookups of the process share one map, built on first use, so the first test depends on running
 * before the others. Outputs are often preset to a wrong value, which proves that the call wrote
 * them even when it failed.
 */
#include "station/catalog/catalog_lookup.h"

#include <gtest/gtest.h>

#include "core/base/four_char_code.h"

namespace {

using four_char_codes::C;

// Runs first in its process: the first lookup, whatever its entry point, builds the map.
TEST(CatalogLookup, FirstLookupBuildsTheMap) {
  EditorKind kind = EditorKind::None;
  EXPECT_EQ(Catalog_GetEditorKind(C("raNm"), &kind), 0);
  EXPECT_EQ(kind, EditorKind::TextField);
  // False means that this call did not build the map, since the lookup above already had.
  EXPECT_FALSE(Catalog_Initialize());
  EXPECT_FALSE(Catalog_BuildDescriptorMap());
}

// Compares addresses, not contents: the lookup hands out the table's own row, never a copy.
TEST(CatalogLookup, EveryRowIsFoundAtItsPlaceInTheTable) {
  for (const PropertyDescriptor &row : kPropertyDescriptors) {
    const PropertyDescriptor *found = nullptr;
    ASSERT_EQ(Catalog_GetDescriptor(row.code, &found), 0);
    EXPECT_EQ(found, &row);
  }
  for (uint32_t code : kCatalogIterationOrder) {
    const PropertyDescriptor *found = nullptr;
    EXPECT_EQ(Catalog_GetDescriptor(code, &found), 0);
  }
}

// An unknown code gives -5 and a null output -4. Zero is treated in two ways:
// Catalog_GetDescriptor answers -5 as for any unknown code, Catalog_GetEditorKind -4 as for a bad
// argument.
TEST(CatalogLookup, UnknownZeroAndNull) {
  const PropertyDescriptor *found = &kPropertyDescriptors[0];
  EXPECT_EQ(Catalog_GetDescriptor(C("raCj"), &found), -5);
  EXPECT_EQ(found, nullptr);
  found = &kPropertyDescriptors[0];
  EXPECT_EQ(Catalog_GetDescriptor(0, &found), -5);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(Catalog_GetDescriptor(C("raNm"), nullptr), -4);

  EditorKind kind = EditorKind::CheckBox;
  EXPECT_EQ(Catalog_GetEditorKind(C("raCj"), &kind), -5);
  EXPECT_EQ(kind, EditorKind::None);
  kind = EditorKind::CheckBox;
  EXPECT_EQ(Catalog_GetEditorKind(0, &kind), -4);
  EXPECT_EQ(kind, EditorKind::None);
  EXPECT_EQ(Catalog_GetEditorKind(C("raNm"), nullptr), -4);

  // The queries without a result code answer an unknown code with neutral values, so a caller
  // cannot tell it from a row that holds the same ones.
  EXPECT_EQ(Catalog_EditorKindOf(C("raCj")), EditorKind::None);
  EXPECT_FALSE(Catalog_IsReadOnly(C("raCj")));
  EXPECT_EQ(Catalog_GetRequiredCapability(C("raCj")), 0u);
}

// Both ways to the editor kind have to agree for each code. The required capability may be spelled
// like the property itself, as for 6trd.
TEST(CatalogLookup, FieldQueries) {
  const struct {
    const char code[5];
    EditorKind editor;
    bool readOnly;
    uint32_t capability;
  } cases[] = {
      {"syPW", EditorKind::SecretField, false, 0},
      {"raMA", EditorKind::DisplayOnly, true, 0},
      {"raNm", EditorKind::TextField, false, 0},  // settings-only flag alone is not read-only
      {"bsDP", EditorKind::None, true, 0},        // settings-only and read-only
      {"syIg", EditorKind::Compound, false, C("SySt")},
      {"bsTZ", EditorKind::PopupList, false, C("RTCl")},
      {"6trd", EditorKind::CheckBox, false, C("6trd")},
  };
  for (const auto &c : cases) {
    uint32_t code = C(c.code);
    EditorKind kind = EditorKind::None;
    EXPECT_EQ(Catalog_GetEditorKind(code, &kind), 0) << c.code;
    EXPECT_EQ(kind, c.editor) << c.code;
    EXPECT_EQ(Catalog_EditorKindOf(code), c.editor) << c.code;
    EXPECT_EQ(Catalog_IsReadOnly(code), c.readOnly) << c.code;
    EXPECT_EQ(Catalog_GetRequiredCapability(code), c.capability) << c.code;
  }
}

// A known code without a kind, such as raWE, and an unknown one, raCj, both give -5, so the result
// does not tell them apart.
TEST(CatalogLookup, ValueKinds) {
  const struct {
    const char code[5];
    int32_t result;
    ValueKind kind;
  } cases[] = {
      {"syNm", 0, ValueKind::String},
      {"raCl", 0, ValueKind::Byte},
      {"raLC", 0, ValueKind::UInt16},
      {"syFl", 0, ValueKind::UInt32},
      {"waIP", 0, ValueKind::IPv4Text},
      {"raMA", 0, ValueKind::MACText},
      {"feat", 0, ValueKind::CodeList},
      {"6Wad", 0, ValueKind::IPv6Text},
      {"sySt", 0, ValueKind::Dictionary},
      {"acTa", 0, ValueKind::AccessControlTable},
      {"pmTa", 0, ValueKind::PortMappingTable},
      {"wdLs", 0, ValueKind::WDSPeerTable},
      {"prnR", 0, ValueKind::PrinterTable},
      {"evtL", 0, ValueKind::EventLog},
      // Named codes take their own kind whatever their value type.
      {"bsGC", 0, ValueKind::BooleanObject},
      {"bsGE", 0, ValueKind::BooleanObject},
      {"bsGD", 0, ValueKind::GuestText},
      {"bsGN", 0, ValueKind::GuestText},
      {"bsGP", 0, ValueKind::GuestText},
      {"bsGS", 0, ValueKind::GuestSecurity},
      {"bsPS", 0, ValueKind::Status},
      {"bsSS", 0, ValueKind::Status},
      // Raw data, a table without a kind of its own, an unknown code.
      {"raWE", -5, ValueKind::None},
      {"PHYS", -5, ValueKind::None},
      {"Prof", -5, ValueKind::None},
      {"raCj", -5, ValueKind::None},
  };
  for (const auto &c : cases) {
    // Preset to EventLog so that the cases with -5 show the output being reset to None.
    ValueKind kind = ValueKind::EventLog;
    EXPECT_EQ(Catalog_GetValueKind(C(c.code), &kind), c.result) << c.code;
    EXPECT_EQ(kind, c.kind) << c.code;
  }
  EXPECT_EQ(Catalog_GetValueKind(C("syNm"), nullptr), -4);
}

}  // namespace
