// AssistantReconfigureChangeAPModePage ('RCAP'): the Wireless category of
// reconfigure mode for products 102 and later. Keep the station's wireless
// mode, or change it: create a network, connect by Ethernet to extend or
// add a network (products 104 and later), join a network, or turn wireless
// off.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

class WendockAssistant;

constexpr UINT IDC_MODE_CREATE = 4146;
constexpr UINT IDC_MODE_ETHERNET_EXTEND = 4147;
constexpr UINT IDC_MODE_JOIN = 4148;
constexpr UINT IDC_MODE_WIRELESS_OFF = 4149;

class AssistantReconfigureChangeAPModePage : public AssistantConfigPage {
 public:
  AssistantReconfigureChangeAPModePage();

  // Needs the assistant, a session and a network role. The first set-up
  // takes the mode of the role in force as the initial choice.
  bool SetUpPage() override;
  // Change: the chosen mode's role and edits, and its next page. Keep: a
  // station that creates a network goes through the security page and the
  // Internet category (added once); any other goes to the next category.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  // Keep drops the edits of both categories and the chosen mode; the mode
  // radios follow the choice.
  void OnChangeChoiceChanged(bool change) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

  UINT initialChoice = 0;
  UINT currentChoice = 0;
  // This page put the Internet category into the list.
  bool addedInternet = false;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  // Another mode drops the edits made for the previous one.
  void OnModeClicked();

 private:
  void EnableModes(bool enable);
  // The chosen mode's role, edits and (when the edits were made) next page.
  void ApplyChosenMode(WendockAssistant &assistant, uint32_t *nextPageId);
};
