// The wireless options page ('WOpt') on stations read from the simulated
// station: the region a configured station shows, the redraw after a
// region change, the next page by role, and the wide-channel setting each
// radio keeps.
#include <string>
#include <vector>

#include "assistant/pages/radio_settings.h"
#include "assistant/pages/wireless_options_page.h"
#include "station/handle/base_station_handle.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

// ShowPage builds the page from the session that ServeRegion filled, so the tests serve the
// station first.
class WirelessOptionsPageTest : public AssistantPagesTest {
 protected:
  // The offered regions are 0, 1 and 3 whatever the argument, so region has to be one of them for
  // the popup to have a matching item. A fatal assertion in the lambda ends just the lambda, not
  // the test that called it.
  void ServeRegion(int32_t region, const std::vector<const char *> &capabilities = {"802n"}, bool wide = false) {
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetCapabilities(sim, capabilities);
      if (wide) {
        ASSERT_EQ(sim.SetProperty(CodeOf("raWC"), kKVBooleanTrue), 0);
      }
      KVOwned regions;
      ASSERT_EQ(KVCreateFormatted(nullptr, regions.out(), "{regions=[{region=%i}{region=%i}{region=%i}]}", 0, 1, 3), 0);
      ASSERT_EQ(sim.SetProperty(CodeOf("syLR"), regions.get()), 0);
      SetNumber(sim, "syRe", region);
      // The number type passed below tells KVNumberCreate how wide the pointed-to value is, so the
      // variable has to stay an int16_t.
      int16_t fiveGigahertzN = 8;
      KVOwned mode(KVNumberCreate(nullptr, kKVNumberSInt16Type, &fiveGigahertzN));
      ASSERT_EQ(sim.SetProperty(CodeOf("raMd"), mode.get()), 0);
    });
  }
  AssistantWirelessOptionsPage *ShowPage() { return Show<AssistantWirelessOptionsPage>("WOpt"); }
  // Returns the item data, not the row, so region 3 gives 3 wherever it is listed. A null or other
  // control fails the cast and gives -1, as does a popup without a selection.
  static int32_t Selected(CWnd *control) {
    auto *popup = dynamic_cast<CComboBox *>(control);
    if (!popup || popup->GetCurSel() < 0) return -1;
    return static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
  }
};

TEST_F(WirelessOptionsPageTest, AConfiguredStationShowsItsStoredRegionAndShowingWritesNothing) {
  ServeRegion(3);
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Selected(Item(page, "syRe")), 3);
  // Filling the popup and selecting the stored region must not count as an edit.
  EXPECT_FALSE(session().HasUnsavedChanges());
  Shot("assistant_wireless_options.png");
}

TEST_F(WirelessOptionsPageTest, ARegionChangeIsStoredAndRedrawsKeepingTheDescription) {
  ServeRegion(3);
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  CWnd *description = page->layout.FindTextBlock("RadioCountryDescription", false);
  ASSERT_NE(description, nullptr);
  const std::string text = TextOf(description);
  const std::vector<int32_t> choices = Choices(Item(page, "syRe"));
  ASSERT_GE(choices.size(), 2u);
  // Takes a region that differs from the stored 3: the first choice, or the second when the first
  // is 3. The size check above makes choices[1] valid.
  const int32_t other = choices[0] == 3 ? choices[1] : choices[0];
  Choose(Item(page, "syRe"), other);
  ui::test::Pump();
  EXPECT_EQ(Int("syRe"), other);
  EXPECT_EQ(Selected(Item(page, "syRe")), other);
  // The text block and popup are looked up again after the pump, because a redraw may replace the
  // controls and leave earlier pointers stale.
  CWnd *kept = page->layout.FindTextBlock("RadioCountryDescription", false);
  EXPECT_EQ(TextOf(kept), text);
  EXPECT_FALSE(page->rebuilding);
}

// The name becomes part of the test's name, so it has to be unique in the suite and made of
// letters and digits.
struct RoleCase {
  const char *name;
  int32_t role;
  const char *next;
};

class WirelessOptionsNextTest : public WirelessOptionsPageTest, public testing::WithParamInterface<RoleCase> {};

TEST_P(WirelessOptionsNextTest, TheRoleChoosesTheNextPage) {
  const RoleCase &c = GetParam();
  ServeRegion(3);
  assistant().networkRole = c.role;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(Int("syRe"), 3);
}

INSTANTIATE_TEST_SUITE_P(Roles, WirelessOptionsNextTest,
                         testing::Values(RoleCase{"Roaming", kRoleExtendWired, "CnfC"},
                                         RoleCase{"Creating", kRoleCreate, "SWan"}),
                         [](const testing::TestParamInfo<RoleCase> &info) { return std::string(info.param.name); });

// A one-radio station: the wide-channel value survives the page's store.
TEST_F(WirelessOptionsPageTest, WideChannelsReachEveryFiveGigahertzRadio) {
  ServeRegion(3, {"802n", "WdCh", "RaMS"}, true);
  ASSERT_TRUE(session().HasSetting(C("raMd")));
  ASSERT_TRUE(session().SupportsSetting(C("raWC")));
  ASSERT_FALSE(session().HasUnsavedChanges());
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), "SWan");
  KVOwned radios(KVArrayCreateStandard());
  ASSERT_EQ(BaseStationHandle_List5GHzRadioIndexes(session().GetHandle(), radios.get()), 0);
  for (int32_t i = 0; i < KVArrayGetCount(radios.get()); ++i) {
    int32_t radio = -1;
    ASSERT_TRUE(KVNumberGetValue(KVArrayGetValueAtIndex(radios.get(), i), kKVNumberSInt32Type, &radio));
    std::string path;
    MakeRadioKeyPath(&path, radio, C("raWC"));
    // Starts false, so the value can be true only if the read at this radio's path delivered it.
    bool wide = false;
    EXPECT_EQ(session().GetBoolAtPath(path.c_str(), wide), 0) << path;
    EXPECT_TRUE(wide) << path;
  }
}

// Radios that differ in their wide-channel setting each keep their own,
// whichever holds it: Continue untouched records nothing, and a region
// changed on the page reaches the station without touching them.
struct WideRadiosCase {
  const char *name;
  bool wide24;  // the 2.4 GHz radio's raWC
  bool wide5;   // the 5 GHz radio's
};

class WirelessOptionsWideRadiosTest : public WirelessOptionsPageTest,
                                      public testing::WithParamInterface<WideRadiosCase> {};

TEST_P(WirelessOptionsWideRadiosTest, EachRadioKeepsItsOwnWideChannels) {
  const WideRadiosCase &c = GetParam();
  Serve(kSimProductSRP, [&](SimStation &sim) {
    SetCapabilities(sim, {"RsIN", "afup", "SySt", "wiPL", "802n", "WdCh", "RaMS"});
    KVOwned wifi;
    // The arguments fill the placeholders from left to right: raMd 3 and wide24 for radio 0, then
    // raMd 4 and wide5 for radio 1. WideOnlyAt24GHz therefore gives 3, true, 4, false.
    ASSERT_EQ(KVCreateFormatted(nullptr, wifi.out(), "{radios=[{raNm=Orchard;raMd=%iraWC=%b}{raNm=Orchard-5;raMd=%iraWC=%b}]}",
                                3, c.wide24, 4, c.wide5),
              0);
    ASSERT_EQ(sim.SetProperty(CodeOf("WiFi"), wifi.get()), 0);
    KVOwned regions;
    ASSERT_EQ(KVCreateFormatted(nullptr, regions.out(), "{regions=[{region=%i}{region=%i}]}", 0, 3), 0);
    ASSERT_EQ(sim.SetProperty(CodeOf("syLR"), regions.get()), 0);
    SetNumber(sim, "syRe", 3);
  });
  ASSERT_TRUE(session().HasSetting(C("raMd")));
  // Reads with kModeDevice to get the station's value instead of the edited one. The check is an
  // EXPECT because a fatal assertion cannot be used in a function that returns a value.
  const auto stationWide = [this](int32_t radio) {
    bool wide = false;
    EXPECT_EQ(session().GetBoolAtPath(MakeRadioKeyPath(radio, C("raWC")).c_str(), wide, kModeDevice), 0) << radio;
    return wide;
  };
  // Confirms the two radios really differ before the page is shown; otherwise the same checks at
  // the end would prove nothing.
  ASSERT_EQ(stationWide(0), c.wide24);
  ASSERT_EQ(stationWide(1), c.wide5);
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_FALSE(session().HasUnsavedChanges());

  // Region 0 is the other one served, so this makes a real edit and the write below has something
  // to send.
  Choose(Item(page, "syRe"), 0);
  ui::test::Pump();
  EXPECT_EQ(Next(page), "SWan");
  WriteAndReadBack();
  EXPECT_EQ(StationInt("syRe"), 0);
  EXPECT_EQ(stationWide(0), c.wide24);
  EXPECT_EQ(stationWide(1), c.wide5);
}

// The cases mirror each other, so copying one radio's value to the other fails in both directions:
// with true and false, radio 0 copied to radio 1 would turn the second check true.
INSTANTIATE_TEST_SUITE_P(Radios, WirelessOptionsWideRadiosTest,
                         testing::Values(WideRadiosCase{"WideOnlyAt24GHz", true, false},
                                         WideRadiosCase{"WideOnlyAt5GHz", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
