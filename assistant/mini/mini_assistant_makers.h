// The table of page makers of the mini assistants, by page code, filled with
// the pages built so far. GUI thread only.
#pragma once

#include <cstdint>
#include <map>

#include "assistant/mini/mini_assistant.h"

std::map<uint32_t, MiniAssistantPageMaker> &MiniAssistantMakers();
