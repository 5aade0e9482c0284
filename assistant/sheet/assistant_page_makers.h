// The assistant's page table: the maker of each page id. The pages of the
// assistant fill it; a registration replaces the id's row for the rest of
// the program (tests add pages of their own this way). The maker of a
// pseudo id runs its action and gives null; an action that ends on a page
// (Writ) shows it through WendockAssistant::CreatePage, which then leaves
// currentId at that page's id.
//
// GUI thread only.
#pragma once

#include <cstdint>

#include "assistant/sheet/wendock_assistant.h"

// The maker of the id, or null when the table has none.
AssistantPageMaker FindAssistantPageMaker(uint32_t id);
