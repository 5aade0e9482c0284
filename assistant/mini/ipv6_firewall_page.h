// The single page of the IPv6-firewall mini assistant (setting code 6fwl).
// The settings dictionary is the entry: "description", "host" (IPv6
// address), "allowAll", and "tcpPorts" and "udpPorts" (empty when all ports
// are allowed). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/mini_assistant_page.h"

constexpr UINT IDC_IPV6_FIREWALL_DESCRIPTION = 24860;
constexpr UINT IDC_IPV6_FIREWALL_HOST = 24861;
constexpr UINT IDC_IPV6_FIREWALL_ALL = 24862;
constexpr UINT IDC_IPV6_FIREWALL_SPECIFIC = 24863;
constexpr UINT IDC_IPV6_FIREWALL_TCP_PORTS = 24864;
constexpr UINT IDC_IPV6_FIREWALL_UDP_PORTS = 24865;

// v6FW: the description, the host and the ports it may be reached on.
class IPv6FirewallMiniAssistantOnlyPage : public MiniAssistantPage {
 public:
  explicit IPv6FirewallMiniAssistantOnlyPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "IPv6Firewall"; }
  uint32_t GetPageCode() const override;
  // Finish once description and host are given and, for specific ports, a
  // port list.
  void UpdateButtons() override;
  BOOL OnWizardFinish() override;
  int Validate() const;

 protected:
  void OnAllowAll();
  void OnAllowSpecific();
  DECLARE_MESSAGE_MAP()

 private:
  void ShowPortFields();
  void RemovePortFields();
  int32_t portsTop_ = 0;  // where the port fields go
};
