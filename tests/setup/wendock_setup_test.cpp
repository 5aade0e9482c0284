// WendockSetup run as a program: a copy carrying a cabinet of packages built
// by wixl and gcab, the installer stand-in on PATH, a private temporary
// folder and registry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/appended/appended_resources.h"
#include "platform/files/whole_file.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/msg/msg_types.h"
#include "platform/msi/msi_product_state.h"
#include "platform/sync/sync_wait.h"
#include "setup/setup_errors.h"
#include "tests/support/cabinet_builder.h"
#include "tests/support/installer_packages.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Each package gets its own code, so a test can tell which one was chosen. kUnknownCode belongs to
// none of them.
const std::string kMainCode = "{1A2B3C4D-0000-4000-8000-00000000000A}";
const std::string kUpdateCode = "{1A2B3C4D-0000-4000-8000-00000000000B}";
const std::string kTallyhoCode = "{1A2B3C4D-0000-4000-8000-00000000000C}";
const std::string kTallyho64Code = "{1A2B3C4D-0000-4000-8000-00000000000D}";
const std::string kUnknownCode = "{1A2B3C4D-0000-4000-8000-00000000000E}";
// The payload in the cabinet's order: the main package first.
const std::vector<std::string> kPayload = {"Wendock.msi", "SetupAdmin.exe", "CorvaSoftwareUpdate.msi", "Tallyho.msi",
                                           "Tallyho64.msi"};

// With the error code a missing folder gives an empty list instead of an exception.
std::vector<std::string> Listing(const std::string &folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Brings the payload's cabinet order into the order Listing returns.
std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> FileBytes(const std::string &path) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(ReadWholeFile(path.c_str(), size_t{1} << 30, &bytes), 0) << path;
  return bytes;
}

std::vector<uint8_t> TextBytes(const std::string &text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Whether path is "<temp>/IXPnnn.TMP/<name>".
bool IsExtractionPath(const std::string &path, const std::string &temp, const std::string &name) {
  // The length is compared first, which keeps the digit loop inside the string. With temp "/t" and
  // name "a.msi", "/t/IXP042.TMP/a.msi" has its digits at 6 to 8 and the tail from 9.
  std::string head = temp + "/IXP";
  std::string tail = ".TMP/" + name;
  if (path.size() != head.size() + 3 + tail.size() || path.compare(0, head.size(), head) != 0) return false;
  for (size_t i = head.size(); i < head.size() + 3; i++) {
    if (!isdigit(static_cast<unsigned char>(path[i]))) return false;
  }
  return path.compare(head.size() + 3, tail.size(), tail) == 0;
}

// The length of the log's first line when it is the start line with a
// plausible local date and time, else 0.
size_t StartLineLength(const std::string &log) {
  // Scanning accepts numbers with any padding and does not notice a missing end of the line, so
  // the numbers are printed again in the expected form and compared. 9:05:07 must therefore appear
  // with a blank before the 9 and with zeros before the 5 and the 7.
  int month, day, year, hour, minute, second;
  if (sscanf(log.c_str(), "=== Logging started: %d/%d/%d %d:%d:%d ===", &month, &day, &year, &hour, &minute,
             &second) != 6) {
    return 0;
  }
  char line[96];
  snprintf(line, sizeof line, "=== Logging started: %d/%d/%d %2d:%02d:%02d ===\n", month, day, year, hour, minute,
           second);
  bool plausible = month >= 1 && month <= 12 && day >= 1 && day <= 31 && year >= 2000 && hour < 24;
  return plausible && log.compare(0, strlen(line), line) == 0 ? strlen(line) : 0;
}

class WendockSetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's single-instance lock, and the one a test holds, in a
    // runtime folder of this process that the program inherits.
    UsePrivateRuntimeFolder();
    // `root` itself also holds the cabinet file and the record, so programs and temporary files
    // get folders of their own that can be listed or emptied alone.
    for (const std::string &folder : {work, temp, bin, packages, programFolder}) {
      std::filesystem::create_directories(folder);
    }
    // PATH holds nothing but `bin`, so a search for msiexec finds this link or nothing.
    std::filesystem::create_symlink(WD_MSIEXEC_STANDIN, bin + "/msiexec");
    ASSERT_TRUE(BuildPackage(packages, "Wendock.msi", kMainCode));
    // Sits second in the cabinet, so a search through the packages meets a file that has no
    // product code.
    WriteFileText(packages + "/SetupAdmin.exe", "not a package\n");
    ASSERT_TRUE(BuildPackage(packages, "CorvaSoftwareUpdate.msi", kUpdateCode));
    ASSERT_TRUE(BuildPackage(packages, "Tallyho.msi", kTallyhoCode));
    ASSERT_TRUE(BuildPackage(packages, "Tallyho64.msi", kTallyho64Code));
    // Packed in kPayload's order, which matters because the first file is the one installed when
    // no code picks another.
    ASSERT_TRUE(BuildGcabCabinet(packages, root + "/payload.cab", kPayload, true));
    cabinet = FileBytes(root + "/payload.cab");
  }

  void MakeProgram(const std::vector<AppendedResource> &resources) {
    // Tests with several cases make a new program under the same name each time.
    std::filesystem::remove(program);
    // A failure here leaves only this helper, not the test that called it.
    ASSERT_EQ(AppendResourcesToProgram(WD_SETUP_PROGRAM, program, resources), 0);
  }
  void MakeProgram() { MakeProgram({{"CABINET", cabinet}, {"PRODUCTCODE", TextBytes(kMainCode)}}); }

  int Run(const std::vector<std::string> &arguments, std::vector<std::string> environment = {}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    environment.insert(environment.begin(), {"TMPDIR=" + temp, "PATH=" + bin, "WD_STANDIN_RECORD=" + record});
    // Without this a record from an earlier run would look as if the installer had been started
    // again.
    std::filesystem::remove(record);
    return RunProgram(argv, environment, work);
  }

  // What the installer stand-in was given, one line each; empty when it did
  // not run.
  std::vector<std::string> Recorded() {
    std::vector<std::string> lines;
    std::ifstream in(record);
    // Arguments are told apart by line, so one that contains a line break would be counted as two.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The log left in the temporary folder, or "".
  std::string LogText() {
    for (const std::string &name : Listing(temp)) {
      // The first match is taken. A test that reads logs of several failed runs therefore has to
      // empty `temp` between them.
      if (name.rfind(baseName, 0) == 0 && name.ends_with(".log")) return ReadFileText(temp + "/" + name);
    }
    return "";
  }

  // The paths below are built from one another in order of declaration, so moving a member up
  // would use a string that does not exist yet.
  TempUserFolders folders;
  std::string root = folders.root();
  std::string work = root + "/work";
  std::string temp = root + "/temp";
  std::string bin = root + "/bin";
  std::string packages = root + "/packages";
  std::string programFolder = root + "/program";
  // Its own name per test process, since the name is also the single-instance lock's.
  std::string baseName = "WendockSetup" + std::to_string(getpid());
  std::string program = programFolder + "/" + baseName;
  std::string record = root + "/installer-arguments.txt";
  std::vector<uint8_t> cabinet;
};

struct ExtractCase {
  const char *what;
  // A function, so that each cabinet is built only when its case has its turn.
  std::function<std::vector<uint8_t>()> cabinet;
};

TEST_F(WendockSetupRun, ExtractOptionWithAQuotedFolderUnpacksEveryFileAndRunsNothing) {
  const ExtractCase cases[] = {
      {"gcab MSZIP", [this] { return cabinet; }},
      {"gcab stored",
       [this] {
         // The same payload once more, with the compression flag off.
         EXPECT_TRUE(BuildGcabCabinet(packages, root + "/stored.cab", kPayload, false));
         return FileBytes(root + "/stored.cab");
       }},
      {"LZX",
       [this] {
         std::vector<CabinetEntry> entries;
         for (const std::string &name : kPayload) entries.push_back({name, FileBytes(packages + "/" + name)});
         return BuildCabinet(entries, CabinetCompression::kLzx);
       }},
  };
  for (const ExtractCase &test : cases) {
    MakeProgram({{"CABINET", test.cabinet()}, {"PRODUCTCODE", TextBytes(kMainCode)}});
    std::filesystem::remove_all(work + "/out");
    std::filesystem::create_directories(work + "/out");
    // No shell takes the quotes away here, so the program receives them and has to strip them
    // itself.
    EXPECT_EQ(Run({"-EXTRACT", "\"out\""}), 0) << test.what;
    EXPECT_EQ(Listing(work + "/out"), Sorted(kPayload)) << test.what;
    for (const std::string &name : kPayload) {
      EXPECT_EQ(FileBytes(work + "/out/" + name), FileBytes(packages + "/" + name)) << test.what << " " << name;
    }
    EXPECT_TRUE(Recorded().empty()) << test.what;
    EXPECT_TRUE(Listing(temp).empty()) << test.what << ": no folder made, no log left";
  }
}

TEST_F(WendockSetupRun, ExtractOptionAloneUnpacksIntoTheCurrentFolder) {
  MakeProgram();
  EXPECT_EQ(Run({"/extract"}), 0);
  // The working folder starts out empty, so the comparison also shows that nothing but the payload
  // was written to it.
  EXPECT_EQ(Listing(work), Sorted(kPayload));
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(WendockSetupRun, InstallRunsTheFirstPackageWithTheFurtherArgumentsAndCleansUp) {
  MakeProgram();
  EXPECT_EQ(Run({"ALLUSERS=1", "/qn", "TARGETDIR=/opt/a b", "", "/L*v", "install.log"}), 0);
  std::vector<std::string> recorded = Recorded();
  ASSERT_EQ(recorded.size(), 10u);
  EXPECT_EQ(recorded[0], "/i");
  EXPECT_TRUE(IsExtractionPath(recorded[1], temp, "Wendock.msi")) << recorded[1];
  EXPECT_EQ(std::vector<std::string>(recorded.begin() + 2, recorded.end()),
            (std::vector<std::string>{"ALLUSERS=1", "/qn", "TARGETDIR=/opt/a b", "/L*v", "install.log",
                                      "package present", "folder mode 700", "extraction folders: 1"}));
  EXPECT_TRUE(Listing(temp).empty()) << "files, folder and log removed";
}

// Another user who takes every numbered extraction folder in a shared
// temporary folder does not stop an installation: it unpacks into a private
// folder made in the same place, and leaves the planted folders alone.
TEST_F(WendockSetupRun, WithEveryNumberedFolderTakenItUnpacksIntoAPrivateFolder) {
  MakeProgram();
  // Three digits allow the names IXP000 to IXP999, and all 1000 are taken here.
  for (int number = 0; number < 1000; number++) {
    char name[16];
    snprintf(name, sizeof name, "IXP%03d.TMP", number);
    // Returns false for a folder that exists already, so this also proves that the name was free.
    ASSERT_TRUE(std::filesystem::create_directory(temp + "/" + name));
  }
  EXPECT_EQ(Run({"/qn"}), 0);
  std::vector<std::string> recorded = Recorded();
  ASSERT_GE(recorded.size(), 2u) << "the installer ran";
  const std::string folder = std::filesystem::path(recorded[1]).parent_path();
  EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::path(temp));
  // The numbered form cannot be expected here, so only the prefix is checked.
  EXPECT_EQ(std::filesystem::path(folder).filename().string().rfind("IXP", 0), 0u) << folder;
  EXPECT_EQ(std::filesystem::path(recorded[1]).filename(), "Wendock.msi");
  EXPECT_NE(std::find(recorded.begin(), recorded.end(), "folder mode 700"), recorded.end());
  EXPECT_FALSE(std::filesystem::exists(folder)) << "removed after the installation";
  // 1000 shows at once that the private folder and the log are gone and that no planted folder was
  // deleted along with them.
  EXPECT_EQ(Listing(temp).size(), 1000u) << "only the planted folders are left";
}

// A temporary folder that cannot hold a new folder (a file stands in its
// place) gives no extraction folder: the run ends with that error, as when
// every name is taken, and unpacks into no folder it did not make.
TEST_F(WendockSetupRun, WithoutAUsableTemporaryFolderItEndsWithNoExtractionFolder) {
  MakeProgram();
  // With a file in its place even the creation of a private folder must fail, which the previous
  // test could still fall back on.
  std::filesystem::remove_all(temp);
  WriteFileText(temp, "not a folder\n");
  EXPECT_EQ(Run({"/qn"}), kSetupExitNoFolder);
  EXPECT_TRUE(Recorded().empty()) << "no installer ran";
}

struct StateCase {
  INSTALLSTATE state;
  // Whether the installer is expected to get the product code instead of an unpacked package.
  bool maintenance;
};

TEST_F(WendockSetupRun, AnInstalledOrAdvertisedProductIsMaintainedByItsCodeWithoutUnpacking) {
  MakeProgram();
  const StateCase cases[] = {{INSTALLSTATE_DEFAULT, true}, {INSTALLSTATE_ADVERTISED, true},
                             {INSTALLSTATE_ABSENT, false}};
  for (const StateCase &test : cases) {
    // Set anew for each case, so the state that an earlier run left behind does not matter.
    ASSERT_EQ(MsiRecordProductState(kMainCode.c_str(), test.state), ERROR_SUCCESS);
    EXPECT_EQ(Run({"REINSTALL=ALL"}), 0);
    std::vector<std::string> recorded = Recorded();
    ASSERT_GE(recorded.size(), 3u);
    if (test.maintenance) {
      // The code takes the place of the package path, and a count of 0 folders shows that the
      // cabinet was not unpacked for it.
      EXPECT_EQ(recorded, (std::vector<std::string>{"/i", kMainCode, "REINSTALL=ALL", "extraction folders: 0"}));
    } else {
      // An absent product is treated as a first installation, which needs the package from the
      // cabinet.
      EXPECT_TRUE(recorded[1].ends_with("/Wendock.msi")) << recorded[1];
    }
  }
}

TEST_F(WendockSetupRun, AfterAnInstallationTheNextRunMaintainsTheProduct) {
  MakeProgram();
  EXPECT_EQ(Run({}), 0);
  EXPECT_EQ(Recorded()[2], "package present");
  // The first run must have left this state, as the test does not record one itself. The second
  // run finds it and goes the way of maintenance.
  EXPECT_EQ(MsiQueryProductStateA(kMainCode.c_str()), INSTALLSTATE_DEFAULT);
  EXPECT_EQ(Run({"/qb"}), 0);
  // No line about a package or a folder's mode appears, because what follows "/i" is now a code
  // and not a path.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"/i", kMainCode, "/qb", "extraction folders: 0"}));
}

struct PlatformCase {
  std::vector<AppendedResource> codes;
  const char *chosen;
  const char *logLine;
};

TEST_F(WendockSetupRun, AMultiPlatformBuildInstallsThePackageWithItsProductCode) {
  // None of the cases carries PRODUCTCODE, which would make it a single-platform build. The 64-bit
  // code wins when both are there. A code that no package has, or no code at all, falls back to
  // the first package of the cabinet.
  const PlatformCase cases[] = {
      {{{"PRODUCTCODE64", TextBytes(kTallyho64Code)}, {"PRODUCTCODE32", TextBytes(kTallyhoCode)}}, "Tallyho64.msi",
       "\nSetup bootstrapper detects Wow64.\n\n\nRunning on Windows x64. Using PRODUCTCODE64.\n"},
      {{{"PRODUCTCODE32", TextBytes(kTallyhoCode)}}, "Tallyho.msi",
       "\nRunning on Windows x86 or PRODUCTCODE64 not found. Using PRODUCTCODE32.\n"},
      {{{"PRODUCTCODE32", TextBytes(kUnknownCode)}}, "Wendock.msi", "\nProduct to install: " },
      {{}, "Wendock.msi", "\nPRODUCTCODE32 not found.\n"},
  };
  for (const PlatformCase &test : cases) {
    std::vector<AppendedResource> resources = test.codes;
    resources.push_back({"CABINET", cabinet});
    MakeProgram(resources);
    // A non-zero exit serves two ends: it must come out as the program's own, and it keeps the
    // log, which a successful run removes.
    EXPECT_EQ(Run({}, {"WD_STANDIN_EXIT=7"}), 7);
    std::vector<std::string> recorded = Recorded();
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_TRUE(recorded[1].ends_with(std::string("/") + test.chosen)) << recorded[1];
    std::string log = LogText();
    EXPECT_NE(log.find(test.logLine), std::string::npos) << log;
    // LogText would otherwise find the log of the case before.
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
  }
}

TEST_F(WendockSetupRun, ThePackageTestIsLogged) {
  MakeProgram({{"CABINET", cabinet}, {"PRODUCTCODE32", TextBytes(kTallyhoCode)}});
  EXPECT_EQ(Run({}, {"WD_STANDIN_EXIT=7"}), 7);
  // Cuts the package path after its last slash, since the folder's number differs from run to run.
  std::string folder = Recorded()[1].substr(0, Recorded()[1].rfind('/') + 1);
  std::string expected;
  // The packages are tried in the cabinet's order until a code matches. SetupAdmin.exe leaves no
  // lines because it has no product code, and Tallyho64.msi is never reached because Tallyho.msi
  // comes first.
  for (const auto &[name, code] : std::vector<std::pair<std::string, std::string>>{
           {"Wendock.msi", kMainCode}, {"CorvaSoftwareUpdate.msi", kUpdateCode}, {"Tallyho.msi", kTallyhoCode}}) {
    expected += "\nChecking package: " + folder + name + "\nProduct code: " + code + "\n";
  }
  expected += "\nInstalling package: " + folder + "Tallyho.msi\n\t" + kTallyhoCode + "\n\nExecuting: ";
  EXPECT_NE(LogText().find(expected), std::string::npos) << LogText();
}

TEST_F(WendockSetupRun, TheLogHoldsEveryStepAndStaysAfterAFailure) {
  MakeProgram();
  EXPECT_EQ(Run({"ALLUSERS=1"}, {"WD_STANDIN_EXIT=3"}), 3);
  std::string log = LogText();
  // The start line holds the time of day, so it is checked for its form and then cut off. What
  // follows can be compared word for word.
  size_t start = StartLineLength(log);
  ASSERT_NE(start, 0u) << log;
  std::string folder = Recorded()[1].substr(0, Recorded()[1].rfind('/') + 1);
  // The program is its own cabinet file, so its path appears as the cabinet's name and its folder
  // as the cabinet's path, while the length is that of the embedded bytes alone.
  std::string expected = "Command Line: " + program + " ALLUSERS=1\n" +
                         "\nUsing single-platform PRODUCTCODE.\n"
                         "\nProduct to install: " + kMainCode + "\n\n" +
                         "Information on cabinet file '" + program + "'\n" +
                         "   Total length of cabinet file : " + std::to_string(cabinet.size()) + "\n" +
                         "   Number of folders in cabinet : 1\n"
                         "   Number of files in cabinet   : 5\n"
                         "   Cabinet set ID               : 0\n"
                         "   Cabinet number in set        : 0\n"
                         "   RESERVE area in cabinet?     : no\n"
                         "   Chained to prev cabinet?     : no\n"
                         "   Chained to next cabinet?     : no\n\n"
                         "fdintCABINET_INFO\n"
                         "  next cabinet     = \n"
                         "  next disk        = \n"
                         "  cabinet path     = " + programFolder + "/\n" +
                         "  cabinet set ID   = 0\n"
                         "  cabinet # in set = 0 (zero based)\n\n";
  // Each file adds one entry when it is begun and one when it is finished, in the cabinet's order.
  for (const std::string &name : kPayload) {
    expected += "fdintCOPY_FILE\n  file name in cabinet = " + name + "\n  uncompressed file size = " +
                std::to_string(FileBytes(packages + "/" + name).size()) + "\n\n";
    expected += "fdintCLOSE_FILE_INFO\n   file name in cabinet = " + name + "\n\n";
  }
  expected += "Executing: \"" + bin + "/msiexec\" /i \"" + folder + "Wendock.msi\" ALLUSERS=1" + "\nReturning: 3\n";
  // The whole rest is compared, so a line added to the log anywhere needs a matching change here.
  EXPECT_EQ(log.substr(start), expected);
  // The extraction folder goes even when the installer fails.
  EXPECT_EQ(Listing(temp).size(), 1u) << "only the log is left";
}

TEST_F(WendockSetupRun, WithoutAnInstallerTheStartErrorIsTheExitCode) {
  MakeProgram();
  // Removes the only msiexec that PATH can offer.
  std::filesystem::remove(bin + "/msiexec");
  EXPECT_EQ(Run({"/qn"}), 2);
  std::string log = LogText();
  // The name stays bare in the command, since there is no path to put in its place.
  std::string head = "Executing: \"msiexec\" /i \"";
  std::string tail = "\" /qn\nReturning: 2\n";
  size_t at = log.find(head);
  // Fatal, because the cut below counts from this position and would be meaningless without it.
  ASSERT_NE(at, std::string::npos) << log;
  ASSERT_TRUE(log.ends_with(tail)) << log;
  // What is left between the head and the tail is the package path: the log's length less the
  // tail, less everything up to the end of the head.
  EXPECT_TRUE(IsExtractionPath(log.substr(at + head.size(), log.size() - tail.size() - at - head.size()), temp,
                               "Wendock.msi"))
      << log;
  EXPECT_EQ(Listing(temp).size(), 1u) << "the folder is removed, the log kept";

  // The setting names the installer when PATH has none.
  std::filesystem::remove_all(temp);
  std::filesystem::create_directories(temp);
  EXPECT_EQ(Run({"/qn"}, {std::string("WENDOCK_MSIEXEC=") + WD_MSIEXEC_STANDIN}), 0);
  EXPECT_EQ(Recorded()[2], "/qn");
}

// Unpacking into a folder others can write: a file planted there under a
// name of the cabinet stops the run and stays as it was.
TEST_F(WendockSetupRun, APlantedFileIsNeitherOpenedNorRemoved) {
  MakeProgram();
  std::filesystem::create_directories(work + "/out");
  // Wendock.msi is the first file of the cabinet, so the run stops before anything is unpacked.
  WriteFileText(work + "/out/Wendock.msi", "planted");
  chmod((work + "/out/Wendock.msi").c_str(), 0666);
  EXPECT_EQ(Run({"/extract", "out"}), SetupExitFromCabinetError(kCabinetErrTargetFile));
  EXPECT_EQ(ReadFileText(work + "/out/Wendock.msi"), "planted");
  // The folder was given as a relative path, and the log shows it that way.
  EXPECT_NE(LogText().find("Unable to create 'out/Wendock.msi': File exists\n"), std::string::npos)
      << LogText();
}

// A package name with a line break cannot forge lines of the log.
TEST_F(WendockSetupRun, NamesFromTheCabinetAreLoggedEscaped) {
  // Contains the exact line the log would show for a successful installer, to see whether it can
  // pass for one.
  const std::string name = "a\nReturning: 0\n.msi";
  MakeProgram(
      {{"CABINET", BuildCabinet({{name, FileBytes(packages + "/Wendock.msi")}}, CabinetCompression::kStored)},
       {"PRODUCTCODE", TextBytes(kMainCode)}});
  // Code 3 keeps the log and makes the true last line differ from the one in the name.
  EXPECT_EQ(Run({}, {"WD_STANDIN_EXIT=3"}), 3);
  std::string log = LogText();
  EXPECT_TRUE(log.ends_with("/a\\nReturning: 0\\n.msi\"\nReturning: 3\n")) << log;
  EXPECT_EQ(log.find("\nReturning: 0\n"), std::string::npos) << log;
}

TEST_F(WendockSetupRun, RunsWithoutCoreFiles) {
  MakeProgram();
  const std::string limit = root + "/core-limit.txt";
  EXPECT_EQ(Run({"/qn"}, {"WD_STANDIN_PARENT_CORE_LIMIT=" + limit}), 0);
  // Both values of the limit have to be zero.
  EXPECT_EQ(ReadFileText(limit), "0 0\n");
}

TEST_F(WendockSetupRun, ASecondInstanceExitsAt183AndLeavesNoLog) {
  MakeProgram();
  // The program takes its lock under its own file name, so holding a mutex of that name looks to
  // it like a running instance.
  HANDLE running = CreateMutexA(nullptr, TRUE, baseName.c_str());
  ASSERT_NE(running, nullptr);
  // Shows that the mutex was created here and did not exist before. Otherwise the refusal below
  // could have another cause.
  ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(Run({"/qn"}), kSetupExitAlreadyRunning);
  // Other failures keep their log, but this one comes too early to leave one behind.
  EXPECT_TRUE(Listing(temp).empty());
  EXPECT_TRUE(Recorded().empty());
  // Closing the only handle frees the name, and the same call then goes through.
  CloseHandle(running);
  EXPECT_EQ(Run({"/qn"}), 0);
  EXPECT_FALSE(Recorded().empty());
}

TEST_F(WendockSetupRun, OfMoreThan1024FilesAllAreUnpackedButOnlyThe1024RecordedAreDeleted) {
  std::vector<CabinetEntry> entries;
  // The content is the number modulo 256, so f300 holds 44.
  for (int i = 0; i < 1030; i++) entries.push_back({"f" + std::to_string(i), {static_cast<uint8_t>(i)}});
  MakeProgram({{"CABINET", BuildCabinet(entries, CabinetCompression::kStored)}, {"PRODUCTCODE", TextBytes(kMainCode)}});
  EXPECT_EQ(Run({}), 0);
  // With a single-platform code the first file is passed to the installer whatever its name.
  EXPECT_TRUE(Recorded()[1].ends_with("/f0"));
  std::vector<std::string> left = Listing(temp);
  // The folder cannot be removed while files remain in it. The log is gone, since the run
  // succeeded.
  ASSERT_EQ(left.size(), 1u);
  // 1030 files less the 1024 recorded leave the last 6.
  EXPECT_EQ(Listing(temp + "/" + left[0]),
            Sorted({"f1024", "f1025", "f1026", "f1027", "f1028", "f1029"}));
}

struct HostileCase {
  const char *what;
  std::function<std::vector<uint8_t>()> cabinet;
  int exitCode;
  const char *logLine;
};

TEST_F(WendockSetupRun, AHostileCabinetWritesNothingOutsideRunsNothingAndKeepsTheLog) {
  // Gives every name 40000 bytes, more than one data block, so that a cabinet can be cut in the
  // middle of a file.
  auto withNames = [](std::vector<std::string> names) {
    std::vector<CabinetEntry> entries;
    for (const std::string &name : names) entries.push_back({name, PatternBytes(40000, 9)});
    return BuildCabinet(entries, CabinetCompression::kStored);
  };
  // From the extraction folder "../evil" leads to `temp` and "../../evil" to `root`, so the
  // listings of those two would show them. When unpacking into work/out the first leads to `work`
  // instead.
  const HostileCase cases[] = {
      {"names leaving the folder", [&] { return withNames({"ok.msi", "../evil", "../../evil", "/tmp/evil"}); },
       kSetupExitUnsafeName, "Refused file name in cabinet: '../evil'\n"},
      {"data cut short",
       [&] {
         std::vector<uint8_t> bytes = withNames({"ok.msi", "second.msi"});
         // The cut stays within the 40000 bytes of second.msi. The first file is complete by then
         // and still has to be removed.
         bytes.resize(bytes.size() - 20000);
         return bytes;
       },
       SetupExitFromCabinetError(kCabinetErrCorrupt), "FDICopy() failed: code 4 [Corrupt cabinet]\n"},
      {"corrupt header",
       [&] {
         std::vector<uint8_t> bytes = withNames({"ok.msi"});
         // Changes one byte of the signature and leaves the rest of the cabinet intact.
         bytes[1] = '?';
         return bytes;
       },
       SetupExitFromCabinetError(kCabinetErrNotACabinet), "is not a cabinet\n"},
  };
  for (const HostileCase &test : cases) {
    MakeProgram({{"CABINET", test.cabinet()}, {"PRODUCTCODE", TextBytes(kMainCode)}});
    // Taken after the program and its cabinet are in place, so any difference later comes from the
    // runs.
    std::vector<std::string> before = Listing(root);
    EXPECT_EQ(Run({"/qn"}), test.exitCode) << test.what;
    EXPECT_TRUE(Recorded().empty()) << test.what << ": nothing is run";
    EXPECT_EQ(Listing(root), before) << test.what;
    std::vector<std::string> left = Listing(temp);
    // One entry can only be the log if the folder is gone, and LogText below proves it by finding
    // its text.
    ASSERT_EQ(left.size(), 1u) << test.what << ": only the log, no folder";
    EXPECT_NE(LogText().find(test.logLine), std::string::npos) << test.what << "\n" << LogText();
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);

    // Unpacking only, into a folder of the working folder.
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work + "/out");
    // The exit code has to be the same whether or not an installation was meant to follow.
    EXPECT_EQ(Run({"-extract", "out"}), test.exitCode) << test.what;
    EXPECT_EQ(Listing(work), std::vector<std::string>{"out"}) << test.what;
    // `work` and `temp` were made again under the same names, so the list from before still holds.
    EXPECT_EQ(Listing(root), before) << test.what;
    std::filesystem::remove_all(temp);
    std::filesystem::create_directories(temp);
  }
}

}  // namespace
