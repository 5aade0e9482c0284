/*
 * Lets the user pick the region in a pop-up and writes it to the session. SetUpPage builds the
 * controls; a change by the user is stored at once and trims the layout back to the pop-up.
 * Leaving the page chooses the next one and stores the selection again, which also covers a
 * proposed region the user never touched.
 */
#include "assistant/pages/wireless_options_page.h"

#include "app/layout/layout_manager.h"
#include "assistant/pages/page_texts.h"
#include "assistant/pages/wireless_next_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kDescriptionSpace = 12;

// The selected item's data of the pop-up; -1 without a selection.
int32_t PopupValue(CWnd *control) {
  auto *popup = dynamic_cast<CComboBox *>(control);
  if (!popup || popup->GetCurSel() < 0) return -1;
  return static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
}

// CB_SETCURSEL sends no CBN_SELCHANGE, so a proposal made here does not run OnRegionChanged. A
// value the pop-up lacks leaves the selection alone, and a null control ends the loop at once.
void SelectValue(CWnd *control, int32_t value) {
  auto *popup = dynamic_cast<CComboBox *>(control);
  for (int i = 0; popup && i < popup->GetCount(); ++i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) popup->SetCurSel(i);
  }
}

}  // namespace

AssistantWirelessOptionsPage::AssistantWirelessOptionsPage() : AssistantConfigPage(C("WOpt"), IDD_ASSISTANT_PAGE) {}

BOOL AssistantWirelessOptionsPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  CWnd *popup = layout.FindControlForCode(C("syRe"));
  // The control is recognized by its window handle; all other commands go to the base class.
  if (HIWORD(wParam) == CBN_SELCHANGE && popup && popup->GetSafeHwnd() == reinterpret_cast<HWND>(lParam)) {
    OnRegionChanged();
    return TRUE;
  }
  return AssistantConfigPage::OnCommand(wParam, lParam);
}

bool AssistantWirelessOptionsPage::SetUpPage() {
  if (!session) return false;
  AssistantConfigPage::SetUpPage();
  BuildControls();
  return true;
}

void AssistantWirelessOptionsPage::BuildControls() {
  const bool propose = firstShow && session->IsUnconfigured();
  if (rebuilding) {
    // The pop-up has to survive, since its own notification is being handled and this branch does
    // not add it again.
    layout.TruncateAfterProperty(C("syRe"), false);
  } else {
    layout.Reset();
    layout.AddTextBlockWithText("RadioCountryDescription", PageTextWithProduct(session, u"RadioCountryDescription"),
                                false, false, false);
    layout.AddVerticalSpace(kDescriptionSpace);
    layout.AddPropertyControlByCode(C("syRe"), true, true, 0, false);
  }
  int32_t region = 0;
  if (propose && session->FindComputerRegion(&region)) SelectValue(layout.FindControlForCode(C("syRe")), region);
}

void AssistantWirelessOptionsPage::OnRegionChanged() {
  const int32_t chosen = PopupValue(layout.FindControlForCode(C("syRe")));
  int32_t stored = 0;
  // No selection gives -1. A region equal to the stored one needs no write and no rebuild.
  if (chosen < 0 || (session->GetInt(C("syRe"), &stored) == 0 && stored == chosen)) return;
  if (session->SetInt(C("syRe"), chosen) != 0) return;
  rebuilding = true;
  BuildControls();
  rebuilding = false;
}

bool AssistantWirelessOptionsPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return true;
  *nextPageId = NextPageAfterRegion(*assistant, session);
  // No control here feeds the wide-channel setting: each radio keeps its own.
  layout.StorePopupProperty(C("syRe"));
  return true;
}
