// The login name of the real user id, and the buffer rules of its call.
#include "platform/sysinfo/user_name.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

namespace {

std::u16string Ascii16(const std::string &text) { return std::u16string(text.begin(), text.end()); }

TEST(UserName, IsTheLoginNameOfTheRealUser) {
  const passwd *entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  WCHAR buffer[UNLEN + 1];
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buffer, &size));
  EXPECT_EQ(size, strlen(entry->pw_name) + 1);  // with the NUL
  EXPECT_EQ(std::u16string(buffer), Ascii16(entry->pw_name));
}

TEST(UserName, ASmallBufferTellsTheSizeNeeded) {
  DWORD needed = 0;
  EXPECT_FALSE(GetUserNameW(nullptr, &needed));
  EXPECT_EQ(GetLastError(), 122u);
  ASSERT_GT(needed, 1u);
  std::u16string buffer(needed, u'x');
  DWORD size = needed - 1;  // one short: nothing written
  EXPECT_FALSE(GetUserNameW(buffer.data(), &size));
  EXPECT_EQ(size, needed);
  EXPECT_EQ(buffer, std::u16string(needed, u'x'));
  EXPECT_TRUE(GetUserNameW(buffer.data(), &size));
  EXPECT_FALSE(GetUserNameW(buffer.data(), nullptr));
  EXPECT_EQ(GetLastError(), 87u);
}

}  // namespace
