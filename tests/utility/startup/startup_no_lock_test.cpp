// A start that cannot take its single-instance lock, because the folder of
// the lock is not the user's own, says why on standard error and in an
// alert and fails, instead of ending silently. Runs as root (CI does), to
// make a folder of another user.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "utility/startup/admin_app.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/temp_user_folders.h"

namespace {

class NoInstanceLockTest : public UiTest {
 protected:
  void SetUp() override {
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv("XDG_CACHE_HOME");
    UiTest::SetUp();
  }
  TempUserFolders folders_;
  AdminApp app_;
};

TEST_F(NoInstanceLockTest, SaysWhyOnStandardErrorAndInAnAlertAndFails) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's folder needs root";
  const std::string folder = std::string(getenv("HOME")) + "/.cache/wendock-runtime";
  std::filesystem::create_directories(folder);
  ASSERT_EQ(chown(folder.c_str(), OtherUserId(), OtherUserId()), 0);
  CString message;
  ui::test::OnNextModal([&message](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  testing::internal::CaptureStderr();
  EXPECT_FALSE(app_.InitInstance());
  std::string printed = testing::internal::GetCapturedStderr();
  const std::string why = "Wendock Utility cannot start: " + folder + " belongs to another user";
  EXPECT_EQ(message.ToUtf8(), why);
  EXPECT_EQ(printed, why + "\n");
  EXPECT_NE(app_.ExitInstance(), 0);
}

}  // namespace
