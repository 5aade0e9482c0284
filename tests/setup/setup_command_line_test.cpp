/*
 * Checks the steps that lead from the setup program's arguments to the installer's command:
 * cutting a command line into tokens, finding the extract option with its folder, and building the
 * installer's argument list and its text form. The steps meet in one rule: parsing blanks the
 * extract option instead of removing it, and building the command skips empty arguments. Most
 * checks are tables of input and expected result.
 */
#include "setup/setup_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(const std::string &text) {
  // Tokenizing needs a writable, terminated buffer, and the tokens are copied into strings before
  // it goes away.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  std::vector<std::string> tokens;
  for (char *token : SetupTokenize(buffer.data())) tokens.emplace_back(token);
  return tokens;
}

struct TokenCase {
  const char *text;
  std::vector<std::string> tokens;
};

TEST(SetupTokenize, CutsTokensAsTheCommandLineRulesSay) {
  // In the case a"b c"d"e f the second quote ends the first protected stretch, d stands outside,
  // and the third quote opens one that runs to the end, so the whole text is one token.
  const TokenCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"setup", {"setup"}},
      {"  setup  /qn\tALLUSERS=1 \n", {"setup", "/qn", "ALLUSERS=1"}},
      // A token starting with a quote keeps both quotes.
      {"\"C:\\Program Files\\setup.exe\" /qn", {"\"C:\\Program Files\\setup.exe\"", "/qn"}},
      // The character after the closing quote is cut away.
      {"\"ab\"cd ef", {"\"ab\"", "d", "ef"}},
      {"\"unclosed quote runs on", {"\"unclosed quote runs on"}},
      // A quote inside a token protects blanks up to the next quote.
      {"TARGETDIR=\"a b c\" /qn", {"TARGETDIR=\"a b c\"", "/qn"}},
      {"a\"b c\"d\"e f", {"a\"b c\"d\"e f"}},
      {"-extract \"out dir\"", {"-extract", "\"out dir\""}},
  };
  for (const TokenCase &test : cases) EXPECT_EQ(Tokens(test.text), test.tokens) << test.text;
}

TEST(SetupTokenize, ReadsBackTheLoggedCommandLine) {
  const char *argv[] = {"/opt/WendockSetup", "ALLUSERS=1", "TARGETDIR=/opt/a b", "", "/qn"};
  std::string text = SetupCommandLineText(5, const_cast<char **>(argv));
  EXPECT_EQ(text, "/opt/WendockSetup ALLUSERS=1 \"TARGETDIR=/opt/a b\" \"\" /qn");
  // Not quite the original arguments: the quotes put around blanks and around the empty argument
  // stay in the tokens.
  EXPECT_EQ(Tokens(text), (std::vector<std::string>{"/opt/WendockSetup", "ALLUSERS=1", "\"TARGETDIR=/opt/a b\"",
                                                    "\"\"", "/qn"}));
}

struct OptionCase {
  std::vector<std::string> arguments;
  bool extractOnly;
  std::string folder;
  std::vector<std::string> afterwards;  // the arguments once parsed
};

TEST(SetupParseOptions, FindsTheExtractOptionAndItsFolder) {
  // The folder loses one pair of quotes and gains a slash unless it ends in one, so "a b" in
  // quotes becomes a b/. A missing or empty folder becomes ./ instead. The folder argument itself
  // stays in the list.
  const OptionCase cases[] = {
      {{"setup"}, false, "", {"setup"}},
      {{"setup", "/qn", "ALLUSERS=1"}, false, "", {"setup", "/qn", "ALLUSERS=1"}},
      {{"setup", "-EXTRACT", "\"out\""}, true, "out/", {"setup", "", "\"out\""}},
      {{"setup", "/Extract", "out/"}, true, "out/", {"setup", "", "out/"}},
      {{"setup", "/extract", "\"a b\""}, true, "a b/", {"setup", "", "\"a b\""}},
      // Only one pair of quotes goes.
      {{"setup", "-extract", "\"\"x\"\""}, true, "\"x\"/", {"setup", "", "\"\"x\"\""}},
      {{"setup", "/extract"}, true, "./", {"setup", ""}},
      {{"setup", "/extract", ""}, true, "./", {"setup", "", ""}},
      {{"setup", "/qn", "-eXtRaCt"}, true, "./", {"setup", "/qn", ""}},
      // Argument 0 is the program, never the option; near misses are passed on.
      {{"/extract"}, false, "", {"/extract"}},
      {{"setup", "extract", "--extract", "/extractx"}, false, "", {"setup", "extract", "--extract", "/extractx"}},
  };
  for (const OptionCase &test : cases) {
    std::vector<std::string> arguments = test.arguments;
    SetupOptions options = SetupParseOptions(&arguments);
    EXPECT_EQ(options.extractOnly, test.extractOnly) << ::testing::PrintToString(test.arguments);
    EXPECT_EQ(options.extractFolder, test.folder) << ::testing::PrintToString(test.arguments);
    EXPECT_EQ(arguments, test.afterwards);
  }
}

TEST(SetupInstallerCommand, PassesFurtherArgumentsInOrderAfterThePackage) {
  SetupCommand command = SetupInstallerCommand(
      "/usr/bin/msiexec", "/tmp/IXP042.TMP/Wendock.msi", {"setup", "ALLUSERS=1", "", "TARGETDIR=/opt/a b", "/qn"});
  // The list needs no quoting, as each argument is an element of its own. The text quotes only the
  // program and the package.
  EXPECT_EQ(command.argv, (std::vector<std::string>{"/usr/bin/msiexec", "/i", "/tmp/IXP042.TMP/Wendock.msi",
                                                     "ALLUSERS=1", "TARGETDIR=/opt/a b", "/qn"}));
  EXPECT_EQ(command.text,
            "\"/usr/bin/msiexec\" /i \"/tmp/IXP042.TMP/Wendock.msi\" ALLUSERS=1 TARGETDIR=/opt/a b /qn");
}

TEST(SetupInstallerCommand, StopsBeforeTheArgumentThatWouldReachTheLimit) {
  std::string head = "\"m\" /i \"p\"";  // 11 characters
  std::string fits(kSetupMaxCommand - head.size() - 2, 'a');  // brings the text to limit - 1
  // head, a blank and `fits` make the limit less 1, so "b" no longer goes in and "c" is not tried.
  SetupCommand command = SetupInstallerCommand("m", "p", {"setup", fits, "b", "c"});
  EXPECT_EQ(command.text.size(), kSetupMaxCommand - 1);
  EXPECT_EQ(command.argv, (std::vector<std::string>{"m", "/i", "p", fits}));

  std::string tooLong(kSetupMaxCommand - head.size() - 1, 'a');  // would reach the limit
  // Here the sum is exactly the limit, which is already too much. "b" alone would have fitted, but
  // adding stops at the first argument that does not.
  command = SetupInstallerCommand("m", "p", {"setup", tooLong, "b"});
  EXPECT_EQ(command.argv, (std::vector<std::string>{"m", "/i", "p"}));
  EXPECT_EQ(command.text, head);
}

}  // namespace
