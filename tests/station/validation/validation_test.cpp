/*
 * Exercises the settings validation from single problem records up to a run over the whole
 * catalogue order. Most tests load a fresh dual-band station, change values with compact XML at a
 * key path, then validate a four-character code and compare the text keys of the problems found.
 * The problem list is a count and a heap array that the validation calls extend, so a list passed
 * to several calls collects their records in order. Returned errors are checked apart from
 * problems, because an empty list can mean either valid settings or a validation that failed.
 */
#include "station/validation/validation.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/kv/kv_xml.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/model/key_paths.h"
#include "station/validation/problem_lists.h"
#include "tests/station/settings/settings_station_fixture.h"

namespace {

// The problem's text key as text.
std::string TextKey(const ProblemRecord &record) {
  // The C string belongs to the key object, so it is copied into the returned std::string while
  // the key is still held.
  KVOwned key(Catalog_ProblemTextKey(record));
  const char *text = key.get() != nullptr ? KVStringGetCStringPtr(key.get(), kKVStringEncodingUTF8) : nullptr;
  // A record without a readable key gives a visible marker, so a comparison fails with a message
  // instead of building a string from null.
  return text != nullptr ? text : "<none>";
}

using four_char_codes::C;

// A problem list freed when the test scope ends.
struct Problems {
  // Count and array change together: zero and null are the empty list that the first added record
  // starts from.
  size_t count = 0;
  ProblemRecord *array = nullptr;
  // Freeing null does nothing, so an empty list needs no special case. A copy would share the
  // array and free it a second time, so pass this struct by reference or by its fields.
  ~Problems() { free(array); }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (size_t i = 0; i < count; ++i) keys.push_back(TextKey(array[i]));
    return keys;
  }
};

// Starts a new list for each call, so one validation's problems never show up in the next. A
// caller that passes no result sees just the problems and cannot tell a failed validation from a
// clean one.
std::vector<std::string> Validate(BaseStation &station, uint32_t code, int32_t *result = nullptr) {
  Problems problems;
  int32_t err = Catalog_ValidateCode(station, code, &problems.count, &problems.array);
  if (result != nullptr) *result = err;
  return problems.Keys();
}

std::unique_ptr<BaseStation> DualBand() {
  return LoadStationFixture("validation_dual_band.plist");
}

// Both prefixes end in a dot so that a property code can be appended directly: radio 1 and raNm
// give WiFi.radios.[1].raNm. In this fixture index 1 is the 2.4 GHz radio.
constexpr char kRadio0[] = "WiFi.radios.[0].";
constexpr char kRadio1[] = "WiFi.radios.[1].";

std::string At(const char *prefix, const char *name) {
  return std::string(prefix) + name;
}

// Four adds leave three records: the second syNm with gErA is dropped but still returns 0, while
// syNm with gErC is kept because the property and problem codes are compared as a pair.
TEST(ProblemRecords, AddingKeepsOrderAndRefusesDuplicatePairs) {
  Problems p;
  EXPECT_EQ(Catalog_AddProblemRecord(&p.count, &p.array, C("syNm"), ProblemCode::gErA), 0);
  EXPECT_EQ(Catalog_AddProblemRecord(&p.count, &p.array, C("raNm"), ProblemCode::gErA), 0);
  EXPECT_EQ(Catalog_AddProblemRecord(&p.count, &p.array, C("syNm"), ProblemCode::gErA), 0);
  EXPECT_EQ(Catalog_AddProblemRecord(&p.count, &p.array, C("syNm"), ProblemCode::gErC), 0);
  EXPECT_EQ(p.Keys(), (std::vector<std::string>{"syNm.A", "raNm.A", "syNm.C"}));
  EXPECT_EQ(Catalog_AddProblemRecord(nullptr, &p.array, C("syNm"), ProblemCode::gErA), kBadArgumentErr);
  EXPECT_EQ(Catalog_AddProblemRecord(&p.count, nullptr, C("syNm"), ProblemCode::gErA), kBadArgumentErr);
}

// A general problem is shortened to its last letter, so gErC on syNm reads syNm.C; a specific one
// keeps its full code, as in syPW.pubP.
TEST(ProblemRecords, TextKeys) {
  EXPECT_EQ(TextKey({C("syNm"), C("gErC")}), "syNm.C");
  EXPECT_EQ(TextKey({C("bsSK"), C("iWPA")}), "bsSK.iWPA");
  EXPECT_EQ(TextKey({C("syPW"), C("pubP")}), "syPW.pubP");
  EXPECT_EQ(TextKey({C("raNm"), C("gErH")}), "raNm.H");
}

// The extra parentheses around the first iterator keep the line from being parsed as a function
// declaration. A file that cannot be opened gives an empty string, not an error.
std::string ReadResource(const char *relative) {
  std::ifstream file(FixturePath(relative), std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Every code has the key of its kind, and that key has a text in its table.
TEST(ProblemRecords, EveryCodeHasItsTextInItsStringTable) {
  // Slot 0 holds table 242 and slot 1 holds table 549; the lookup in the loop below depends on
  // this order.
  KVOwned tables[2];
  const char *files[2] = {"resources/strings/242.plist", "resources/strings/549.plist"};
  for (int i = 0; i < 2; ++i) {
    std::string bytes = ReadResource(files[i]);
    ASSERT_EQ(KVLXMLReadBytes(nullptr, bytes.data(), bytes.size(), tables[i].out()), 0) << files[i];
  }
  // Catches a problem code that is listed twice in the table.
  std::set<uint32_t> seen;
  for (const ProblemCodeInfo &info : kProblemCodes) {
    uint32_t code = static_cast<uint32_t>(info.code);
    std::string name = PropertyCodeToString(code);
    EXPECT_TRUE(seen.insert(code).second) << name;
    // For a code abcd the key is abcd when generic, abcd.description when ignorable and vErr.abcd
    // otherwise. Generic is tested first and would win if both flags were set.
    std::string expected = info.generic ? name : info.ignorable ? name + ".description" : "vErr." + name;
    EXPECT_EQ(info.textKey, expected);
    EXPECT_EQ(info.generic, name.starts_with("gEr"));
    KVTypeRef table = tables[info.stringTable == 549 ? 1 : 0].get();
    KVOwned key(KVStringCreateWithCString(nullptr, info.textKey, kKVStringEncodingUTF8));
    KVTypeRef text = KVDictionaryGetValue(table, key.get());
    // Stops the test here, since the text is read just below for generic codes.
    ASSERT_NE(text, nullptr) << info.textKey;
    if (info.generic) {
      // Generic texts must hold a quoted %s placeholder.
      EXPECT_NE(std::string(KVStringGetCStringPtr(text, kKVStringEncodingUTF8)).find("\"%s\""), std::string::npos);
    }
    // An ignorable problem has two entries: the description checked above and a title under the
    // bare code.
    if (info.ignorable) {
      KVOwned title(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
      EXPECT_NE(KVDictionaryGetValue(table, title.get()), nullptr) << name;
    }
    // Compares addresses: the lookup must return this very table entry, not an equal copy.
    EXPECT_EQ(ProblemCode_Find(code), &info);
  }
  EXPECT_EQ(ProblemCode_Find(C("zzzz")), nullptr);
}

TEST(ProblemIgnoreList, OnlyListedCodesAreIgnored) {
  auto station = DualBand();
  const uint32_t status[] = {C("pubP"), C("opNW"), C("nDNS"), C("waSN"), C("waCF")};
  for (uint32_t code : status) EXPECT_FALSE(Catalog_IsProblemIgnored(*station, code));
  // The last entry has no code key, so this also checks that such an entry does not stop the five
  // others from being found.
  ASSERT_EQ(Write(*station, "syIg",
                  "<dict><key>problems</key><array><dict><key>code</key><string>pubP</string></dict>"
                  "<dict><key>code</key><string>opNW</string></dict><dict><key>code</key><string>nDNS</string>"
                  "</dict><dict><key>code</key><string>waSN</string></dict><dict><key>code</key>"
                  "<string>waCF</string></dict><dict><key>other</key><true/></dict></array></dict>"),
            0);
  for (uint32_t code : status) EXPECT_TRUE(Catalog_IsProblemIgnored(*station, code));
  EXPECT_FALSE(Catalog_IsProblemIgnored(*station, C("gErA")));
  EXPECT_FALSE(Catalog_IsProblemIgnored(*station, C("iWPA")));

  // A list that is not one, and no list at all.
  ASSERT_EQ(Write(*station, "syIg", "<dict><key>problems</key><string>pubP</string></dict>"), 0);
  // The string spells the very code asked for, yet nothing is ignored, because problems must be an
  // array.
  EXPECT_FALSE(Catalog_IsProblemIgnored(*station, C("pubP")));
  ASSERT_EQ(Write(*station, "syIg", "<dict/>"), 0);
  EXPECT_FALSE(Catalog_IsProblemIgnored(*station, C("pubP")));
}

TEST(ProblemIgnoreList, IgnoredDefaultPasswordIsReportedAgainOnceRemoved) {
  auto station = DualBand();
  // The password is set once and stays; from here on just the ignore list and the capability
  // change, so they alone explain the differing results.
  ASSERT_EQ(station->SetStringProperty(C("syPW"), StationConstants_Get()->factoryPassword, kModeCurrent), 0);
  EXPECT_EQ(Validate(*station, C("syPW")), std::vector<std::string>{"syPW.pubP"});
  const char *ignored = "<dict><key>problems</key><array><dict><key>code</key><string>pubP</string></dict>"
                        "</array></dict>";
  ASSERT_EQ(Write(*station, "syIg", ignored), 0);
  EXPECT_TRUE(Validate(*station, C("syPW")).empty());
  ASSERT_EQ(Write(*station, "syIg", "<dict><key>problems</key><array/></dict>"), 0);
  EXPECT_EQ(Validate(*station, C("syPW")), std::vector<std::string>{"syPW.pubP"});
  // Only on stations that report their status.
  ASSERT_EQ(station->RemoveCapability(C("SySt")), 0);
  // The ignore list is still empty at this point, so the missing problem is due to the removed
  // capability.
  EXPECT_TRUE(Validate(*station, C("syPW")).empty());
}

TEST(ValidationDispatch, TwoEmptyRadioNamesGiveOneProblem) {
  auto station = DualBand();
  ASSERT_EQ(Write(*station, At(kRadio0, "raNm").c_str(), "<string></string>"), 0);
  ASSERT_EQ(Write(*station, At(kRadio1, "raNm").c_str(), "<string></string>"), 0);
  // Both radios yield the pair raNm and gErA, and the list refuses the second. Validating bsRN
  // reaches the same rule and reports under raNm as well.
  EXPECT_EQ(Validate(*station, C("raNm")), std::vector<std::string>{"raNm.A"});
  EXPECT_EQ(Validate(*station, C("bsRN")), std::vector<std::string>{"raNm.A"});
}

TEST(ValidationDispatch, WDSIsValidatedOnlyOnThe2GHzRadio) {
  auto station = DualBand();
  // The expectations below rely on radio 1 being the 2.4 GHz one, so a changed fixture fails here
  // first.
  ASSERT_EQ(station->Get2GHzRadioIndex(), 1);
  // The 5 GHz radio (0) has six peers and WDS in WPA2 Enterprise: not looked at.
  ASSERT_EQ(Write(*station, At(kRadio0, "raEA").c_str(), "<true/>"), 0);
  EXPECT_EQ(Validate(*station, C("wdLs")), std::vector<std::string>{"wdLs.w1Nd"});
  EXPECT_TRUE(Validate(*station, C("bsWM")).empty());
  ASSERT_EQ(Write(*station, At(kRadio1, "raEA").c_str(), "<true/>"), 0);
  // The same flag that had no effect on radio 0 now counts, and the problem is filed under bsSM
  // although bsWM was validated.
  EXPECT_EQ(Validate(*station, C("bsWM")), std::vector<std::string>{"bsSM.wdEn"});
}

TEST(ValidationDispatch, CodesThatRunNothingAndUnknownCodes) {
  auto station = DualBand();
  // Values that would be wrong if they were looked at.
  ASSERT_EQ(Write(*station, At(kRadio1, "raLC").c_str(), "<integer>0</integer>"), 0);
  for (uint32_t code : {C("raLC"), C("raLF"), C("raPx"), C("raTr")}) {
    // Starts nonzero so that the 0 checked below must come from the call.
    int32_t err = -1;
    EXPECT_TRUE(Validate(*station, code, &err).empty()) << PropertyCodeToString(code);
    EXPECT_EQ(err, 0) << PropertyCodeToString(code);
  }
  int32_t err = 0;
  EXPECT_TRUE(Validate(*station, C("zzzz"), &err).empty());
  EXPECT_EQ(err, kBadArgumentErr);
  Problems p;
  // The validator is looked up by the last part of the path, and an unknown code there is a bad
  // argument, unlike a known property that merely has no validator.
  EXPECT_EQ(Catalog_RunValidator(*station, "WiFi.radios.[0].zzzz", &p.count, &p.array), kBadArgumentErr);
  // A descriptor without a validator.
  EXPECT_EQ(Catalog_RunValidator(*station, "syWD", &p.count, &p.array), 0);

  // Without radios no per-radio validator runs.
  ASSERT_EQ(Write(*station, "WiFi", "<dict><key>radios</key><array/></dict>"), 0);
  // The error variable still holds kBadArgumentErr from above, so the 0 expected next shows that
  // an empty radio array counts as success.
  EXPECT_TRUE(Validate(*station, C("raNm"), &err).empty());
  EXPECT_EQ(err, 0);
}

TEST(ValidationDispatch, AReadErrorStopsTheRadioLoop) {
  auto station = DualBand();
  // Radio 0 cannot be read; radio 1 would give ktTS.
  // Written into the radios in place, past coercion.
  KVTypeRef wifi = nullptr;
  // The value is edited in place below, so the change lands in the station's own dictionary
  // without another property write.
  ASSERT_EQ(station->GetProperty(C("WiFi"), &wifi, kModeCurrent), 0);
  KVOwned wrong(ParseCompactXML("<dict/>"));
  ASSERT_EQ(KVSetValueAtKeyPath(wifi, "radios.[0].raWM", wrong.get()), 0);
  ASSERT_EQ(Write(*station, At(kRadio1, "raKT").c_str(), "<integer>300</integer>"), 0);
  int32_t err = 0;
  EXPECT_TRUE(Validate(*station, C("raKT"), &err).empty());
  // The error from radio 0 is returned and the loop ends, so the ktTS of radio 1 is never
  // recorded.
  EXPECT_EQ(err, kSizeErr);
  ASSERT_EQ(Write(*station, At(kRadio1, "wdLs").c_str(), "<string>peer</string>"), 0);
  EXPECT_TRUE(Validate(*station, C("wdLs"), &err).empty());
  // The peer list of the 2.4 GHz radio is now a string, and the type error reaches the caller
  // without a problem record.
  EXPECT_EQ(err, kTypeErr);
}

// Every code of the catalogue's order, each code's result ignored: what a
// validation of all settings reports.
std::vector<std::string> ValidateAll(BaseStation &station) {
  // One list serves the whole run, so a pair reported by two codes is kept once, at the place
  // where it first appeared.
  Problems problems;
  for (uint32_t code : kCatalogIterationOrder) Catalog_ValidateCode(station, code, &problems.count, &problems.array);
  return problems.Keys();
}

// The fixture's problems, in the catalogue's order. Validators registered
// later add theirs here.
TEST(FullValidation, DualBandFixtureGivesExactlyItsProblems) {
  auto station = DualBand();
  // Compares the full ordered list, so an extra problem, a missing one or a changed catalogue
  // order fails the test.
  EXPECT_EQ(ValidateAll(*station), (std::vector<std::string>{
                                       "slvl.slLI",   // level 9
                                       "raKT.ktTS",   // 300 seconds on the 5 GHz radio
                                       "wdLs.w1Nd",   // WDS on the 2.4 GHz radio without peers
                                       "bsGN.gnRn",   // the 2.4 GHz guest network named like the radio
                                   }));
}

}  // namespace
