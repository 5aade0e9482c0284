/*
 * Builds the guest network's controls and keeps them consistent with the on/off box, the security
 * popup and the bandwidth limit. PopulateControls lays the rows out from the session; OnCommand
 * then routes each click or selection to a handler that stores the affected properties and adjusts
 * which rows are enabled or visible. Validate checks the name and password pair, and StoreSettings
 * writes the page if userEdited is set. The flag updating keeps the page from rebuilding itself
 * while its own click refreshes the other pages.
 */
#include "manual/wendock/guest_network_sub_page.h"

#include <string>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/display/owned_names.h"
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_lookup.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr int32_t kLeftMargin = 200;
constexpr int32_t kTopMargin = 20;
constexpr int32_t kColumnWidth = 300;
constexpr int32_t kDescriptionGap = 8;
// The speed popup sits this far left of the indented column.
constexpr int32_t kSpeedPopupShift = 20;
// The bsGS value for a network without a password; ChosenSecurity is compared with it to decide
// whether the password rows matter.
constexpr int32_t kSecurityNone = 1;
constexpr char kSpeedPopupName[] = "InternetConnectionSpeed";
constexpr char kBandwidthDescription[] = "BandwidthLimitingDescription";

// The path addresses every radio at once, so one control on the page stands for the setting on all
// of them.
std::string GuestPath(uint32_t code) {
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, code);
  return path;
}

// WM_COMMAND carries the sending control's handle in lParam. A control that is not on the page
// yields false, so handlers need no check of their own.
bool IsFrom(CWnd *control, LPARAM lParam) {
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

}  // namespace

BOOL GuestNetworkSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  layoutManager.Attach(this, kLeftMargin, kTopMargin);
  layoutManager.SetColumnWidth(kColumnWidth);
  // Read once here and reused by layout, enabling and storing, so these agree on whether the
  // limit's controls belong to the page.
  hasBandwidthLimit = session && session->HasCapability(C("bwSh"));
  return TRUE;
}

bool GuestNetworkSubPage::IsChecked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(code));
  return box && box->GetCheck() == BST_CHECKED;
}

// Without a popup or a selection this is -1, which differs from kSecurityNone (1): the password
// rows then stay visible and Validate still checks them.
int32_t GuestNetworkSubPage::ChosenSecurity() const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsGS")));
  int selected = popup ? popup->GetCurSel() : -1;
  return selected < 0 ? -1 : static_cast<int32_t>(popup->GetItemData(selected));
}

// ---- Layout ----

bool GuestNetworkSubPage::ShowGuestName(bool *defaultShown) {
  *defaultShown = false;
  std::string name;
  if (session->GetStringAtPath(GuestPath(C("bsGN")).c_str(), &name) != 0) return false;
  // A name already held is left in the field, except when an unconfigured station is populated for
  // the first time; there the default replaces it.
  if (!(session->IsUnconfigured() && firstPopulation) && !name.empty()) return true;
  CString thing = LocalizedText(kGuestNetworkTable, "GuestNetworkNameDefault");
  const PropertyDescriptor *descriptor = nullptr;
  if (Catalog_GetDescriptor(C("bsGN"), &descriptor) != 0 || !descriptor) return false;
  CString owned;
  // The descriptor's maximum bounds the generated name; a maximum of zero or less is passed on as
  // 0. If no owned form results, the plain default text is shown instead.
  MakeUserOwnedName(thing, &owned, descriptor->maximum > 0 ? static_cast<size_t>(descriptor->maximum) : 0);
  if (CWnd *field = layoutManager.FindControlForCode(C("bsGN"))) {
    field->SetWindowText(owned.IsEmpty() ? thing : owned);
    *defaultShown = true;
  }
  return true;
}

void GuestNetworkSubPage::AddBandwidthControls() {
  layoutManager.AddTextBlock(kBandwidthDescription, true, false, false);
  // The limit belongs to the station's traffic control, not to a radio.
  layoutManager.AddPropertyControlByCode(C("bsBW"), true, false, 0, false);
  layoutManager.Indent();
  if (layoutManager.AddInternetSpeedPopup(kSpeedPopupName)) {
    // The popup and its label move together.
    for (CWnd *window : {layoutManager.FindControl(kSpeedPopupName),
                         layoutManager.FindCompanion(kSpeedPopupName, kLabelSuffix)}) {
      if (!window) continue;
      CRect rect;
      window->GetWindowRect(&rect);
      // GetWindowRect gives screen coordinates while MoveWindow expects the parent's, so the
      // rectangle is converted before the shift: a left edge at 240 in the page becomes 220.
      ScreenToClient(&rect);
      window->MoveWindow(rect.left - kSpeedPopupShift, rect.top, rect.Width(), rect.Height());
    }
  }
  // The preset must be selected before UpdateSpeedDetails, which reads the popup's current
  // selection to choose the rate rows.
  layoutManager.SelectInternetSpeedPreset();
  UpdateSpeedDetails();
  layoutManager.Outdent();
}

void GuestNetworkSubPage::PopulateControls(bool firstPopulationFlag) {
  // This test precedes every change of state, so a refresh triggered by OnGuestEnabledClicked
  // leaves the controls and the edit flag as they are.
  if (updating) return;
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  layoutManager.AddTextBlock("GuestNetworkDescription", true, false, false);
  layoutManager.AddVerticalSpace(kDescriptionGap);
  layoutManager.AddPropertyControlByName(GuestPath(C("bsGE")), true, false, 0, false);
  layoutManager.AddPropertyControlByName(GuestPath(C("bsAG")), true, false, 0, false);
  layoutManager.Indent();
  layoutManager.AddPropertyControlByName(GuestPath(C("bsGN")), true, false, 0, false);
  bool defaultName = false;
  // The bsGN row has to exist by now, because ShowGuestName writes the default into its field. If
  // the name cannot be read, the rows below it are left out.
  if (ShowGuestName(&defaultName)) {
    layoutManager.AddPropertyControlByName(GuestPath(C("bsGS")), true, true, 0, false);
    layoutManager.AddPasswordPropertyPair(GuestPath(C("bsGP")), true);
    if (hasBandwidthLimit) AddBandwidthControls();
    layoutManager.Outdent();
    ShowPasswordForSecurity();
    // Enabling comes last, since it acts on controls that the steps above have just created,
    // including the rate rows.
    EnableGuestControls(IsChecked(C("bsGE")));
  }
  populated = 1;
  firstPopulation = 0;
  // A default name shown is the page's edit: Update writes what it shows.
  userEdited = defaultName;
}

// ---- Handlers ----

BOOL GuestNetworkSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  NoteUserEdit(wParam, lParam);
  UINT notification = HIWORD(wParam);
  if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsGE")), lParam)) {
    OnGuestEnabledClicked();
  } else if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsGS")), lParam)) {
    OnSecurityChanged();
  } else if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsBW")), lParam)) {
    UpdateBandwidthControls();
  } else if (notification == CBN_SELCHANGE && LOWORD(wParam) == kInternetSpeedPopupId) {
    UpdateSpeedDetails();
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

void GuestNetworkSubPage::OnGuestEnabledClicked() {
  // If the box cannot be stored, the other controls keep their state and no page is refreshed.
  if (layoutManager.StoreProperty(C("bsGE")) != 0) return;
  // Turned on, every radio takes what the tab shows: a radio's guest entry
  // made just now has no name or security of its own.
  if (IsChecked(C("bsGE"))) {
    // Marking these controls as chosen by the user must happen before the section is stored below.
    for (uint32_t code : {C("bsAG"), C("bsGN"), C("bsGS"), C("bsGP")}) {
      if (CWnd *control = layoutManager.FindControlForCode(code)) layoutManager.NoteUserChoice(control->GetSafeHwnd());
    }
  }
  EnableGuestControls(IsChecked(C("bsGE")));
  // Held for the whole refresh: PopulateControls returns at once for this page, so its controls
  // survive with what the user typed.
  updating = 1;
  // The other tabs keep what they hold only in their controls (a list
  // edited, a secret typed): the whole section is stored before the refill.
  StoreParentAndRefreshAll();
  updating = 0;
}

// Showing the state edits nothing: the click stores bsGE.
void GuestNetworkSubPage::EnableGuestControls(bool enabled) {
  for (uint32_t code : {C("bsAG"), C("bsGN"), C("bsGS"), C("bsGP")}) layoutManager.EnableProperty(code, enabled);
  if (!hasBandwidthLimit) return;
  if (CWnd *description = layoutManager.FindTextBlock(kBandwidthDescription, false)) description->EnableWindow(enabled);
  layoutManager.EnableProperty(C("bsBW"), enabled);
  // Runs after the general enabling because the speed rows depend on two boxes, not just on bsGE.
  UpdateBandwidthControls();
}

// With bsBW checked but bsGE cleared, the popup and both rates stay disabled; they become usable
// when both boxes are checked.
void GuestNetworkSubPage::UpdateBandwidthControls() {
  bool limited = IsChecked(C("bsGE")) && IsChecked(C("bsBW"));
  layoutManager.EnableControl(kSpeedPopupName, limited);
  layoutManager.EnablePropertyWithUnit(C("bsDB"), limited);
  layoutManager.EnablePropertyWithUnit(C("bsUB"), limited);
}

void GuestNetworkSubPage::UpdateSpeedDetails() {
  auto *speed = dynamic_cast<CComboBox *>(GetDlgItem(kInternetSpeedPopupId));
  if (!speed) return;
  // The rate rows follow the popup, so cutting everything after it removes the previous preset's
  // rows before new ones are added. With no selection, the old rows go and none replace them.
  layoutManager.TruncateAfterControlId(kInternetSpeedPopupId, false);
  int selected = speed->GetCurSel();
  layoutManager.Indent();
  layoutManager.Indent();
  if (selected >= 0) layoutManager.AddInternetSpeedDetails(static_cast<int32_t>(speed->GetItemData(selected)));
  layoutManager.Outdent();
  layoutManager.Outdent();
}

void GuestNetworkSubPage::OnSecurityChanged() {
  int32_t security = ChosenSecurity();
  uint32_t changed = 0;
  // The stores are skipped when the popup's value has not changed; the password rows are brought
  // in line in either case.
  if (layoutManager.GetChangedControlValue(C("bsGS"), &changed)) {
    for (uint32_t code : {C("bsGE"), C("bsAG"), C("bsGN"), C("bsGS")}) layoutManager.StoreProperty(code);
    // The password is stored with the new security if the guest network is on and the security
    // uses one.
    if (IsChecked(C("bsGE")) && security != kSecurityNone) layoutManager.StoreProperty(C("bsGP"));
  }
  ShowPasswordForSecurity();
}

void GuestNetworkSubPage::ShowPasswordForSecurity() {
  layoutManager.ShowProperty(C("bsGP"), ChosenSecurity() != kSecurityNone);
}

// ---- Checks and storing ----

bool GuestNetworkSubPage::Validate(bool reportErrorsFlag) {
  // Kept in the member as well, so that it holds the mode of the latest check.
  reportErrors = reportErrorsFlag;
  // A guest network that is off is accepted whatever the name and password fields contain.
  if (!IsChecked(C("bsGE"))) return true;
  CWnd *name = layoutManager.FindControlForCode(C("bsGN"));
  if (name && name->GetWindowTextLength() == 0) {
    if (reportErrors) {
      AlertWithText(CString(), LocalizedText(kPageTitlesTable, "missingNetworkName"), false, false);
      ShowPage();
      GotoDlgCtrl(name);
    }
    return false;
  }
  if (ChosenSecurity() == kSecurityNone) return true;
  // Leaving the page checks without alerts.
  CString password;
  CString error;
  // CheckPasswordPair is the variant for a reporting check; the other one returns its message in
  // error, which is dropped here. Both fill password, which the key test below uses.
  bool pairValid = reportErrors ? layoutManager.CheckPasswordPair(C("bsGP"), &password, false)
                                : layoutManager.ValidatePasswordPair(C("bsGP"), &password, &error, false);
  if (!pairValid) {
    if (CWnd *field = layoutManager.FindControlForCode(C("bsGP")); field && reportErrors) GotoDlgCtrl(field);
    return false;
  }
  // The station's rule for the key decides before the password is stored:
  // storing a refused one would empty the key already pending.
  CString guestName;
  if (name) name->GetWindowText(guestName);
  std::vector<uint8_t> key;
  // The network name goes in with the passphrase because a WPA key is derived from both. The key
  // itself is discarded: success is what counts, and the order of the two operands means a refused
  // passphrase never reaches StoreProperty.
  if (!WPAKeyFromPassphrase(password.ToUtf8().c_str(), guestName.ToUtf8().c_str(), &key, nullptr) ||
      layoutManager.StoreProperty(C("bsGP")) != 0) {
    if (reportErrors) {
      AlertWithText(LocalizedText(kPageTitlesTable, "passwordError"),
                    LocalizedText(kPageTitlesTable, "badWPAPasswordLength"), false, false);
    }
    return false;
  }
  return true;
}

bool GuestNetworkSubPage::StoreSettings() {
  // Without a session or the bsGE control there is nothing to store, and this counts as success.
  if (!session || !layoutManager.FindControlForCode(C("bsGE"))) return true;
  // Storing what the page was filled with would rewrite every radio's guest
  // settings: a page the user left alone stores nothing.
  if (!userEdited) return true;
  if (layoutManager.StoreAllProperties() != 0) return false;
  // The speed preset is stored separately from the properties, and just when its popup exists;
  // without the limit or the popup the result is true.
  return !hasBandwidthLimit || !GetDlgItem(kInternetSpeedPopupId) || layoutManager.StoreInternetSpeedPreset() == 0;
}
