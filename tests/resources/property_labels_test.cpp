// Table 218 against the station's tables: a label for every property of the
// catalogue, a text for every value a choice list can offer, and the names of
// every product.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/catalog/choice_lists.h"
#include "station/model/base_station.h"
#include "station/model/code_classes.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_products.h"
#include "tests/support/settings_roundtrip.h"
#include "tests/support/string_files.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kPropertyLabels = 218;
constexpr uint32_t kBandwidthTexts = 549;
// The bits of a waCV value that select its text.
constexpr int32_t kConfigMethodTextMask = 0xFFF;
constexpr int32_t kZoneMissing = -1;

const std::map<std::string, std::string> &Labels() {
  static const auto *table = new std::map<std::string, std::string>(ReadStringTable(kPropertyLabels));
  return *table;
}

// A text in table 218, else in 549, as values are looked up.
bool HasText(const std::string &key) {
  static const auto *bandwidth = new std::map<std::string, std::string>(ReadStringTable(kBandwidthTexts));
  for (const auto *table : {&Labels(), bandwidth}) {
    auto found = table->find(key);
    if (found != table->end()) return !found->second.empty();
  }
  return false;
}

// Every capability a choice list asks for, so that the lists offer all they can.
const uint32_t kListCapabilities[] = {C("802a"), C("802n"), C("AChS"), C("AES-"), C("BSTA"), C("ChUp"),
                                      C("DWDS"), C("DisE"), C("DisW"), C("EnSt"), C("LEDC"), C("MCRt"),
                                      C("NTP-"), C("RaMS"), C("SDuW"), C("SysL"), C("TSN-"), C("TxPw"),
                                      C("WDS-"), C("WPA-"), C("dWDS"), C("gigE"), C("grWD"), C("i6NR"),
                                      C("ip6G"), C("ip6N"), C("sbDB"), C("tACL"), C("wiPL")};

struct FixtureStation {
  const char *file;
  bool allCapabilities;
};

const FixtureStation kFixtureStations[] = {
    {"choices/single_band.plist", false}, {"choices/single_band.plist", true},
    {"choices/dual_band.plist", false},   {"choices/dual_band.plist", true},
    {"settings_station.plist", false},    {"settings_dual_band.plist", false},
    {"settings_legacy.plist", false},     {"settings_single_radio.plist", false},
};

// code.value keys of every value the station's lists offer with all values shown.
void CollectValueKeys(BaseStation &station, std::set<std::string> *keys) {
  for (const PropertyDescriptor &descriptor : kPropertyDescriptors) {
    // Time zones are named by table 507 (a test of their own).
    if (descriptor.choiceList == ChoiceListId::None || descriptor.code == C("bsTZ")) continue;
    std::string code = PropertyCodeToString(descriptor.code);
    int32_t radios = IsRadioProperty(descriptor.code) ? std::max(station.GetRadioCount(), 1) : 1;
    for (int32_t radio = 0; radio < radios; ++radio) {
      std::string path = IsRadioProperty(descriptor.code) ? MakeRadioKeyPrefix(radio) + code : code;
      KVOwned list;
      if (Catalog_GetChoiceList(station, path.c_str(), list.out(), true) != 0 || list.get() == nullptr)
        continue;
      for (int32_t i = 0; i < KVArrayGetCount(list.get()); ++i) {
        int32_t value = 0;
        KVNumberGetValue(KVArrayGetValueAtIndex(list.get(), i), kKVNumberSInt32Type, &value);
        if (value == ChoiceListSeparator || value == kZoneMissing) continue;
        if (descriptor.code == C("waCV")) value &= kConfigMethodTextMask;
        keys->insert(code + "." + std::to_string(value));
      }
    }
  }
}

TEST(PropertyLabels, EveryCatalogueCodeHasALabel) {
  for (const PropertyDescriptor &descriptor : kPropertyDescriptors) {
    std::string code = PropertyCodeToString(descriptor.code);
    EXPECT_TRUE(HasText(code)) << code;
  }
}

TEST(PropertyLabels, EveryValueOfTheFixtureStationsListsHasAText) {
  std::set<std::string> keys;
  for (const FixtureStation &fixture : kFixtureStations) {
    SCOPED_TRACE(fixture.file);
    auto station = LoadStationFixture(fixture.file, FixtureStore::kThroughSettings);
    if (fixture.allCapabilities)
      for (uint32_t capability : kListCapabilities) station->AddCapability(capability);
    CollectValueKeys(*station, &keys);
  }
  EXPECT_GT(keys.size(), 100u);  // the lists were built
  for (const std::string &key : keys) EXPECT_TRUE(HasText(key)) << key;
}

TEST(PropertyLabels, EveryProductHasItsNamesAndArticle) {
  for (size_t i = 0; i < kWCPProductCount; ++i) {
    std::string id = std::to_string(kWCPProducts[i].productId);
    for (const char *prefix : {"syWD.", "bsSP."}) {
      std::string key = prefix + id;
      EXPECT_TRUE(HasText(key)) << key;
      auto article = Labels().find(key + ".useAlternateArticle");
      ASSERT_NE(article, Labels().end()) << key;
      EXPECT_TRUE(article->second == "0" || article->second == "1") << key;
    }
  }
}

}  // namespace
