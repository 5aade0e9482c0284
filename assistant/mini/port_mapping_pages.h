// The two pages of the port-mapping mini assistant (setting code fire). The
// settings dictionary is the mapping: "tcpPublicPorts", "udpPublicPorts",
// "tcpPrivatePorts", "udpPrivatePorts" (port range lists), "hosts" (one
// private IPv4 address), "description", "entryEnabled" and, on stations
// with wide-area service discovery (wTHO), "advertiseService",
// "serviceName" and "serviceType". The context is the entry's index in the
// station's fire "entries" as a number (-1 for a new one). GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/mini_assistant_page.h"
#include "core/kv/kv_owned.h"

constexpr UINT IDC_PORT_MAP_SERVICE = 24833;
constexpr UINT IDC_PORT_MAP_TCP_PUBLIC = 24834;
constexpr UINT IDC_PORT_MAP_UDP_PUBLIC = 24835;
constexpr UINT IDC_PORT_MAP_PRIVATE_ADDRESS = 24836;
constexpr UINT IDC_PORT_MAP_TCP_PRIVATE = 24837;
constexpr UINT IDC_PORT_MAP_UDP_PRIVATE = 24838;
constexpr UINT IDC_PORT_MAP_DESCRIPTION = 24839;
constexpr UINT IDC_PORT_MAP_ADVERTISE = 24840;
constexpr UINT IDC_PORT_MAP_SERVICE_TYPE = 24841;
constexpr UINT IDC_PORT_MAP_TCP_ARROW = 24850;
constexpr UINT IDC_PORT_MAP_UDP_ARROW = 24851;
constexpr UINT IDC_PORT_MAP_SERVICE_NAME = 24858;

// Popup items before the first service: "Choose a service" and a separator.
constexpr int kFirstServiceItem = 2;

// FWSe: a built-in service or the ports and the private address, checked
// against the station's own ports and the other mappings.
class FirewallMiniAssistantServicePage : public MiniAssistantPage {
 public:
  explicit FirewallMiniAssistantServicePage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "Firewall"; }
  uint32_t GetPageCode() const override;
  uint32_t GetNextPageCode() const override;
  // Validates, shows the matching service (or "Custom...") and enables Next.
  void UpdateButtons() override;
  // Stores the ports and "hosts" on the way.
  LRESULT OnWizardNext() override;

  // The first built-in service whose four port lists equal the fields; -1
  // for none or when all four are empty.
  int MatchingService() const;
  // 1 when the entry may be stored; shows conflicts beside their fields.
  int Validate();
  const std::string &tcpError() const { return tcpError_; }
  const std::string &udpError() const { return udpError_; }

 protected:
  void OnServiceChanged();
  DECLARE_MESSAGE_MAP()

 private:
  int ServiceCount() const;
  KVTypeRef Service(int index) const;
  void SelectItem(int item);
  void FillPorts(KVTypeRef service);
  void RemoveErrors();
  // Text key of the conflict of a filled protocol (empty: none); false when
  // the lists are refused without a text.
  bool CheckProtocol(bool tcp, std::string *errorKey);
  // The first other entry whose public ports overlap; false when fire or its
  // entries cannot be read.
  bool CheckDuplicates();
  bool selecting_ = false;
  KVOwned services_;
  int lastItem_ = 0;
  int32_t entryIndex_ = -1;
  std::string tcpError_;
  std::string udpError_;
};

// FWDe: the description and, with wTHO, how the service is advertised.
class FirewallMiniAssistantDescriptionPage : public MiniAssistantPage {
 public:
  explicit FirewallMiniAssistantDescriptionPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "Firewall"; }
  uint32_t GetPageCode() const override;
  void UpdateButtons() override;
  BOOL OnWizardFinish() override;
  int Validate() const;

 protected:
  void OnAdvertiseClicked();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableServiceFields();
  bool canAdvertise_ = false;
};
