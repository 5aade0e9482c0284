// The problem pages of the Internet connection: no Internet ('waNI', also
// for the PPPoE problems), with the connection's settings to correct, and no
// link on the WAN port ('waNL'), with the ports' status.
#include <vector>

#include "app/layout/layout_manager.h"
#include "assistant/pages/internet_reconfig_shim.h"
#include "assistant/pages/internet_reconfigure_page.h"
#include "assistant/pages/kept_edits.h"
#include "assistant/pages/problem_page.h"
#include "assistant/pages/station_setting_check.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/connection_types.h"
#include "station/settings/wan_configuration.h"

namespace {

using four_char_codes::C;

// bsIC, the Internet connection.
constexpr int32_t kConnectEthernetOther = 4;
// Types 4 and 5 get the same IPv4 form as kConnectEthernet.
constexpr int32_t kConnectEthernetLast = 5;

// Returns the value attached to the selected row, not the row's index. The fallback covers both a
// popup that is not in the layout and one without a selection.
int32_t SelectedValue(const WDLayoutManager &layout, uint32_t code, int32_t fallback) {
  auto *popup = dynamic_cast<CComboBox *>(layout.FindControlForCode(code));
  const int selected = popup ? popup->GetCurSel() : -1;
  return selected < 0 ? fallback : static_cast<int32_t>(popup->GetItemData(selected));
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantNoInternetProblemPage, AssistantProblemPage)
  ON_CBN_SELCHANGE(IDC_CONNECTION_TYPE_POPUP, OnConnectionTypeChanged)
  ON_CBN_SELCHANGE(IDC_CONFIGURE_IPV4_POPUP, OnConfigureChanged)
END_MESSAGE_MAP()

AssistantNoInternetProblemPage::AssistantNoInternetProblemPage() : AssistantProblemPage(C("waNI")) {}

void AssistantNoInternetProblemPage::AddRemedyControls() {
  layout.AddPropertyControlByCode(C("bsIC"), true, true, 0, false);
  // Builds the form for the stored type, since filling the popup sends no selection message.
  OnConnectionTypeChanged();
}

// Cutting after bsIC also removes waCV and the addresses below it, so an Ethernet type adds the
// popup and lets OnConfigureChanged rebuild the rest. A type that is neither Ethernet nor PPPoE
// shows the type popup alone.
void AssistantNoInternetProblemPage::OnConnectionTypeChanged() {
  if (!layout.FindControlForCode(C("bsIC"))) return;
  layout.TruncateAfterProperty(C("bsIC"), false);
  const int32_t connection = SelectedValue(layout, C("bsIC"), 0);
  if (connection == kConnectEthernet || connection == kConnectEthernetOther || connection == kConnectEthernetLast) {
    layout.AddPropertyControlByCode(C("waCV"), true, true, 0, false);
    OnConfigureChanged();
  } else if (connection == kConnectPPPoE) {
    layout.AddPropertyControlByCode(C("peUN"), true, true, 0, false);
    layout.AddPasswordPropertyPair("pePW", true);
    layout.AddPropertyControlByCode(C("peSN"), true, true, 0, false);
    layout.AddPropertyControlByCode(C("bsPC"), true, true, 0, false);
  }
}

// Replaces only what stands below waCV, so the connection type above keeps its selection. Under
// DHCP the addresses are shown read-only; otherwise they are fields to fill in.
void AssistantNoInternetProblemPage::OnConfigureChanged() {
  if (!layout.FindControlForCode(C("waCV"))) return;
  layout.TruncateAfterProperty(C("waCV"), false);
  if (SelectedValue(layout, C("waCV"), kConfigureUsingDHCP) == kConfigureUsingDHCP) {
    layout.AddVerticalSpace(4);
    layout.AddPropertyReadOnlyByCode(C("waIP"), true, 0);
    layout.AddVerticalSpace(3);
    layout.AddPropertyReadOnlyByCode(C("waSM"), true, 0);
    layout.AddVerticalSpace(3);
    layout.AddPropertyReadOnlyByCode(C("waRA"), true, 0);
    layout.AddVerticalSpace(-1);
  } else {
    layout.AddVerticalSpace(1);
    for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) layout.AddPropertyControlByCode(code, true, true, 0, false);
  }
}

bool AssistantNoInternetProblemPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  firstShow = 0;
  // Without an assistant or a session nothing is checked or stored, and Next is not refused.
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return true;
  // Typed addresses are checked before anything is stored, then by the
  // station's own checks once stored; a refusal puts the edits back.
  std::vector<uint32_t> typed;
  for (uint32_t code : {C("waIP"), C("waSM"), C("waRA")}) {
    // Only addresses present as edit fields are collected. The PPPoE form has none, so typed stays
    // empty and the later station checks are skipped.
    if (switchingToManual || !dynamic_cast<CEdit *>(layout.FindControlForCode(code))) continue;
    if (!layout.CheckTextField(code)) {
      FocusCode(code);
      return false;
    }
    typed.push_back(code);
  }
  // The PPPoE password is taken only as typed twice.
  if (!switchingToManual && layout.FindVerifyField(C("pePW")) &&
      !layout.CheckPasswordPair(C("pePW"), nullptr, false)) {
    FocusCode(C("pePW"));
    return false;
  }
  // The user who switches to manual setup leaves without storing, so half-filled fields cannot
  // hold them here.
  if (switchingToManual) {
    StopWatchingStation();
    return true;
  }
  // Made before the store, so that a partly failed store can be undone as well as a refused
  // address.
  KeptEdits kept(session);
  if (layout.StoreAllProperties() != 0) return kept.Restore();
  for (uint32_t code : typed) {
    if (!CheckStoredSetting(layout, code)) {
      FocusCode(code);
      return kept.Restore();
    }
  }
  // Watching stops only once the settings are accepted; each refusal above returns earlier and
  // leaves it running.
  StopWatchingStation();
  // The problem is confirmed before the next problem page is asked for; if that fails, the user
  // stays on this page.
  if (!assistant->ConfirmProblemHandled(problemCode, true)) return false;
  *nextPageId = assistant->NextProblemPage();
  return true;
}

AssistantWANNoLinkProblemPage::AssistantWANNoLinkProblemPage() : AssistantProblemPage(C("waNL")) {}

// The position of the unresolved image is remembered, so the resolved one takes its place: drawn
// first at 120, it is drawn at 120 again wherever the cursor now stands. If the problem is already
// resolved and no position was kept, the cursor's is used.
void AssistantWANNoLinkProblemPage::AddStatusImage() {
  if (ProblemState() == kProblemResolved) {
    layout.AddPortStatusImage(portImageY > 0 ? portImageY : layout.CursorY(), true);
    return;
  }
  portImageY = layout.CursorY();
  layout.AddPortStatusImage(portImageY, false);
}
