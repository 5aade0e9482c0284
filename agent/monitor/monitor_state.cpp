/*
 * Holds the one pointer to the monitor's state, with the lock scope and the clock.
 * Monitor_Shutdown clears the pointer only after joining the update thread.
 */
#include "agent/monitor/monitor_state.h"

#include <sys/time.h>

#include "agent/helpers/agent_lock.h"
#include "core/base/os_primitives.h"

namespace {

MonitorState *g_monitor = nullptr;

}  // namespace

MonitorState *Monitor_State() {
  return g_monitor;
}

void Monitor_SetState(MonitorState *state) {
  g_monitor = state;
}

// Remembers whether entering worked, so the destructor leaves only a lock it entered.
MonitorLock::MonitorLock() : held_(Lock_Enter() == 0) {}

MonitorLock::~MonitorLock() {
  if (held_) Lock_Leave();
}

int64_t MonitorNowSeconds() {
  struct timeval now {};
  GetTimeOfDay(&now, nullptr);
  return static_cast<int64_t>(now.tv_sec);
}
