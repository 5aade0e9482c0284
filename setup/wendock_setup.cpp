/*
 * Runs the setup from start to end: RunSetup opens the log, reads the options and the product
 * code, unpacks the cabinet carried by the program's own file, starts the installer and cleans up.
 * Run holds what the steps share; its exitCode is set by the step that fails or by the installer,
 * and Finish logs and returns it. An installation passes either a product code or an unpacked
 * package as the target, and an empty target after unpacking means there is nothing to install.
 * Extract-only runs skip the mutex, the product check, the installer and the deletion.
 */
#include "setup/wendock_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/appended/appended_resources.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/msg/msg_types.h"
#include "platform/msi/msi_product_state.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"
#include "setup/cabinet_system.h"
#include "setup/cabinet_unpack.h"
#include "setup/setup_command_line.h"
#include "setup/setup_errors.h"
#include "setup/setup_installer.h"
#include "setup/setup_log.h"
#include "setup/setup_product.h"

namespace {

constexpr char kCabinetResource[] = "CABINET";
constexpr int kFolderNumbers = 1000;
// Draws of a folder name before giving up, when every name seems taken.
constexpr int kMaxFolderDraws = 10 * kFolderNumbers;

struct ProgramPaths {
  std::string tempFolder;  // ends in '/'
  std::string ownPath;
  std::string baseName;  // the file name without folder and extension
};

ProgramPaths ReadPaths(const char *argv0) {
  ProgramPaths paths;
  const char *temp = getenv("TMPDIR");
  paths.tempFolder = temp && *temp ? temp : "/tmp";
  if (paths.tempFolder.back() != '/') paths.tempFolder += '/';
  char own[4096];
  // readlink writes no terminator, so the text is built from the returned length; when it fails,
  // argv[0] stands in.
  ssize_t length = readlink("/proc/self/exe", own, sizeof own - 1);
  paths.ownPath = length > 0 ? std::string(own, static_cast<size_t>(length)) : std::string(argv0 ? argv0 : "");
  size_t slash = paths.ownPath.rfind('/');
  std::string name = slash == std::string::npos ? paths.ownPath : paths.ownPath.substr(slash + 1);
  // The last dot counts: "a.b.exe" gives "a.b". The result names both the log file and the mutex,
  // so a renamed program uses other ones.
  size_t dot = name.rfind('.');
  paths.baseName = dot == std::string::npos ? name : name.substr(0, dot);
  return paths;
}

// A new folder "IXPnnn.TMP" in the temporary folder, closed to other users.
// When every name drawn was taken (another user of a shared temporary folder
// can take them all), a folder of a name no one can foresee made by mkdtemp
// in the same place; empty when even that fails, or when the temporary
// folder cannot hold a new folder at all.
std::string MakeExtractionFolder(const std::string &tempFolder) {
  // Mixing in the process id lets runs started in the same tick draw different names.
  srand(static_cast<unsigned>(GetTickCount()) ^ static_cast<unsigned>(getpid()));
  char name[32];
  for (int draw = 0; draw < kMaxFolderDraws; draw++) {
    snprintf(name, sizeof name, "IXP%03d.TMP", rand() % kFolderNumbers);
    std::string folder = tempFolder + name;
    if (mkdir(folder.c_str(), 0700) == 0) return folder + "/";
    // Another name helps against a taken one only; a missing or read-only temporary folder would
    // fail on every draw.
    if (errno != EEXIST) return "";
  }
  std::string folder = tempFolder + "IXPXXXXXX";
  // mkdtemp replaces the X's inside `folder` itself, so the string already holds the new name when
  // the '/' is added.
  return mkdtemp(folder.data()) != nullptr ? folder + "/" : "";
}

// A multi-platform cabinet may hold several packages, so the first one with the right product code
// wins. Without a match, and for the other sources, the first file unpacked is taken, which makes
// the order of files in the cabinet matter.
std::string ChoosePackage(const std::vector<std::string> &extracted, const SetupProductCode &product, FILE *log) {
  if (extracted.empty()) return "";
  if (product.source == ProductCodeSource::kMultiPlatform) {
    for (const std::string &path : extracted) {
      if (SetupPackageMatches(path, product.code, log)) return path;
    }
  }
  return extracted.front();
}

void DeleteExtracted(std::vector<std::string> *extracted) {
  // Unlink failures are ignored; a file that stays also keeps its folder, as rmdir removes empty
  // ones only.
  for (auto file = extracted->rbegin(); file != extracted->rend(); ++file) unlink(file->c_str());
  extracted->clear();
}

struct Run {
  ProgramPaths paths;
  SetupLog log;
  std::vector<std::string> arguments;
  SetupOptions options;
  AppendedResources resources;
  int32_t exitCode = kSetupExitSuccess;
};

// Unpacks into the folder; the package chosen, or empty (exitCode set on a
// failure).
std::string Unpack(Run *run, const std::string &folder, const SetupProductCode &product,
                   std::vector<std::string> *extracted) {
  const uint8_t *cabinet = nullptr;
  size_t size = 0;
  run->resources.Find(kCabinetResource, &cabinet, &size);
  CabinetSystem system;
  int32_t result;
  // The cabinet is a resource inside the program's own file, so that file's path serves both here
  // and as the cabinet path for UnpackCabinet.
  if (!CabinetSystemInit(&system, run->paths.ownPath.c_str(), cabinet, size)) {
    SetupLogf(run->log.stream, "Unable to open '%s' for input\n",
              SetupLogEscaped(run->paths.ownPath).c_str());
    result = SetupExitFromCabinetError(kCabinetErrCabinetNotFound);
  } else {
    result = UnpackCabinet(&system, run->paths.ownPath.c_str(), folder, run->log.stream, extracted);
  }
  if (result != kSetupExitSuccess) {
    // `extracted` keeps the files written before the failure, so that RunSetup can still delete
    // them.
    run->exitCode = result;
    return "";
  }
  return ChoosePackage(*extracted, product, run->log.stream);
}

void Install(Run *run, const std::string &target) {
  std::string installer = SetupFindInstaller();
  SetupCommand command = SetupInstallerCommand(installer.empty() ? kInstallerName : installer, target,
                                               run->arguments);
  // Logged before the start, so the command is on record even when it cannot run; with no
  // installer found it shows the bare kInstallerName. The line end comes from Finish, whose text
  // begins with one.
  SetupLogf(run->log.stream, "Executing: %s", SetupLogEscaped(command.text).c_str());
  run->exitCode = installer.empty() ? static_cast<int32_t>(ERROR_FILE_NOT_FOUND)
                                    : SetupRunInstaller(command.argv, run->log);
}

int32_t Finish(Run *run) {
  SetupLogf(run->log.stream, "\nReturning: %d\n", run->exitCode);
  // The log is kept for any other exit code, where it helps to find the cause.
  bool remove = run->exitCode == kSetupExitSuccess || run->exitCode == kSetupExitUserCancelled;
  SetupLogClose(&run->log, remove);
  return run->exitCode;
}

int32_t RunSetup(Run *run, int argc, char **argv) {
  run->paths = ReadPaths(argc > 0 ? argv[0] : nullptr);
  SetupLogOpen(SetupLogPath(run->paths.tempFolder, run->paths.baseName, static_cast<unsigned>(getpid())),
               &run->log);
  try {
    SetupLogf(run->log.stream, "Command Line: %s\n",
              SetupLogEscaped(SetupCommandLineText(argc, argv)).c_str());
    // A copy, so that SetupParseOptions can blank an entry without touching argv.
    run->arguments.assign(argv, argv + argc);
  } catch (const std::bad_alloc &) {
    run->exitCode = kSetupExitBadCommandLine;
    return Finish(run);
  }
  run->options = SetupParseOptions(&run->arguments);
  run->resources.Open(run->paths.ownPath);

  HANDLE mutex = nullptr;
  std::string target;
  SetupProductCode product;
  if (!run->options.extractOnly) {
    mutex = CreateMutexA(nullptr, TRUE, run->paths.baseName.c_str());
    // Read straight after CreateMutexA, before another call can change the last error.
    // CreateMutexA may return a handle to the existing mutex, so that handle has to be closed too.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      if (mutex) CloseHandle(mutex);
      SetupLogClose(&run->log, true);
      return kSetupExitAlreadyRunning;
    }
    run->exitCode = static_cast<int32_t>(GetLastError());
    product = SetupReadProductCode(run->resources, run->log.stream, SetupMachineIs64Bit);
    if (product.source != ProductCodeSource::kNone) {
      INSTALLSTATE state = MsiQueryProductStateA(product.code);
      // The product is already known to this machine, so its code becomes the target ("/i {code}")
      // and nothing is unpacked.
      if (state == INSTALLSTATE_DEFAULT || state == INSTALLSTATE_ADVERTISED) target = product.code;
    }
  }

  // Empty in install mode, which leads to a new temporary folder below; an extract-only run has at
  // least "./" here.
  std::string folder = run->options.extractFolder;
  bool ownFolder = false;
  std::vector<std::string> extracted;
  if (target.empty()) {
    if (folder.empty()) {
      folder = MakeExtractionFolder(run->paths.tempFolder);
      ownFolder = !folder.empty();
      if (folder.empty()) {
        SetupLogf(run->log.stream, "\nNo free extraction folder in %s\n",
                  SetupLogEscaped(run->paths.tempFolder).c_str());
        run->exitCode = kSetupExitNoFolder;
      }
    }
    if (!folder.empty()) target = Unpack(run, folder, product, &extracted);
  }
  // The handle is closed before the installer starts, so it spans the product check and the
  // unpacking but not the installation itself.
  if (mutex) CloseHandle(mutex);

  if (!run->options.extractOnly) {
    // After a failed unpacking the target is empty, and exitCode keeps the failure's number.
    if (!target.empty()) Install(run, target);
    // Must follow Install, which waits for the installer to end, because the installer reads the
    // package from these files. In an extract-only run the files are the result and stay.
    DeleteExtracted(&extracted);
  }
  // Comes after the deletion because rmdir needs an empty folder. A folder named on the command
  // line is never removed, as ownFolder is set for a new temporary one alone.
  if (ownFolder) rmdir(folder.c_str());
  return Finish(run);
}

}  // namespace

int32_t WendockSetupMain(int argc, char **argv) {
  Run run;
  return RunSetup(&run, argc, argv);
}
