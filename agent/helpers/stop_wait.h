// The stop event of the agent's update thread and its timed waits: the
// thread sleeps between checks with WaitSecondsOrStop, and shut-down cuts
// the sleep short by signalling the event. Waits run on the process clock,
// so tests move them with the virtual clock. Any thread.
#pragma once

#include <cstdint>

// An auto-reset event, not signalled. kParamErr when it exists already;
// the platform's error when it cannot be made.
int32_t StopEvent_Create();
int32_t StopEvent_Signal();
void StopEvent_Close();

// kTimeoutErr when the seconds passed, 0 when the stop event was signalled
// first (at once when it was signalled before), kBadReferenceErr without a
// stop event, kParamErr for a negative count.
int32_t WaitSecondsOrStop(int32_t seconds);
