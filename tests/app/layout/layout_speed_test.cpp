// The internet-speed popup on a session read from the simulated station:
// which preset the stored rates select, what each preset shows and what the
// popup and the custom rate fields store.
#include "app/layout/layout_compound_ids.h"
#include "core/kv/kv_errors.h"
#include "tests/app/layout/layout_sim_fixture.h"

using four_char_codes::C;

namespace {

// Checks both directions between stored connection rates and the speed popup: rates in the session
// select a preset, and a preset or typed custom rates go back into the session. Tests put rates
// under bsDB and bsUB with SetInt, call the layout manager, then read the controls or the session.
// Popup choices are identified by item data, not by position. The popup must exist before a preset
// can be selected or stored, and storing custom rates also needs the rate fields and their units
// to be built.
int SelectedData(CComboBox *popup) {
  int index = popup->GetCurSel();
  // With nothing selected the result is -1, which the case table uses as the expected value for a
  // rate of 0.
  return index < 0 ? -1 : static_cast<int>(popup->GetItemData(index));
}

// Finds the item by its data and picks it through the test helper. If no item carries that data
// the selection stays as it was, so a mistyped case shows up in the later expectations.
void Choose(CComboBox *popup, DWORD_PTR data) {
  for (int i = 0; i < popup->GetCount(); ++i) {
    if (popup->GetItemData(i) == data) ui::test::ChooseComboItem(popup, i);
  }
}

}  // namespace

class LayoutSpeedTest : public LayoutSimTest {
 protected:
  // Builds the popup anew, so it is called once per layout. The EXPECT does not end the test,
  // which is why callers assert the result again.
  CComboBox *Popup() {
    CComboBox *popup = manager_->AddInternetSpeedPopup("InternetSpeed");
    EXPECT_NE(popup, nullptr);
    return popup;
  }
  // The unit popup is registered as a companion of its rate field. Null means that it is absent or
  // is not a CComboBox.
  CComboBox *Unit(uint32_t code) {
    return dynamic_cast<CComboBox *>(manager_->FindCompanionForCode(code, ".Unit"));
  }
};

TEST_F(LayoutSpeedTest, StoredRatesSelectTheirPreset) {
  // Both rates must match one preset: 6144/768 is fast, but 6144/128 mixes the rates of two
  // presets and so counts as custom.
  struct Case {
    int32_t downstream, upstream;
    int selected;
  } cases[] = {
      {1536, 512, kSpeedPresetMedium}, {6144, 768, kSpeedPresetFast}, {768, 128, kSpeedPresetBasic},
      {2000, 500, kSpeedPresetCustom}, {6144, 128, kSpeedPresetCustom},
      {0, 512, -1},  // a rate of 0 selects nothing
  };
  CComboBox *popup = Popup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetDlgCtrlID(), static_cast<int>(kInternetSpeedPopupId));
  ASSERT_EQ(popup->GetCount(), 4);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.downstream) + "/" + std::to_string(c.upstream));
    // Clears the choice of the case before. Without this, 0/512 would start with custom still
    // selected and could not show that nothing gets selected.
    popup->SetCurSel(-1);
    SetInt("bsDB", c.downstream);
    SetInt("bsUB", c.upstream);
    EXPECT_EQ(manager_->SelectInternetSpeedPreset(), 0);
    EXPECT_EQ(SelectedData(popup), c.selected);
  }
}

// Both calls need the popup and report kNotFoundErr without it; the stored downstream rate must
// survive the failed store.
TEST_F(LayoutSpeedTest, WithoutThePopupNothingIsSelectedOrStored) {
  SetInt("bsDB", 1536);
  EXPECT_EQ(manager_->SelectInternetSpeedPreset(), kNotFoundErr);
  EXPECT_EQ(manager_->StoreInternetSpeedPreset(), kNotFoundErr);
  EXPECT_EQ(Int("bsDB"), 1536);
}

TEST_F(LayoutSpeedTest, PresetsShowTheirRatesAndStoreThem) {
  struct Case {
    int preset;
    const char *downstreamText, *upstreamText;
    int32_t downstream, upstream;
  } cases[] = {
      {kSpeedPresetFast, "6 Mbps", "768 Kbps", 6144, 768},
      {kSpeedPresetMedium, "1.5 Mbps", "512 Kbps", 1536, 512},
      {kSpeedPresetBasic, "768 Kbps", "128 Kbps", 768, 128},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.preset);
    // Drops the controls of the previous preset, so that the lookups below find those built for
    // this one.
    manager_->Reset();
    CComboBox *popup = Popup();
    ASSERT_NE(popup, nullptr);
    manager_->AddInternetSpeedDetails(c.preset);
    CWnd *down = manager_->FindControl("bsDB");
    CWnd *up = manager_->FindControl("bsUB");
    ASSERT_NE(down, nullptr);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(TextOf(down), c.downstreamText);
    EXPECT_EQ(TextOf(up), c.upstreamText);
    // The text control is exactly as wide as its text: "6 Mbps" has six characters, so six times
    // kCharWidth.
    EXPECT_EQ(RectOf(down).Width(), static_cast<int>(strlen(c.downstreamText)) * kCharWidth);
    // Overwrites both rates with a value no preset uses, so the expected ones can come only from
    // the store call.
    SetInt("bsDB", 1);
    SetInt("bsUB", 1);
    Choose(popup, c.preset);
    EXPECT_EQ(manager_->StoreInternetSpeedPreset(), 0);
    EXPECT_EQ(Int("bsDB"), c.downstream);
    EXPECT_EQ(Int("bsUB"), c.upstream);
  }
}

TEST_F(LayoutSpeedTest, RateFieldsShowStoredRatesInTheirUnit) {
  // Rates above 1024 appear in megabits, while 1024 itself stays in kilobits. Exact multiples lose
  // the decimal, so 2048 gives "2", but 2000 / 1024 = 1.95 is rounded to "2.0". A rate of 0 leaves
  // the field empty.
  struct Case {
    int32_t rate;
    const char *shown;
    uint32_t unit;
  } cases[] = {
      {1536, "1.5", kMegabit}, {2048, "2", kMegabit}, {2000, "2.0", kMegabit},
      {1025, "1.0", kMegabit}, {1024, "1024", kKilobit}, {512, "512", kKilobit},
      {1, "1", kKilobit},      {0, "", kKilobit},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rate);
    manager_->Reset();
    CComboBox *popup = Popup();
    ASSERT_NE(popup, nullptr);
    // The rate has to be stored first, because AddRateField loads it while building the field.
    SetInt("bsDB", c.rate);
    CEdit *field = manager_->AddRateField(C("bsDB"), true);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetDlgCtrlID(), static_cast<int>(C("bsDB")));
    EXPECT_EQ(TextOf(field), c.shown);
    CComboBox *unit = Unit(C("bsDB"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(SelectedData(unit), static_cast<int>(c.unit));
    // The field and its unit share the popup's width.
    int32_t half = (RectOf(popup).Width() - 8) / 2;
    EXPECT_EQ(RectOf(field).Width(), half);
    EXPECT_EQ(RectOf(unit).Width(), half);
    EXPECT_EQ(RectOf(unit).left, RectOf(field).right + 8);
  }
}

TEST_F(LayoutSpeedTest, RateFieldsWithoutThePopupShareTheColumn) {
  CEdit *field = manager_->AddRateField(C("bsUB"), false);
  ASSERT_NE(field, nullptr);
  // Without a popup to copy the width from, the 250 wide column is split around a gap of 8, giving
  // 121 each.
  EXPECT_EQ(RectOf(field).Width(), (250 - 8) / 2);
  EXPECT_EQ(TextOf(field), "") << "not loaded";
}

TEST_F(LayoutSpeedTest, CustomRatesAreStoredFromTheTypedNumberAndUnit) {
  // Megabits are multiplied by 1024, so 1.5 stores 1536, and 0.3 kilobits is cut to 0. 5000000
  // megabits would be 5120000000 kilobits, beyond int32_t, and is refused.
  struct Case {
    const char16_t *downstream;
    uint32_t downstreamUnit;
    const char16_t *upstream;
    uint32_t upstreamUnit;
    int32_t err, storedDown, storedUp;
  } cases[] = {
      {u"1.5", kMegabit, u"1.5", kMegabit, 0, 1536, 1536},
      {u"300", kKilobit, u"2", kMegabit, 0, 300, 2048},
      {u"0.3", kKilobit, u"1", kKilobit, 0, 0, 1},  // truncated
      // Text that is no rate writes neither of the two.
      {u"fast", kMegabit, u"1", kKilobit, kNotConvertibleErr, 7, 7},
      {u"1", kMegabit, u"", kKilobit, kNotConvertibleErr, 7, 7},
      {u"5000000", kMegabit, u"1", kKilobit, kNotConvertibleErr, 7, 7},
  };
  CComboBox *popup = Popup();
  ASSERT_NE(popup, nullptr);
  // 2000/500 matches no preset, so the popup lands on custom, the choice under which the store
  // reads the typed fields.
  SetInt("bsDB", 2000);
  SetInt("bsUB", 500);
  ASSERT_EQ(manager_->SelectInternetSpeedPreset(), 0);
  ASSERT_EQ(SelectedData(popup), kSpeedPresetCustom);
  manager_->AddInternetSpeedDetails(kSpeedPresetCustom);
  CWnd *down = manager_->FindControl("bsDB");
  CWnd *up = manager_->FindControl("bsUB");
  ASSERT_NE(down, nullptr);
  ASSERT_NE(up, nullptr);
  // Each field picks its own unit: 2000 is shown in megabits, 500 in kilobits.
  EXPECT_EQ(TextOf(down), "2.0");
  EXPECT_EQ(TextOf(up), "500");
  Screenshot("layout_speed_custom.png");
  for (const Case &c : cases) {
    SCOPED_TRACE(CString(c.downstream).ToUtf8() + " / " + CString(c.upstream).ToUtf8());
    // 7 marks a rate as untouched. In the case "1" with an empty upstream the downstream text is
    // valid, yet both must still read 7.
    SetInt("bsDB", 7);
    SetInt("bsUB", 7);
    Retype(down, c.downstream);
    Choose(Unit(C("bsDB")), c.downstreamUnit);
    Retype(up, c.upstream);
    Choose(Unit(C("bsUB")), c.upstreamUnit);
    EXPECT_EQ(manager_->StoreInternetSpeedPreset(), c.err);
    EXPECT_EQ(Int("bsDB"), c.storedDown);
    EXPECT_EQ(Int("bsUB"), c.storedUp);
  }
}
