#include "platform/shell/shell_execute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "tests/support/recording_opener.h"
#include "tests/support/temp_user_folders.h"

TEST(ShellExecute, StartsTheOpenerInTheFolder) {
  TempUserFolders folders;  // no registered scheme of the user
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
  TempUserFolders folders;  // no registered scheme of the user
  RecordingOpener opener;
  EXPECT_EQ(ShellExecuteW(nullptr, u"print", u"/tmp/x", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
  const char16_t lone[] = {u'a', 0xD800, 0};
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", lone, nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
}

namespace {

// Registers `scheme` in HKEY_CLASSES_ROOT with the command value given;
// `protocol` false leaves out the "URL Protocol" value.
void Register(const char16_t *scheme, const std::u16string &command, bool protocol = true) {
  HKEY key, commandKey;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, scheme, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            0);
  if (protocol) {
    ASSERT_EQ(RegSetValueExW(key, u"URL Protocol", 0, REG_SZ, nullptr, 0), 0);
  }
  ASSERT_EQ(RegCreateKeyExW(key, u"shell\\open\\command", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &commandKey,
                            nullptr),
            0);
  ASSERT_EQ(RegSetValueExW(commandKey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(command.c_str()),
                           static_cast<DWORD>((command.size() + 1) * 2)),
            0);
  RegCloseKey(commandKey);
  RegCloseKey(key);
}

std::u16string Wide(const std::string &text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace

TEST(ShellExecute, RegisteredSchemesStartTheirCommand) {
  TempUserFolders folders;
  RecordingOpener opener;
  const std::string handler = opener.folder() + "/xdg-open";
  // The extra argument tells the registered command from the desktop's opener.
  Register(u"wdtest", u"\"" + Wide(handler) + u"\" --registered \"%1\"");
  const std::string marker = opener.folder() + "/injected";
  const std::string url = "WDTEST://a b/\"q\";$(touch " + marker + ")&'x'";
  EXPECT_GT(ShellExecuteW(nullptr, u"open", Wide(url).c_str(), nullptr, u"/tmp", SW_SHOWNORMAL), 32);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/tmp", "--registered", url}));
  EXPECT_FALSE(std::filesystem::exists(marker));

  // A key without "URL Protocol" is no URL scheme: the desktop's opener gets it.
  Register(u"plain", u"\"" + Wide(handler) + u"\" --registered \"%1\"", false);
  EXPECT_GT(ShellExecuteW(nullptr, u"open", u"plain:x", nullptr, u"/", SW_SHOWNORMAL), 32);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/", "plain:x"}));
}

TEST(ShellExecute, BrokenRegistrationsAreNotOpened) {
  TempUserFolders folders;
  RecordingOpener opener;
  Register(u"unclosed", u"\"/bin/true \"%1\"");
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"unclosed:x", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
  Register(u"empty", u"\"\" \"%1\"");
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"empty:x", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_NOASSOC);
  // The program is not looked up on PATH.
  Register(u"relative", u"xdg-open \"%1\"");
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"relative:x", nullptr, u"/", SW_SHOWNORMAL), SE_ERR_FNF);
  Register(u"missing", u"\"" + Wide(opener.folder()) + u"/none\" \"%1\"");
  EXPECT_EQ(ShellExecuteW(nullptr, u"open", u"missing:x", nullptr, nullptr, SW_SHOWNORMAL), SE_ERR_FNF);
}

TEST(ShellExecute, AnAbsoluteProgramPathStartsThatProgram) {
  TempUserFolders folders;  // no registered scheme of the user
  RecordingOpener opener;
  // The opener's own script, named by its path: it starts without
  // arguments, not as the opener's argument.
  const std::string program = opener.folder() + "/xdg-open";
  EXPECT_GT(ShellExecuteW(nullptr, u"open", Wide(program).c_str(), u"", u"/", SW_SHOWNORMAL), 32);
  EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/"}));

  // A file that may not run, and a folder, still go to the opener.
  const std::string document = opener.folder() + "/notes.txt";
  WriteFileText(document, "text");
  for (const std::string &target : {document, opener.folder()}) {
    EXPECT_GT(ShellExecuteW(nullptr, u"open", Wide(target).c_str(), u"", u"/", SW_SHOWNORMAL), 32);
    EXPECT_EQ(opener.NextStart(), (std::vector<std::string>{"/", target}));
  }
}
