/*
 * Drives the logging facility through its calls and judges it by three things: the fields of a
 * category afterwards, the bytes that reach a file or stream, and the error returned. A category
 * becomes active at its first log or enabled check, which takes in its own initial configuration
 * and the actions stored so far; later configuration texts change active categories at once and
 * are stored for those still to come. The fixture empties that store around each test. The rolling
 * tests add lines of fixed length, and the last tests send configurations through the stricter
 * path for other processes.
 */
#include "core/log/log_utils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/stores/prefs.h"
#include "tests/support/temp_user_folders.h"

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// expected text fails instead of throwing.
std::string ReadFile(const fs::path &path) {
  std::ifstream stream(path, std::ios::binary);
  std::stringstream text;
  text << stream.rdbuf();
  return text.str();
}

// Whether this process holds the file open.
bool IsOpen(const fs::path &path) {
  // Each entry in this folder is a symbolic link from a descriptor to its file. The error code
  // overload keeps a descriptor that closes during the walk from throwing; its empty path then
  // matches nothing.
  for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == path) return true;
  }
  return false;
}

// '#' in the shape stands for a digit, '?' for any character.
bool HasShape(const std::string &text, const std::string &shape) {
  if (text.size() != shape.size()) return false;
  for (size_t i = 0; i < text.size(); i++) {
    // The conditional splits the test in two: a '#' only asks for a digit, and every other shape
    // character must be '?' or equal the text. The cast matters because isdigit is undefined for
    // negative char values.
    if (shape[i] == '#' ? !isdigit(static_cast<unsigned char>(text[i]))
                        : shape[i] != '?' && shape[i] != text[i]) {
      return false;
    }
  }
  return true;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string &text, const std::string &part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// Private user folders, and no stored actions. Categories stay active from test to test, so each test uses
// its own.
class LogUtilsTest : public ::testing::Test {
 protected:
  // Actions left by an earlier test would otherwise reach the categories this test activates.
  void SetUp() override {
    user_ = std::make_unique<TempUserFolders>();
    folder_ = user_->root();
    ASSERT_EQ(LogUtils_ApplyConfig(nullptr), 0);
  }
  // The store is emptied while the folders still exist, since stored actions may name files inside
  // them.
  void TearDown() override {
    LogUtils_ApplyConfig(nullptr);
    user_.reset();
  }

  std::string Path(const char *name) const { return (folder_ / name).string(); }
  // Applies "<pattern>:output=file;path=<folder>/<name>" and gives the path.
  std::string LogToFile(const char *pattern, const char *name) {
    std::string path = Path(name);
    std::string config = std::string(pattern) + ":output=file;path=" + path;
    // A failure is only recorded here, because the ASSERT macros return without a value and cannot
    // be used in a function that returns a string.
    EXPECT_EQ(LogUtils_ApplyConfig(config.c_str()), 0);
    return path;
  }

  std::unique_ptr<TempUserFolders> user_;  // also the preferences' registry
  fs::path folder_;
};

TEST_F(LogUtilsTest, LevelAndFlagsByPattern) {
  // Categories are static throughout these tests because an active one stays known to the facility
  // after the test body has returned.
  static LogUtilsCategory browse{.initLevel = kLogLevelInfo, .name = "TallyhoBrowse"};
  static LogUtilsCategory other{.initLevel = kLogLevelInfo, .name = "OtherThing"};
  ASSERT_TRUE(LogUtils_IsEnabled(&browse, kLogLevelInfo));
  ASSERT_TRUE(LogUtils_IsEnabled(&other, kLogLevelInfo));
  // A comma separates actions and a semicolon separates the values within one. The first pattern
  // reaches both categories, the second only the one whose name begins with Tallyho, so the other
  // keeps flags of 0.
  ASSERT_EQ(LogUtils_ApplyConfig(".*:level=warning,Tallyho.*:flags=time;category"), 0);
  EXPECT_EQ(browse.level, kLogLevelWarning);
  EXPECT_EQ(other.level, kLogLevelWarning);
  EXPECT_EQ(browse.flags, kLogFlagTime | kLogFlagCategory);
  EXPECT_EQ(other.flags, 0u);
  EXPECT_FALSE(LogUtils_IsEnabled(&other, kLogLevelNotice));
  // Option bits travel in the same integer as the level, so they must be masked out before the
  // level is compared.
  EXPECT_TRUE(LogUtils_IsEnabled(&other, kLogLevelWarning | kLogOptionNoHeader));

  // A later value for the same pattern and name replaces the earlier one;
  // "none" clears the flags named before it; an invalid level changes nothing.
  ASSERT_EQ(LogUtils_ApplyConfig("TALLYHO.*:flags=time;none;pid;bogus,^Other:level=nonsense"), 0);
  // The upper-case pattern matched, so case is ignored. The list is worked from left to right:
  // time is set, none clears it, pid is set, and the unknown word is skipped without an error.
  EXPECT_EQ(browse.flags, kLogFlagPID);
  EXPECT_EQ(other.level, kLogLevelWarning);
}

// Several of these texts hold a valid action next to a broken one. The category is activated only
// afterwards, so a valid half that had been stored would show up as level error instead of info.
TEST_F(LogUtilsTest, MalformedTextsStoreNothing) {
  const char *texts[] = {"",
                         "nocolon",
                         "^Late$:",
                         "^Late$:level",
                         "^Late$:level=error,",
                         ",^Late$:level=error",
                         "^Late$:level=error,bad"};
  for (const char *text : texts) EXPECT_EQ(LogUtils_ApplyConfig(text), kMalformedErr) << text;
  static LogUtilsCategory late{.initLevel = kLogLevelInfo, .name = "Late"};
  EXPECT_TRUE(LogUtils_IsEnabled(&late, kLogLevelInfo));
  EXPECT_EQ(late.level, kLogLevelInfo);
  // An empty value is allowed.
  EXPECT_EQ(LogUtils_ApplyConfig("^Late$:flags="), 0);
}

// Nothing matches when the actions are applied, as the category is not active yet. The enabled
// check activates it and applies the stored actions first, so even that first answer already
// follows level error.
TEST_F(LogUtilsTest, StoredActionsReachCategoriesActivatedLater) {
  ASSERT_EQ(LogUtils_ApplyConfig("^Later_:level=error,^Later_:flags=prefix"), 0);
  static LogUtilsCategory later{.initLevel = kLogLevelInfo, .name = "Later_Part"};
  EXPECT_FALSE(LogUtils_IsEnabled(&later, kLogLevelWarning));
  EXPECT_EQ(later.level, kLogLevelError);
  EXPECT_EQ(later.flags, kLogFlagPrefix);
  // The prefix is the part of the name before the underscore and is read together with its length,
  // here 5 characters of "Later_Part".
  EXPECT_EQ(std::string(later.prefix, later.prefixLength), "Later");
  ASSERT_NE(later.output, nullptr);

  // Deleting the stored actions leaves the categories as they are.
  ASSERT_EQ(LogUtils_ApplyConfig(nullptr), 0);
  EXPECT_EQ(later.level, kLogLevelError);
  // This name matches the deleted pattern as well, so being enabled at info proves that the
  // actions are really gone.
  static LogUtilsCategory fresh{.initLevel = kLogLevelInfo, .name = "Later_Fresh"};
  EXPECT_TRUE(LogUtils_IsEnabled(&fresh, kLogLevelInfo));
}

TEST_F(LogUtilsTest, InitialConfigurationIsAppliedOnFirstUse) {
  std::string path = Path("init.log");
  // The category keeps a pointer to these characters, so the string must be static like the
  // category and must have its final text before the category is initialized.
  static std::string config;
  config = "^Initial$:level=notice,^Initial$:flags=category,^Initial$:output=file;path=" + path;
  static LogUtilsCategory initial{
      .initLevel = kLogLevelInfo, .initConfig = config.c_str(), .name = "Initial"};
  // A level of -1 marks a category that has not been used yet.
  EXPECT_EQ(initial.level, -1);
  EXPECT_EQ(LogUtils_Log(&initial, nullptr, kLogLevelInfo, "hidden\n"), 0);
  // The result counts the header too: "[Initial] " is 10 characters and "shown 7" with its line
  // feed is 8, which makes 18. A message below the level returns 0.
  EXPECT_EQ(LogUtils_Log(&initial, nullptr, kLogLevelNotice, "shown %d\n", 7), 18);
  EXPECT_EQ(ReadFile(path), "[Initial] shown 7\n");
}

// The listing is written through the facility's own category, named LogUtils, so that category is
// first sent to a file and opened up to level info. The listing may also hold categories from
// earlier tests, hence the searches for single lines.
TEST_F(LogUtilsTest, ShowListsCategoriesAndEachActionOnce) {
  std::string path = LogToFile("^LogUtils$", "show.log");
  ASSERT_EQ(LogUtils_ApplyConfig("^LogUtils$:level=info"), 0);
  static LogUtilsCategory shown{
      .initLevel = kLogLevelInfo, .initConfig = "^Shown$:level=min", .name = "Shown"};
  ASSERT_TRUE(LogUtils_IsEnabled(&shown, kLogLevelInfo));
  const char *config = "^Shown$:level=warning+10,^Shown$:flags=pid";
  ASSERT_EQ(LogUtils_ApplyConfig(config), 0);
  // Applying the same text again must replace the stored actions and not add to them. Four remain:
  // output and level for LogUtils, level and flags for Shown.
  ASSERT_EQ(LogUtils_ApplyConfig(config), 0);
  __LogUtils_Show();
  std::string text = ReadFile(path);
  EXPECT_NE(text.find("=== LogUtils (pid " + std::to_string(getpid()) + ") ===\n"), std::string::npos)
      << text;
  EXPECT_EQ(CountOf(text, "  *** Action ^Shown$:level=warning+10\n"), 1u) << text;
  EXPECT_EQ(CountOf(text, "  *** Action ^Shown$:flags=pid\n"), 1u) << text;
  EXPECT_EQ(CountOf(text, "  *** Action "), 4u) << text;
  // A level between two named ones is shown as the lower name plus the distance. The column
  // padding is part of the expected text, so a change to the listing's layout has to be repeated
  // here.
  EXPECT_NE(text.find("  *** Category 'Shown'                     level warning+10    flags 0x00000002  "
                      "output 'console'        "
                      "initLevel info          initConfig '^Shown$:level=min'\n"),
            std::string::npos)
      << text;
}

// Categories with the same output share one output object, and its file closes when the last of
// them leaves. The unanchored pattern catches both names; the later ones end in '$' so that each
// moves a single category.
TEST_F(LogUtilsTest, SwitchingOutputClosesAnUnusedFile) {
  static LogUtilsCategory foo{.initLevel = kLogLevelInfo, .name = "Foo"};
  static LogUtilsCategory food{.initLevel = kLogLevelInfo, .name = "Food"};
  ASSERT_TRUE(LogUtils_IsEnabled(&foo, kLogLevelInfo));
  ASSERT_TRUE(LogUtils_IsEnabled(&food, kLogLevelInfo));
  std::string path = LogToFile("^Foo", "foo.log");
  EXPECT_EQ(foo.output, food.output);
  EXPECT_TRUE(IsOpen(path));
  ASSERT_EQ(LogUtils_ApplyConfig("^Foo$:output=WindowsDebugger"), 0);
  EXPECT_TRUE(IsOpen(path));  // Food still writes there
  ASSERT_EQ(LogUtils_ApplyConfig("^Food$:output=WindowsDebugger"), 0);
  EXPECT_FALSE(IsOpen(path));
  EXPECT_EQ(foo.output, food.output);
}

TEST_F(LogUtilsTest, OutputParameters) {
  std::string dir = folder_.string();
  // Type names ignore case, and a bare "file;" is accepted while a semicolon after a parameter is
  // not. The errors differ by cause: an unknown type or bad number gives kParamErr, an unknown
  // parameter kUnsupportedErr, an empty type kTypeErr and an empty path kPathMissingErr.
  struct Case {
    std::string output;
    int32_t error;
  } cases[] = {
      {"console", 0},
      {"CONSOLE;stdout", 0},
      {"file;stderr", 0},
      {"file;", 0},
      {"file;path=" + dir + "/a.log;roll=1K#3;backup=" + dir + "/b.log#2", 0},
      {"console;path=" + dir + "/c.log;roll=10M;backup=" + dir + "/d.log", 0},
      {"file;path=" + dir + "/e.log;roll=100B", 0},
      {"WindowsDebugger", 0},
      {"windowseventlog;anything", 0},
      {"file;path=", kPathMissingErr},
      {"file;roll=1K", kParamErr},
      {"file;stdout;path=" + dir + "/x", kParamErr},
      {"file;path=" + dir + "/x;roll=1Q", kParamErr},
      {"file;path=" + dir + "/x;roll=K", kParamErr},
      {"file;path=" + dir + "/x;roll=1K#", kParamErr},
      {"file;path=" + dir + "/x;roll=1K#1001", kParamErr},
      {"file;path=" + dir + "/x;roll=99999999999999999999", kParamErr},
      {"file;path=" + dir + "/x;backup=#3", kParamErr},
      {"file;path=" + dir + "/x;", kParamErr},
      {"file;path=" + dir + "/x;colour=red", kUnsupportedErr},
      {";path=" + dir + "/x", kTypeErr},
      {"", kTypeErr},
      {"printer", kParamErr},
      {"file;path=" + dir + "/missing/x.log", kOpenErr},
  };
  static LogUtilsCategory target{.initLevel = kLogLevelInfo, .name = "OutputTarget"};
  ASSERT_TRUE(LogUtils_IsEnabled(&target, kLogLevelInfo));
  for (const Case &c : cases) {
    // A refused output must leave the category on the very object it had, so the pointer is
    // compared and not just the kind of output.
    LogOutput *before = target.output;
    std::string config = "^OutputTarget$:output=" + c.output;
    EXPECT_EQ(LogUtils_ApplyConfig(config.c_str()), c.error) << c.output;
    if (c.error != 0) {
      EXPECT_EQ(target.output, before) << c.output;
    }
  }
  // Many refused rows name this file. That it does not exist shows that all parameters are checked
  // before anything is opened.
  EXPECT_FALSE(fs::exists(dir + "/x"));
}

TEST_F(LogUtilsTest, Headers) {
  // The program name and process id differ from run to run, so the expected headers are built from
  // the live values.
  const std::string program = LogUtils_GetProgramName();
  const std::string pid = std::to_string(getpid());
  // The options column is combined with the level for one call only: it can add the function to a
  // header or drop the header altogether. The function flag alone gives no header, and category
  // wins over prefix when both are set.
  struct Case {
    const char *flags;
    int32_t options;
    std::string line;
  } cases[] = {
      {"program;pid;category;function;level", 0,
       "[" + program + ":" + pid + ",Head_Cat,func@warning] message\n"},
      {"pid;level", 0, "[" + pid + "@warning] message\n"},
      {"category", 0, "[Head_Cat] message\n"},
      {"prefix", 0, "[Head] message\n"},
      {"category;prefix", 0, "[Head_Cat] message\n"},
      {"level", 0, "[warning] message\n"},
      {"function", 0, "message\n"},
      {"category", kLogOptionFunction, "[Head_Cat,func] message\n"},
      {"program;category", kLogOptionNoHeader, "message\n"},
      {"", 0, "message\n"},
  };
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Head_Cat"};
  int n = 0;
  for (const Case &c : cases) {
    // Each case writes to a file of its own, so the whole content can be compared with a single
    // line.
    std::string name = "head" + std::to_string(n++) + ".log";
    std::string path = LogToFile("^Head_Cat$", name.c_str());
    ASSERT_EQ(LogUtils_ApplyConfig((std::string("^Head_Cat$:flags=") + c.flags).c_str()), 0);
    int32_t count = LogUtils_Log(&category, "func", kLogLevelWarning | c.options, "%s\n", "message");
    EXPECT_EQ(ReadFile(path), c.line) << c.flags;
    EXPECT_EQ(count, static_cast<int32_t>(c.line.size())) << c.flags;
  }
  // Without an underscore in the name, the prefix is the whole name.
  static LogUtilsCategory whole{.initLevel = kLogLevelInfo, .name = "NoUnderscore"};
  std::string path = LogToFile("^NoUnderscore$", "whole.log");
  ASSERT_EQ(LogUtils_ApplyConfig("^NoUnderscore$:flags=time;prefix;level"), 0);
  // 5010 lies 10 above warning, and the header spells it as "warning+10".
  LogUtils_Log(&whole, "func", 5010, "x\n");
  std::string text = ReadFile(path);
  // The time stands before the bracket, and '?' leaves room for either AM or PM.
  EXPECT_TRUE(HasShape(text, "####-##-## ##:##:## ?M [NoUnderscore@warning+10] x\n")) << text;
}

// Arguments of very different lengths must come out complete and in order. The line has 13
// characters of header, 1000 of body, two runs of 250, two bars and "|42" with a line feed, 1519
// in all.
TEST_F(LogUtilsTest, LongMessageArrivesWhole) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Long"};
  std::string path = LogToFile("^Long$", "long.log");
  ASSERT_EQ(LogUtils_ApplyConfig("^Long$:flags=category;level"), 0);
  std::string body(1000, 'x');
  // A different letter every 37 places makes a lost, repeated or swapped piece visible, which a
  // body of equal letters would hide.
  for (size_t i = 0; i < body.size(); i += 37) body[i] = static_cast<char>('a' + i % 26);
  std::string small(250, 's');
  int32_t count = LogUtils_Log(&category, nullptr, kLogLevelError, "%s|%s|%s|%d\n", small.c_str(),
                               body.c_str(), small.c_str(), 42);
  std::string line = "[Long@error] " + small + "|" + body + "|" + small + "|42\n";
  EXPECT_EQ(ReadFile(path), line);
  EXPECT_EQ(count, static_cast<int32_t>(line.size()));
}

// This output turns each carriage return into a line feed without changing the length, so the
// final "\r\n" arrives as two line feeds. The message is long enough to be split, with one
// carriage return in its middle.
TEST_F(LogUtilsTest, DebuggerOutputGoesToStandardErrorInPieces) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Debugged"};
  ASSERT_EQ(LogUtils_ApplyConfig("^Debugged$:output=WindowsDebugger"), 0);
  std::string message(1200, 'd');
  message[600] = '\r';
  testing::internal::CaptureStderr();
  LogUtils_Log(&category, nullptr, kLogLevelError, "%s\r\n", message.c_str());
  std::string written = testing::internal::GetCapturedStderr();
  // From here on the same string serves as the expected text.
  message[600] = '\n';
  EXPECT_EQ(written, message + "\n\n");
}

// A console output goes to standard error unless it asks for stdout. Capturing has to start before
// the message is logged, and reading the captured text ends it.
TEST_F(LogUtilsTest, StandardStreams) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Streamed"};
  ASSERT_EQ(LogUtils_ApplyConfig("^Streamed$:output=console;stdout"), 0);
  testing::internal::CaptureStdout();
  LogUtils_Log(&category, nullptr, kLogLevelError, "to stdout\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n");
  ASSERT_EQ(LogUtils_ApplyConfig("^Streamed$:output=console"), 0);
  testing::internal::CaptureStderr();
  LogUtils_Log(&category, nullptr, kLogLevelError, "to stderr\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr\n");
}

TEST_F(LogUtilsTest, SystemLogOutputTakesLines) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "SystemLogged"};
  ASSERT_EQ(LogUtils_ApplyConfig("^SystemLogged$:output=WindowsEventLog"), 0);
  // Only the returned count is checked, 31 characters with the line feed; the system log itself is
  // not read back.
  EXPECT_EQ(LogUtils_Log(&category, nullptr, kLogLevelInfo, "log_utils_test system log line\n"), 31);
  // The category stays active after this test, so it is moved off the system log.
  ASSERT_EQ(LogUtils_ApplyConfig("^SystemLogged$:output=console"), 0);
}

TEST_F(LogUtilsTest, ConfigurationStringObjects) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Stringed"};
  ASSERT_TRUE(LogUtils_IsEnabled(&category, kLogLevelInfo));
  EXPECT_EQ(LogUtils_ApplyConfigString(KVSTR("^Stringed$:level=error")), 0);
  EXPECT_EQ(category.level, kLogLevelError);
  // An empty string object is accepted, although the same text passed as a C string to
  // LogUtils_ApplyConfig is malformed.
  EXPECT_EQ(LogUtils_ApplyConfigString(KVSTR("")), 0);
  EXPECT_EQ(LogUtils_ApplyConfigString(KVSTR("nonsense")), kMalformedErr);
  EXPECT_EQ(LogUtils_ApplyConfigString(kKVBooleanTrue), kTypeErr);
  EXPECT_EQ(LogUtils_ApplyConfigString(nullptr), kTypeErr);
}

// ---- Rolling ----

class LogRollingTest : public LogUtilsTest {
 protected:
  // Lines of 100 bytes: "NNN" and 96 letters and a line feed.
  void WriteLines(LogUtilsCategory *category, int first, int count) {
    for (int i = first; i < first + count; i++) {
      // Padding a zero to width 96 fills the line. Numbers must stay below 1000, since a fourth
      // digit would break the 100 bytes that the rolling sums rest on.
      LogUtils_Log(category, nullptr, kLogLevelError, "%03d%096d\n", i, 0);
    }
  }
  static std::string Lines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; i++) {
      char line[128];
      // This format must stay the same as the one in WriteLines, because the files are compared
      // byte for byte.
      snprintf(line, sizeof line, "%03d%096d\n", i, 0);
      text += line;
    }
    return text;
  }
  // Closes each file that is rolled away; the current log and the backups do not carry it.
  static constexpr const char *kEnd = "\nLOG ENDED, CONTINUES IN NEXT LOG FILE\n";
};

// A roll happens before the line that would pass the limit: ten lines make 1000 bytes and fit in
// 1024, and the eleventh starts a new file. The count of 3 includes the current log, so only ".1"
// and ".2" exist beside it.
TEST_F(LogRollingTest, RollsPastTheSizeKeepingTheCount) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Rolled"};
  std::string path = Path("roll.log");
  ASSERT_EQ(LogUtils_ApplyConfig(("^Rolled$:output=file;path=" + path + ";roll=1K#3").c_str()), 0);
  WriteLines(&category, 0, 10);
  EXPECT_FALSE(fs::exists(path + ".1"));
  WriteLines(&category, 10, 1);  // 1100 > 1024
  EXPECT_EQ(ReadFile(path + ".1"), Lines(0, 10) + kEnd);
  EXPECT_EQ(ReadFile(path), Lines(10, 1));

  WriteLines(&category, 11, 10);
  EXPECT_EQ(ReadFile(path + ".2"), Lines(0, 10) + kEnd);
  EXPECT_EQ(ReadFile(path + ".1"), Lines(10, 10) + kEnd);
  EXPECT_EQ(ReadFile(path), Lines(20, 1));

  WriteLines(&category, 21, 10);
  EXPECT_EQ(ReadFile(path + ".2"), Lines(10, 10) + kEnd);
  EXPECT_EQ(ReadFile(path + ".1"), Lines(20, 10) + kEnd);
  EXPECT_EQ(ReadFile(path), Lines(30, 1));
  EXPECT_FALSE(fs::exists(path + ".3"));
}

TEST_F(LogRollingTest, SizeStartsFromTheExistingFile) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Appended"};
  std::string path = Path("append.log");
  // The temporary stream closes at the end of this statement, so the 1000 bytes are in the file
  // before the output opens it. Together with one line they make 1100, past the 1024 allowed.
  std::ofstream(path) << std::string(1000, 'o');
  ASSERT_EQ(LogUtils_ApplyConfig(("^Appended$:output=file;path=" + path + ";roll=1K").c_str()), 0);
  WriteLines(&category, 0, 1);
  EXPECT_EQ(ReadFile(path + ".1"), std::string(1000, 'o') + kEnd);
  EXPECT_EQ(ReadFile(path), Lines(0, 1));
}

// Five lines make exactly 500 bytes and still fit, so each roll comes with the sixth. The log and
// its backups have separate counts: 2 keeps the log and ".1", while 3 keeps the backup, ".1" and
// ".2".
TEST_F(LogRollingTest, BackupsCopyTheLogAtEachRoll) {
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "BackedUp"};
  std::string path = Path("main.log");
  std::string backup = Path("saved.log");
  ASSERT_EQ(LogUtils_ApplyConfig(
                ("^BackedUp$:output=file;path=" + path + ";roll=500#2;backup=" + backup + "#3").c_str()),
            0);
  WriteLines(&category, 0, 6);  // rolls before line 5
  EXPECT_EQ(ReadFile(backup), Lines(0, 5));
  WriteLines(&category, 6, 5);  // rolls before line 10
  EXPECT_EQ(ReadFile(backup), Lines(5, 5));
  EXPECT_EQ(ReadFile(backup + ".1"), Lines(0, 5));
  WriteLines(&category, 11, 5);  // rolls before line 15
  EXPECT_EQ(ReadFile(backup), Lines(10, 5));
  EXPECT_EQ(ReadFile(backup + ".1"), Lines(5, 5));
  EXPECT_EQ(ReadFile(backup + ".2"), Lines(0, 5));
  WriteLines(&category, 16, 5);
  EXPECT_EQ(ReadFile(backup + ".2"), Lines(5, 5));
  EXPECT_FALSE(fs::exists(backup + ".3"));
  EXPECT_EQ(ReadFile(path + ".1"), Lines(15, 5) + kEnd);
  EXPECT_EQ(ReadFile(path), Lines(20, 1));
  EXPECT_FALSE(fs::exists(path + ".2"));
}

// ---- Configurations from other processes ----

TEST_F(LogUtilsTest, OutsideConfigurationsOpenFilesOnlyInTheLogFolder) {
  char folder[4096];
  size_t length = LogUtils_GetLogFolder(folder, sizeof folder);
  // The returned length and the closing slash are both relied on below, where file names are
  // appended directly to the folder.
  ASSERT_EQ(std::string(folder, length), user_->data() + "/Corva/Wendock/Logs/");
  EXPECT_TRUE(fs::is_directory(folder));
  std::string logs = folder;
  // The check only reads the text, so a path in a subfolder not yet created passes. Refused are
  // relative paths, "." and ".." steps, the folder itself, and a sibling whose name merely begins
  // like the log folder. One bad action refuses the whole text, and a path given to a console
  // counts as well.
  struct Case {
    std::string config;
    int32_t error;
  } cases[] = {
      {".*:level=trace,^X:flags=time", 0},
      {"^X:output=file;path=" + logs + "x.log;roll=1M#3;backup=" + logs + "old/x.log#2", 0},
      {"^X:output=console;stdout", 0},
      {"^X:output=WindowsEventLog", 0},
      {"", 0},
      {"^X:output=file;path=/tmp/x.log", kParamErr},
      {"^X:output=console;path=" + folder_.string() + "/x.log", kParamErr},
      {"^X:output=file;path=" + logs + "../x.log", kParamErr},
      {"^X:output=file;path=" + logs + "a/./x.log", kParamErr},
      {"^X:output=file;path=" + logs, kParamErr},
      {"^X:output=file;path=" + logs.substr(0, logs.size() - 1) + "x/y.log", kParamErr},
      {"^X:output=file;path=Corva/Wendock/Logs/x.log", kParamErr},
      {"^X:output=file;path=" + logs + "x.log;backup=/tmp/y.log", kParamErr},
      {"^X:level=info,^Y:output=file;path=" + logs + "y.log,^Z:output=file;path=/etc/z", kParamErr},
      {"^X:level", kMalformedErr},
  };
  for (const Case &c : cases) EXPECT_EQ(LogUtils_CheckOutsideConfig(c.config.c_str()), c.error) << c.config;
}

// The user info of a change notification.
void Change(KVTypeRef config, KVTypeRef persistent, KVTypeRef show) {
  // A null argument leaves its key out of the dictionary. The handler is called directly, so no
  // notification has to travel.
  KVDictionaryRef info = KVDictionaryCreateStandard();
  if (config) KVDictionarySetValue(info, KVSTR("LogUtils.config"), config);
  if (persistent) KVDictionarySetValue(info, KVSTR("LogUtils.persistent"), persistent);
  if (show) KVDictionarySetValue(info, KVSTR("LogUtils.show"), show);
  LogUtils_HandleConfigChange(info);
  KVRelease(info);
}

void Change(const std::string &config, KVTypeRef persistent) {
  KVStringRef string = KVStringCreateWithCString(nullptr, config.c_str(), kKVStringEncodingUTF8);
  Change(string, persistent, nullptr);
  KVRelease(string);
}

std::string StoredConfig() {
  KVTypeRef value = Prefs_CopyAppValue(KVSTR("LogUtils.config"), kKVPreferencesCurrentApplication);
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  std::string result = text ? text : "<none>";
  KVRelease(value);
  return result;
}

TEST_F(LogUtilsTest, ConfigChangeFromOutside) {
  // The facility reports on changes through its own category, so that one goes to a file here. A
  // direct call may name a file outside the log folder; only changes from outside are held to it.
  std::string show = LogToFile("^LogUtils$", "facility.log");
  ASSERT_EQ(LogUtils_ApplyConfig("^LogUtils$:level=info"), 0);
  static LogUtilsCategory category{.initLevel = kLogLevelInfo, .name = "Remote"};
  ASSERT_TRUE(LogUtils_IsEnabled(&category, kLogLevelInfo));
  char logs[4096];
  LogUtils_GetLogFolder(logs, sizeof logs);

  // A file outside the log folder: nothing is applied or stored.
  std::string outside = "^Remote$:level=error,^Remote$:output=file;path=" + Path("stolen.log");
  // The level action alone would be acceptable, yet it must not take effect, because the text is
  // refused as a whole.
  Change(outside, kKVBooleanTrue);
  EXPECT_EQ(category.level, kLogLevelInfo);
  EXPECT_FALSE(fs::exists(Path("stolen.log")));
  EXPECT_EQ(StoredConfig(), "<none>");
  std::string text = ReadFile(show);
  EXPECT_NE(text.find("*** LogUtils ConfigChanged: '" + outside + "'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("### LogUtils ConfigChanged ERROR: file outputs must be inside the log folder\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(CountOf(text, "=== LogUtils (pid"), 0u) << text;

  std::string inside = "^Remote$:level=error,^Remote$:output=file;path=" + std::string(logs) + "remote.log";
  // Without the persistent entry the change applies to this process and leaves the preferences
  // alone.
  Change(inside, nullptr);
  EXPECT_EQ(category.level, kLogLevelError);
  LogUtils_Log(&category, nullptr, kLogLevelError, "remote line\n");
  EXPECT_EQ(ReadFile(std::string(logs) + "remote.log"), "remote line\n");
  EXPECT_EQ(CountOf(ReadFile(show), "=== LogUtils (pid"), 1u);
  EXPECT_EQ(StoredConfig(), "<none>");

  // Kept for the next start only when asked, and only when it applied.
  Change("^Remote$:level=warning", kKVBooleanTrue);
  EXPECT_EQ(category.level, kLogLevelWarning);
  EXPECT_EQ(StoredConfig(), "^Remote$:level=warning");
  // This path passes the folder check but its folder does not exist, so the failure comes only
  // when the output is opened. The value stored by the change before must survive.
  Change("^Remote$:output=file;path=" + std::string(logs) + "missing/x.log", kKVBooleanTrue);
  EXPECT_EQ(StoredConfig(), "^Remote$:level=warning");
  EXPECT_NE(ReadFile(show).find("### LogUtils ConfigChanged ERROR: -6755\n"), std::string::npos);

  Change(kKVBooleanTrue, nullptr, nullptr);
  EXPECT_NE(ReadFile(show).find("### LogUtils ConfigChanged ERROR: bad config type...should be KVString\n"),
            std::string::npos);
  // Earlier changes have already written listings to this file, so only the increase is checked.
  size_t shown = CountOf(ReadFile(show), "=== LogUtils (pid");
  Change(nullptr, nullptr, kKVBooleanTrue);
  EXPECT_EQ(CountOf(ReadFile(show), "=== LogUtils (pid"), shown + 1);
}

// The 40 posts bring 2560 different patterns, more than the store may hold. With no bound, a
// sender of ever new patterns could make it grow without end.
TEST_F(LogUtilsTest, StoredActionsAreBoundedDroppingTheOldest) {
  // Posts from outside with ever new patterns.
  constexpr int kPosts = 40;
  constexpr int kActionsPerPost = 64;
  for (int post = 0; post < kPosts; post++) {
    std::string config;
    for (int i = 0; i < kActionsPerPost; i++) {
      if (i > 0) config += ",";
      // The closing '$' keeps "Post0_1" from also matching "Post0_10".
      config += "^Post" + std::to_string(post) + "_" + std::to_string(i) + "$:level=error";
    }
    Change(config, nullptr);
  }
  // These two actions come after the posts, so they are the newest and remain in the full store,
  // where they take two of its places.
  std::string path = LogToFile("^LogUtils$", "bounded.log");
  ASSERT_EQ(LogUtils_ApplyConfig("^LogUtils$:level=info"), 0);
  __LogUtils_Show();
  std::string text = ReadFile(path);
  EXPECT_EQ(CountOf(text, "  *** Action "), kLogMaxStoredActions);
  EXPECT_EQ(CountOf(text, "  *** Action ^Post0_0$:level=error\n"), 0u);
  EXPECT_EQ(CountOf(text, "  *** Action ^Post39_63$:level=error\n"), 1u);
  EXPECT_EQ(CountOf(text, "  *** Action ^LogUtils$:level=info\n"), 1u);

  // Activation shows what the store really holds: the dropped pattern leaves its category at info,
  // while the kept one raises its category to error.
  static LogUtilsCategory dropped{.initLevel = kLogLevelInfo, .name = "Post0_0"};
  static LogUtilsCategory kept{.initLevel = kLogLevelInfo, .name = "Post39_63"};
  EXPECT_TRUE(LogUtils_IsEnabled(&dropped, kLogLevelInfo));
  EXPECT_FALSE(LogUtils_IsEnabled(&kept, kLogLevelInfo));
}

}  // namespace
