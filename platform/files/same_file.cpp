/*
 * Follows symbolic links through stat before comparing identity, so a dangling link matches only
 * its own spelling.
 */
#include "platform/files/same_file.h"

#include <sys/stat.h>

bool IsSameFile(const std::string &first, const std::string &second) {
  struct stat a {};
  struct stat b {};
  if (stat(first.c_str(), &a) != 0 || stat(second.c_str(), &b) != 0) return first == second;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
