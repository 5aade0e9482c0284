// WDAgent: the background agent with its icon in the notification area.
#include <cstdio>
#include <cstdlib>

#include "agent/app/agent_app.h"
#include "agent/app/close_on_signal.h"
#include "platform/memory/large_buffers.h"
#include "platform/protect/protect_process.h"

int main(int argc, char **argv) {
  // A failure here, as with the signals below, is only reported and the agent still starts.
  if (!KeepProcessOutOfCoreFiles()) perror("WDAgent: a crash could leave its disk passwords in a core file");
  MapLargeBuffersSeparately();
  // The final 0 keeps a value the user has already set.
  setenv("AVAHI_COMPAT_NOWARN", "1", 0);
  if (!CloseOnTerminationSignals()) perror("WDAgent: SIGTERM and SIGINT end it without clean-up");
  // Must exist before AfxWinMain, which is not passed it.
  AgentApp app;
  return AfxWinMain(argc, argv);
}
