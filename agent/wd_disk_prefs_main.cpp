// WDDiskPrefs: the disk preferences of the background agent.
#include <cstdio>

#include "agent/diskprefs/disk_prefs_app.h"
#include "platform/memory/large_buffers.h"
#include "platform/protect/protect_process.h"

int main(int argc, char **argv) {
  if (!KeepProcessOutOfCoreFiles()) perror("WDDiskPrefs: a crash could leave its memory in a core file");
  MapLargeBuffersSeparately();
  WDDiskPrefsApp app;
  return AfxWinMain(argc, argv);
}
