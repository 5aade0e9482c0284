// Every setup assistant page that edits settings, shown on a configured
// station read from the simulated station and left with Continue untouched,
// on stations whose settings the controls cannot show exactly and of both
// kinds (settings written one by one, or as one dictionary): a page records
// no edit, and the station written and read back holds what it held.
#include <set>
#include <string>
#include <vector>

#include "platform/locale/locale_info.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/assistant/untouched_store.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;


// The pages, in the order of the assistant's flows, with what their Continue
// must store: the bridge page proposes bridge mode (the settings it makes),
// the choice pages store the role their default choice names (wireless off
// on JEWC, joining on JoEx). The pages whose Continue waits for the user's
// typing (passwords, addresses, a number to dial) are left out.
struct PageCase {
  const char *id;
  std::set<std::string> stores;
};
const PageCase kPages[] = {{"RJCC", {}},
                           {"JEWC", {"WiFi"}},
                           {"Wird", {}},
                           {"CrJo", {}},
                           {"NNam", {}},
                           {"WOpt", {}},
                           {"Brid", {"raDS", "raWB", "raNA"}},
                           {"GstN", {}},
                           {"Inet", {}},
                           {"IPoE", {}},
                           {"RCIn", {}},
                           {"Stor", {}},
                           {"Prnt", {}},
                           {"MeDr", {}},
                           {"JoEx", {"WiFi"}}};


struct StationShape {
  const char *name;
  bool dictionary;
  const char *domainName;  // syDN; null: the station has none
};

class AssistantPagesUntouchedTest : public AssistantPagesTest, public testing::WithParamInterface<StationShape> {
 protected:
  void SetUp() override {
    AssistantPagesTest::SetUp();
    SetComputerLocaleProvider(&kInGermany);
  }
  void TearDown() override {
    SetComputerLocaleProvider(nullptr);
    AssistantPagesTest::TearDown();
  }
  // A configured dual-band station: radios with names of their own, on
  // channels outside the region's lists, one with wide channels; region 3
  // of the regions 0 and 3.
  void ServeShaped() {
    const StationShape &shape = GetParam();
    Serve(kSimProductSRP, [&shape](SimStation &sim) {
      ASSERT_TRUE(SimProfile_AddDualBand(&sim));
      std::vector<const char *> features = {"RsIN", "afup", "SySt", "GstN", "wiPL", "sbDB", "WPA-", "AES-", "802n",
                                            "WdCh", "BSTA", "DWDS"};
      if (shape.dictionary) features.push_back("drTY");
      SetCapabilities(sim, features);
      KVOwned wifi;
      ASSERT_EQ(KVCreateFormatted(nullptr, wifi.out(),
                                  "{radios=[{raNm=%sraCh=%iphymodes=%iraWC=%braMd=%iraWM=%i}"
                                  "{raNm=%sraCh=%iphymodes=%iraWC=%braMd=%iraWM=%i}]}",
                                  "Orchard", 13, 0x0e, true, 3, 5, "Orchard Five", 165, 0x30, false, 4, 5),
                0);
      ASSERT_EQ(sim.SetProperty(CodeOf("WiFi"), wifi.get()), 0);
      KVOwned regions;
      ASSERT_EQ(KVCreateFormatted(nullptr, regions.out(),
                                  "{regions=[{region=%ig_only_channels=[%i%i%i]a_only_channels=[%i%i%i]}"
                                  "{region=%ig_only_channels=[%i%i%i]a_only_channels=[%i%i%i]}]}",
                                  0, 1, 6, 11, 36, 40, 44, 3, 1, 6, 11, 36, 40, 44),
                0);
      ASSERT_EQ(sim.SetProperty(CodeOf("syLR"), regions.get()), 0);
      SetNumber(sim, "syRe", 3);
      SetNumber(sim, "ctim", 1700000000);
      if (shape.domainName) {
        SetText(sim, "syDN", shape.domainName);
      } else {
        sim.RemoveProperty(CodeOf("syDN"));
      }
    });
  }
  // The edits but those of the codes given.
  std::string Edits(const std::set<std::string> &but) {
    std::string codes;
    for (uint32_t code : session().GetHandle()->model->ListChangedCodes()) {
      if (but.count(PropertyCodeToString(code))) continue;
      codes += PropertyCodeToString(code) + "=" + CompactXML(session().GetValue(code, kModeChanged)) + " ";
    }
    return codes;
  }
  KVTypeRef Held() { return KVCreateDeepCopy(nullptr, session().GetHandle()->model->deviceValues); }
};

TEST_P(AssistantPagesUntouchedTest, ContinueUntouchedOnEveryPageRecordsNothing) {
  ASSERT_NO_FATAL_FAILURE(ServeShaped());
  KVOwned before(Held());
  for (const PageCase &c : kPages) {
    SCOPED_TRACE(c.id);
    AssistantConfigPage *page = assistant().CreatePage(CodeOf(c.id));
    ui::test::Pump();
    ASSERT_NE(page, nullptr);
    const std::string next = Next(page);
    EXPECT_EQ(Edits(c.stores), "") << "next " << next;
    ASSERT_EQ(session().DiscardChanges(), 0);
  }
  ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
  KVOwned after(Held());
  EXPECT_EQ(SettingsChangedByWrite(before.get(), after.get()), "");
}

INSTANTIATE_TEST_SUITE_P(Stations, AssistantPagesUntouchedTest,
                         testing::Values(StationShape{"domain_name", false, "attic"},
                                         StationShape{"domain_name_dictionary", true, "attic"},
                                         StationShape{"no_domain_name", false, nullptr},
                                         StationShape{"no_domain_name_dictionary", true, nullptr}),
                         [](const testing::TestParamInfo<StationShape> &info) { return std::string(info.param.name); });

}  // namespace
