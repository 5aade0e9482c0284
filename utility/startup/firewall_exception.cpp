/*
 * Opens the multicast DNS port in the current firewall profile, then warns the user if the
 * firewall's settings would still keep discovery from working. Without a profile it does nothing
 * and shows no alert.
 */
#include "utility/startup/firewall_exception.h"

#include "app/alerts/alerts.h"
#include "app/strings/format_localized.h"
#include "platform/firewall/firewall.h"
#include "platform/ui/ui.h"

namespace {

constexpr UINT IDS_FIREWALL_PORT_NAME = 288;
constexpr UINT IDS_FIREWALL_BLOCKS_DISCOVERY = 296;
constexpr UINT IDS_FIREWALL_BLOCK_ALL = 113;        // the box's name from Vista on
constexpr UINT IDS_FIREWALL_NO_EXCEPTIONS = 121;    // before

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

}  // namespace

void OpenFirewallForDiscovery(bool isVistaOrLater) {
  FirewallProfileRef profile = nullptr;
  if (Firewall_GetCurrentProfile(&profile) != 0) return;
  Firewall_AddGloballyOpenPort(profile, kMulticastDNSPort, NET_FW_IP_PROTOCOL_UDP,
                               LoadText(IDS_FIREWALL_PORT_NAME));
  bool enabled = false, exceptionsAllowed = true;
  // An enabled firewall that allows no exceptions ignores the port just opened, so the user has to
  // change the setting named in the alert.
  if (Firewall_GetState(profile, &enabled, &exceptionsAllowed) == 0 && enabled && !exceptionsAllowed) {
    CString box = LoadText(isVistaOrLater ? IDS_FIREWALL_BLOCK_ALL : IDS_FIREWALL_NO_EXCEPTIONS);
    CString format = LoadText(IDS_FIREWALL_BLOCKS_DISCOVERY);
    AlertWithText(CString(), FormatLocalized(format, box.GetString()), false, false);
  }
  // Reached with or without the alert, so the profile is released exactly once.
  Firewall_ReleaseProfile(profile);
}
