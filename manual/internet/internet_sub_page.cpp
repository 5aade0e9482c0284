/*
 * Builds the connection tab from the session and writes the user's choices back to it. A fill lays
 * out the connection type popup, the fields of that type and the sharing popup; Validate and
 * StoreSettings then check the typed fields and store them by the type the session holds.
 * OnCommand sends a changed popup or check box to its handler, which writes the choice and refills
 * this page or, for the type and the sharing mode, all pages. Flags raised around these steps tell
 * the other methods how much of the layout to keep and what not to check or store.
 */
#include "manual/internet/internet_sub_page.h"

#include <string>

#include "app/alerts/alerts.h"
#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "manual/internet/internet_page.h"
#include "manual/wendock/wendock_page.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr int32_t kHelpEthernet = 2053;
constexpr int32_t kHelpPPPoE = 2055;
constexpr int32_t kHelpModem = 2112;
constexpr UINT IDS_FIELDS_LEFT_BLANK = 125;
// Posted to the page after a sharing-mode change: commit and refill once the
// popup's notification has returned.
constexpr UINT_PTR kSharingRefreshTimer = 4097;
constexpr UINT kSharingRefreshDelayMs = 250;
// The bsPC value with which the peID field is disabled and not stored.
constexpr int32_t kPPPoEAlwaysOn = 0;
// bsWM of a WDS station: off, or the main station of the WDS.
constexpr int32_t kWDSModeOff = 0;
constexpr int32_t kWDSModeMain = 1;
constexpr int32_t kIPv6Host = 1;
constexpr int32_t kIPv6Tunnel = 3;
// This range is written each time the sharing mode is changed to DHCP and NAT, over whatever range
// the session held.
constexpr char kDefaultRangeBegin[] = "10.0.1.2";
constexpr char kDefaultRangeEnd[] = "10.0.1.200";
constexpr char kNoAddress[] = "0.0.0.0";

// A control that is not in the layout does not count as empty, so ValidateModem does not complain
// about it.
bool IsEmptyField(CWnd *field) { return field && field->GetWindowTextLength() == 0; }

}  // namespace

// The WDS and wireless types get the Ethernet topic; 0 means that the type could not be read.
int32_t ConnectionHelpTopic(BaseStationConfigWin *session) {
  int32_t type = 0;
  if (!session || session->GetInt(C("bsIC"), &type) != 0) return 0;
  if (type == kConnectPPPoE) return kHelpPPPoE;
  return type == kConnectModem ? kHelpModem : kHelpEthernet;
}

BEGIN_MESSAGE_MAP(InternetSubPage, InternetTabPage)
  ON_WM_TIMER()
END_MESSAGE_MAP()

BOOL InternetSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  std::string value;
  // A missing string, or a value other than "1", keeps the AOL check box out of the modem fields.
  offersAOL = SharedResourceWrangler::FindUTF8String("USAConfiguration", &value) == kStringFound && value == "1";
  return TRUE;
}

// False for a station that joins or extends a network, and for a WDS station whose bsWM is neither
// 0 nor 1. A value that cannot be read counts as configurable, so the page stays editable.
bool InternetSubPage::IsWANConfigurable() {
  int32_t mode = 0;
  if (!session || session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsNM")).c_str(), &mode) != 0)
    return true;
  if (mode == kNetworkModeJoin || mode == kNetworkModeExtend) return false;
  if (mode != kNetworkModeWDS) return true;
  int32_t wdsMode = 0;
  if (session->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsWM")).c_str(), &wdsMode) != 0) return true;
  return wdsMode == kWDSModeOff || wdsMode == kWDSModeMain;
}

// ---- Layout ----

void InternetSubPage::RestartLayout() {
  // A change made on this page cuts the layout behind the control that was changed, so the
  // controls above it keep what was typed. Other fills start from nothing, and so does one for a
  // sharing change even while the PPPoE mode flag is up.
  if (changingType) {
    layoutManager.TruncateAfterProperty(C("bsIC"), false);
  } else if (changingAOL) {
    layoutManager.TruncateAfterProperty(C("bsUA"), false);
  } else if (changingPPPoEMode && !rebuildingSharing) {
    layoutManager.TruncateAfterProperty(C("bsPC"), false);
  } else {
    layoutManager.Reset();
  }
}

// False means that a value the layout depends on could not be read; the caller then leaves the
// sharing controls out. sharingForced is set but not cleared here, so it must come in as false.
// The wireless type has no fields of its own and takes the default case.
bool InternetSubPage::AddTypeControls(int32_t type, bool *sharingForced) {
  switch (type) {
    case kConnectEthernet:
    case kConnectWDS: layoutManager.AddPropertyIfPresentByCode(C("waSD"), true, true, 0, false); return true;
    case kConnectPPPoE: {
      *sharingForced = true;
      layoutManager.AddPropertyControlByCode(C("peUN"), true, false, 0, false);
      // A rebuild after the connection popup keeps the pair.
      if (!layoutManager.FindControlForCode(C("pePW"))) layoutManager.AddPasswordPropertyPair("pePW", true);
      layoutManager.AddPropertyControlByCode(C("peSN"), true, false, 0, false);
      int32_t mode = 0;
      if (session->GetInt(C("bsPC"), &mode) != 0) return false;
      layoutManager.AddPropertyControlByCode(C("bsPC"), true, true, 0, false);
      layoutManager.AddPropertyControlByCode(C("peID"), true, true, 0, false);
      // With bsPC at 0 the field is shown but disabled; StoreSettings applies the same test before
      // it stores peID.
      layoutManager.EnableProperty(C("peID"), mode != kPPPoEAlwaysOn);
      return true;
    }
    case kConnectModem: {
      *sharingForced = true;
      bool aol = false;
      if (offersAOL) {
        layoutManager.AddPropertyControlByCode(C("bsUA"), true, false, 0, false);
        if (session->GetBool(C("bsUA"), aol) != 0) return false;
      }
      layoutManager.AddPropertyControlByCode(C("moPN"), true, false, 0, false);
      layoutManager.AddPropertyControlByCode(C("moAP"), true, false, 0, false);
      layoutManager.SetLabelTextForCode(C("moAP"), CString());
      // With AOL the user name and password have no fields, and StoreModem writes both itself.
      // Where AOL is not offered, aol is still false and the fields appear.
      if (!aol) {
        layoutManager.AddPropertyControlByCode(C("moUN"), true, false, 0, false);
        layoutManager.AddPasswordPropertyPair("moPW", true);
      }
      return true;
    }
    default: return true;
  }
}

void InternetSubPage::AddSharingControls(bool sharingForced) {
  layoutManager.AddSeparator("SharingSeparator");
  layoutManager.AddTextBlock(sharingForced ? "bsRM.DHCPAndNAT" : "bsRM.description", true, false, false);
  layoutManager.AddPropertyControlByCode(C("bsRM"), true, true, 0, false);
  // A forced mode stays visible, but the user cannot change it.
  layoutManager.EnableProperty(C("bsRM"), !sharingForced);
}

void InternetSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  // Leaves populated as it is, so a page that was not filled yet is still skipped by
  // StoreSettings.
  if (!session || !GetSafeHwnd()) return;
  RestartLayout();
  int32_t type = 0;
  if (session->GetInt(C("bsIC"), &type) == 0) {
    bool sharingForced = false;
    if (IsWANConfigurable()) {
      layoutManager.AddPropertyControlByCode(C("bsIC"), true, true, 0, false);
      if (AddTypeControls(type, &sharingForced)) {
        if (session->HasSetting(C("bsRM"))) {
          AddSharingControls(sharingForced);
        } else {
          // On a station without a sharing mode the type can be seen but not changed.
          layoutManager.EnableProperty(C("bsIC"), false);
        }
      }
    } else {
      // Where the WAN is not configurable the type is plain text, while the sharing popup stays
      // usable except for the wireless type, which forces it.
      layoutManager.AddPropertyReadOnlyByCode(C("bsIC"), true, 0);
      if (type == kConnectEthernet || type == kConnectWDS) {
        layoutManager.AddPropertyIfPresentByCode(C("waSD"), true, true, 0, false);
      }
      layoutManager.AddSeparator("TypeSeparator");
      AddSharingControls(type == kConnectWireless);
    }
  }
  populated = 1;
  // A partial rebuild keeps the flag. If the user types peUN and then changes bsPC, the text stays
  // in its field, and StoreSettings would skip it if the page counted as unedited.
  if (!changingType && !changingPPPoEMode && !changingAOL) userEdited = 0;
}

// ---- Checks and storing ----

bool InternetSubPage::PasswordPairMatches(uint32_t code) {
  // Relies on the reportErrors value that Validate has just set. Without reporting, a mismatch
  // gives only false, and neither the page nor the focus moves.
  CString password;
  CString error;
  bool matches = reportErrors ? layoutManager.CheckPasswordPair(code, &password, false)
                              : layoutManager.ValidatePasswordPair(code, &password, &error, false);
  if (matches) return true;
  if (reportErrors) {
    ShowPage();
    if (CWnd *field = layoutManager.FindControlForCode(code)) GotoDlgCtrl(field);
  }
  return false;
}

bool InternetSubPage::ValidateModem() {
  bool aol = false;
  if (session->GetBool(C("bsUA"), aol) != 0) return true;
  // Blank fields are refused only when errors are reported. The handlers call Validate(false), so
  // an empty phone number does not keep the user from choosing another type or sharing mode.
  if (reportErrors) {
    CWnd *empty = nullptr;
    if (IsEmptyField(layoutManager.FindControlForCode(C("moPN")))) {
      empty = layoutManager.FindControlForCode(C("moPN"));
    } else if (!aol && IsEmptyField(layoutManager.FindControlForCode(C("moUN")))) {
      empty = layoutManager.FindControlForCode(C("moUN"));
    }
    if (empty) {
      ShowNote(IDS_FIELDS_LEFT_BLANK);
      ShowPage();
      GotoDlgCtrl(empty);
      return false;
    }
  }
  if (aol || !layoutManager.FindControlForCode(C("moPW"))) return true;
  return PasswordPairMatches(C("moPW"));
}

bool InternetSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  int32_t configure = 0;
  int32_t type = 0;
  // True here means that there is nothing to check. waCV is read only to see that the station has
  // it; its value is not used.
  if (!session || !GetSafeHwnd() || session->GetInt(C("waCV"), &configure) != 0 || !IsWANConfigurable() ||
      session->GetInt(C("bsIC"), &type) != 0) {
    return true;
  }
  // While the type is being changed the PPPoE passwords are not compared, so a half-typed pair
  // does not fail the check when the user leaves PPPoE.
  if (type == kConnectPPPoE) return changingType || PasswordPairMatches(C("pePW"));
  if (type == kConnectModem) return ValidateModem();
  return true;
}

bool InternetSubPage::StoreModem() {
  bool aol = false;
  if (offersAOL && layoutManager.FindControlForCode(C("bsUA"))) {
    // Stored first and read back, because the box decides where the user name and password come
    // from: the fields, or the fixed realm and an empty password.
    if (layoutManager.StoreProperty(C("bsUA")) != 0 || session->GetBool(C("bsUA"), aol) != 0) return false;
  }
  if (layoutManager.StoreProperty(C("moPN")) != 0 || layoutManager.StoreProperty(C("moAP")) != 0) return false;
  if (aol) {
    return session->SetString(C("moUN"), StationConstants_Get()->aolRealm) == 0 &&
           session->SetString(C("moPW"), "") == 0;
  }
  return layoutManager.StoreProperty(C("moUN")) == 0 && layoutManager.StoreProperty(C("moPW")) == 0;
}

bool InternetSubPage::StoreSettings() {
  // A page that was not filled, not edited or cannot configure the WAN has nothing to store, which
  // counts as success.
  if (!session || !populated || !userEdited || !GetSafeHwnd() || !IsWANConfigurable()) return true;
  int32_t type = 0;
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsIC")));
  // During a type change the popup already shows the new type while the session holds the old one.
  // Storing it here would pick the wrong fields: going from Ethernet to PPPoE, this call must
  // still store waSD, not peUN.
  if (popup && !changingType) {
    if (layoutManager.StoreProperty(C("bsIC")) != 0) return false;
  }
  if (session->GetInt(C("bsIC"), &type) != 0) return false;
  switch (type) {
    case kConnectEthernet:
    case kConnectWDS:
      return !layoutManager.FindControlForCode(C("waSD")) || layoutManager.StoreProperty(C("waSD")) == 0;
    case kConnectPPPoE: {
      for (uint32_t code : {C("peUN"), C("pePW"), C("peSN")}) {
        if (layoutManager.StoreProperty(code) != 0) return false;
      }
      if (!layoutManager.FindControlForCode(C("bsPC"))) return true;
      int32_t mode = 0;
      // The mode is read back after storing, so the test for peID uses the new choice and not the
      // one the page was filled with.
      if (layoutManager.StoreProperty(C("bsPC")) != 0 || session->GetInt(C("bsPC"), &mode) != 0) return false;
      if (mode != kPPPoEAlwaysOn) layoutManager.StoreProperty(C("peID"));
      return true;
    }
    case kConnectModem: return StoreModem();
    default: return true;
  }
}

// ---- Handlers ----

BOOL InternetSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Comes before the handlers because they call StoreSettings, which skips a page without a noted
  // edit.
  NoteUserEdit(wParam, lParam);
  UINT notification = HIWORD(wParam);
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsIC")), lParam)) {
    OnConnectionTypeChanged();
    return TRUE;
  }
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsRM")), lParam)) {
    OnSharingModeChanged();
    return TRUE;
  }
  if (notification == CBN_SELCHANGE && IsFrom(layoutManager.FindControlForCode(C("bsPC")), lParam)) {
    OnPPPoEModeChanged();
    return TRUE;
  }
  if (notification == BN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("bsUA")), lParam)) {
    OnUseAOLClicked();
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

void InternetSubPage::ReloadPopup(uint32_t code) { layoutManager.LoadProperty(code); }

// A type brings other settings with it: Ethernet sets the WAN to DHCP, and PPPoE sets the sharing
// mode to DHCP and NAT, the mode its disabled popup stands for. The remaining types write bsIC
// alone.
bool InternetSubPage::WriteConnectionType(int32_t chosen) {
  if (session->SetInt(C("bsIC"), chosen) != 0) return false;
  if (chosen == kConnectEthernet) return session->SetInt(C("waCV"), kConfigureUsingDHCP) == 0;
  if (chosen == kConnectPPPoE) return session->SetInt(C("bsRM"), kSharingDHCPAndNAT) == 0;
  return true;
}

void InternetSubPage::OnConnectionTypeChanged() {
  uint32_t chosen = 0;
  if (!layoutManager.GetChangedControlValue(C("bsIC"), &chosen)) return;
  int32_t own = 0;
  int32_t shown = 0;
  const bool ownKnown = session->GetInt(C("bsIC"), &own, kModeDevice) == 0;
  // True when the session still shows the station's own type, so this choice is the first step
  // away from it.
  const bool fromOwn = ownKnown && session->GetInt(C("bsIC"), &shown) == 0 && shown == own;
  changingType = 1;
  // The fields of the old type are stored while the session still names that type. If that fails,
  // the popup goes back and nothing of the new type is written.
  if (!Validate(false) || !StoreSettings()) {
    ReloadPopup(C("bsIC"));
    changingType = 0;
    return;
  }
  // Worked out before anything is written. On an Ethernet station, choosing PPPoE gives false
  // because the types differ; choosing Ethernet afterwards gives true if the earlier choice is
  // still active, and the settings that came with it are taken back.
  const bool takeBack = typeChoice.Active() && ownKnown && static_cast<int32_t>(chosen) == own;
  // What the user typed on the other tabs is the user's, not the type's.
  CommitAllPages();
  typeChoice.BeforeChoice(session, fromOwn);
  if (!WriteConnectionType(static_cast<int32_t>(chosen))) {
    ReloadPopup(C("bsIC"));
  } else {
    // The tabs change before the refill, so a modem tab that has just been added is filled with
    // the others.
    if (auto *section = dynamic_cast<InternetPage *>(parentPage)) section->UpdateTabsForConnectionType();
    PopulateAllPages();
    // Called after the refill, so whatever the pages write while filling falls between
    // BeforeChoice and AfterChoice.
    typeChoice.AfterChoice(session);
    if (takeBack) {
      // The station's own type chosen again takes the choice back too.
      typeChoice.TakeBack(session);
      PopulateAllPages();
      ReloadPopup(C("bsIC"));
    }
  }
  changingType = 0;
}

bool InternetSubPage::ConfirmSharingChange(int32_t newMode) {
  if (!session->HasCapability(C("GstN"))) return true;
  bool guestOn = false;
  int32_t stored = 0;
  if (session->GetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("bsGE")).c_str(), guestOn) != 0 ||
      session->GetInt(C("bsRM"), &stored) != 0)
    return false;
  // Asks only when an active guest network would lose the mode it needs: from mode 0 to 1 or to
  // off there is a question, from mode 0 to 2 there is none.
  if (!guestOn || stored != kSharingDHCPAndNAT || (newMode != kSharingDHCPOnly && newMode != kSharingOff))
    return true;
  CString title;
  PropertyDisplayName(C("bsRM"), &title, 0);
  std::string requirement;
  LocalizedStringWithProductName(session, kGeneralTextsTable, u"GuestNetRequiresDHCPNAT", &requirement);
  CString message = FormatLocalized(u"%s\n\n%s", CString(requirement.c_str()).GetString(),
                                    GeneralText("AreYouSure2").GetString());
  if (AlertWithText(title, message, true, false) == IDOK) return true;
  // Refused: the popup shows the session's mode again, which has not been written over yet.
  ReloadPopup(C("bsRM"));
  return false;
}

// Runs once bsRM holds the new mode and stops at the first read or write that fails; what was
// written before that stays in the session.
bool InternetSubPage::WriteSharingConsequences(int32_t newMode) {
  if (newMode == kSharingOff && session->HasCapability(C("ip6N"))) {
    int32_t ipv6Mode = 0;
    bool automatic = false;
    if (session->GetInt(C("6cfg"), &ipv6Mode) != 0 || session->GetBool(C("6aut"), automatic) != 0) return false;
    // With sharing off, an IPv6 tunnel that was set up automatically becomes plain host mode; a
    // tunnel configured by hand is kept.
    if (ipv6Mode == kIPv6Tunnel && automatic && session->SetInt(C("6cfg"), kIPv6Host) != 0) return false;
  }
  if (newMode == kSharingDHCPAndNAT) {
    if (session->SetString(C("dhBg"), kDefaultRangeBegin) != 0 || session->SetString(C("dhEn"), kDefaultRangeEnd) != 0)
      return false;
  } else if (newMode == kSharingDHCPOnly) {
    int32_t configure = 0;
    if (session->GetInt(C("waCV"), &configure) != 0) return false;
    // DHCP without NAT goes with a manual WAN configuration. The addresses are reset only when the
    // method changes here, so those of a station already set to manual survive.
    if (ConfigureMethodOf(configure) != kConfigureManually) {
      if (session->SetInt(C("waCV"), kConfigureManually) != 0) return false;
      for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
        if (session->SetString(code, kNoAddress) != 0) return false;
      }
    }
  }
  // The guest network is switched off in the two modes for which ConfirmSharingChange warned the
  // user.
  if ((newMode == kSharingDHCPOnly || newMode == kSharingOff) && session->HasCapability(C("GstN"))) {
    return session->SetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("bsGE")).c_str(), false) == 0;
  }
  return true;
}

void InternetSubPage::OnSharingModeChanged() {
  uint32_t chosen = 0;
  if (!layoutManager.GetChangedControlValue(C("bsRM"), &chosen)) return;
  int32_t newMode = static_cast<int32_t>(chosen);
  if (!ConfirmSharingChange(newMode) || !Validate(false)) return;
  // StoreSettings does not write bsRM, so the handler has to set it itself.
  if (session->SetInt(C("bsRM"), newMode) != 0) return;
  StoreSettings();
  if (!WriteSharingConsequences(newMode)) return;
  rebuildingSharing = 1;
  if (auto *section = dynamic_cast<InternetPage *>(parentPage)) {
    section->UpdateTabsForSharingMode();
    // The refill stores every page first: the TCP/IP tab shows what was
    // written above, so that it does not store its old configuration.
    section->tcpipPage.PopulateControls(false);
  }
  // Setting a timer again under the same id restarts it, so several quick changes end in one
  // refresh.
  SetTimer(kSharingRefreshTimer, kSharingRefreshDelayMs);
  rebuildingSharing = 0;
}

void InternetSubPage::OnTimer(UINT_PTR id) {
  if (id != kSharingRefreshTimer) return;
  // A Windows timer repeats until it is killed; doing so first makes this run once per change,
  // even if the commit takes longer than the delay.
  KillTimer(kSharingRefreshTimer);
  // Typed text has to reach the session before the refill, which shows the session's values.
  CommitAllPages();
  PopulateAllPages();
}

void InternetSubPage::OnPPPoEModeChanged() {
  uint32_t chosen = 0;
  if (!layoutManager.GetChangedControlValue(C("bsPC"), &chosen)) return;
  // Written before the rebuild because AddTypeControls reads bsPC from the session to decide
  // whether peID is enabled.
  if (session->SetInt(C("bsPC"), static_cast<int32_t>(chosen)) != 0) return;
  changingPPPoEMode = 1;
  PopulateControls(false);
  changingPPPoEMode = 0;
}

void InternetSubPage::OnUseAOLClicked() {
  uint32_t chosen = 0;
  if (!layoutManager.GetChangedControlValue(C("bsUA"), &chosen)) return;
  // The rebuild reads this value to add or leave out the user name and password; the check box and
  // what stands above it are kept.
  session->SetBool(C("bsUA"), chosen != 0);
  changingAOL = 1;
  PopulateControls(false);
  changingAOL = 0;
}
