// Cabinets from outside, read through the setup's file table as the
// program's embedded cabinet and unpacked: no crash, every handle closed,
// and nothing written beside the target folder.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "setup/cabinet_system.h"
#include "setup/cabinet_unpack.h"

namespace {

// The same path goes to CabinetSystemInit and UnpackCabinet, which ties the cabinet being opened
// to the bytes in memory.
constexpr char kOwnPath[] = "/opt/wendock/WendockSetup";

// Made on the first call and kept for the whole process. The string is never deleted, so the exit
// handler can still read it when it removes the folder.
const std::string &Root() {
  static const std::string *root = [] {
    char folder[] = "/tmp/wd-cabinet-fuzz-XXXXXX";
    if (!mkdtemp(folder)) abort();
    std::filesystem::create_directory(std::string(folder) + "/out");
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Root(), ignored);
    });
    return new std::string(folder);
  }();
  return *root;
}

std::vector<std::string> Entries(const std::string &folder) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  const std::string out = Root() + "/out/";
  CabinetSystem system;
  if (!CabinetSystemInit(&system, kOwnPath, length ? bytes : nullptr, length)) return 0;
  std::vector<std::string> extracted;
  UnpackCabinet(&system, kOwnPath, out, nullptr, &extracted);
  // Checked whether or not unpacking succeeded, since failed cabinets must close their handles
  // too.
  if (CabinetSystemOpenHandles(&system) != 0) abort();
  // A name such as "../x" would land here beside "out".
  if (Entries(Root()) != std::vector<std::string>{"out"}) abort();
  for (const std::string &path : extracted) {
    if (path.compare(0, out.size(), out) != 0) abort();
  }
  // Empties the target folder so that no input meets files left by the one before.
  for (const std::string &name : Entries(out)) std::filesystem::remove_all(out + name);
  return 0;
}
