/*
 * Shows the radios for how the station reaches the Internet and turns the ticked one into a stored
 * connection type, a next page and the assistant's internetKind. SetUpPage must run first: the
 * modemOffered it reads from the hardware decides which radios are made and which rows of kChoices
 * may match on Next. Several choices share one stored type, so internetKind is what tells them
 * apart when the page is shown again.
 */
#include "assistant/pages/internet_choice_page.h"

#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/connection_types.h"

namespace {

using four_char_codes::C;

constexpr int32_t kNoModemBit = 0x1;
constexpr int32_t kChoicesX = 30;
constexpr int32_t kChoiceSpacing = 20;
constexpr int32_t kSpaceAfterDescription = 24;


// Three rows store kConnectEthernet; they differ in internetKind (0, 2 and 4), which TickedRadio
// reads back to pick the right radio.
struct Choice {
  UINT radio;
  int32_t connection;
  uint32_t next;
  int32_t internetKind;
};

// By ticked radio; the last row stands for any other.
constexpr Choice kChoices[] = {
    {IDC_INTERNET_DSL_CABLE_ETHERNET, kConnectEthernet, C("Enet"), 0},
    {IDC_INTERNET_DSL_CABLE_PPPOE, kConnectPPPoE, C("IPoE"), 1},
    {IDC_INTERNET_LAN, kConnectEthernet, C("Enet"), 2},
    {IDC_INTERNET_MODEM, kConnectModem, C("Modm"), 3},
    {IDC_INTERNET_NONE, kConnectEthernet, C("CnfC"), 4},
};

}  // namespace

AssistantInternetChoicePage::AssistantInternetChoicePage() : AssistantConfigPage(C("Inet"), IDD_ASSISTANT_PAGE) {}

bool AssistantInternetChoicePage::SetUpPage() {
  AssistantConfigPage::SetUpPage();
  int32_t hardware = 0, connection = 0;
  if (!session || session->GetInt(C("hw01"), &hardware) != 0) return false;
  // The bit is inverted: hw01 of 0x1 leaves the modem radio out, 0x2 brings it in.
  modemOffered = (hardware & kNoModemBit) == 0;
  if (session->GetInt(C("bsIC"), &connection) != 0) return false;
  layout.Reset();
  layout.AddTextBlock("InternetChoiceDescription", true, false, false);
  layout.AddVerticalSpace(kSpaceAfterDescription);
  layout.SetFullColumnWidth();
  layout.SetCursorX(kChoicesX);
  std::vector<CString> titles;
  std::vector<int32_t> ids;
  const auto add = [&](UINT id, const char *key) {
    titles.push_back(LocalizedText(kPageTitlesTable, key));
    ids.push_back(static_cast<int32_t>(id));
  };
  add(IDC_INTERNET_DSL_CABLE_ETHERNET, "InternetChoiceDSLCableEthernet");
  add(IDC_INTERNET_DSL_CABLE_PPPOE, "InternetChoiceDSLCablePPPoE");
  add(IDC_INTERNET_LAN, "InternetChoiceLAN");
  if (modemOffered) add(IDC_INTERNET_MODEM, "InternetChoiceModem");
  add(IDC_INTERNET_NONE, "InternetChoiceNoInternet");
  layout.AddRadioGroup(CString(), titles, ids, kChoiceSpacing);
  // CheckRadioButton clears the whole id range before ticking one, so the radio ids must stay
  // consecutive, from 4112 to 4116.
  CheckRadioButton(IDC_INTERNET_DSL_CABLE_ETHERNET, IDC_INTERNET_NONE, TickedRadio(connection));
  return true;
}

// Relies on SetUpPage having checked session and set modemOffered. A stored modem type on a
// station without a modem falls back to the cable radio, as its own radio was not made.
UINT AssistantInternetChoicePage::TickedRadio(int32_t connection) const {
  if (firstShow && session->IsUnconfigured()) return IDC_INTERNET_DSL_CABLE_ETHERNET;
  switch (connection) {
    case kConnectNone: return IDC_INTERNET_NONE;
    case kConnectPPPoE: return IDC_INTERNET_DSL_CABLE_PPPOE;
    case kConnectModem: return modemOffered ? IDC_INTERNET_MODEM : IDC_INTERNET_DSL_CABLE_ETHERNET;
    case kConnectEthernet: {
      WendockAssistant *assistant = GetWendockAssistant();
      // The stored Ethernet type is ambiguous, so the kind chosen earlier in this run settles it.
      // Kinds 0, 1 and 3, or no assistant, give the cable radio.
      switch (assistant ? assistant->internetKind : 0) {
        case 2: return IDC_INTERNET_LAN;
        case 4: return IDC_INTERNET_NONE;
        default: return IDC_INTERNET_DSL_CABLE_ETHERNET;
      }
    }
    default: return IDC_INTERNET_DSL_CABLE_ETHERNET;
  }
}

bool AssistantInternetChoicePage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  const Choice *chosen = &kChoices[std::size(kChoices) - 1];
  for (const Choice &choice : kChoices) {
    // Without a modem its radio does not exist, so its row is skipped before the button is asked
    // for.
    const bool offered = choice.radio != IDC_INTERNET_MODEM || modemOffered;
    if (offered && IsDlgButtonChecked(choice.radio) == BST_CHECKED) {
      chosen = &choice;
      break;
    }
  }
  if (WendockAssistant *assistant = GetWendockAssistant()) {
    const bool none = chosen->radio == IDC_INTERNET_NONE;
    // Going from kind 0 to 2 reopens both problems, 2 to 2 leaves their state alone, and no
    // connection marks them ignored each time.
    if (none || assistant->internetKind != chosen->internetKind) {
      const int32_t state = none ? kProblemIgnored : kProblemOpen;
      assistant->SetProblemResolution(state, C("waNI"));
      assistant->SetProblemResolution(state, C("waNL"));
    }
    assistant->internetKind = chosen->internetKind;
  }
  // The type the station holds is not written again: its own form of it
  // (an address of its own beside the Ethernet type) stays.
  int32_t stored = 0;
  const bool held = session && session->GetInt(C("bsIC"), &stored) == 0 && stored == chosen->connection;
  if (held || (session && session->SetInt(C("bsIC"), chosen->connection) == 0)) *nextPageId = chosen->next;
  return true;
}
