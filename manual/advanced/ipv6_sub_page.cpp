/*
 * Builds the tab from the session's mode (6cfg) and configuration method (6aut) and writes the
 * fields back. A new choice in either popup goes into the session at once, and PopulateControls
 * then reads it from there; changingMode or changingAuto tells it to keep the page down to that
 * popup and rebuild only what follows. Typed addresses stay in their controls until StoreSettings.
 * The mode and blocking handlers also have the parent section update its IPv6 firewall tab, once
 * the session holds the new value.
 */
#include "manual/advanced/ipv6_sub_page.h"

#include <string>

#include "app/display/product_names.h"
#include "app/layout/layout_ipv4_text.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/text/ip_text.h"
#include "manual/advanced/advanced_page.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_INVALID_ADDRESS = 530;
constexpr int32_t kModeGap = 8;
constexpr int32_t kGap = 12;
constexpr int32_t kLANGap = 20;

std::string FieldText(CWnd *field) {
  CString text;
  if (field) field->GetWindowText(text);
  return text.ToUtf8();
}

}  // namespace

BOOL IPv6SubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  return TRUE;
}

// Returns the item's data, which is the setting's value, and not its position in the popup. A
// missing popup or no selection gives -1, which stays distinct from kManually, 0.
int32_t IPv6SubPage::Chosen(uint32_t code) const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(code));
  const int selected = popup ? popup->GetCurSel() : -1;
  return selected < 0 ? -1 : static_cast<int32_t>(popup->GetItemData(selected));
}

void IPv6SubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  int32_t mode = 0, automatic = 0;
  // When either setting cannot be read, the page counts as populated and its controls are left as
  // they are.
  if (session->GetInt(C("6cfg"), &mode) != 0 || session->GetInt(C("6aut"), &automatic) != 0) {
    populated = 1;
    return;
  }
  // The popup whose notification is being handled must survive the rebuild, so only the rows after
  // it are removed.
  if (changingMode) {
    layoutManager.TruncateAfterProperty(C("6cfg"), false);
  } else if (changingAuto) {
    layoutManager.TruncateAfterProperty(C("6aut"), false);
  } else {
    layoutManager.Reset();
    CString product;
    ProductNameForStation(session, &product, true);
    CString description;
    description.Format(GeneralText("IPv6Description").GetString(), product.GetString(), product.GetString());
    layoutManager.AddTextBlockWithText("IPv6Description", description, false, false, false);
    layoutManager.AddPropertyControlByCode(C("6cfg"), true, true, 0, false);
    layoutManager.AddVerticalSpace(kModeGap);
    layoutManager.AddSeparatorForCode(C("6cfg"));
  }
  AddModeRows(mode, automatic);
  // A partial rebuild belongs to an edit in progress: userEdited stays set so that StoreSettings
  // still writes. Only a full rebuild starts afresh.
  if (!changingMode && !changingAuto) userEdited = 0;
  populated = 1;
}

void IPv6SubPage::AddModeRows(int32_t mode, int32_t automatic) {
  const bool manual = automatic == kManually;
  auto add = [this](uint32_t code, bool fill = false) {
    return layoutManager.AddPropertyControlByCode(code, true, fill, 0, false);
  };
  switch (mode) {
    case kModeHost:
      // While changingAuto is set the popup is still on the page, and adding it here would show it
      // twice.
      if (!changingAuto) add(C("6aut"), true);
      if (manual) {
        add(C("6Wad"));
        add(C("6Wfx"));
      }
      break;
    case kModeTunnel:
    case kModeRouter:
      if (!changingAuto) {
        // Without a 6sfw control tunnel mode ends here, with no 6aut row either; router mode goes
        // on.
        if (!add(C("6sfw")) && mode == kModeTunnel) break;
        layoutManager.AddVerticalSpace(kGap);
        add(C("6aut"), true);
      }
      if (!manual) break;
      if (mode == kModeTunnel) add(C("6Wte"));
      add(C("6Wad"));
      if (mode == kModeRouter) add(C("6Wfx"));
      add(C("6Wgw"));
      layoutManager.AddVerticalSpace(kLANGap);
      add(C("6Lad"));
      break;
    default: break;
  }
}

// ---- Checks and storing ----

bool IPv6SubPage::RefuseAddress(uint32_t code) {
  // A silent check only returns the refusal. Otherwise the page is shown before the focus moves,
  // so that the field receiving it is visible.
  if (reportErrors) {
    ShowNote(IDS_INVALID_ADDRESS);
    ShowPage();
    if (CWnd *field = layoutManager.FindControlForCode(code)) GotoDlgCtrl(field);
  }
  return false;
}

bool IPv6SubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  int32_t mode = 0, automatic = 0;
  // The addresses matter only when configured by hand. The session can be asked instead of the
  // popup because OnAutomaticChanged stores each choice at once.
  if (!session || !GetSafeHwnd() || session->GetInt(C("6cfg"), &mode) != 0 ||
      session->GetInt(C("6aut"), &automatic) != 0 || automatic != kManually)
    return true;
  // True only for a field that exists and holds text that does not parse, so a row absent from the
  // page cannot cause a refusal.
  auto bad = [this](uint32_t code, bool ipv4) {
    CWnd *field = layoutManager.FindControlForCode(code);
    const std::string text = FieldText(field);
    uint32_t address = 0;
    return field && !text.empty() &&
           !(ipv4 ? ParseIPv4Text(text, &address) : IsIPv6AddressText(text.c_str()));
  };
  if (mode == kModeHost && bad(C("6Wad"), false)) return RefuseAddress(C("6Wad"));
  if (mode != kModeTunnel) return true;
  if (bad(C("6Wte"), true)) return RefuseAddress(C("6Wte"));
  for (uint32_t code : {C("6Wgw"), C("6Wad"), C("6Lad")}) {
    if (bad(code, false)) return RefuseAddress(code);
  }
  return true;
}

bool IPv6SubPage::StoreSettings() {
  int32_t mode = 0;
  if (!session || !userEdited || session->GetInt(C("6cfg"), &mode) != 0) return true;
  // Link-local mode has no 6aut row. In the others a popup without a selection leaves the stored
  // value alone.
  if (mode != kModeLinkLocal && layoutManager.FindControlForCode(C("6aut")) && Chosen(C("6aut")) >= 0) {
    if (session->SetInt(C("6aut"), Chosen(C("6aut"))) != 0) return true;
  }
  // A missing popup gives -1 here and so counts as not configured by hand.
  const bool manual = Chosen(C("6aut")) == kManually;
  // Codes without a control are passed over, so the lists below may name rows the page does not
  // show.
  auto store = [this](uint32_t code) {
    if (layoutManager.FindControlForCode(code)) layoutManager.StoreProperty(code);
  };
  switch (mode) {
    case kModeHost:
      if (!manual) break;
      for (uint32_t code : {C("6Wad"), C("6Wfx")}) store(code);
      break;
    case kModeTunnel:
      store(C("6sfw"));
      if (!manual) break;
      for (uint32_t code : {C("6Wte"), C("6Wgw"), C("6Wad"), C("6Lad")}) store(code);
      break;
    case kModeRouter:
      // No test for manual is needed: under automatic configuration the address rows are absent
      // and store skips them.
      for (uint32_t code : {C("6sfw"), C("6Wad"), C("6Wfx"), C("6Wgw"), C("6Lad")}) store(code);
      break;
    default: break;
  }
  return true;
}

// ---- Handlers ----

void IPv6SubPage::UpdateFirewallTab() {
  if (auto *section = dynamic_cast<AdvancedPage *>(parentPage)) section->UpdateIPv6FirewallTab(false);
}

void IPv6SubPage::OnModeChanged() {
  const int32_t chosen = Chosen(C("6cfg"));
  int32_t stored = 0;
  // Choosing the stored mode again must not rebuild the rows, as that would discard addresses
  // typed but not yet stored.
  if (chosen < 0 || (session->GetInt(C("6cfg"), &stored) == 0 && stored == chosen)) return;
  changingMode = 1;
  // Has to come before PopulateControls, which takes the mode from the session and not from the
  // popup.
  session->SetInt(C("6cfg"), chosen);
  PopulateControls(false);
  UpdateFirewallTab();
  ShowPage();
  changingMode = 0;
}

void IPv6SubPage::OnAutomaticChanged() {
  const int32_t chosen = Chosen(C("6aut"));
  if (chosen < 0) return;
  changingAuto = 1;
  session->SetInt(C("6aut"), chosen);
  PopulateControls(false);
  changingAuto = 0;
}

void IPv6SubPage::OnBlockingClicked() {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("6sfw")));
  bool stored = false;
  if (!box || (session->GetBool(C("6sfw"), stored) == 0 && stored == (box->GetCheck() == BST_CHECKED)))
    return;
  // Neither changing flag is set, so the next call rebuilds the whole page from the session.
  // Storing first saves the new box state and the typed addresses from being lost with the old
  // controls.
  StoreSettings();
  PopulateControls(false);
  UpdateFirewallTab();
  ShowPage();
}

BOOL IPv6SubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT notification = HIWORD(wParam);
  // Comes before the handlers because OnBlockingClicked relies on StoreSettings, which does
  // nothing while userEdited is clear.
  NoteUserEdit(wParam, lParam);
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("6cfg")), lParam)) {
    OnModeChanged();
    return TRUE;
  }
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("6aut")), lParam)) {
    OnAutomaticChanged();
    return TRUE;
  }
  if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("6sfw")), lParam)) {
    OnBlockingClicked();
    return TRUE;
  }
  return InternetTabPage::OnCommand(wParam, lParam);
}
