// The makers of the Internet, bridge-mode and guest-network pages for the
// assistant's page table (AssistantPageMaker).
#pragma once

#include <cstdint>

#include "assistant/sheet/wendock_assistant.h"

AssistantConfigPage *MakeInternetChoicePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeInternetEthernetPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeInternetPPPoEPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeInternetModemPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeInternetReconfigurePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeBridgeModePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeGuestNetworkPage(WendockAssistant &assistant, uint32_t pageId);
// 'SWan': the Ethernet or PPPoE page for a connection the station detected
// (syFl 0x200 with 0x800 or 0x400), else the choice page.
AssistantConfigPage *MakeWanPageForStation(WendockAssistant &assistant, uint32_t pageId);
