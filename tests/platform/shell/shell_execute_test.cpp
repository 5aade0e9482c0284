#include "platform/shell/shell_execute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_opener.h"

TEST(ShellExecute, StartsTheOpenerInTheFolder) {
  RecordingOpener opener;
  EXPECT_GT(ShellExecuteW(nullptr, u"open", u"http://example.com/\u00E9", nullptr, u"/tmp", SW_SHOWNORMAL),
            32);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/tmp", "http://example.com/\xC3\xA9"}));

  // A null verb is "open" too.
  EXPECT_GT(ShellExecuteW(nullptr, nullptr, u"/tmp", nullptr, u"/", SW_SHOWNORMAL), 32);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/", "/tmp"}));

  // A target that looks like an option stays a path.
  EXPECT_GT(ShellExecuteW(nullptr, u"open", u"--help", nullptr, u"/", SW_SHOWNORMAL), 32);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/", "./--help"}));
}

TEST(ShellExecute, Refusals) {
  RecordingOpener opener;
  EXPECT_EQ(ShellExecuteW(nullptr, u"print", u"/tmp/x", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
  const char16_t lone[] = {u'a', 0xD800, 0};
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", lone, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
}
