/*
 * Builds and stores a page whose rows depend on what the station can do. BuildLayout asks the
 * session for three capabilities, keeps the answers in the page's flags and adds a block of
 * controls for each one present. StoreOptions goes by the same flags, so a layout has to be built
 * before its options are stored.
 */
#include "assistant/mini/base_station_options_page.h"

#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

constexpr int32_t kGroupGap = 12;

}  // namespace

BaseStationOptionsMiniAssistantPage::BaseStationOptionsMiniAssistantPage(BaseStationConfigWin *session)
    : MiniAssistantOptionsPage(session) {}

uint32_t BaseStationOptionsMiniAssistantPage::GetPageCode() const {
  return C("BOpt");
}

bool BaseStationOptionsMiniAssistantPage::BuildLayout() {
  // Without a session or an owner the flags keep their former values.
  if (!session || !owner) return false;
  hasStatusLight = session->HasCapability(C("LEDC"));
  hasUpdateCheck = session->HasCapability(C("ChUp"));
  hasUpdateStore = session->HasCapability(C("suPR"));
  // Every build starts over: the second one would otherwise add its
  // controls below those of the first.
  layout.Reset();
  layout.AddPropertyControlByCode(C("syCt"), true, false, 0, false);
  layout.AddPropertyControlByCode(C("syLo"), true, false, 0, false);
  layout.AddVerticalSpace(kGroupGap);
  if (hasStatusLight) {
    layout.AddPropertyControlByCode(C("leAc"), true, true, 0, false);
    layout.AddTextBlock("leAc.subtext", true, false, false);
    layout.AddVerticalSpace(kGroupGap);
  }
  if (hasUpdateCheck) {
    layout.AddPropertyControlByCode(C("SUFq"), true, true, 0, true);
    layout.AddTextBlock("SUEn.description", true, false, false);
    LoadCheckBox(C("SUEn"));
    // Called by hand once the box is loaded, so that SUFq starts out matching it instead of
    // waiting for the first click.
    OnUpdateCheckClicked();
  }
  if (hasUpdateStore && !AddUpdateStore()) return false;
  EndLayout();
  return true;
}

bool BaseStationOptionsMiniAssistantPage::AddUpdateStore() {
  CString name;
  // The name is checked before the column is switched, so a failure here leaves no wide column
  // open.
  if (PropertyDisplayName(C("bsUP"), &name, session->ProductId()) != 0 || name.IsEmpty()) return false;
  EnterWideColumn();
  layout.AddPropertyControlByCode(C("bsUP"), true, false, 0, false);
  std::string description;
  // The text depends on the station's model, so it is resolved here with the product id and handed
  // to the layout ready-made.
  LocalizedStringWithModelNameForKey(session->ProductId(), kLabelsTable, "bsUP.description", &description);
  layout.AddTextBlockAt("bsUP.description", CString(description.c_str()), layout.ColumnX(), 0, false, false,
                        false);
  LeaveWideColumn();
  return true;
}

BOOL BaseStationOptionsMiniAssistantPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && IsFromControl(C("SUEn"), lParam)) OnUpdateCheckClicked();
  // The base class gets the message in either case, so its own handling still runs.
  return MiniAssistantOptionsPage::OnCommand(wParam, lParam);
}

void BaseStationOptionsMiniAssistantPage::OnUpdateCheckClicked() {
  layout.EnableProperty(C("SUFq"), IsChecked(C("SUEn")));
}

// Stores in the order of the layout and stops at the first error; settings stored before it are
// not taken back.
int32_t BaseStationOptionsMiniAssistantPage::StoreOptions() {
  if (int32_t err = layout.StoreProperty(C("syCt")); err != 0) return err;
  if (int32_t err = layout.StoreProperty(C("syLo")); err != 0) return err;
  if (hasStatusLight) {
    if (int32_t err = layout.StoreProperty(C("leAc")); err != 0) return err;
  }
  if (hasUpdateCheck) {
    // SUEn goes from its check box straight to the session, while the other settings are stored
    // through the layout.
    if (int32_t err = session->SetBool(C("SUEn"), IsChecked(C("SUEn"))); err != 0) return err;
    if (int32_t err = layout.StoreProperty(C("SUFq")); err != 0) return err;
  }
  if (hasUpdateStore) return layout.StoreProperty(C("bsUP"));
  return 0;
}
