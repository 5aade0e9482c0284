/*
 * Lays out the file sharing controls from the session's settings, greys them to match the bsFS and
 * bsRF boxes, and writes them back. PopulateControls builds them from top to bottom and ends in
 * EnableControls; OnCommand sends clicks and popup changes to the handlers. Two pieces of state
 * outlive a refill: diskPasswordChosen corrects what the popup shows, and wideAreaChecked
 * remembers the user's tick while the box itself is forced off. modeChangeRefresh is raised only
 * around the refresh of a mode change, and both PopulateControls and StoreSettings behave
 * differently under it.
 */
#include "manual/disks/storage_options_sub_page.h"

#include "app/alerts/alerts.h"
#include "app/controls/combo_helpers.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kModeGap = 12;
constexpr int32_t kWorkgroupGap = 8;
constexpr char kConfigureAccountsName[] = "ConfigureAccounts";
// Names the text block that PopulateControls adds and that EnableControls looks up again, so both
// must use the same key.
constexpr char kWindowsSharingKey[] = "SMBDescription";
// The ports of file sharing, which port mappings must leave free.
constexpr char kFileSharingTCPPorts[] = "139, 445, 548";
constexpr char kFileSharingUDPPorts[] = "137-138";

// WM_COMMAND carries the control's window handle in lParam. A control that is not laid out is null
// and matches nothing, even when lParam is 0.
bool IsFrom(CWnd *control, LPARAM lParam) {
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

}  // namespace

BOOL StorageOptionsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  // Without bsFS the page has no master box: PopulateControls then takes sharing as on, and
  // StoreSettings skips its early return.
  canSwitchFileSharing = session && session->SupportsSetting(C("bsFS"));
  return TRUE;
}

// Returns the mode the popup ends up showing, which callers must use instead of the stored one.
// With diskPasswordChosen set, a stored 2 selects the item with data 1 and returns 1; a stored 0
// comes back unchanged.
int32_t StorageOptionsSubPage::ShowChosenMode(int32_t storedMode) {
  CWnd *popup = layoutManager.FindControlForCode(C("bsFM"));
  if (!diskPasswordChosen || storedMode != kFileSharingWithDevicePassword || !popup) return storedMode;
  SelectComboItemByData(popup->GetParent(), popup->GetDlgCtrlID(), kFileSharingWithDiskPassword);
  return kFileSharingWithDiskPassword;
}

int32_t StorageOptionsSubPage::ChosenMode() const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsFM")));
  if (!popup || popup->GetCurSel() < 0) return -1;
  // The mode is the item's data, not its position, so the order of the popup's entries does not
  // matter.
  return static_cast<int32_t>(popup->GetItemData(popup->GetCurSel()));
}

bool StorageOptionsSubPage::IsChecked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(code));
  return box && box->GetCheck() == BST_CHECKED;
}

void StorageOptionsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  if (modeChangeRefresh) {
    layoutManager.TruncateAfterProperty(C("bsFM"), false);
  } else {
    layoutManager.Reset();
  }
  layoutManager.AddTextBlock("FileSharingDescription", true, false, false);
  bool sharing = true;
  if (canSwitchFileSharing) {
    if (session->GetBool(C("bsFS"), sharing) != 0) return;
    layoutManager.AddPropertyControlByCode(C("bsFS"), true, false, 0, false);
    layoutManager.Indent();
  }
  int32_t mode = 0;
  if (firstPopulationFlag) diskPasswordChosen = 0;
  if (modeChangeRefresh) {
    // The popup was kept and holds the user's choice, which the session may report differently.
    mode = ChosenMode();
  } else {
    if (session->GetInt(C("bsFM"), &mode) != 0) return;
    layoutManager.AddPropertyControlByCode(C("bsFM"), true, true, 0, false);
    mode = ShowChosenMode(mode);
  }
  // The device password's mode adds no control of its own.
  if (mode == kFileSharingWithAccounts) {
    layoutManager.AddPushButton(kConfigureAccountsName, GeneralText("ConfigureAccounts"), nullptr,
                                IDC_CONFIGURE_ACCOUNTS);
    layoutManager.AddVerticalSpace(kModeGap);
  } else if (mode == kFileSharingWithDiskPassword) {
    layoutManager.AddPasswordPropertyPair(PropertyCodeToString(C("fssp")), true);
    layoutManager.AddVerticalSpace(kModeGap);
  }
  layoutManager.AddPropertyControlByCode(C("bsGA"), true, true, 0, false);
  if (layoutManager.AddPropertyIfPresentByCode(C("bsRF"), true, false, 0, false)) {
    layoutManager.Indent();
    if (layoutManager.AddPropertyIfPresentByCode(C("bsWF"), true, false, 0, false))
      wideAreaChecked = IsChecked(C("bsWF"));
    layoutManager.Outdent();
    // Called for its effect on bsWF, which it unticks and greys while bsRF is off. wideAreaChecked
    // has to be read before this: with bsRF off and bsWF stored as on, it keeps 1 although the box
    // now shows no tick.
    OnShareOverWanClicked();
  } else if (layoutManager.AddPropertyIfPresentByCode(C("bsWF"), true, false, 0, false)) {
    wideAreaChecked = IsChecked(C("bsWF"));
  }
  layoutManager.AddVerticalSpace(kWorkgroupGap);
  layoutManager.AddSeparatorForCode(C("SMBw"));
  layoutManager.AddTextBlock(kWindowsSharingKey, true, false, false);
  layoutManager.AddPropertyControlByCode(C("SMBw"), true, false, 0, false);
  layoutManager.AddPropertyControlByCode(C("SMBs"), true, false, 0, false);
  if (canSwitchFileSharing) layoutManager.Outdent();
  // Comes after the last control is added, because it finds the controls by code and reads the
  // mode from the popup.
  EnableControls(sharing);
  populated = 1;
}

void StorageOptionsSubPage::EnableControls(bool enabled) {
  layoutManager.EnableProperty(C("bsFM"), enabled);
  layoutManager.EnableProperty(C("bsGA"), enabled);
  int32_t mode = ChosenMode();
  if (mode == kFileSharingWithAccounts) layoutManager.EnableControl(kConfigureAccountsName, enabled);
  if (mode == kFileSharingWithDiskPassword) layoutManager.EnableProperty(C("fssp"), enabled);
  CWnd *description = layoutManager.FindTextBlock(kWindowsSharingKey, false);
  // Without this text block the boxes and workgroup fields below are left as they are.
  if (!description) return;
  description->EnableWindow(enabled);
  // Stays true when there is no bsRF box, so that bsWF then depends on enabled alone.
  bool overWan = true;
  if (layoutManager.FindControlForCode(C("bsRF"))) {
    layoutManager.EnableProperty(C("bsRF"), enabled);
    overWan = IsChecked(C("bsRF"));
  }
  if (layoutManager.FindControlForCode(C("bsWF")))
    layoutManager.EnableProperty(C("bsWF"), enabled && overWan);
  layoutManager.EnableProperty(C("SMBw"), enabled);
  layoutManager.EnableProperty(C("SMBs"), enabled);
}

// ---- Commands ----

BOOL StorageOptionsSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT notification = HIWORD(wParam);
  if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsFS")), lParam)) {
    OnFileSharingClicked();
  } else if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsFM")), lParam)) {
    OnSecurityModeChanged();
  } else if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsRF")), lParam)) {
    OnShareOverWanClicked();
  } else if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsWF")), lParam)) {
    // SetCheck sends no BN_CLICKED, so the unticking in OnShareOverWanClicked does not overwrite
    // the remembered choice.
    wideAreaChecked = IsChecked(C("bsWF"));
  } else if (notification == BN_CLICKED && LOWORD(wParam) == IDC_CONFIGURE_ACCOUNTS) {
    if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->SelectPage(kPageDisks, kPageDisks + 2);
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

void StorageOptionsSubPage::OnFileSharingClicked() {
  uint32_t sharing = 0;
  if (!layoutManager.GetChangedControlValue(C("bsFS"), &sharing)) return;
  EnableControls(sharing != 0);
  bool overWan = false;
  if (session->GetBool(C("bsRF"), overWan) != 0) return;
  if (sharing) {
    if (ManualConfigSheet *sheet = FindManualConfigSheet()) {
      sheet->WarnPortConflicts(C("bsFS"), kFileSharingTCPPorts, kFileSharingUDPPorts);
    }
  }
  StoreAndRefreshAll();
}

void StorageOptionsSubPage::OnSecurityModeChanged() {
  if (ChosenMode() == kFileSharingWithAccounts && !fromConfigurationFile && !accountsWarningShown) {
    // Set before the alert, so a cancelled warning counts as shown too and the next choice of
    // accounts goes straight through.
    accountsWarningShown = 1;
    if (AlertWithText(GeneralText("SystemStatusWarning"), GeneralText("UserAccountsExistingFilesWarning"),
                      true, false) == IDCANCEL) {
      // Cancel puts the popup back to the session's mode. If the disk password's mode was chosen
      // earlier but the session reads 2, ShowChosenMode turns that into 1 again;
      // diskPasswordChosen is still untouched here.
      layoutManager.LoadPopupProperty(C("bsFM"));
      int32_t stored = 0;
      if (session->GetInt(C("bsFM"), &stored) == 0) ShowChosenMode(stored);
      return;
    }
  }
  diskPasswordChosen = ChosenMode() == kFileSharingWithDiskPassword;
  // Must be lowered again after the refresh, or the next ordinary refill would keep the old popup
  // instead of starting from an empty layout.
  modeChangeRefresh = 1;
  StoreAndRefreshAll();
  modeChangeRefresh = 0;
}

void StorageOptionsSubPage::OnShareOverWanClicked() {
  uint32_t overWan = 0;
  // A box that shows the stored state is stored already.
  if (layoutManager.GetChangedControlValue(C("bsRF"), &overWan) &&
      session->SetBool(C("bsRF"), overWan != 0) != 0) {
    return;
  }
  auto *wideArea = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("bsWF")));
  if (!wideArea) return;
  bool on = IsChecked(C("bsRF"));
  wideArea->EnableWindow(on);
  // Ticking bsRF brings back the remembered tick: wideAreaChecked 1 gives a ticked box, 0 an empty
  // one. With bsRF off the box is empty either way.
  wideArea->SetCheck(on && wideAreaChecked ? BST_CHECKED : BST_UNCHECKED);
}

// ---- Checks and storing ----

bool StorageOptionsSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  // The mode chosen: a disk password not stored yet reads as the device
  // password's mode, and so would an empty one once stored.
  int32_t mode = ChosenMode();
  // With no choice in the popup the stored mode decides; if that cannot be read either, there is
  // nothing to check and the page passes.
  if (mode < 0 && (!session || session->GetInt(C("bsFM"), &mode) != 0)) return true;
  if (mode != kFileSharingWithDiskPassword || !layoutManager.FindControlForCode(C("fssp")) ||
      layoutManager.CheckPasswordPair(C("fssp"), nullptr, true)) {
    return true;
  }
  // The page is shown first, since a field on a hidden page cannot take the focus.
  ShowPage();
  if (CWnd *field = layoutManager.FindControlForCode(C("fssp"))) GotoDlgCtrl(field);
  return false;
}

bool StorageOptionsSubPage::StoreSettings() {
  if (!session) return true;
  if (canSwitchFileSharing) {
    layoutManager.StoreProperty(C("bsFS"));
    if (!IsChecked(C("bsFS"))) return true;
  }
  // The wide-area box before the WAN box, whose store takes it as filled.
  layoutManager.StoreFollowingBox(C("bsWF"), C("bsRF"), wideAreaChecked);
  for (uint32_t code : {C("bsRF"), C("bsGA")}) layoutManager.StoreProperty(code);
  int32_t mode = ChosenMode();
  if (mode < 0) return true;
  // The password goes in before bsFM, because the session reads the mode as the device password's
  // while none is stored. During a mode change it is left out, as the new mode's password pair may
  // not be laid out yet.
  if (!modeChangeRefresh && mode == kFileSharingWithDiskPassword) layoutManager.StoreProperty(C("fssp"));
  // The workgroup and WINS fields follow only when the mode was stored without an error. The
  // result is true even then, so a failed store does not hold the page.
  if (layoutManager.StoreProperty(C("bsFM")) == 0) {
    layoutManager.StoreProperty(C("SMBw"));
    layoutManager.StoreProperty(C("SMBs"));
  }
  return true;
}
