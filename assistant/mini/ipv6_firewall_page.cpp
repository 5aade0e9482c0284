/*
 * Edits one firewall entry in the settings dictionary, with port fields that exist just while
 * specific ports are chosen. Switching to all ports saves the typed lists into the settings before
 * the fields are removed, and switching back recreates and reloads them. UpdateButtons keeps the
 * outcome of Validate in result, which enables Finish and which OnWizardFinish checks before
 * storing.
 */
#include "assistant/mini/ipv6_firewall_page.h"

#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/text/ip_text.h"
#include "core/text/range_list.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"

using four_char_codes::C;

BEGIN_MESSAGE_MAP(IPv6FirewallMiniAssistantOnlyPage, MiniAssistantPage)
ON_BN_CLICKED(IDC_IPV6_FIREWALL_ALL, OnAllowAll)
ON_BN_CLICKED(IDC_IPV6_FIREWALL_SPECIFIC, OnAllowSpecific)
END_MESSAGE_MAP()

IPv6FirewallMiniAssistantOnlyPage::IPv6FirewallMiniAssistantOnlyPage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE) {}

uint32_t IPv6FirewallMiniAssistantOnlyPage::GetPageCode() const {
  return C("v6FW");
}

bool IPv6FirewallMiniAssistantOnlyPage::BuildLayout() {
  layout.Reset();
  layout.AddTextBlock("IPv6Firewall.Intro", true, false, false);
  layout.AddVerticalSpace(12);
  AddControl(IDC_IPV6_FIREWALL_DESCRIPTION, "description", kMiniEditorTextField, kMiniTextFree);
  AddControl(IDC_IPV6_FIREWALL_HOST, "host", kMiniEditorTextField, kMiniTextIPv6Address);
  layout.AddVerticalSpace(12);
  layout.AddRadioGroup(
      LocalizedText(kAssistantTextsTable, "AllowLabel"),
      {LocalizedText(kAssistantTextsTable, "AllowAll"), LocalizedText(kAssistantTextsTable, "AllowSpecific")},
      {IDC_IPV6_FIREWALL_ALL, IDC_IPV6_FIREWALL_SPECIFIC}, 0);
  // The cursor now stands right below the radio buttons. Keeping it lets the port fields be
  // removed and put back at the same height.
  portsTop_ = layout.CursorY();
  const bool all = KVBooleanGetValue(GetSettingValue("allowAll"));
  CheckRadioButton(IDC_IPV6_FIREWALL_ALL, IDC_IPV6_FIREWALL_SPECIFIC,
                   all ? IDC_IPV6_FIREWALL_ALL : IDC_IPV6_FIREWALL_SPECIFIC);
  if (all) {
    RemovePortFields();
  } else {
    ShowPortFields();
  }
  LoadTextControl(IDC_IPV6_FIREWALL_DESCRIPTION, "description");
  LoadTextControl(IDC_IPV6_FIREWALL_HOST, "host");
  return true;
}

void IPv6FirewallMiniAssistantOnlyPage::ShowPortFields() {
  // The TCP field stands for the pair. Without this check, choosing specific ports again would add
  // a second set of fields.
  if (GetDlgItem(IDC_IPV6_FIREWALL_TCP_PORTS)) return;
  layout.SetCursorY(portsTop_);
  AddControl(IDC_IPV6_FIREWALL_TCP_PORTS, "tcpPorts", kMiniEditorTextField, kMiniTextPortList);
  AddControl(IDC_IPV6_FIREWALL_UDP_PORTS, "udpPorts", kMiniEditorTextField, kMiniTextPortList);
  // The settings may hold lists saved by OnAllowAll, so the values are loaded whenever the fields
  // are created.
  LoadTextControl(IDC_IPV6_FIREWALL_TCP_PORTS, "tcpPorts");
  LoadTextControl(IDC_IPV6_FIREWALL_UDP_PORTS, "udpPorts");
}

void IPv6FirewallMiniAssistantOnlyPage::RemovePortFields() {
  for (const char *key : {"tcpPorts", "udpPorts"}) {
    layout.RemoveControl(key);
    // The label is a control of its own, filed under the field's key plus kLabelSuffix, and has to
    // go with its field.
    layout.RemoveControl(std::string(key) + kLabelSuffix);
  }
  layout.SetCursorY(portsTop_);
}

void IPv6FirewallMiniAssistantOnlyPage::OnAllowAll() {
  // What was typed comes back when specific ports are chosen again.
  StoreTextControl(IDC_IPV6_FIREWALL_TCP_PORTS, "tcpPorts");
  StoreTextControl(IDC_IPV6_FIREWALL_UDP_PORTS, "udpPorts");
  // The fields must be read before this call, since their text goes away with them.
  RemovePortFields();
  UpdateButtons();
}

void IPv6FirewallMiniAssistantOnlyPage::OnAllowSpecific() {
  ShowPortFields();
  UpdateButtons();
}

// Answers 1 when the entry can be stored, otherwise 0. With specific ports one list is enough: a
// valid TCP list and an empty UDP field pass, while two empty fields or one malformed list don't.
int IPv6FirewallMiniAssistantOnlyPage::Validate() const {
  if (ControlText(IDC_IPV6_FIREWALL_DESCRIPTION).empty() ||
      !IsIPv6AddressText(ControlText(IDC_IPV6_FIREWALL_HOST).c_str()))
    return 0;
  if (IsDlgButtonChecked(IDC_IPV6_FIREWALL_SPECIFIC) == BST_CHECKED) {
    const std::string tcp = ControlText(IDC_IPV6_FIREWALL_TCP_PORTS);
    const std::string udp = ControlText(IDC_IPV6_FIREWALL_UDP_PORTS);
    if (tcp.empty() && udp.empty()) return 0;
    // A filled list must be one the station can take.
    const bool tcpTaken = tcp.empty() || IsPortRangeList(tcp.c_str());
    const bool udpTaken = udp.empty() || IsPortRangeList(udp.c_str());
    return tcpTaken && udpTaken ? 1 : 0;
  }
  return 1;
}

void IPv6FirewallMiniAssistantOnlyPage::UpdateButtons() {
  result = Validate();
  SetWizardButtons(result ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH);
}

BOOL IPv6FirewallMiniAssistantOnlyPage::OnWizardFinish() {
  if (!result) return FALSE;
  // The && chain stops at the first store that fails, leaving later values unwritten; stored
  // carries that outcome to the end.
  bool stored = StoreTextControl(IDC_IPV6_FIREWALL_DESCRIPTION, "description") &&
                StoreTextControl(IDC_IPV6_FIREWALL_HOST, "host");
  // This call doesn't depend on stored, so it runs even after a failure above, and its answer
  // picks the branch.
  if (StoreCheckBox(IDC_IPV6_FIREWALL_ALL, "allowAll")) {
    // The settings can still hold lists that OnAllowAll saved, so they are emptied for an entry
    // that allows all ports.
    stored = stored && StoreString("tcpPorts", "") && StoreString("udpPorts", "");
  } else {
    stored = stored && StoreTextControl(IDC_IPV6_FIREWALL_TCP_PORTS, "tcpPorts") &&
             StoreTextControl(IDC_IPV6_FIREWALL_UDP_PORTS, "udpPorts");
  }
  return stored ? result : FALSE;
}
