/*
 * Makes test packages and cabinets by running wixl and gcab as child processes. RunProgram builds
 * the child's environment and arguments, spawns it in the chosen folder and waits for its exit
 * status. BuildPackage first writes a payload and a WiX source for wixl, while BuildGcabCabinet
 * packs files that are already there; both turn a status other than 0 into a test failure and
 * false.
 */
#include "tests/support/installer_packages.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "tests/support/temp_user_folders.h"

extern char **environ;

namespace {

// Copies the inherited entries whose names no change mentions, then appends the changes that have
// a '='. With "A=1" inherited, "A=2" replaces it, "A=" leaves it empty and a bare "A" removes it.
std::vector<std::string> Environment(const std::vector<std::string> &changes) {
  std::vector<std::string> result;
  // Without a '=' find gives npos and substr the whole text, so a bare name compares as a name.
  auto nameOf = [](const std::string &entry) { return entry.substr(0, entry.find('=')); };
  for (char **entry = environ; *entry; entry++) {
    std::string text = *entry;
    bool changed = false;
    for (const std::string &change : changes) changed = changed || nameOf(change) == nameOf(text);
    if (!changed) result.push_back(text);
  }
  for (const std::string &change : changes) {
    if (change.find('=') != std::string::npos) result.push_back(change);
  }
  return result;
}

// The result points into the strings of texts, which must outlive it unchanged; the null at the
// end is what posix_spawn needs to find the end of the list.
std::vector<char *> Pointers(const std::vector<std::string> &texts) {
  std::vector<char *> pointers;
  for (const std::string &text : texts) pointers.push_back(const_cast<char *>(text.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

int RunProgram(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               const std::string &folder) {
  // Held in a local, since envp points into it until the spawn has returned.
  std::vector<std::string> env = Environment(environment);
  std::vector<char *> args = Pointers(argv);
  std::vector<char *> envp = Pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t child = 0;
  // The p variant looks a name without a slash up in PATH, which is how plain "wixl" and "gcab"
  // are found.
  int error = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return -1;
  int status = 0;
  // A child ended by a signal has no exit status and so gives -1.
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool BuildPackage(const std::string &folder, const std::string &name, const std::string &productCode) {
  std::string source = folder + "/" + name + ".wxs";
  std::string payload = name + ".txt";
  WriteFileText(folder + "/" + payload, "payload of " + name + "\n");
  // Component and upgrade codes only need to be valid; they derive from the product's.
  std::string upgrade = productCode.substr(0, 25) + "AAAAAAAAAAAA}";
  // The first 25 characters are the brace and the first four groups with their dashes, 1 + 9 + 5 +
  // 5 + 5; a fixed last group follows. Products that differ only in their last group therefore get
  // the same upgrade and component codes.
  std::string component = productCode.substr(0, 25) + "BBBBBBBBBBBB}";
  WriteFileText(source,
                "<?xml version='1.0' encoding='utf-8'?>\n"
                "<Wix xmlns='http://schemas.microsoft.com/wix/2006/wi'>\n"
                " <Product Id='" + productCode + "' Name='" + name + "' Language='1033' Version='1.0.0'"
                " Manufacturer='Tests' UpgradeCode='" + upgrade + "'>\n"
                "  <Package InstallerVersion='200' Compressed='yes'/>\n"
                "  <Media Id='1' Cabinet='p.cab' EmbedCab='yes'/>\n"
                "  <Directory Id='TARGETDIR' Name='SourceDir'><Directory Id='ProgramFilesFolder'>\n"
                "   <Directory Id='INSTALLDIR' Name='" + name + "'>\n"
                "    <Component Id='C1' Guid='" + component + "'><File Id='F1' Source='" + payload + "'/></Component>\n"
                "   </Directory></Directory></Directory>\n"
                "  <Feature Id='Main' Level='1'><ComponentRef Id='C1'/></Feature>\n"
                " </Product>\n"
                "</Wix>\n");
  // The output, source and payload names are relative, so wixl has to run in folder.
  int status = RunProgram({"wixl", "-o", name, name + ".wxs"}, {}, folder);
  EXPECT_EQ(status, 0) << "wixl failed for " << name;
  return status == 0;
}

bool BuildGcabCabinet(const std::string &folder, const std::string &cabinetPath,
                      const std::vector<std::string> &names, bool mszip) {
  std::vector<std::string> argv = {"gcab", "-c"};
  if (mszip) argv.push_back("-z");
  argv.push_back(cabinetPath);
  argv.insert(argv.end(), names.begin(), names.end());
  int status = RunProgram(argv, {}, folder);
  EXPECT_EQ(status, 0) << "gcab failed";
  return status == 0;
}
