/*
 * Counts the entries of /proc/self folders, skipping dot names.
 */
#include "tests/support/process_counts.h"

#include <dirent.h>

namespace {

int CountEntries(const char *folder) {
  DIR *directory = opendir(folder);
  if (!directory) return -1;
  int count = 0;
  while (dirent *entry = readdir(directory)) {
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(directory);
  return count;
}

}  // namespace

int OpenDescriptorCount() {
  int count = CountEntries("/proc/self/fd");
  // The listing includes opendir's own descriptor: 8 entries mean 7 open.
  return count < 0 ? -1 : count - 1;
}

int ThreadCount() { return CountEntries("/proc/self/task"); }
