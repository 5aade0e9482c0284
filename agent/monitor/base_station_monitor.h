// The base-station monitor of the agent: watches the stations for reported
// problems and newer firmware. A stand-in for now: the calls succeed and do
// nothing. GUI thread.
#pragma once

#include <cstdint>

int32_t Monitor_Init();
// Reads the agent's preference domain again (after the administration
// program announced a change).
int32_t Monitor_ReloadPreferences();
void Monitor_Shutdown();
