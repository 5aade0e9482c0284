// msiexec_standin: the installer as WendockSetup's tests see it. Writes its
// arguments, one per line, to the file named by WD_STANDIN_RECORD, then
// "package present" and "folder mode <octal>" when the "/i" target is a file
// that exists, and "extraction folders: <n>" (IXP* entries in TMPDIR); for a
// package records its product as installed (the registry's product state);
// writes the core file limits of the program that started it, "<soft>
// <hard>", to the file named by WD_STANDIN_PARENT_CORE_LIMIT; exits with
// WD_STANDIN_EXIT (default 0).
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

int ExtractionFolders() {
  const char *temp = getenv("TMPDIR");
  DIR *folder = temp ? opendir(temp) : nullptr;
  if (!folder) return -1;
  int count = 0;
  while (dirent *entry = readdir(folder)) count += strncmp(entry->d_name, "IXP", 3) == 0;
  closedir(folder);
  return count;
}

unsigned FolderMode(const char *path) {
  std::string folder = path;
  folder.resize(folder.rfind('/'));
  struct stat info;
  return stat(folder.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void RecordParentCoreLimit(const char *path) {
  struct rlimit limit;
  if (prlimit(getppid(), RLIMIT_CORE, nullptr, &limit) != 0) return;
  if (FILE *out = fopen(path, "w")) {
    fprintf(out, "%llu %llu\n", static_cast<unsigned long long>(limit.rlim_cur),
            static_cast<unsigned long long>(limit.rlim_max));
    fclose(out);
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool present = argc > 2 && strcmp(argv[1], "/i") == 0 && access(argv[2], R_OK) == 0;
  if (const char *record = getenv("WD_STANDIN_RECORD")) {
    if (FILE *out = fopen(record, "w")) {
      for (int i = 1; i < argc; i++) fprintf(out, "%s\n", argv[i]);
      if (present) fprintf(out, "package present\nfolder mode %o\n", FolderMode(argv[2]));
      fprintf(out, "extraction folders: %d\n", ExtractionFolders());
      fclose(out);
    }
  }
  if (present) RecordInstalled(argv[2]);
  if (const char *path = getenv("WD_STANDIN_PARENT_CORE_LIMIT")) RecordParentCoreLimit(path);
  const char *exitCode = getenv("WD_STANDIN_EXIT");
  return exitCode ? atoi(exitCode) : 0;
}
