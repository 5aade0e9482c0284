/*
 * Proposes or edits the guest network and stores it on Continue. SetUpPage writes a proposal for
 * an unconfigured station and then fills the controls from the session; the handlers keep what is
 * enabled and visible in step with the boxes and popups. The enabling box is stored as soon as it
 * is clicked, the other controls in ValidateAndChooseNext after its checks. In reconfigure mode
 * changeChosen decides whether the controls can be edited, and the bandwidth part is left out.
 */
#include "assistant/pages/guest_network_page.h"

#include <vector>

#include "app/alerts/alerts.h"
#include "app/display/owned_names.h"
#include "app/display/product_names.h"
#include "app/layout/layout_compound_ids.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/catalog/catalog_descriptors.h"
#include "station/catalog/catalog_lookup.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

// bsGS, the guest network's security.
constexpr int32_t kSecurityNone = 1;
constexpr int32_t kSecurityWPAPersonal = 5;
constexpr int32_t kSecurityWPA2Personal = 7;
constexpr int32_t kSectionSpace = 12;
constexpr int32_t kSpaceAfterDescription = 8;
constexpr int32_t kSpeedPopupNarrowing = 20;
constexpr char kSpeedPopupName[] = "InternetConnectionSpeed";

// The catalogue's longest guest network name, in bytes.
size_t GuestNameLimit() {
  const PropertyDescriptor *descriptor = nullptr;
  // The sign is tested before the cast, since a negative maximum would turn into a huge size_t.
  // The result is 0 when the catalogue gives no usable limit.
  if (Catalog_GetDescriptor(C("bsGN"), &descriptor) != 0 || !descriptor || descriptor->maximum < 0) return 0;
  return static_cast<size_t>(descriptor->maximum);
}

void RemoveChoice(CComboBox *popup, int32_t value) {
  if (!popup) return;
  // Runs from the end because DeleteString moves the later entries down; going forwards would skip
  // the one after each deletion.
  for (int i = popup->GetCount() - 1; i >= 0; --i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) popup->DeleteString(i);
  }
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantGuestNetworkPage, AssistantConfigPage)
  ON_BN_CLICKED(IDC_GUEST_ENABLED, OnGuestEnabledClicked)
  ON_CBN_SELCHANGE(IDC_GUEST_SECURITY, OnGuestSecurityChanged)
  ON_BN_CLICKED(IDC_BANDWIDTH_LIMIT, OnBandwidthLimitClicked)
  ON_CBN_SELCHANGE(kInternetSpeedPopupId, OnSpeedChanged)
END_MESSAGE_MAP()

AssistantGuestNetworkPage::AssistantGuestNetworkPage() : AssistantConfigPage(C("GstN"), IDD_ASSISTANT_PAGE) {}

// One path built with kEveryRadio addresses the guest setting of all radios, so the page needs no
// loop over them.
std::string AssistantGuestNetworkPage::GuestPath(uint32_t code) {
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, code);
  return path;
}

bool AssistantGuestNetworkPage::SetUpPage() {
  // The session is tested here as well, because the return for a missing one only comes further
  // down.
  const bool isNew = firstShow && session && session->IsUnconfigured();
  if (!GetWendockAssistant()) return false;
  AssistantConfigPage::SetUpPage();
  if (!session) return false;
  bandwidthOffered = session->HasCapability(C("bwSh"));
  layout.Reset();
  if (reconfigureMode) {
    bool enabled = false;
    if (session->GetBoolAtPath(GuestPath(C("bsGE")).c_str(), enabled) != 0) return false;
    std::string text;
    LocalizedStringWithProductName(session, kGuestNetworkTable,
                                   enabled ? u"ReconfigureGuestNetworkEnabled" : u"ReconfigureGuestNetworkDisabled",
                                   &text);
    layout.AddTextBlockWithText("GuestNetworkDescription", CString(text.c_str()), false, false, false);
    layout.AddVerticalSpace(kSectionSpace);
    AppendReconfigureSummary();
    layout.AddVerticalSpace(kSectionSpace);
  } else {
    layout.AddTextBlock("GuestNetworkDescription", true, false, false);
    layout.AddVerticalSpace(kSpaceAfterDescription);
  }
  // A new station's guest network is proposed before the controls are
  // filled, so that they show it and unticking the box is the user's change.
  proposed = proposed || isNew;
  // isNew holds on a first showing only, while proposed stays set: coming back does not write the
  // proposal again, yet the page still knows that it made one.
  if (isNew && (session->SetBoolAtPath(GuestPath(C("bsGE")).c_str(), true) != 0 ||
                session->SetIntAtPath(GuestPath(C("bsGS")).c_str(), kSecurityWPA2Personal) != 0)) {
    return false;
  }
  layout.AddPropertyControlByName(GuestPath(C("bsGE")), true, false, 0, false);
  layout.Indent();
  CWnd *name = layout.AddPropertyControlByName(GuestPath(C("bsGN")), true, false, 0, false);
  std::string stored;
  if (!name || session->GetStringAtPath(GuestPath(C("bsGN")).c_str(), &stored) != 0) return false;
  // The default name goes into the field only and reaches the session on Continue. A name stored
  // on a configured station is kept.
  if (isNew || stored.empty()) name->SetWindowText(DefaultGuestName());
  auto *security = dynamic_cast<CComboBox *>(layout.AddPropertyControlByName(GuestPath(C("bsGS")), true, true, 0, false));
  // WPA Personal is not offered for guests. The popup is null if the control is no combo box,
  // which RemoveChoice accepts.
  RemoveChoice(security, kSecurityWPAPersonal);
  layout.AddPasswordPropertyPair(GuestPath(C("bsGP")), true);
  if (!reconfigureMode && bandwidthOffered) AddBandwidthControls();
  layout.Outdent();
  // The box is stored when the user clicks it: stored as loaded, it would
  // add a guest network to each radio that has none.
  EnableGuestControls(IsTicked(C("bsGE")));
  // Called directly so that the password fields match the security just loaded, without waiting
  // for the user to change it.
  OnGuestSecurityChanged();
  // Has to come last: when the user keeps the settings it disables the controls that were enabled
  // above for a ticked box.
  if (reconfigureMode) OnChangeChoiceChanged(changeChosen);
  return true;
}

CString AssistantGuestNetworkPage::DefaultGuestName() const {
  const CString thing = LocalizedText(kGuestNetworkTable, "GuestNetworkNameDefault");
  CString owned;
  MakeUserOwnedName(thing, &owned, GuestNameLimit());
  // Falls back to the plain default name when no owned name could be made.
  return owned.IsEmpty() ? thing : owned;
}

void AssistantGuestNetworkPage::AddBandwidthControls() {
  layout.AddTextBlock("BandwidthLimitingDescription", true, true, false);
  layout.AddPropertyControlByCode(C("bsBW"), true, false, 0, false);
  layout.Indent();
  if (CComboBox *speed = layout.AddInternetSpeedPopup(kSpeedPopupName)) {
    CRect rect;
    speed->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, but MoveWindow places a child in its parent's
    // client coordinates. Only the width changes, by 20.
    ScreenToClient(&rect);
    speed->MoveWindow(rect.left, rect.top, rect.Width() - kSpeedPopupNarrowing, rect.Height());
  }
  layout.SelectInternetSpeedPreset();
  // A selection made by code sends no CBN_SELCHANGE, so the detail rows are built by calling the
  // handler.
  OnSpeedChanged();
  layout.Outdent();
}

bool AssistantGuestNetworkPage::IsTicked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layout.FindControlForCode(code));
  // A control that is missing or no button counts as unticked.
  return box && box->GetCheck() == BST_CHECKED;
}

int32_t AssistantGuestNetworkPage::SelectedSecurity() const {
  auto *popup = dynamic_cast<CComboBox *>(layout.FindControlForCode(C("bsGS")));
  const int selected = popup ? popup->GetCurSel() : -1;
  // Without a selection the result is 0, which differs from kSecurityNone (1), so callers treat
  // the network as secured and ask for a password.
  return selected < 0 ? 0 : static_cast<int32_t>(popup->GetItemData(selected));
}

void AssistantGuestNetworkPage::OnGuestEnabledClicked() {
  // If the box cannot be stored, the other controls keep their present state.
  if (layout.StoreProperty(C("bsGE")) != 0) return;
  // A declined proposal leaves nothing on radios that had no guest network.
  if (proposed && !IsTicked(C("bsGE")) && session->WithdrawUnheldGuestNetworks() != 0) return;
  EnableGuestControls(IsTicked(C("bsGE")));
}

void AssistantGuestNetworkPage::EnableGuestControls(bool enable) {
  // bsGE is not in the list: the box itself must stay usable, or the guest network could not be
  // turned on again.
  for (uint32_t code : {C("bsGN"), C("bsGS"), C("bsGP")}) layout.EnableProperty(code, enable);
  CWnd *description = layout.FindTextBlock("BandwidthLimitingDescription", false);
  // The description also shows whether the bandwidth controls were built. Reconfigure mode never
  // adds them, even for a station that offers the feature.
  if (!bandwidthOffered || !description) return;
  description->EnableWindow(enable);
  layout.EnableProperty(C("bsBW"), enable);
  // The speed controls depend on both boxes, so they are left to this handler. With the guest
  // network on and the limit unticked, bsBW is enabled but the speed popup is not.
  OnBandwidthLimitClicked();
}

void AssistantGuestNetworkPage::OnGuestSecurityChanged() {
  layout.ShowProperty(C("bsGP"), SelectedSecurity() != kSecurityNone);
}

void AssistantGuestNetworkPage::OnBandwidthLimitClicked() {
  const bool limited = IsTicked(C("bsGE")) && IsTicked(C("bsBW"));
  layout.EnableControl(kSpeedPopupName, limited);
  layout.EnablePropertyWithUnit(C("bsDB"), limited);
  layout.EnablePropertyWithUnit(C("bsUB"), limited);
}

void AssistantGuestNetworkPage::OnSpeedChanged() {
  auto *speed = dynamic_cast<CComboBox *>(GetDlgItem(kInternetSpeedPopupId));
  if (!speed) return;
  // The former preset's rows are removed before the new ones are added. They are everything below
  // the popup, so other controls must not be laid out after it.
  layout.TruncateAfterControlId(kInternetSpeedPopupId, false);
  const int selected = speed->GetCurSel();
  layout.Indent();
  layout.Indent();
  if (selected >= 0) layout.AddInternetSpeedDetails(static_cast<int32_t>(speed->GetItemData(selected)));
  layout.Outdent();
  layout.Outdent();
}

void AssistantGuestNetworkPage::FocusControl(uint32_t code) {
  if (CWnd *control = layout.FindControlForCode(code)) control->SetFocus();
}

// Shared by the two password failures on Continue, a key that cannot be derived and a password
// that cannot be stored, so both show the same alert and focus.
void AssistantGuestNetworkPage::RefuseBadPassword() {
  AlertWithText(LocalizedText(kPageTitlesTable, "passwordError"),
                LocalizedText(kPageTitlesTable, "badWPAPasswordLength"), false, false);
  FocusControl(C("bsGP"));
}

bool AssistantGuestNetworkPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  // Keeping the station's settings edits nothing.
  if (reconfigureMode && !changeChosen) {
    *nextPageId = kNoNextPageId;
    return true;
  }
  // With the box unticked there is nothing to check or store, since OnGuestEnabledClicked has
  // already stored bsGE.
  if (IsTicked(C("bsGE"))) {
    const int32_t security = SelectedSecurity();
    CString name;
    // The name is read from the control because edits are not in the session yet. A missing
    // control leaves it empty and is refused like an empty name.
    if (CWnd *field = layout.FindControlForCode(C("bsGN"))) field->GetWindowText(name);
    if (name.IsEmpty()) {
      AlertWithText(CString(), LocalizedText(kPageTitlesTable, "missingNetworkName"), false, false);
      FocusControl(C("bsGN"));
      return false;
    }
    // Every check comes before the first store, so that a refusal writes
    // nothing: the station's own rule for the key decides on the password.
    CString password;
    const bool secured = security != kSecurityNone;
    if (secured && !layout.CheckPasswordPair(C("bsGP"), &password, true)) {
      FocusControl(C("bsGP"));
      return false;
    }
    std::vector<uint8_t> key;
    // WPA derives the key from the passphrase and the network name together, so both are passed,
    // in UTF-8. Only success matters here; the key itself is not used.
    if (secured && !WPAKeyFromPassphrase(password.ToUtf8().c_str(), name.ToUtf8().c_str(), &key, nullptr)) {
      RefuseBadPassword();
      return false;
    }
    if (layout.StoreProperty(C("bsGN")) != 0 || layout.StoreProperty(C("bsGS")) != 0) return true;
    if (secured && layout.StoreProperty(C("bsGP")) != 0) {
      RefuseBadPassword();
      return false;
    }
    // The stores above handle their own failures; this one takes in the remaining controls, such
    // as the bandwidth limit.
    if (layout.StoreAllProperties() != 0) return false;
    // Reconfigure mode offers no speed popup, so there is no preset to store.
    const bool speedShown = bandwidthOffered && GetDlgItem(kInternetSpeedPopupId);
    if (speedShown && layout.StoreInternetSpeedPreset() != 0) return false;
  }
  *nextPageId = reconfigureMode ? kNoNextPageId : C("SWan");
  return true;
}

void AssistantGuestNetworkPage::OnChangeChoiceChanged(bool change) {
  // Disabling a box does not change its tick. Going from change to keep and back therefore enables
  // the other controls again if the guest network was ticked.
  layout.EnableProperty(C("bsGE"), change);
  EnableGuestControls(change && IsTicked(C("bsGE")));
}
