// The two pages of the DHCP-reservation mini assistant (setting code DRes).
// The settings dictionary is the reservation: "description", "type" (2 by
// MAC address, 1 by DHCP client ID), "macAddress" or "clientID" (exactly one
// after Finish) and "ipv4Address" in the network of the DHCP range. GUI
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/mini_assistant_page.h"

constexpr UINT IDC_DHCP_RESERVATION_DESCRIPTION = 28928;
constexpr UINT IDC_DHCP_RESERVATION_BY_MAC = 28929;
constexpr UINT IDC_DHCP_RESERVATION_BY_CLIENT_ID = 28930;
constexpr UINT IDC_DHCP_RESERVATION_IDENTIFIER = 28931;
constexpr UINT IDC_DHCP_RESERVATION_HOST = 28932;
constexpr UINT IDC_DHCP_RESERVATION_THIS_COMPUTER = 29280;

constexpr int32_t kReservationByClientID = 1;
constexpr int32_t kReservationByMAC = 2;

// DHNa: the description and how the client is identified.
class DHCPReservationsNamePage : public MiniAssistantPage {
 public:
  explicit DHCPReservationsNamePage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "DHCPReservation"; }
  void GetTextKey(std::string *out) const override { *out = "DHCPReservation.Name"; }
  uint32_t GetPageCode() const override;
  uint32_t GetNextPageCode() const override;
  // Next once the description is not empty.
  void UpdateButtons() override;
  // Stores "type" and "description" on the way.
  LRESULT OnWizardNext() override;
};

// DHMa: the MAC address or client ID and the reserved address. Built only
// while the setup assistant exists; without a DHCP range, DRes or a free
// address it has no address fields and Finish stays disabled.
class DHCPReservationsMappingPage : public MiniAssistantPage {
 public:
  explicit DHCPReservationsMappingPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "DHCPReservation"; }
  void GetTextKey(std::string *out) const override { *out = "DHCPReservation.Mapping"; }
  uint32_t GetPageCode() const override;
  // Rebuilds for a type changed on the name page; Finish once the
  // identifier and a host 2-254 not reserved by another row are given.
  void UpdateButtons() override;
  // Exactly one of "macAddress" and "clientID", and "ipv4Address".
  BOOL OnWizardFinish() override;

 protected:
  void OnThisComputer();
  DECLARE_MESSAGE_MAP()

 private:
  // The build up to the address fields; false where it stops.
  bool BuildFields();
  int32_t typeShown_ = 0;
  // The network the address fields show (their first three octets), host
  // order: the reservation's own, else that of the DHCP range.
  uint32_t shownNetwork_ = 0;
  bool rebuilding_ = false;
};
