// The makers of the problem pages, the problem summary and the closing
// pages (confirmation and congratulations) for the assistant's page table
// (AssistantPageMaker).
#pragma once

#include <cstdint>

#include "assistant/sheet/wendock_assistant.h"

// 'Prob', 'waNI' and 'waNL'.
AssistantConfigPage *MakeProblemPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeProblemSummaryPage(WendockAssistant &assistant, uint32_t pageId);
AssistantConfigPage *MakeConfirmPage(WendockAssistant &assistant, uint32_t pageId);
// 'Cong', and 'CngF' for a run that failed.
AssistantConfigPage *MakeCongratsPage(WendockAssistant &assistant, uint32_t pageId);
