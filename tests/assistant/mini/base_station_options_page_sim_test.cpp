// The base-station options assistant (boMA) on a session read from the
// simulated station: which groups the station's capabilities bring, the
// update check that switches the frequency, what Finish writes.
#include <algorithm>
#include <climits>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/base_station_options_page.h"
#include "platform/res/res_table_ids.h"
#include "platform/ui/ui_dialog_units.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"

namespace {

using four_char_codes::C;

// Each test opens the boMA sheet modally through RunWith, checks or works its controls inside the
// lambda, and ends it with IDCANCEL or ID_WIZFINISH; the result of RunWith must be false for the
// first and true for the second. Capabilities and starting values go into session_ before the
// sheet runs, because the lambda already sees the finished page. Stored values are read back from
// session_ after the run, so a test can tell what the page shows from what it keeps.
class BaseStationOptionsSimTest : public OptionPagesSimTest {};

TEST_F(BaseStationOptionsSimTest, EachCapabilityBringsItsGroup) {
  struct {
    std::vector<const char *> capabilities;
    bool statusLight;  // leAc and its text
    bool updateCheck;  // SUFq labelled by the SUEn box
    bool updateStore;  // bsUP
  } cases[] = {
      {{}, false, false, false},
      {{"LEDC"}, true, false, false},
      {{"ChUp"}, false, true, false},
      {{"suPR"}, false, false, true},
      {{"LEDC", "ChUp", "suPR"}, true, true, true},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.capabilities.size());
    // Capabilities stay on the model from case to case. Without this removal the {"ChUp"} case
    // would still carry the LEDC of the case before it and show leAc.
    for (const char *code : {"LEDC", "ChUp", "suPR"}) session_->GetHandle()->model->RemoveCapability(CodeOf(code));
    for (const char *code : each.capabilities) AddCapability(code);
    EXPECT_FALSE(RunWith("boMA", [&](MiniAssistant &sheet) {
      auto *page = dynamic_cast<BaseStationOptionsMiniAssistantPage *>(sheet.GetActivePage());
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(TextOf(&sheet), "Options");
      EXPECT_NE(Item(sheet, "syCt"), nullptr);
      EXPECT_NE(Item(sheet, "syLo"), nullptr);
      EXPECT_EQ(Item(sheet, "leAc") != nullptr, each.statusLight) << ui::test::Dump(page);
      // The count also catches a text shown twice, which a mere presence check would let through.
      EXPECT_EQ(Texts(page).count(LocalizedText(kLabelsTable, "leAc.subtext").ToUtf8()), each.statusLight ? 1u : 0u);
      EXPECT_EQ(Item(sheet, "SUFq") != nullptr, each.updateCheck);
      // The cast asks for a button under SUEn, so a plain static label there would fail as well.
      EXPECT_EQ(dynamic_cast<CButton *>(Item(sheet, "SUEn")) != nullptr, each.updateCheck);
      EXPECT_EQ(Item(sheet, "bsUP") != nullptr, each.updateStore);
      if (each.capabilities.size() == 3) Shot(&sheet, "mini_base_station_options_page.png");
      End(sheet, IDCANCEL);
    }));
  }
}

TEST_F(BaseStationOptionsSimTest, TheUpdateCheckSwitchesTheFrequency) {
  AddCapability("ChUp");
  for (bool checked : {false, true}) {
    SCOPED_TRACE(checked);
    ASSERT_EQ(session_->SetBool(C("SUEn"), checked), 0);
    EXPECT_FALSE(RunWith("boMA", [&](MiniAssistant &sheet) {
      EXPECT_EQ(Checked(sheet, "SUEn"), checked);
      EXPECT_EQ(IsEnabled(Item(sheet, "SUFq")), checked);
      Click(sheet, "SUEn");
      EXPECT_EQ(IsEnabled(Item(sheet, "SUFq")), !checked);
      End(sheet, IDCANCEL);
    }));
    // Starts as the opposite of the expected value, so a read that leaves it untouched fails: for
    // checked = false it starts true and must come back false.
    bool stored = !checked;
    ASSERT_EQ(session_->GetBool(C("SUEn"), stored), 0);
    EXPECT_EQ(stored, checked) << "Cancel wrote the box";
  }
}

TEST_F(BaseStationOptionsSimTest, FinishWritesEveryGroup) {
  for (const char *code : {"LEDC", "ChUp", "suPR"}) AddCapability(code);
  // Both boxes start off, so one click on each turns it on and the true values read at the end
  // must come from this run.
  ASSERT_EQ(session_->SetBool(C("SUEn"), false), 0);
  ASSERT_EQ(session_->SetBool(C("bsUP"), false), 0);
  int32_t lightChoice = -1;
  EXPECT_TRUE(RunWith("boMA", [&](MiniAssistant &sheet) {
    Retype(Item(sheet, "syCt"), u"Ada");
    Retype(Item(sheet, "syLo"), u"Attic");
    auto *light = dynamic_cast<CComboBox *>(Item(sheet, "leAc"));
    ASSERT_NE(light, nullptr);
    ASSERT_EQ(light->GetCount(), 2);
    // Picks an item that is not selected, so the choice is a real change: selection 0 gives item
    // 1, anything else gives item 0.
    const int other = light->GetCurSel() == 0 ? 1 : 0;
    ui::test::ChooseComboItem(light, other);
    // The setting is compared with the item's data, not with its index in the list.
    lightChoice = static_cast<int32_t>(light->GetItemData(other));
    Click(sheet, "SUEn");
    Click(sheet, "bsUP");
    End(sheet, ID_WIZFINISH);
  }));
  EXPECT_EQ(Text("syCt"), "Ada");
  EXPECT_EQ(Text("syLo"), "Attic");
  EXPECT_EQ(Int("leAc"), lightChoice);
  bool updateCheck = false;
  bool updateStore = false;
  EXPECT_EQ(session_->GetBool(C("SUEn"), updateCheck), 0);
  EXPECT_EQ(session_->GetBool(C("bsUP"), updateStore), 0);
  EXPECT_TRUE(updateCheck);
  EXPECT_TRUE(updateStore);
}

// A page built again must not stack a second set of controls below the
// first, nor grow the sheet again.
TEST_F(BaseStationOptionsSimTest, ABuildAgainKeepsOneSetOfControls) {
  AddCapability("LEDC");
  EXPECT_FALSE(RunWith("boMA", [&](MiniAssistant &sheet) {
    auto *page = dynamic_cast<BaseStationOptionsMiniAssistantPage *>(sheet.GetActivePage());
    ASSERT_NE(page, nullptr);
    const size_t children = Texts(page).size();
    CRect before;
    sheet.GetWindowRect(&before);
    // Builds a second time on the page already shown. The pump runs before the second measurement,
    // so a resize done by a queued message counts too.
    ASSERT_TRUE(page->BuildLayout());
    ui::test::Pump();
    CRect after;
    sheet.GetWindowRect(&after);
    EXPECT_EQ(Texts(page).size(), children);
    EXPECT_EQ(after.Height(), before.Height());
    End(sheet, IDCANCEL);
  }));
}

// The sheet fits itself to the page: every control lies below the sheet's
// top margin and above the buttons.
TEST_F(BaseStationOptionsSimTest, TheControlsLieBetweenTheTopMarginAndTheButtons) {
  for (const char *code : {"LEDC", "ChUp", "suPR"}) AddCapability(code);
  EXPECT_FALSE(RunWith("boMA", [&](MiniAssistant &sheet) {
    CWnd *page = sheet.GetActivePage();
    // Starts at the largest int so that the first child always lowers it.
    int top = INT_MAX;
    int bottom = 0;
    for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      CRect rect;
      child->GetWindowRect(&rect);
      // The children belong to the page and Cancel to the sheet; the sheet's client coordinates
      // make their edges comparable.
      sheet.ScreenToClient(&rect);
      top = std::min(top, static_cast<int>(rect.top));
      bottom = std::max(bottom, static_cast<int>(rect.bottom));
    }
    CRect cancel;
    sheet.GetDlgItem(IDCANCEL)->GetWindowRect(&cancel);
    sheet.ScreenToClient(&cancel);
    // The margin is 7 dialog units, converted because the rectangles are in pixels.
    EXPECT_GE(top, ui::DialogUnitsToPixelsY(7));
    EXPECT_LT(bottom, cancel.top);
    CRect client;
    sheet.GetClientRect(&client);
    // The sheet must also be tall enough not to cut off its own buttons.
    EXPECT_LE(cancel.bottom, client.bottom);
    End(sheet, IDCANCEL);
  }));
}

}  // namespace
