// The runtime folder of the named mutexes and broadcasts when
// XDG_RUNTIME_DIR is unset: a folder of the user's own cache folder, which
// another user can neither make first nor take over. Runs as root (CI
// does), to act as another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/msg/msg_named_mutex.h"
#include "platform/msg/msg_types.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_user_folders.h"

namespace {

constexpr char kMutexName[] = "wd-runtime-folder-test";

// The mode and owner of a folder, "0700 <uid>", or "" when there is none.
std::string FolderState(const std::string &path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "";
  char text[32];
  snprintf(text, sizeof text, "%04o %u", info.st_mode & 07777, static_cast<unsigned>(info.st_uid));
  return text;
}

class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
  }
};

// Another user made the folder the program used to take in the shared
// temporary folder: a user's program still takes its lock, in a folder of
// its own cache folder (run as that user in a child process).
TEST_F(RuntimeFolder, AFolderOfAnotherUserInTheTemporaryFolderStopsNobody) {
  const uid_t user = OtherUserId();
  TempUserFolders folders;
  const std::string home = getenv("HOME");
  std::filesystem::create_directories(home);
  ASSERT_EQ(chown(home.c_str(), user, user), 0);
  ASSERT_EQ(chmod(folders.root().c_str(), 0755), 0);
  const std::string squatted = "/tmp/wendock-" + std::to_string(user);
  bool made = std::filesystem::create_directory(squatted);
  int took = RunInChildren(1, [&](int) {
    if (setgid(user) != 0 || setuid(user) != 0) return false;
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutexName);
    return mutex != nullptr && GetLastError() == ERROR_SUCCESS && MsgRuntimeDirProblem().empty();
  });
  EXPECT_EQ(took, 1);
  EXPECT_EQ(FolderState(home + "/.cache/wendock-runtime"), "0700 " + std::to_string(user));
  if (made) std::filesystem::remove(squatted);
}

struct Squat {
  const char *what;
  void (*plant)(const std::string &folder);
  const char *problem;  // after the folder's path
};

// The folder in the cache folder, made by another user, or a link, is
// refused with the reason; once it is gone the user's own is made, closed
// to everyone else.
TEST_F(RuntimeFolder, AFolderThatIsNotTheUsersOwnIsRefusedWithTheReason) {
  TempUserFolders folders;
  const std::string cache = std::string(getenv("HOME")) + "/.cache";
  const std::string folder = cache + "/wendock-runtime";
  const Squat squats[] = {
      {"another user's folder",
       [](const std::string &path) {
         std::filesystem::create_directories(path);
         ASSERT_EQ(chown(path.c_str(), OtherUserId(), OtherUserId()), 0);
       },
       " belongs to another user"},
      {"a link to a folder",
       [](const std::string &path) {
         std::filesystem::create_directories(path + "-target");
         std::filesystem::create_directory_symlink(path + "-target", path);
       },
       " is a link or a file, not a folder"},
  };
  for (const Squat &squat : squats) {
    std::filesystem::remove_all(cache);
    squat.plant(folder);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, kMutexName), nullptr) << squat.what;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED)) << squat.what;
    EXPECT_EQ(MsgRuntimeDirProblem(), folder + squat.problem) << squat.what;
  }
  std::filesystem::remove_all(cache);
  HANDLE mutex = CreateMutexA(nullptr, TRUE, kMutexName);
  ASSERT_NE(mutex, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(MsgRuntimeDirProblem(), "");
  EXPECT_EQ(FolderState(folder), "0700 0");
  CloseHandle(mutex);
}

}  // namespace
