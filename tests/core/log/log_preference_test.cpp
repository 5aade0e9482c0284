// The configuration kept in the preferences applies at the first use of the
// facility; nothing in this program may log before the test.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/kv/kv.h"
#include "core/log/log_utils.h"
#include "core/stores/prefs.h"
#include "tests/support/temp_user_folders.h"

namespace {

TEST(LogPreference, StoredConfigurationAppliesAtStartUp) {
  TempUserFolders user;
  std::string path = user.root() + "/preferred.log";
  std::string config =
      "^Preferred$:level=error,^Preferred$:flags=category,^Preferred$:output=file;path=" + path;
  KVStringRef value = KVStringCreateWithCString(nullptr, config.c_str(), kKVStringEncodingUTF8);
  ASSERT_EQ(Prefs_SetAppValue(KVSTR("LogUtils.config"), value, kKVPreferencesCurrentApplication), 0);
  KVRelease(value);

  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Preferred"};
  EXPECT_EQ(LogUtils_Log(&category, nullptr, kLogLevelWarning, "hidden\n"), 0);
  EXPECT_EQ(category.level, kLogLevelError);
  LogUtils_Log(&category, nullptr, kLogLevelError, "shown\n");
  std::ifstream stream(path);
  std::stringstream text;
  text << stream.rdbuf();
  EXPECT_EQ(text.str(), "[Preferred] shown\n");
  LogUtils_ApplyConfig("^Preferred$:output=console");
}

}  // namespace
