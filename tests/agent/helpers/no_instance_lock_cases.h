// A program of the agent started while its single-instance lock cannot be
// taken: when the runtime folder of the lock is not the user's own (a link,
// or another user's folder) it says why on standard error and in an alert
// and ends with status 1; a second instance still ends quietly with 0.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/msg/msg_named_mutex.h"
#include "platform/sync/sync_wait.h"
#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_user_folders.h"

struct RuntimeFolderSquat {
  const char *what;
  bool needsRoot;
  void (*plant)(const std::string &folder);
  const char *problem;  // after the folder's path
};

inline const RuntimeFolderSquat kRuntimeFolderSquats[] = {
    {"a link to a folder", false,
     [](const std::string &folder) {
       std::filesystem::create_directories(folder + "-target");
       std::filesystem::create_directory_symlink(folder + "-target", folder);
     },
     " is a link or a file, not a folder"},
    {"another user's folder", true,
     [](const std::string &folder) {
       std::filesystem::create_directories(folder);
       ASSERT_EQ(chown(folder.c_str(), OtherUserId(), OtherUserId()), 0);
     },
     " belongs to another user"},
};

class NoInstanceLockCases : public UiTest {
 protected:
  void SetUp() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    UiTest::SetUp();
  }

  // Starts a new App for each squat, then once more while another holds
  // the lock named mutexName; cannotStart is the program's sentence before
  // the reason.
  template <class App>
  void Check(const std::string &cannotStart, LPCWSTR mutexName) {
    const std::string cache = std::string(getenv("HOME")) + "/.cache";
    const std::string folder = cache + "/wendock-runtime";
    for (const RuntimeFolderSquat &squat : kRuntimeFolderSquats) {
      SCOPED_TRACE(squat.what);
      if (squat.needsRoot && geteuid() != 0) continue;
      std::filesystem::remove_all(cache);
      squat.plant(folder);
      std::string shown;
      ui::test::OnNextModal([&shown](CDialog *box) {
        CString text;
        box->GetDlgItem(0xFFFF)->GetWindowText(text);
        shown = text.ToUtf8();
        box->EndDialog(IDOK);
      });
      App app;
      testing::internal::CaptureStderr();
      EXPECT_FALSE(app.InitInstance());
      std::string printed = testing::internal::GetCapturedStderr();
      const std::string why = cannotStart + folder + squat.problem;
      EXPECT_EQ(shown, why);
      EXPECT_EQ(printed, why + "\n");
      EXPECT_EQ(app.ExitInstance(), 1);
      EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    }
    std::filesystem::remove_all(cache);
    HANDLE first = CreateMutexW(nullptr, FALSE, mutexName);
    ASSERT_NE(first, nullptr);
    App second;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(second.InitInstance());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(second.ExitInstance(), 0);
    CloseHandle(first);
  }

  TempUserFolders folders_;
};
