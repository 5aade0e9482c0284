// The network choice pages. ReplaceJoinCreateChoicePage ('RJCC'): create a
// new wireless network, replace a base station or router, or join the
// current network. JoinExpandWiredChoicePage ('JEWC'): join the network
// wirelessly, connect by Ethernet, or turn the station's wireless off.
// WiredPage ('Wird'): a station on the Ethernet network creates an
// additional network or extends the existing one under its name. Each page
// records the role (and RJCC and JEWC the chosen radio) with the
// controller.
#pragma once

#include <cstdint>
#include <optional>

#include "assistant/sheet/assistant_config_page.h"

class WendockAssistant;

constexpr UINT IDC_CHOICE_REPLACE = 4125;
constexpr UINT IDC_CHOICE_JOIN = 4126;
constexpr UINT IDC_CHOICE_CREATE = 4127;
constexpr UINT IDC_CHOICE_JOIN_WIRELESSLY = 4128;
constexpr UINT IDC_CHOICE_ETHERNET = 4129;
constexpr UINT IDC_CHOICE_WIRELESS_OFF = 4130;
constexpr UINT IDC_CHOICE_ADDITIONAL = 4131;
constexpr UINT IDC_CHOICE_ROAMING = 4132;

class ReplaceJoinCreateChoicePage : public AssistantConfigPage {
 public:
  ReplaceJoinCreateChoicePage();
  // Needs a session. The first showing checks the choice of the station's
  // mode (nothing when bsNM or bsWM cannot be read); a later one resets
  // bsNM to create and checks the choice made before.
  bool SetUpPage() override;
  // Always true.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
};

class JoinExpandWiredChoicePage : public AssistantConfigPage {
 public:
  JoinExpandWiredChoicePage();
  // Ethernet only for products above 103; turning the wireless off for
  // every product but 3.
  bool SetUpPage() override;
  // Always true; turning the wireless off on a one-port station allows
  // set-up over its WAN port and ignores the problem that reports it, until
  // the page is shown again.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }

 private:
  // Set-up over the WAN port and the problem's state as they were before
  // the wireless was turned off here.
  struct BeforeWirelessOff {
    bool overWAN = false;
    bool ignored = false;
  };
  void UndoWirelessOff(WendockAssistant &assistant);

  std::optional<BeforeWirelessOff> beforeWirelessOff_;
};

class WiredPage : public AssistantConfigPage {
 public:
  WiredPage();
  // Nothing checked at first; nothing drawn when raMd cannot be read.
  bool SetUpPage() override;
  // Always true: without a choice the station extends the wired network,
  // skipping the security page when the wireless already has a password.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

 protected:
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
};
