/*
 * Derives the user's config, data and cache folders from the environment, creates folder paths and
 * looks up the login name.
 */
#include "platform/files/user_folders.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

std::string XDGFolder(const char *variable, const char *homeRelative) {
  const char *value = getenv(variable);
  // A relative value is ignored in favour of the folder under HOME.
  if (value && value[0] == '/') return value;
  const char *home = getenv("HOME");
  // The empty result is one that MakeFolders rejects.
  if (!home || home[0] != '/') return std::string();
  return std::string(home) + "/" + homeRelative;
}

}  // namespace

std::string UserConfigFolder() {
  return XDGFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserDataFolder() {
  return XDGFolder("XDG_DATA_HOME", ".local/share");
}

std::string UserCacheFolder() {
  return XDGFolder("XDG_CACHE_HOME", ".cache");
}

DWORD MakeFolders(const std::string &folder) {
  if (folder.empty() || folder[0] != '/') return ERROR_BAD_PATHNAME;
  for (size_t end = 1; end <= folder.size(); end++) {
    // A level ends before a slash or at the end: "/a/b" creates "/a", then "/a/b".
    if (end < folder.size() && folder[end] != '/') continue;
    std::string level = folder.substr(0, end);
    if (mkdir(level.c_str(), 0700) == 0 || errno == EEXIST) continue;
    return WinErrorFromErrno(errno, ERROR_CANTWRITE);
  }
  // EEXIST also comes for a plain file, so the final path is checked to be a folder.
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return WinErrorFromErrno(errno, ERROR_CANTWRITE);
  return S_ISDIR(info.st_mode) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

bool UserLoginName(std::string *name) {
  struct passwd entry;
  struct passwd *found = nullptr;
  char buffer[4096];
  // An unknown user gives 0 with found null. The name lies in the local buffer, hence the copy
  // below.
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return false;
  if (found->pw_name == nullptr || found->pw_name[0] == '\0') return false;
  name->assign(found->pw_name);
  return true;
}
