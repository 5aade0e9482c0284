// PortMappingSubPage: the Port Mapping tab of the Advanced section (code 81)
// on stations without the service firewall: the rows of pmTa, at most 20,
// edited with the port-mapping entry editor. The working copy follows the
// DHCP network (dhBg) and reaches pmTa when the page stores, only when it
// differs from the station's table. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/advanced/table_sub_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kPortMappingHelpTopic = 2089;
constexpr UINT IDC_PORT_MAPPING_LIST = 29444;
constexpr int32_t kMaxPortMappings = 20;

class PortMappingSubPage : public TableSubPage {
 public:
  PortMappingSubPage();

  int32_t GetHelpTopicId() override { return kPortMappingHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  bool StoreSettings() override;

 protected:
  void OnAdd() override;
  // Without a selected row it adds.
  void OnEdit() override;

 private:
  // Row text of an entry: "Port(s): " and its public port.
  void SetRow(int row, KVTypeRef entry, bool insert);
};
