// The makers of the wireless security, network choice, network
// selection and wireless options pages for the assistant's page table
// (AssistantPageMaker).
#pragma once

#include <cstdint>

#include "assistant/sheet/wendock_assistant.h"

AssistantConfigPage *MakeWirelessSecurityPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeReplaceJoinCreateChoicePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeJoinExpandWiredChoicePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeWiredPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeWirelessOptionsPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeSelectNetworkPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeReplaceNetworkPage(WendockAssistant &assistant, uint32_t pageId);
