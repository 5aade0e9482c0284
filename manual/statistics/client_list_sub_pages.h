// The station's wireless clients (template 512, from raSL) and DHCP leases
// (template 513, from dhSL), each a list rebuilt on every population. GUI
// thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kWirelessClientsHelpTopic = 2066;
constexpr int32_t kDHCPClientsHelpTopic = 2067;
constexpr int32_t kSubPageWirelessClients = kPageLogs + 1;
constexpr int32_t kSubPageDHCPClients = kPageLogs + 2;
constexpr UINT IDC_WIRELESS_CLIENT_LIST = 1448;
constexpr UINT IDC_DHCP_CLIENT_LIST = 1447;

class WirelessClientsSubPage : public ConfigPage {
 public:
  WirelessClientsSubPage() { pageCode = kSubPageWirelessClients; }

  bool InitLists() override;
  void PopulateControls(bool firstPopulation) override;
  int32_t GetHelpTopicId() override { return kWirelessClientsHelpTopic; }
  // Client, signal, noise, rate and type; each column only when the one
  // before it was found.
  void AddClientRow(int index, KVTypeRef client);
};

class DHCPClientsSubPage : public ConfigPage {
 public:
  DHCPClientsSubPage() { pageCode = kSubPageDHCPClients; }

  bool InitLists() override;
  void PopulateControls(bool firstPopulation) override;
  int32_t GetHelpTopicId() override { return kDHCPClientsHelpTopic; }
  // Address, MAC address, lease end and the client's name or identifier.
  void AddLeaseRow(int index, KVTypeRef lease);
};
