// The agent's one program-wide lock: it serialises the monitor's
// dictionaries between the GUI thread and the update thread. Created by the
// monitor's set-up, deleted by its shut-down; entered and left from any
// thread in between.
#pragma once

#include <cstdint>

// kNoMemoryErr; kParamErr when the lock exists already.
int32_t Lock_Create();
// kBadReferenceErr when there is no lock. Nobody may hold it.
int32_t Lock_Delete();
// kBadReferenceErr when the lock is missing or no longer valid.
int32_t Lock_Enter();
int32_t Lock_Leave();
