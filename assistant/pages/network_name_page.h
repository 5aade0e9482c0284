// AssistantNetworkNamePage ('NNam'): the name of a new wireless network and
// the station's own name. One name serves the station, its speakers and
// its internal disk. It leads to the password page ('BaPW').
#pragma once

#include <cstdint>
#include <string>

#include "assistant/sheet/assistant_config_page.h"

class AssistantNetworkNamePage : public AssistantConfigPage {
 public:
  AssistantNetworkNamePage();

  // Needs a session. A new station's fields propose names owned by the
  // computer's user.
  bool SetUpPage() override;
  // Both names required (the station's not on the way to Manual Setup); a
  // network name outside printable ASCII is asked about first.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  CString MoreInfoKey() const override { return CString(u"NameMoreInfo"); }
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

  int hasAudio = 0;
  int hasInternalDisk = 0;

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }

 private:
  // The network name's text; false, with the field focused, when it is
  // empty or the user will not keep its characters.
  bool NetworkNameAccepted(CString *name);
};
