// scripts/res-compile.py on malformed resource files: the build must stop and
// name the file and the line.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct CompileRun {
  // Stays -1 when the compiler could not be started or did not exit normally, so it cannot be
  // mistaken for a real exit code.
  int status = -1;
  std::string errors;
};

// A temporary resource folder together with the compiler run over it. Tests write their source
// files first, then compile, then look at the exit status, the captured messages and the generated
// out.cpp, which lands in the same folder.
class ResourceFolder {
 public:
  std::string Write(const std::string &relative, const std::string &content) {
    fs::path path = fs::path(folder_.path()) / relative;
    // A fresh folder has no dialogs, menus or strings subfolder, and opening the stream would fail
    // without its parent.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the compiler can read it. Binary mode keeps the bytes as given, which the invalid
    // UTF-8 case relies on.
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  // extra: more arguments of the compiler.
  CompileRun Compile(const std::string &extra = "") const {
    const std::string &dir = folder_.path();
    std::string command;
    // The command goes through the shell, which splits extra into separate arguments: "--strings
    // file" arrives as two. The closing 2>&1 is needed because popen reads standard output, while
    // error messages may go to standard error.
    for (std::string_view part : {std::string_view(WD_PYTHON), std::string_view(" " WD_RES_COMPILER " --resources "),
                                  std::string_view(dir), std::string_view(" --images "), std::string_view(dir),
                                  std::string_view("/images --out "), std::string_view(dir),
                                  std::string_view("/out.cpp "), std::string_view(extra), std::string_view(" 2>&1")}) {
      command += part;
    }
    CompileRun run;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[512];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.errors.append(chunk, got);
    // The loop above has read to end of file, so the compiler was never left blocked on a full
    // pipe. pclose then waits for it and returns a wait status, not an exit code.
    int status = pclose(pipe);
    // A run ended by a signal has no exit code and reports -1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  bool Compiled() const { return fs::exists(fs::path(folder_.path()) / "out.cpp"); }
  std::string Output() const {
    // If out.cpp is missing, the stream fails to open and the result is an empty string. Check the
    // status of the run first.
    std::ifstream in(fs::path(folder_.path()) / "out.cpp", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Builds the path without checking that the file exists; one test uses it to name a missing
  // file.
  std::string Path(const std::string &relative) const { return (fs::path(folder_.path()) / relative).string(); }

 private:
  TempFolder folder_{"wd-res-compile"};
};

// One malformed file and the complaint it must cause. The path is relative to the resource folder,
// the line counts from 1, and the message is the text expected right after "path:line: ". The name
// becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct BadFile {
  const char *name;
  const char *path;
  const char *content;
  int line;
  const char *message;
};

// The first two lines of a valid dialog; tests append their controls to it.
constexpr char kDialogHead[] = "caption \"A\"\nrect 0 0 100 50\n";

class MalformedResource : public testing::TestWithParam<BadFile> {};

TEST_P(MalformedResource, StopsTheBuildNamingFileAndLine) {
  const BadFile &bad = GetParam();
  ResourceFolder folder;
  std::string good = kDialogHead;
  good += "control BUTTON 1 \"OK\" 1 1 40 14\n";
  // A valid dialog lies beside the bad file, so the run fails because of the bad one alone. It
  // also takes dialog id 20, which the DialogIdTwice case needs for its clash with 20-later.dlg.
  folder.Write("dialogs/20-good.dlg", good);
  std::string path = folder.Write(bad.path, bad.content);
  CompileRun run = folder.Compile();
  // A Python script that dies of an uncaught exception also exits with 1, so the status alone
  // proves little; the message check below tells a reported error from a crash.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find(path + ":" + std::to_string(bad.line) + ": " + bad.message), std::string::npos)
      << run.errors;
  // No output may appear, not even for the valid dialog, or a later build step could pick up a
  // partial result.
  EXPECT_FALSE(folder.Compiled());
}

INSTANTIATE_TEST_SUITE_P(
    Files, MalformedResource,
    testing::Values(
        BadFile{"UnknownKeyword", "dialogs/21-a.dlg", "caption \"A\"\nwidth 100\n", 2,
                "unknown keyword 'width'"},
        BadFile{"UnknownClass", "dialogs/21-a.dlg", "rect 0 0 9 9\n\ncontrol BUTTN 1 \"OK\" 1 1 4 4\n", 3,
                "unknown control class 'BUTTN'"},
        BadFile{"UnknownStyle", "dialogs/21-a.dlg", "rect 0 0 9 9\ncontrol EDIT 5 \"\" 1 1 4 4 ES_PASWORD\n",
                2, "unknown style 'ES_PASWORD'"},
        BadFile{"StylesWithoutBar", "dialogs/21-a.dlg",
                "rect 0 0 9 9\ncontrol EDIT 5 \"\" 1 1 4 4 WS_TABSTOP WS_BORDER\n", 2,
                "expected '|' between styles"},
        BadFile{"HiddenDialog", "dialogs/21-a.dlg", "style WS_POPUP | hidden\nrect 0 0 9 9\n", 1,
                "unknown style 'hidden'"},
        BadFile{"DanglingBar", "dialogs/21-a.dlg", "style WS_POPUP |\nrect 0 0 9 9\n", 1,
                "style expression ends with '|'"},
        BadFile{"MissingHeight", "dialogs/21-a.dlg", "rect 0 0 9 9\ncontrol STATIC 5 \"x\" 1 1 4\n", 2,
                "expected a height"},
        BadFile{"UnterminatedText", "dialogs/21-a.dlg", "caption \"A\n", 1, "unterminated text"},
        BadFile{"UnknownEscape", "dialogs/21-a.dlg", "caption \"A\\q\"\n", 1, "unknown escape"},
        BadFile{"ControlIdTooLarge", "dialogs/21-a.dlg", "rect 0 0 9 9\ncontrol STATIC 70000 \"x\" 1 1 4 4\n",
                2, "a control id 70000 out of range"},
        BadFile{"ControlIdTwice", "dialogs/21-a.dlg",
                "rect 0 0 9 9\ncontrol STATIC 5 \"x\" 1 1 4 4\ncontrol EDIT 5 \"\" 1 1 4 4\n", 3,
                "control id 5 already used on line 2"},
        BadFile{"NoRectangle", "dialogs/21-a.dlg", "caption \"A\"\n", 1, "the template has no rect line"},
        BadFile{"TrailingWords", "dialogs/21-a.dlg", "rect 0 0 9 9 10\n", 1,
                "unexpected '10' at the end of the line"},
        BadFile{"FileNameWithoutId", "dialogs/main.dlg", "rect 0 0 9 9\n", 1,
                "file name must start with a resource id"},
        BadFile{"MenuMissing", "dialogs/21-a.dlg", "rect 0 0 9 9\n\nmenu 12\n", 3, "no menu 12"},
        BadFile{"IconOnAButton", "dialogs/21-a.dlg",
                "rect 0 0 9 9\ncontrol BUTTON 5 \"x\" 1 1 4 4 icon 129\n", 2,
                "an icon is shown only by a STATIC with SS_ICON"},
        BadFile{"IconMissing", "dialogs/21-a.dlg",
                "rect 0 0 9 9\ncontrol STATIC 5 \"\" 1 1 4 4 SS_ICON icon 7\n", 2, "no icon 7"},
        BadFile{"DialogIdTwice", "dialogs/20-later.dlg", "rect 0 0 9 9\n", 1, "dialog 20 already defined"},
        BadFile{"PopupWithoutEnd", "menus/30-a.menu", "item 1 \"A\"\npopup \"&File\"\n  item 2 \"B\"\n", 2,
                "popup without 'end'"},
        BadFile{"EndWithoutPopup", "menus/30-a.menu", "item 1 \"A\"\nend\n", 2, "'end' without a popup"},
        BadFile{"EmptyPopup", "menus/30-a.menu", "popup \"&File\"\nend\n", 2, "empty popup"},
        BadFile{"UnknownItemFlag", "menus/30-a.menu", "item 1 \"A\" disabled\n", 1,
                "unknown item flag 'disabled'"},
        BadFile{"CommandZero", "menus/30-a.menu", "item 0 \"A\"\n", 1, "a command id 0 out of range"},
        BadFile{"UnknownModifier", "accelerators/40-a.acc", "Ctrl+R 1\nCmd+R 2\n", 2,
                "unknown modifier 'Cmd'"},
        BadFile{"UnknownKey", "accelerators/40-a.acc", "Ctrl+Enterr 1\n", 1, "unknown key 'Enterr'"},
        BadFile{"KeyTwice", "accelerators/40-a.acc", "Ctrl+R 1\n\nCtrl+R 2\n", 3,
                "key Ctrl+R already used on line 1"},
        BadFile{"MissingCommand", "accelerators/40-a.acc", "Ctrl+R\n", 1, "expected a command id"},
        BadFile{"StringWithoutId", "strings/numbered.txt", "# texts\n1 One\nTwo\n", 3,
                "expected '<id> <text>'"},
        BadFile{"StringIdTwice", "strings/numbered.txt", "1 One\n2 Two\n1 Again\n", 3,
                "string id 1 already defined on line 1"},
        BadFile{"StringIdTooLarge", "strings/numbered.txt", "65536 Too far\n", 1,
                "string id 65536 out of range"},
        BadFile{"StringEscape", "strings/numbered.txt", "1 One\\x\n", 1, "unknown escape \\x"},
        BadFile{"StringEndsInBackslash", "strings/numbered.txt", "1 One\\\n", 1, "unknown escape \\\n"},
        BadFile{"NotUtf8", "strings/numbered.txt", "1 One\n2 Caf\xE9\n", 2, "not UTF-8 text"},
        BadFile{"VersionKey", "version.txt", "ProductName P\nCopyright C\n", 2,
                "expected 'ProductName <text>'"}),
    [](const testing::TestParamInfo<BadFile> &info) { return std::string(info.param.name); });

// The folder holds a single dialog, with no strings, menus or images beside it, and this must
// still compile.
TEST(ResourceCompiler, AcceptsAFolderWithoutStrings) {
  ResourceFolder folder;
  std::string good = kDialogHead;
  good += "control BUTTON 1 \"OK\" 1 1 40 14\n";
  folder.Write("dialogs/20-good.dlg", good);
  CompileRun run = folder.Compile();
  EXPECT_EQ(run.status, 0) << run.errors;
  EXPECT_TRUE(folder.Compiled());
}

// A program's own numbered strings take the place of the folder's.
TEST(ResourceCompiler, LinksTheNumberedStringsAProgramNames) {
  ResourceFolder folder;
  // Both files define id 109 with different texts, so the output shows which one was used.
  folder.Write("strings/numbered.txt", "109 Shared file filter\n");
  folder.Write("strings/numbered-agent.txt", "109 Agent tip\n");
  CompileRun run = folder.Compile("--strings " + folder.Path("strings/numbered-agent.txt"));
  // Stops here on failure, since the searches below would otherwise run on an empty or missing
  // output.
  ASSERT_EQ(run.status, 0) << run.errors;
  EXPECT_NE(folder.Output().find("{109, u\"Agent tip\"}"), std::string::npos);
  EXPECT_EQ(folder.Output().find("Shared file filter"), std::string::npos);

  // The first run already left an out.cpp in this folder, so Compiled() could not tell anything
  // about this one; the status and the message are checked instead.
  run = folder.Compile("--strings " + folder.Path("strings/missing.txt"));
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("missing.txt:1: no such strings file"), std::string::npos) << run.errors;
}

}  // namespace
