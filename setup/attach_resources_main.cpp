// wd_attach_resources PROGRAM OUTPUT NAME=FILE...: writes OUTPUT as PROGRAM
// carrying the files as resources of those names (a WendockSetup with its
// CABINET and PRODUCTCODE, for instance).
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/appended/appended_resources.h"
#include "platform/files/whole_file.h"

namespace {

constexpr size_t kMaxResourceFile = size_t{1} << 31;

}  // namespace

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s PROGRAM OUTPUT NAME=FILE...\n", argv[0]);
    return 2;
  }
  std::vector<AppendedResource> resources;
  for (int i = 3; i < argc; i++) {
    const char *equals = strchr(argv[i], '=');
    if (!equals || equals == argv[i]) {
      fprintf(stderr, "%s: expected NAME=FILE, got '%s'\n", argv[0], argv[i]);
      return 2;
    }
    AppendedResource resource;
    resource.name.assign(argv[i], static_cast<size_t>(equals - argv[i]));
    if (int error = ReadWholeFile(equals + 1, kMaxResourceFile, &resource.bytes)) {
      fprintf(stderr, "%s: %s: %s\n", argv[0], equals + 1, strerror(error));
      return 1;
    }
    resources.push_back(std::move(resource));
  }
  if (int error = AppendResourcesToProgram(argv[1], argv[2], resources)) {
    fprintf(stderr, "%s: %s: %s\n", argv[0], argv[2], strerror(error));
    return 1;
  }
  return 0;
}
