// msiexec_standin: the installer as WendockSetup's tests see it. Writes its
// arguments, one per line, to the file named by WD_STANDIN_RECORD, followed
// by "package present" when the "/i" target is a file that exists; for a
// package records its product as installed (the registry's product state);
// exits with WD_STANDIN_EXIT (default 0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/msi/msi_package.h"
#include "platform/msi/msi_product_state.h"

namespace {

constexpr DWORD kProductCodeBuffer = 39;

void RecordInstalled(const char *package) {
  MSIHANDLE handle = 0;
  if (MsiOpenPackageA(package, &handle) != ERROR_SUCCESS) return;
  char code[kProductCodeBuffer] = {};
  DWORD size = sizeof code;
  if (MsiGetPropertyA(handle, "ProductCode", code, &size) == ERROR_SUCCESS) {
    MsiRecordProductState(code, INSTALLSTATE_DEFAULT);
  }
  MsiCloseHandle(handle);
}

}  // namespace

int main(int argc, char **argv) {
  bool present = argc > 2 && strcmp(argv[1], "/i") == 0 && access(argv[2], R_OK) == 0;
  if (const char *record = getenv("WD_STANDIN_RECORD")) {
    if (FILE *out = fopen(record, "w")) {
      for (int i = 1; i < argc; i++) fprintf(out, "%s\n", argv[i]);
      if (present) fprintf(out, "package present\n");
      fclose(out);
    }
  }
  if (present) RecordInstalled(argv[2]);
  const char *exitCode = getenv("WD_STANDIN_EXIT");
  return exitCode ? atoi(exitCode) : 0;
}
