// AssistantCreateOrJoinNetworkPage ('CrJo'): create a new wireless network,
// or use the current one: join it (stations that can join, BSTA) or extend
// it by WDS (WDS-); other stations only create one. It leads to the
// network name page ('NNam'), the join-or-extend page ('JoEx') or the
// choice of the network to extend ('ExtN').
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

constexpr UINT IDC_CREATE_NETWORK = 4108;
constexpr UINT IDC_USE_CURRENT_NETWORK = 4109;

class AssistantCreateOrJoinNetworkPage : public AssistantConfigPage {
 public:
  AssistantCreateOrJoinNetworkPage();

  // Needs a session; a mode that cannot be read stops the building. Create
  // is preselected by the station's mode on the first showing, afterwards
  // by the network role.
  bool SetUpPage() override;
  // The network role of the choice; leaving a join or extend mode for create
  // starts again from the factory settings.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  CString MoreInfoKey() const override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

  int hasWDS = 0;
  int hasBSTA = 0;

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }

 private:
  // bsNM of the radios and bsWM of the 2.4 GHz radio; false when either
  // cannot be read.
  bool ReadModes(int32_t *mode, int32_t *wdsMode);
};
