/*
 * Checks what ShellOpen passes to the program it starts and which code it returns when it cannot
 * start one. A recording opener stands in for xdg-open, and NextStart gives back what the start
 * received for an exact comparison, so any splitting, expansion or quoting of the text would show.
 */
#include "core/base/shell_open.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stores/registry_helpers.h"
#include "platform/shell/shell_execute.h"
#include "tests/support/recording_opener.h"
#include "tests/support/temp_user_folders.h"

TEST(ShellOpen, HandsTheTextOverAsOneArgument) {
  TempUserFolders folders;  // no registered scheme of the user
  RecordingOpener opener;
  // A shell that evaluated the text would run touch and create this file.
  const std::string marker = opener.folder() + "/injected";
  const std::string url = "http://example.com/a b?q=\"x\";$(touch " + marker + ")&r='y'`id`|z";
  ASSERT_EQ(ShellOpen(url.c_str()), 0);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/", url}));
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ShellOpen, TextIsComposed) {
  TempUserFolders folders;  // no registered scheme of the user
  RecordingOpener opener;
  // The letter e plus the combining accent U+0301 (CC 81) must arrive as the single character
  // U+00E9 (C3 A9).
  ASSERT_EQ(ShellOpen("/tmp/Cafe\xCC\x81.txt"), 0);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/", "/tmp/Caf\xC3\xA9.txt"}));
}

TEST(ShellOpen, FailuresAreReported) {
  TempUserFolders folders;           // no registered scheme of the user
  EXPECT_EQ(ShellOpen("\xFF"), 22);  // not UTF-8
  EXPECT_EQ(ShellOpen(""), SE_ERR_FNF);

  // No opener anywhere on PATH.
  RecordingOpener opener;
  const char *path = getenv("PATH");
  // Copied before setenv, which may invalidate the pointer from getenv.
  std::string saved = path ? path : "";
  setenv("PATH", opener.folder().c_str(), 1);
  std::filesystem::remove(opener.folder() + "/xdg-open");
  EXPECT_EQ(ShellOpen("http://example.com/"), SE_ERR_NOASSOC);
  setenv("PATH", saved.c_str(), 1);
}

TEST(ShellOpen, OurSchemesRunTheirRegisteredCommand) {
  TempUserFolders folders;
  const char *path = getenv("PATH");
  const std::string savedPath = path ? path : "";
  RecordingOpener opener;
  // Only the registered command records: the desktop's opener is the real one.
  setenv("PATH", savedPath.c_str(), 1);
  const std::string handler = opener.folder() + "/xdg-open";
  // Each byte of the path is widened to one UTF-16 unit, which is right for ASCII paths only.
  ASSERT_TRUE(RegisterURLProtocol(u"wdconfig", u"URL:Wendock Configuration",
                                  std::u16string(handler.begin(), handler.end()).c_str()));
  const std::string url = "wdconfig://open?name=My%20Base&x=\"1 2\";$(id)";
  ASSERT_EQ(ShellOpen(url.c_str()), 0);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/", url}));
}
