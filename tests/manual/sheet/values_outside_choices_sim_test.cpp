// Every popup setting of the catalogue that the station can hold, held by
// the station outside the popup's choices (a setting derived from other
// codes through those codes): the read keeps what the station holds, the
// popup shows it as the station's item with nothing pending, also once
// opened and closed, an Update of another field of its tab leaves it on the
// station, and only the user's choice replaces it. On a station that writes its settings element by
// element and on one that writes them as one dictionary.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/layout/layout_manager.h"
#include "core/kv/kv_format_builder.h"
#include "manual/pages/config_page.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/catalog/catalog_lookup.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_property_types.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/support/combo_choice.h"

namespace {

using four_char_codes::C;

// A number the station holds under a code.
struct Held {
  const char *code;
  int32_t value;
};

// How the station holds a setting outside its popup's choices (the codes
// behind it; none: the setting's own code at kOutside) and what else it
// holds so that the popup is shown; the bits of the setting a choice sets,
// the others being the station's own; whether the popup's full list names
// the value, which is then shown by its name rather than as the station's.
struct OutsideCase {
  const char *setting;
  std::vector<Held> held;
  std::vector<Held> context;
  uint32_t chosenBits = 0xFFFFFFFF;
  bool named = false;
};

constexpr int32_t kOutside = 77;
// waIn and waCV of an internet connection over PPPoE and over a modem.
const std::vector<Held> kPPPoE = {{"waIn", 16}, {"waCV", 0x900}};
const std::vector<Held> kModem = {{"waIn", 4}, {"waCV", 0x900}};

// The settings whose codes put them outside their choices in a way of their
// own, or that need more of the station to be shown and chosen; every other
// popup setting with a code of its own is that code at kOutside.
const std::vector<OutsideCase> kCases = {
    {"bsSM", {{"raWM", kOutside}}, {}},
    // WEP and WPA alone, which a station of this product is not offered.
    {"bsSM", {{"raWM", 1}}, {}, 0xFFFFFFFF, true},
    {"bsSM", {{"raWM", 2}}, {}, 0xFFFFFFFF, true},
    {"bsSM", {{"raWM", 3}, {"raEA", 0}}, {}, 0xFFFFFFFF, true},
    {"bsRC", {{"raCA", 0}, {"raCh", kOutside}}, {}},
    {"bsRC", {{"raCA", 0}, {"raCh", 14}}, {{"raMd", 2}}},  // only where the radio mode is 802.11b alone
    {"bsRM", {{"raNA", 1}, {"raDS", 0}}, {}},
    {"bsMu", {{"raMu", kOutside}}, {}},
    {"bs8M", {{"raMd", 4}}, {}},  // a 5 GHz mode on a 2.4 GHz radio
    {"bsIC", {{"waIn", kOutside}}, {}},
    {"bsIC", {{"waIn", 4}, {"waCV", 0x900}}, {{"hw01", 1}}},  // a modem on a station without one
    {"bsNM", {{"raSt", kOutside}}, {}},
    // No connection kind (bits 8 to 11) but bits of the station's own,
    // which a choice keeps beside the kind chosen.
    {"waCV", {{"waCV", kOutside}}, {}, 0xF00},
    {"moID", {}, kModem},
    {"moMP", {}, kModem},
    {"peID", {}, {{"waIn", 16}, {"waCV", 0x900}, {"peAC", 1}, {"peSC", 0}}},
    {"pdID", {}, {{"pdFl", 1}}},
    {"pdMC", {}, {{"pdFl", 1}}},
};

// Settings derived from codes no value of which puts them outside their
// choices: the values of those codes that give each of their values.
const std::vector<OutsideCase> kAlwaysWithin = {
    {"6aut", {{"6aut", 0}}, {}},
    {"6aut", {{"6aut", 1}}, {}},
    {"bsrT", {{"raCi", 0}}, {}},
    {"bsrT", {{"raCi", 1}}, {}},
    {"bsTP", {{"moPD", 0}}, kModem},
    {"bsTP", {{"moPD", 1}}, kModem},
    {"bsPC", {{"peAC", 0}}, kPPPoE},
    {"bsPC", {{"peAC", 1}, {"peSC", 0}}, kPPPoE},
    {"bsPC", {{"peAC", 1}, {"peSC", 1}}, kPPPoE},
    {"bsWM", {{"wdFl", 0}}, {}},
    {"bsWM", {{"wdFl", 1}}, {}},
    {"bsWM", {{"wdFl", 2}}, {}},
    {"bsWM", {{"wdFl", 3}}, {}},
    {"bsAT", {{"acEn", 1}}, {}},
    {"bsAT", {{"acEn", 0}, {"raFl", 0}}, {}},
    {"bsAT", {{"acEn", 0}, {"raFl", 1}}, {}},
    {"bsCC", {{"moCI", kOutside}}, kModem},  // an unknown index is the choice "other"
    {"bsGA", {{"usbF", 0}}, {}},
    {"bsGA", {{"usbF", 0x10}}, {}},
    {"bsGA", {{"usbF", 0x20}}, {}},
    {"bsFM", {{"usbF", 0}}, {}},
    {"bsFM", {{"usbF", 0x40}}, {}},
};

std::string CodeText(uint32_t code) {
  char text[kWCPCodeTextSize];
  return WCP_CodeToString(code, text);
}

class ValuesOutsideChoicesSimTest : public RealSheetTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RealSheetTest::SetUp();
    ResetStation();
  }
  // The product's station with the capabilities of every popup and a modem.
  void ResetStation() {
    ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
    KVOwned mac(KVStringCreateWithCString(nullptr, "00:11:24:0A:0B:0D", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("raMA"), mac.get()), 0);
    std::vector<uint32_t> features = {C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH"), C("ChUp"),
                                      C("802n"), C("SysL"), C("MCRt"), C("RaMS"), C("TxPw"), C("SDuW"),
                                      C("ip6N"), C("ReDI"), C("LEDC"), C("WDS-"), C("WPA-"), C("AES-"), C("MSto")};
    if (GetParam()) features.push_back(C("drTY"));
    SetFeatures(features);
    Put({"hw01", 0});  // a modem
  }

  // A number, or for a code of the boolean type a truth value.
  void Put(const Held &held) {
    const uint32_t code = KeyPathGetCode(held.code);
    const WCPPropertyType *row = nullptr;
    if (WCP_FindPropertyType(code, &row) == 0 && row->type == WCPValueType::Boolean) {
      ASSERT_EQ(station_.SetProperty(code, held.value ? kKVBooleanTrue : kKVBooleanFalse), 0) << held.code;
      return;
    }
    KVOwned number;
    ASSERT_EQ(KVCreateFormatted(nullptr, number.out(), "%i", held.value), 0);
    ASSERT_EQ(station_.SetProperty(code, number.get()), 0) << held.code;
  }
  // The station as set up, the case's context and the held codes; read and
  // shown anew.
  void HoldAndRead(const OutsideCase &c, const std::vector<Held> &held) {
    ResetStation();
    for (const Held &each : c.context) Put(each);
    for (const Held &each : held) Put(each);
    if (sheet_) CloseSheet();
    ReadAndShow();
  }
  static std::vector<Held> HeldCodes(const OutsideCase &c) {
    return c.held.empty() ? std::vector<Held>{{c.setting, kOutside}} : c.held;
  }
  // What the session read at the path, a truth value as 1 or 0.
  int32_t DeviceInt(const char *path) {
    KVTypeRef value = session_->GetValueAtPath(path, kModeDevice);
    if (KVIsBoolean(value)) return KVBooleanGetValue(value) ? 1 : 0;
    int32_t number = 0;
    EXPECT_EQ(session_->GetIntAtPath(path, &number, kModeDevice), 0) << path;
    return number;
  }
  // What the station holds under the code, read by a handle of its own
  // that keeps every value as the station sends it; a truth value as 1 or 0.
  int32_t StationInt(const char *code) {
    BaseStationHandle *handle = nullptr;
    EXPECT_EQ(BaseStationHandle_OpenWithAddress(&handle, station_.Entry().c_str(), kPassword), 0);
    EXPECT_EQ(BaseStationHandle_ReadSettings(handle, true), 0);
    BaseStation *model = BaseStationHandle_GetBaseStation(handle);
    KVTypeRef value = nullptr;
    int32_t number = -1;
    if (model->GetPropertyAtPath(code, &value, kModeDevice) == 0 && KVIsBoolean(value)) {
      number = KVBooleanGetValue(value) ? 1 : 0;
    } else {
      EXPECT_EQ(model->GetIntAtPath(code, &number, kModeDevice), 0) << code;
    }
    BaseStationHandle_Close(handle);
    return number;
  }
  bool Edited(const char *path) { return session_->GetValueAtPath(path, kModeChanged) != nullptr; }
  // What the station holds under the held codes.
  void ExpectStationHolds(const OutsideCase &c, const char *when) {
    for (const Held &held : HeldCodes(c)) EXPECT_EQ(StationInt(held.code), held.value) << held.code << " " << when;
  }
  // The read values of the held codes, and no edit of them or the setting.
  void ExpectHeldAsPut(const OutsideCase &c, const char *when) {
    for (const Held &held : HeldCodes(c)) {
      EXPECT_EQ(DeviceInt(held.code), held.value) << held.code << " " << when;
      EXPECT_FALSE(Edited(held.code)) << held.code << " " << when;
    }
    EXPECT_FALSE(Edited(c.setting)) << when;
  }

  // The tab whose popup shows the setting; null when no tab shows it.
  ConfigPage *ShowTabOf(uint32_t code, CComboBox **popup) {
    *popup = nullptr;
    for (int32_t section : {kPageWendock, kPageInternet, kPageMusic, kPagePrinters, kPageDisks, kPageAdvanced}) {
      ConfigPage *page = sheet_->GetPageByCode(section);
      if (page == nullptr || !sheet_->SelectPage(section, -1)) continue;
      ui::test::Pump();
      std::vector<int32_t> tabs = TabCodes(page);
      if (tabs.empty()) tabs.push_back(-1);
      for (int32_t tab : tabs) {
        auto *shown = dynamic_cast<ConfigPage *>(sheet_->SelectPage(section, tab));
        if (shown == nullptr) continue;
        ui::test::Pump();
        auto *found = dynamic_cast<CComboBox *>(shown->layoutManager.FindControlForCode(code));
        if (found && found->IsWindowVisible()) {
          *popup = found;
          return shown;
        }
      }
    }
    return nullptr;
  }
  // A free-text field of the tab other than the popup, retyped; else the
  // station's name on its own tab.
  void EditAnotherField(ConfigPage *tab) {
    for (const LayoutEntry &entry : tab ? tab->layoutManager.Registry() : std::vector<LayoutEntry>{}) {
      auto *field = dynamic_cast<CEdit *>(entry.window);
      const PropertyDescriptor *descriptor = nullptr;
      if (field == nullptr || !field->IsWindowVisible() || !field->IsWindowEnabled() ||
          !WDLayoutManager::IsPropertyControlName(entry.name) ||
          Catalog_GetDescriptor(KeyPathGetCode(entry.name.c_str()), &descriptor) != 0 ||
          descriptor->textFormat != TextFormat::FreeText || descriptor->valueType != WCPValueType::String) {
        continue;
      }
      Retype(field, u"Sweep");
      return;
    }
    TypeStationName(u"Sweep");
  }
  // Every page stored and written; false when the pages cannot be stored.
  bool CommitAndUpdate() {
    if (!sheet_->CommitAllPages()) return false;
    WriteAndReadBack();
    return !HasFatalFailure();
  }
};

TEST_P(ValuesOutsideChoicesSimTest, EveryPopupSettingKeepsWhatTheStationHolds) {
  // The guest network's security is 1, 5 or 7 by the form of its raWM, each
  // a choice.
  std::set<std::string> named = {"bsGS"};
  for (const OutsideCase &c : kCases) named.insert(c.setting);
  for (const OutsideCase &c : kAlwaysWithin) named.insert(c.setting);
  std::vector<std::string> own;  // the catalogue's other popup settings
  for (const PropertyDescriptor &descriptor : kPropertyDescriptors) {
    const std::string code = CodeText(descriptor.code);
    if (descriptor.editorKind != EditorKind::PopupList || code == "bsTZ" || code == "syWD" || named.count(code))
      continue;
    EXPECT_NE(descriptor.wireCode, 0u) << code << ": a setting without a case of its own";
    own.push_back(code);
  }
  std::vector<OutsideCase> cases = kCases;
  for (const std::string &code : own) cases.push_back({code.c_str(), {}, {}});

  std::vector<std::string> replaced, shown, shownAsHeld;
  for (const OutsideCase &c : cases) {
    SCOPED_TRACE(c.setting);
    HoldAndRead(c, HeldCodes(c));
    if (HasFatalFailure()) return;
    for (const Held &held : HeldCodes(c)) {
      if (DeviceInt(held.code) != held.value) replaced.push_back(c.setting);
    }
    ExpectHeldAsPut(c, "read");
    int32_t value = 0;
    ASSERT_EQ(session_->GetIntAtPath(c.setting, &value), 0);
    EXPECT_FALSE(session_->IsValueInChoiceList(c.setting, value)) << value;

    CComboBox *popup = nullptr;
    ConfigPage *tab = ShowTabOf(KeyPathGetCode(c.setting), &popup);
    if (popup) {
      shown.push_back(c.setting);
      const int selected = popup->GetCurSel();
      ASSERT_GE(selected, 0);
      CString text;
      popup->GetLBText(selected, text);
      EXPECT_EQ(static_cast<int32_t>(popup->GetItemData(selected)), value) << text.ToUtf8();
      if (text.ToUtf8().ends_with(" (Current)") != c.named) shownAsHeld.push_back(c.setting);
      ExpectHeldAsPut(c, "shown");
      // Opened, refilled, and closed without a choice.
      popup->ShowDropDown(TRUE);
      ui::test::Pump();
      popup = dynamic_cast<CComboBox *>(tab->layoutManager.FindControlForCode(KeyPathGetCode(c.setting)));
      ASSERT_NE(popup, nullptr);
      popup->ShowDropDown(FALSE);
      ui::test::Pump();
      CString reopened;
      if (popup->GetCurSel() >= 0) popup->GetLBText(popup->GetCurSel(), reopened);
      EXPECT_EQ(reopened, text) << reopened.ToUtf8() << ": opened and closed";
      ExpectHeldAsPut(c, "opened and closed");
    }
    EditAnotherField(tab);
    if (HasFatalFailure()) return;
    if (!CommitAndUpdate()) {
      ADD_FAILURE() << "the pages showing it cannot be stored";
      continue;
    }
    if (HasFatalFailure()) return;
    ExpectStationHolds(c, "after an Update of another field");

    if (!popup || !popup->IsWindowEnabled()) continue;
    CloseSheet();
    ShowSession(session_.get());
    tab = ShowTabOf(KeyPathGetCode(c.setting), &popup);
    ASSERT_NE(popup, nullptr);
    int32_t choice = -1;
    for (int i = 0; i < popup->GetCount() && choice < 0; ++i) {
      const auto data = static_cast<int32_t>(popup->GetItemData(i));
      if (data != value && session_->IsValueInChoiceList(c.setting, data)) choice = data;
    }
    ASSERT_GE(choice, 0);
    ChooseItemWithData(popup, choice, c.setting);
    ASSERT_TRUE(CommitAndUpdate());
    const auto readBack = static_cast<uint32_t>(DeviceInt(c.setting));
    EXPECT_EQ(readBack & c.chosenBits, static_cast<uint32_t>(choice)) << "the user's choice, read back";
    EXPECT_EQ(readBack & ~c.chosenBits, static_cast<uint32_t>(value) & ~c.chosenBits) << "the station's own bits";
    CloseSheet();
    ShowSession(session_.get());
    ShowTabOf(KeyPathGetCode(c.setting), &popup);
    ASSERT_NE(popup, nullptr);
    const int shownItem = popup->GetCurSel();
    ASSERT_GE(shownItem, 0);
    CString text;
    popup->GetLBText(shownItem, text);
    EXPECT_EQ(static_cast<int32_t>(popup->GetItemData(shownItem)), choice) << text.ToUtf8() << ": read back, shown";
  }
  EXPECT_EQ(replaced, std::vector<std::string>{}) << "replaced by the read";
  EXPECT_EQ(shownAsHeld, shown);
  std::string summary;
  for (const std::string &code : shown) summary += code + " ";
  RecordProperty("shown", summary);

  for (const OutsideCase &c : kAlwaysWithin) {
    SCOPED_TRACE(std::string(c.setting) + " always within its choices");
    HoldAndRead(c, c.held);
    if (HasFatalFailure()) return;
    int32_t value = 0;
    ASSERT_EQ(session_->GetIntAtPath(c.setting, &value), 0);
    EXPECT_TRUE(session_->IsValueInChoiceList(c.setting, value)) << value;
  }
}

INSTANTIATE_TEST_SUITE_P(WriteKinds, ValuesOutsideChoicesSimTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? "Dictionary" : "Elements";
                         });

}  // namespace
