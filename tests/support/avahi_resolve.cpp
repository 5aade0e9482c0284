/*
 * Runs avahi-resolve through the shell, again and again until it prints something or the time is
 * up.
 */
#include "tests/support/avahi_resolve.h"

#include <cstdio>

namespace {

std::string Run(const std::string &command) {
  FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
  std::string output;
  char line[512];
  while (pipe != nullptr && fgets(line, sizeof line, pipe) != nullptr) output += line;
  if (pipe != nullptr) pclose(pipe);
  return output;
}

}  // namespace

std::string AvahiResolveName(const std::string &name, std::chrono::seconds within) {
  auto until = std::chrono::steady_clock::now() + within;
  std::string output;
  do {
    // Error text is discarded, so a failed lookup leaves the output empty and is tried again;
    // timeout ends a hanging one.
    output = Run("timeout 5 avahi-resolve -4 --name " + name);
  } while (output.empty() && std::chrono::steady_clock::now() < until);
  return output;
}
