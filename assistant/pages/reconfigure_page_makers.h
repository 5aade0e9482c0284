// The makers of the reconfigure pages (Reco, RCAP and the disk, printer and
// music categories) and of the create-or-join and network name pages for
// the assistant's page table (AssistantPageMaker).
#pragma once

#include <cstdint>

#include "assistant/sheet/wendock_assistant.h"

AssistantConfigPage *MakeReconfigurePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeReconfigureModePage(WendockAssistant &assistant, uint32_t pageId);
// Clears the assistant's wdsBridging and extending.
AssistantConfigPage *MakeCreateOrJoinPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeNetworkNamePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeStoragePage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakePrintersPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeMelodriftPage(WendockAssistant &assistant, uint32_t pageId);
