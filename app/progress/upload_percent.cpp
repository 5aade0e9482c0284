/*
 * Rounds an upload's progress down to a whole percent: 2 of 3 gives 66.
 */
#include "app/progress/upload_percent.h"

int32_t FirmwareUploadPercent(uint64_t done, uint64_t total) {
  if (total == 0) return 0;
  const uint64_t percent = done >= total ? 100 : done * 100 / total;
  return static_cast<int32_t>(percent);
}
