// DHCPOptionsSubPage: the DHCP tab of the Internet section (sub-page 19,
// sharing modes 0 and 1): the DHCP range (in mode 0 a private network, its
// third octet and the first host, from which the station's LAN address
// follows), the lease, message and LDAP server, the guest network's range and
// the table of DHCP reservations, edited through the DRes mini assistant and
// written to the session at every change. GUI thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_owned.h"
#include "manual/internet/internet_tab_page.h"
#include "manual/pages/consequent_edits.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kDHCPOptionsHelpTopic = 2119;
constexpr UINT IDC_DHCP_RESERVATION_LIST = 29440;
constexpr UINT IDC_ADD_DHCP_RESERVATION = 28693;
constexpr UINT IDC_REMOVE_DHCP_RESERVATION = 28694;
constexpr UINT IDC_EDIT_DHCP_RESERVATION = 28695;
constexpr int32_t kMaxDHCPReservations = 25;

class DHCPOptionsSubPage : public InternetTabPage {
 public:
  DHCPOptionsSubPage() { pageCode = kPageInternet + 3; }

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kDHCPOptionsHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // Hosts and third octet in range (2 to 254, third below 255).
  bool Validate(bool reportErrors) override;
  // The range, lease, message, LDAP server and guest range; the
  // reservations unless both they and the station's are empty.
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  // The mode 0 range, LAN address and guest range from the network popup,
  // third octet and hosts (back on the station's network, as the move
  // found them); then every page refilled (the reservations move into the new
  // network) unless the page is being filled.
  void ComposeAddresses();
  // The first host clamped to minimum..253; the end moves above it.
  void CheckBeginningHost(uint32_t minimum, bool compose);
  void CheckEndingHost(bool leaving);
  // The guest range moves off the main network's third octet, or takes the
  // guest fields' network where that differs from the main one.
  void AdjustGuestRange();
  // The guest range on the main network moves to the next third octet.
  void MoveGuestRangeOffTheNetwork();
  void OnLeaseUnitChanged();
  void UpdateReservationButtons();
  // The assistant on the reservation at index (-1: a new one).
  void EditReservation(int index);
  void RemoveSelectedReservations();

  KVOwned reservations;  // {"dhcpReservations": [...]}, the working copy
  // What moving the network wrote (the LAN address, the guest range), taken
  // back when the network is typed back to the station's.
  ConsequentEdits networkMove;
  CWnd *addButton = nullptr;
  CWnd *removeButton = nullptr;
  CWnd *editButton = nullptr;
  CListCtrl *reservationList = nullptr;
  uint8_t hasLDAP = 0;
  uint8_t hasReservations = 0;
  uint8_t hasGuest = 0;
  uint8_t networkChanged = 0;
  // Set while a host field's check rewrites the fields.
  uint8_t hostCheckRunning = 0;
  uint32_t leaseUnit = 0;

 private:
  int32_t SharingMode();
  void AddRangeControls(int32_t mode);
  bool AddReservationTable(uint32_t begin);
  void InsertRow(int index, KVTypeRef reservation);
  // The "dhcpReservations" array of the working copy, or null.
  KVTypeRef ReservationArray() const;
  bool WriteReservations();
  // The number typed in a field; false when it holds none.
  bool FieldNumber(UINT id, uint32_t *value) const;
  void SetFieldNumber(UINT id, uint32_t value);
  // Not valid: the alert (with reportErrors), the page and the field.
  bool RefuseField(UINT id);
  // The lease typed, in its unit, is within what the station keeps (an
  // empty field is left to the station's own check).
  bool LeaseFits() const;
  // Not valid: the alert naming the lease field (with reportErrors), the
  // page and the field.
  bool RefuseLease();
};
