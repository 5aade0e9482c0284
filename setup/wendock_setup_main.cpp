// WendockSetup: the installer bootstrapper.
#include <cstdio>

#include "platform/memory/large_buffers.h"
#include "platform/protect/protect_process.h"
#include "setup/wendock_setup.h"

int main(int argc, char **argv) {
  // A failure here is only reported; setup still runs and its result alone decides the exit code.
  if (!KeepProcessOutOfCoreFiles()) perror("WendockSetup: a crash could leave a core file");
  MapLargeBuffersSeparately();
  return WendockSetupMain(argc, argv);
}
