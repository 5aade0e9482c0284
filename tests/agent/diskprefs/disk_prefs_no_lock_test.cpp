/*
 * Runs the shared checks for a missing instance lock on WDDiskPrefsApp, with its message prefix
 * and mutex name.
 */
#include "agent/diskprefs/disk_prefs_app.h"
#include "tests/agent/helpers/no_instance_lock_cases.h"

namespace {

class DiskPrefsNoLockTest : public NoInstanceLockCases {};

TEST_F(DiskPrefsNoLockTest, SaysWhyOnStandardErrorAndInAnAlertAndFails) {
  Check<WDDiskPrefsApp>("Wendock Disk Preferences cannot start: ", kDiskPrefsInstanceMutexName);
}

}  // namespace
