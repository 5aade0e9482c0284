// The wireless options assistant (woMA) on a dual-band session read from the
// simulated station: the separate 5 GHz name, the group key timeout by
// mode, the country change, and whether there is anything to show at all.
#include <string>
#include <utility>
#include <vector>

#include "assistant/mini/wireless_options_page.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_format_builder.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"

namespace {

using four_char_codes::C;

class WirelessOptionsSimTest : public OptionPagesSimTest {
 protected:
  void SetUp() override {
    OptionPagesSimTest::SetUp();
    UseDualBand();
    for (const char *code : {"802n", "TxPw", "WdCh", "RaRo"}) AddCapability(code);
    ASSERT_EQ(BaseStationHandle_Get5GHzRadioIndex(session_->GetHandle()), 1);
  }
  static CWnd *FiveGHzName(MiniAssistant &sheet) {
    return sheet.GetActivePage()->GetDlgItem(C("raNm"));
  }
  static void ClickSeparate(MiniAssistant &sheet) {
    CWnd *box = sheet.GetActivePage()->GetDlgItem(IDC_SEPARATE_5GHZ_NAME);
    ASSERT_NE(box, nullptr);
    ui::test::Click(box);
    ui::test::Pump();
  }
};

TEST_F(WirelessOptionsSimTest, EqualNamesProposeTheNameMarkedFiveGHzWithin32Bytes) {
  struct {
    const char *name;
    const char *proposed;
  } cases[] = {
      {"Orchard", "Orchard (5 GHz)"},
      {"abcdefghijklmnopqrstuvwx", "abcdefghijklmnopqrstuvwx (5 GHz)"},  // 24 + 8: just fits
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijklmnopqrstuvwx (5 GHz)"},
      {"abcdefghijklmnopqrstuvwxyz012345", "abcdefghijklmnopqrstuvwx (5 GHz)"},
      // A cut never splits a character: "é" takes bytes 24 and 25.
      {"abcdefghijklmnopqrstuvwé", "abcdefghijklmnopqrstuvw (5 GHz)"},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.name);
    SetText("WiFi.radios.[0].raNm", each.name);
    SetText("WiFi.radios.[1].raNm", each.name);
    EXPECT_FALSE(RunWith("woMA", [&](MiniAssistant &sheet) {
      EXPECT_EQ(TextOf(&sheet), "Wireless Options");
      CWnd *field = FiveGHzName(sheet);
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(TextOf(field), each.name);
      EXPECT_FALSE(field->IsWindowEnabled());
      ClickSeparate(sheet);
      EXPECT_TRUE(field->IsWindowEnabled());
      EXPECT_EQ(TextOf(field), each.proposed);
      EXPECT_LE(TextOf(field).size(), 32u);
      End(sheet, IDCANCEL);
    }));
  }
}

TEST_F(WirelessOptionsSimTest, UncheckingShowsTheCommonNameAndFinishWritesIt) {
  SetText("WiFi.radios.[0].raNm", "Orchard");
  SetText("WiFi.radios.[1].raNm", "Orchard-5");
  EXPECT_TRUE(RunWith("woMA", [&](MiniAssistant &sheet) {
    // A closed network, explained.
    EXPECT_NE(Item(sheet, "raCl"), nullptr);
    EXPECT_EQ(Texts(sheet.GetActivePage()).count(LocalizedText(kGeneralTextsTable, "ConfirmClosed").ToUtf8()), 1u);
    CWnd *field = FiveGHzName(sheet);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(TextOf(field), "Orchard-5");
    EXPECT_TRUE(field->IsWindowEnabled());
    Shot(&sheet, "mini_wireless_options_page.png");
    ClickSeparate(sheet);
    EXPECT_EQ(TextOf(field), "Orchard");
    EXPECT_FALSE(field->IsWindowEnabled());
    End(sheet, ID_WIZFINISH);
  }));
  EXPECT_EQ(Text("WiFi.radios.[1].raNm"), "Orchard");
  EXPECT_EQ(Text("WiFi.radios.[0].raNm"), "Orchard");
}

// The station's own network names stay when the user changes neither the
// box nor the field: OK untouched, or after a change of the country only,
// with names of their own or the same name, on either radio order, and on
// radios that each work in both bands (the first radio then stands for
// either band).
TEST_F(WirelessOptionsSimTest, NamesTheUserLeftStayAsTheStationHoldsThem) {
  const struct {
    const char *name;
    const char *fiveGHzName;
    bool fiveGHzFirst;
    bool countryChanged;
    bool bothBands = false;
  } cases[] = {
      {"separate names, untouched", "Orchard Five", false, false},
      {"separate names, country changed", "Orchard Five", false, true},
      {"same name, country changed", "Orchard", false, true},
      {"separate names, 5 GHz first, untouched", "Orchard Five", true, false},
      {"separate names, 5 GHz first, country changed", "Orchard Five", true, true},
      {"separate names, both bands on each radio, untouched", "Orchard Five", false, false, true},
      {"separate names, both bands on each radio, country changed", "Orchard Five", false, true, true},
  };
  size_t reads = 2;
  size_t restarts = 0;
  auto readAgain = [&] {
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads));
    for (const char *code : {"sbDB", "802n", "TxPw", "WdCh", "RaRo"}) AddCapability(code);
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.name);
    // The station holds the names and the radios' bands.
    BaseStation *model = session_->GetHandle()->model;
    const int32_t five = each.fiveGHzFirst ? 0 : 1;
    for (int32_t radio : {0, 1}) {
      ASSERT_EQ(model->SetStringAtPath(MakeRadioKeyPath(radio, C("raNm")).c_str(),
                                       radio == five ? each.fiveGHzName : "Orchard", kModeDevice),
                0);
      const std::string bands = "WiFi.radios.[" + std::to_string(radio) + "].phymodes";
      const int32_t modes = each.bothBands ? kTwoGHzModes | kFiveGHzModes
                            : radio == five  ? kFiveGHzModes
                                             : kTwoGHzModes;
      ASSERT_EQ(model->SetIntAtPath(bands.c_str(), modes, kModeDevice), 0);
    }
    ASSERT_EQ(station_.SetProperty(C("WiFi"), session_->GetValue(C("WiFi"), kModeDevice)), 0);
    ASSERT_NO_FATAL_FAILURE(readAgain());
    ASSERT_EQ(BaseStationHandle_Get5GHzRadioIndex(session_->GetHandle()), each.bothBands ? 0 : five);
    KVOwned regions;
    ASSERT_EQ(KVCreateFormatted(nullptr, regions.out(), "{regions=[{region=%i}{region=%i}]}", 0, 3), 0);
    ASSERT_EQ(model->SetProperty(C("syLR"), regions.get(), kModeCurrent), 0);
    EXPECT_TRUE(RunWith("woMA", [&](MiniAssistant &sheet) {
      if (each.countryChanged) {
        auto *country = dynamic_cast<CComboBox *>(Item(sheet, "syRe"));
        ASSERT_NE(country, nullptr);
        ASSERT_GT(country->GetCount(), 1);
        ui::test::ChooseComboItem(country, country->GetCurSel() == 0 ? 1 : 0);
        ui::test::Pump();
      }
      End(sheet, ID_WIZFINISH);
    }));
    if (session_->HasUnsavedChanges()) {
      ASSERT_EQ(session_->WriteConfiguration(), 0);
      ASSERT_TRUE(station_.WaitForRestarts(++restarts));
    }
    ASSERT_NO_FATAL_FAILURE(readAgain());
    for (int32_t radio : {0, 1}) {
      std::string name;
      EXPECT_EQ(session_->GetStringAtPath(MakeRadioKeyPath(radio, C("raNm")).c_str(), &name, kModeDevice), 0);
      EXPECT_EQ(name, radio == five ? each.fiveGHzName : "Orchard") << radio;
    }
  }
}

// What the user does with the 5 GHz name, OK, written and read back: the
// station holds the name the field showed, and the 2.4 GHz radio its own.
TEST_F(WirelessOptionsSimTest, TheUsersFiveGHzNameReachesTheStation) {
  const struct {
    const char *name;
    const char *fiveGHzName;  // held before
    int clicks;               // on the separate name box
    const char16_t *typed;    // into the 5 GHz field, or null
    const char *written;
  } cases[] = {
      {"same name, box ticked", "Orchard", 1, nullptr, "Orchard (5 GHz)"},
      {"same name, box ticked and a name typed", "Orchard", 1, u"Meadow Fast", "Meadow Fast"},
      {"own name, box unticked", "Orchard Five", 1, nullptr, "Orchard"},
      {"own name, box unticked and ticked again", "Orchard Five", 2, nullptr, "Orchard Five"},
      {"own name, another typed", "Orchard Five", 0, u"Orchard Fast", "Orchard Fast"},
  };
  size_t reads = 2;
  size_t restarts = 0;
  auto readAgain = [&] {
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads));
    for (const char *code : {"sbDB", "802n", "TxPw", "WdCh", "RaRo"}) AddCapability(code);
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.name);
    BaseStation *model = session_->GetHandle()->model;
    for (int32_t radio : {0, 1}) {
      ASSERT_EQ(model->SetStringAtPath(MakeRadioKeyPath(radio, C("raNm")).c_str(),
                                       radio == 1 ? each.fiveGHzName : "Orchard", kModeDevice),
                0);
      const std::string bands = "WiFi.radios.[" + std::to_string(radio) + "].phymodes";
      ASSERT_EQ(model->SetIntAtPath(bands.c_str(), radio == 1 ? kFiveGHzModes : kTwoGHzModes, kModeDevice), 0);
    }
    ASSERT_EQ(station_.SetProperty(C("WiFi"), session_->GetValue(C("WiFi"), kModeDevice)), 0);
    ASSERT_NO_FATAL_FAILURE(readAgain());
    ASSERT_EQ(session_->DiscardChanges(), 0);
    EXPECT_TRUE(RunWith("woMA", [&](MiniAssistant &sheet) {
      for (int click = 0; click < each.clicks; ++click) ClickSeparate(sheet);
      if (each.typed) {
        CWnd *field = FiveGHzName(sheet);
        ASSERT_NE(field, nullptr);
        ASSERT_TRUE(field->IsWindowEnabled());
        field->SetWindowText(u"");
        ui::test::Type(field, each.typed);
        ui::test::Pump();
      }
      End(sheet, ID_WIZFINISH);
    }));
    if (session_->HasUnsavedChanges()) {
      ASSERT_EQ(session_->WriteConfiguration(), 0);
      ASSERT_TRUE(station_.WaitForRestarts(++restarts));
    }
    ASSERT_NO_FATAL_FAILURE(readAgain());
    for (int32_t radio : {0, 1}) {
      std::string name;
      EXPECT_EQ(session_->GetStringAtPath(MakeRadioKeyPath(radio, C("raNm")).c_str(), &name, kModeDevice), 0);
      EXPECT_EQ(name, radio == 1 ? each.written : "Orchard") << radio;
    }
  }
}

TEST_F(WirelessOptionsSimTest, TheGroupKeyTimeoutOnlyInCreatedNetworksWithWPA) {
  // Network mode 0 creates a network, 10 is a WDS main or remote, 1 joins
  // one, 3 turns the radio off. Security by the radios' kind of encryption:
  // 0 none (1), 2 WEP 128 (3), 3 WPA (4), 5 WPA2 with enterprise (12).
  struct {
    int32_t state;  // raSt
    int32_t wdsFlags;
    int32_t kind;  // raWM
    bool enterprise;
    int32_t networkMode;
    int32_t securityMode;
    bool shown;
  } cases[] = {
      {0, 0, 3, false, 0, 4, true},   {0, 0, 5, true, 0, 12, true},  {0, 1, 3, false, 10, 4, true},
      {0, 0, 2, false, 0, 3, false},  {0, 0, 0, false, 0, 1, false}, {1, 0, 3, false, 1, 4, false},
      {3, 0, 3, false, 3, 4, false},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(std::to_string(each.networkMode) + "/" + std::to_string(each.securityMode));
    SetInt("WiFi.radios.[*].raSt", each.state);
    SetInt("WiFi.radios.[*].wdFl", each.wdsFlags);
    SetInt("WiFi.radios.[*].raWM", each.kind);
    ASSERT_EQ(session_->SetBoolAtPath("WiFi.radios.[*].raEA", each.enterprise), 0);
    EXPECT_FALSE(RunWith("woMA", [&](MiniAssistant &sheet) {
      auto *page = dynamic_cast<WirelessOptionsMiniAssistantPage *>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->networkMode, each.networkMode);
      EXPECT_EQ(page->securityMode, each.securityMode);
      EXPECT_EQ(Item(sheet, "raKT") != nullptr, each.shown) << ui::test::Dump(page);
      End(sheet, IDCANCEL);
    }));
  }
}

// The country popup names each region of the station as its number stands
// in the region table: region 0 is the United States, not "None".
TEST_F(WirelessOptionsSimTest, TheCountryPopupNamesTheStationsRegions) {
  KVOwned regions;
  ASSERT_EQ(KVCreateFormatted(nullptr, regions.out(), "{regions=[{region=%i}{region=%i}{region=%i}]}", 0, 16, 36), 0);
  ASSERT_EQ(session_->GetHandle()->model->SetProperty(C("syLR"), regions.get(), kModeCurrent), 0);
  for (auto [region, shown] : {std::pair{0, "United States"}, std::pair{16, "Germany"}}) {
    SCOPED_TRACE(region);
    SetInt("syRe", region);
    EXPECT_FALSE(RunWith("woMA", [&](MiniAssistant &sheet) {
      auto *country = dynamic_cast<CComboBox *>(Item(sheet, "syRe"));
      ASSERT_NE(country, nullptr);
      std::vector<std::string> items;
      for (int i = 0; i < country->GetCount(); ++i) {
        CString text;
        country->GetLBText(i, text);
        items.push_back(text.ToUtf8());
      }
      EXPECT_EQ(items, (std::vector<std::string>{"Germany", "United Kingdom", "United States"}));
      EXPECT_EQ(TextOf(country), shown);
      End(sheet, IDCANCEL);
    }));
  }
}

// The country is written as soon as it is chosen, with every other control,
// and the page is built again for it; Cancel takes all of that back, OK
// keeps it.
TEST_F(WirelessOptionsSimTest, ACountryChangeWritesTheCountryAtOnceAndRebuilds) {
  KVOwned regions;
  ASSERT_EQ(KVCreateFormatted(nullptr, regions.out(), "{regions=[{region=%i}{region=%i}{region=%i}]}", 0, 1, 2), 0);
  ASSERT_EQ(session_->GetHandle()->model->SetProperty(C("syLR"), regions.get(), kModeCurrent), 0);
  // An edit made before the assistant opened stays whatever the end.
  SetText("syLo", "Attic");
  for (UINT button : {static_cast<UINT>(IDCANCEL), static_cast<UINT>(ID_WIZFINISH)}) {
    SCOPED_TRACE(button == IDCANCEL ? "Cancel" : "OK");
    const int32_t before = Int("syRe");
    const std::string ratePath = MakeRadioKeyPath(kEveryRadio, C("bsMu"));
    const int32_t rateBefore = Int(ratePath.c_str());
    int32_t rate = -1;
    int32_t chosen = -1;
    EXPECT_EQ(RunWith("woMA",
                      [&](MiniAssistant &sheet) {
                        auto *page = dynamic_cast<WirelessOptionsMiniAssistantPage *>(sheet.GetActivePage());
                        // A rate chosen before the country is stored with it.
                        auto *rates = dynamic_cast<CComboBox *>(Item(sheet, "bsMu"));
                        ASSERT_NE(rates, nullptr);
                        ASSERT_GT(rates->GetCount(), 1);
                        const int otherRate = rates->GetCurSel() == 0 ? 1 : 0;
                        ui::test::ChooseComboItem(rates, otherRate);
                        rate = static_cast<int32_t>(rates->GetItemData(otherRate));
                        auto *country = dynamic_cast<CComboBox *>(Item(sheet, "syRe"));
                        ASSERT_NE(country, nullptr);
                        ASSERT_GT(country->GetCount(), 1);
                        const size_t texts = Texts(page).size();
                        const int other = country->GetCurSel() == 0 ? 1 : 0;
                        ui::test::ChooseComboItem(country, other);
                        ui::test::Pump();
                        chosen = static_cast<int32_t>(country->GetItemData(other));
                        EXPECT_FALSE(page->countryChanging);
                        EXPECT_EQ(Int("syRe"), chosen) << "written before the end";
                        EXPECT_EQ(Int(ratePath.c_str()), rate) << "stored with the country";
                        // Rebuilt below the country: the same controls once each.
                        EXPECT_EQ(Item(sheet, "syRe"), country);
                        EXPECT_NE(FiveGHzName(sheet), nullptr);
                        EXPECT_EQ(Texts(page).size(), texts);
                        End(sheet, button);
                      }),
              button == ID_WIZFINISH);
    EXPECT_NE(chosen, before);
    const bool kept = button == ID_WIZFINISH;
    EXPECT_EQ(Int("syRe"), kept ? chosen : before);
    EXPECT_NE(rate, rateBefore);
    EXPECT_EQ(Int(ratePath.c_str()), kept ? rate : rateBefore);
    EXPECT_EQ(Text("syLo"), "Attic");
  }
  // What OK kept reaches the station.
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 3));
  EXPECT_EQ(Text("syLo"), "Attic");
}

// The radios' options reach every radio of the station: OK, the write, and
// the station read again.
TEST_F(WirelessOptionsSimTest, OKWritesTheRadioOptionsToEveryRadio) {
  // The value of each radio, as the station reported it; -1 for none.
  auto radioNumbers = [this](const char *code) {
    std::vector<int32_t> values;
    for (int radio = 0; radio < 2; ++radio) {
      int32_t value = -1;
      if (session_->GetIntAtPath(MakeRadioKeyPath(radio, CodeOf(code)).c_str(), &value, kModeDevice) != 0) value = -1;
      values.push_back(value);
    }
    return values;
  };
  auto radioFlags = [this](const char *code) {
    std::vector<bool> values;
    for (int radio = 0; radio < 2; ++radio) {
      bool value = false;
      values.push_back(session_->GetBoolAtPath(MakeRadioKeyPath(radio, CodeOf(code)).c_str(), value, kModeDevice) ==
                           0 &&
                       value);
    }
    return values;
  };
  // WPA, so that the group key timeout shows.
  SetInt("WiFi.radios.[*].raWM", 3);
  const std::string ratePath = MakeRadioKeyPath(kEveryRadio, C("bsMu"));
  const int32_t rateBefore = Int(ratePath.c_str());
  const std::vector<int32_t> powerBefore = radioNumbers("raPo");
  const std::vector<int32_t> timeoutBefore = radioNumbers("raKT");
  int32_t rate = -1;
  int32_t power = -1;
  EXPECT_TRUE(RunWith("woMA", [&](MiniAssistant &sheet) {
    for (auto [code, chosen] : {std::pair{"bsMu", &rate}, std::pair{"raPo", &power}}) {
      auto *popup = dynamic_cast<CComboBox *>(Item(sheet, code));
      ASSERT_NE(popup, nullptr) << code;
      const int other = popup->GetCurSel() == 0 ? 1 : 0;
      ui::test::ChooseComboItem(popup, other);
      *chosen = static_cast<int32_t>(popup->GetItemData(other));
    }
    for (const char *code : {"raCl", "raRo"}) {
      ASSERT_FALSE(Checked(sheet, code)) << code;
      Click(sheet, code);
    }
    ASSERT_NE(Item(sheet, "raKT"), nullptr);
    Retype(Item(sheet, "raKT"), u"7");
    End(sheet, ID_WIZFINISH);
  }));
  ASSERT_NE(rate, rateBefore);
  ASSERT_NE(std::vector<int32_t>(2, power), powerBefore);
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 3));
  AddCapability("sbDB");
  EXPECT_EQ(Int(ratePath.c_str()), rate);
  EXPECT_EQ(radioNumbers("raPo"), std::vector<int32_t>(2, power));
  EXPECT_EQ(radioFlags("raCl"), std::vector<bool>(2, true));
  EXPECT_EQ(radioFlags("raRo"), std::vector<bool>(2, true));
  const std::vector<int32_t> timeout = radioNumbers("raKT");
  EXPECT_EQ(timeout[0], timeout[1]);
  EXPECT_NE(timeout, timeoutBefore);
  EXPECT_EQ(timeout[0] % 7, 0) << timeout[0];
}

TEST_F(WirelessOptionsSimTest, HasOptionsForTellsWhetherAnyOptionApplies) {
  // Every wireless option belongs to a network the station creates; one
  // that joins a network or has its radio off has none, whatever the
  // security and the capabilities.
  struct {
    int32_t state;  // raSt: 0 create, 1 join, 3 radio off
    int32_t kind;   // raWM: 0 none, 3 WPA
    std::vector<const char *> removed;
    bool options;
  } cases[] = {
      {0, 3, {}, true},
      {0, 0, {"802n", "TxPw", "RaRo"}, true},  // the multicast rate is left
      {1, 3, {}, false},
      {1, 0, {}, false},
      {3, 3, {}, false},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(std::to_string(each.state) + "/" + std::to_string(each.kind));
    SetInt("WiFi.radios.[*].raSt", each.state);
    SetInt("WiFi.radios.[*].raWM", each.kind);
    for (const char *code : each.removed) session_->GetHandle()->model->RemoveCapability(CodeOf(code));
    MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
    EXPECT_EQ(sheet.HasOptionsFor(C("woMA")), each.options);
    for (const char *code : each.removed) AddCapability(code);
  }
}

TEST_F(WirelessOptionsSimTest, HasOptionsForAsksTheWirelessOptionsPage) {
  MiniAssistant sheet(session_.get(), IDS_MINI_ASSISTANT_CAPTION, nullptr, 0);
  EXPECT_TRUE(sheet.HasOptionsFor(C("woMA")));
  EXPECT_TRUE(sheet.HasOptionsFor(C("boMA")));
  // Without the page's maker there is nothing to show.
  MiniAssistantPageMaker maker = MiniAssistant::RegisterPageMaker(C("WOpt"), nullptr);
  EXPECT_FALSE(sheet.HasOptionsFor(C("woMA")));
  EXPECT_TRUE(sheet.HasOptionsFor(C("boMA")));
  MiniAssistant::RegisterPageMaker(C("WOpt"), maker);
}

}  // namespace
