#include "agent/monitor/base_station_monitor.h"

int32_t Monitor_Init() {
  return 0;
}

int32_t Monitor_ReloadPreferences() {
  return 0;
}

void Monitor_Shutdown() {}
