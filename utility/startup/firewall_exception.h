// Opening the firewall for DNS-SD at start-up: UDP port 5353 globally open
// under the name of string 288, and a warning when the firewall is on and
// allows no exceptions. Failures are not reported; start-up goes on.
#pragma once

constexpr unsigned kMulticastDNSPort = 5353;

void OpenFirewallForDiscovery(bool isVistaOrLater);
