/*
 * Turns core dumps off in two ways, trying the second even if the first fails.
 */
#include "platform/protect/protect_process.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool KeepProcessOutOfCoreFiles() {
  const struct rlimit none = {0, 0};
  bool limited = setrlimit(RLIMIT_CORE, &none) == 0;
  return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0 && limited;
}
