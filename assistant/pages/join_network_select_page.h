// AssistantJoinNetworkSelectPage ('Join' and 'ExtN'): the existing wireless
// network the station joins ('Join') or extends by WDS ('ExtN'), chosen by
// name from the station's own scan (else this computer's), with its
// security and password; on stations that can, joining offers to extend the
// network as well. In problem mode it is the page of the network-name and
// WDS problems.
//
// GUI thread only. The page owns its list of offered networks and the copy
// of the chosen one.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "assistant/sheet/assistant_config_page.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class AssistantJoinNetworkSelectPage : public AssistantConfigPage {
 public:
  explicit AssistantJoinNetworkSelectPage(uint32_t pageId);
  ~AssistantJoinNetworkSelectPage() override;

  // Needs the assistant and a session. Enterprise networks are neither
  // listed nor offered as a security.
  bool SetUpPage() override;
  // The password pair, the catalogue's rules for the name and the password
  // (a refusal alerts, keeps the page and the typed text, and takes back
  // what it stored), then the network mode and role of the choice, bridge
  // sharing and DHCP on the WAN; 'ExtB' for extending, else 'CnfC'.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

  // The name list again: the station's scan, else this computer's; the
  // typed text kept.
  void RefreshNetworkList();
  // A network chosen or typed: its security selected.
  void OnNetworkNameChanged();
  // The password fields of the selected security and the extend offer.
  void OnSecurityChanged();
  // The warning shows only while the extend box is ticked.
  void OnExtendClicked();
  // The offered network of exactly that name (borrowed) into *record.
  bool FindNetwork(const std::string &name, KVTypeRef *record) const;

  bool fromNetworkSelection = false;
  // One dictionary per offered network, in the list's order.
  KVTypeRef networks = nullptr;
  // A copy of the chosen network's record; null when the name is no
  // offered network.
  KVTypeRef selectedNetwork = nullptr;
  int has802a = 0;
  int hasDWDS = 0;
  int hasPSTA = 0;

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  CComboBox *NameList() const;
  int32_t SelectedSecurity() const;
  // Appends the network unless its name is empty or listed.
  void Offer(const std::string &name, KVTypeRef record);
  bool OfferStationScan();
  void OfferComputerScan();
  // The offer to extend the joined network, after the password fields.
  bool AddExtendOffer();
  bool OffersExtending();
  // Continue's network mode, WDS mode, role, sharing and WAN, and the next
  // page; false when a value cannot be read or stored.
  bool StoreModes(bool extendTicked, uint32_t *nextPageId);

  // The security last chosen on the page, stored on Continue only, so that
  // a page only shown records nothing.
  int32_t chosenSecurity_ = 0;
  // The names in networks, for the check that each is offered once.
  std::set<std::string> offeredNames_;
};
