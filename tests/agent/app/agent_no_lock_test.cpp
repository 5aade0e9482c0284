/*
 * Runs the inherited no-instance-lock check against AgentApp, giving it the agent's message prefix
 * and mutex name.
 */
#include "agent/app/agent_app.h"
#include "tests/agent/helpers/no_instance_lock_cases.h"

namespace {

class AgentNoLockTest : public NoInstanceLockCases {};

TEST_F(AgentNoLockTest, SaysWhyOnStandardErrorAndInAnAlertAndFails) {
  Check<AgentApp>("Wendock Base Station Agent cannot start: ", kAgentInstanceMutexName);
}

}  // namespace
