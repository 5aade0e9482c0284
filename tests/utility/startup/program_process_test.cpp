// The Wendock Utility program itself: a first start keeps running with its
// instance held; a second start with two arguments ends at once, and its
// arguments reach the running programs as atoms, in order. The running one
// may leave no core file. A FIFO as configuration file is refused at once.
// Without a display it ends at once with one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "utility/startup/admin_app.h"
#include "utility/startup/graphical_session.h"
#include "platform/msg/msg_atom.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/msg/msg_queue.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/private_runtime_folder.h"
#include "tests/support/program_run.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_user_folders.h"

extern char **environ;

namespace {

std::string ProgramPath() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "app" /
         "Wendock Utility";
}

// Starts the program; with `errors`, its standard error goes into a pipe
// whose reading end (non-blocking) is put there.
pid_t Start(const std::vector<std::string> &arguments, int *errors = nullptr) {
  int ends[2] = {-1, -1};
  if (errors && (pipe2(ends, O_CLOEXEC) != 0 || fcntl(ends[0], F_SETFL, O_NONBLOCK) != 0)) return -1;
  std::string path = ProgramPath();
  std::vector<char *> argv{path.data()};
  std::vector<std::string> copies = arguments;
  for (std::string &argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (errors) posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
  pid_t pid = 0;
  bool started = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (errors) {
    close(ends[1]);
    *errors = ends[0];
  }
  return started ? pid : -1;
}

// Appends what the pipe holds now.
void ReadAvailable(int fd, std::string *text) {
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) text->append(buffer, static_cast<size_t>(got));
}

TEST(WendockUtilityProgram, ASecondStartHandsItsArgumentsToTheRunningOne) {
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  UINT forward = RegisterWindowMessageW(kForwardMessageName);
  RecordingWindow listener;

  pid_t first = Start({});
  ASSERT_GT(first, 0);
  ASSERT_TRUE(WaitInRealTime([&] { return ProgramListensForBroadcasts(first); })) << "the first start never took its instance";
  // It holds station passwords: a crash may leave no core file.
  struct rlimit core = {1, 1};
  EXPECT_EQ(prlimit(first, RLIMIT_CORE, nullptr, &core), 0);
  EXPECT_EQ(core.rlim_cur, 0u);
  EXPECT_EQ(core.rlim_max, 0u);

  pid_t second = Start({"wdconfig://00-11-22-33-44-55", "/home/me/Office.baseconfig"});
  ASSERT_GT(second, 0);
  int status = -1;
  ASSERT_EQ(waitpid(second, &status, 0), second);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  std::vector<std::u16string> received;
  WaitInRealTime([&] {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    return listener.Count(forward) >= 2;
  });
  for (const RecordedMessage &m : listener.Messages()) {
    if (m.message != forward) continue;
    WCHAR name[256];
    UINT length = GlobalGetAtomNameW(static_cast<ATOM>(m.lParam), name, 256);
    received.emplace_back(name, length);
    GlobalDeleteAtom(static_cast<ATOM>(m.lParam));
  }
  EXPECT_EQ(received,
            (std::vector<std::u16string>{u"wdconfig://00-11-22-33-44-55", u"/home/me/Office.baseconfig"}));

  // The first is still running; it ends on SIGTERM.
  EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);
  kill(first, SIGTERM);
  EXPECT_EQ(waitpid(first, &status, 0), first);
}

// A FIFO given as the configuration file to open is refused at once with
// the reason, instead of keeping the start waiting in open() for good with
// the instance held.
TEST(WendockUtilityProgram, AFifoAsConfigurationFileIsRefusedAtOnce) {
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const std::string fifo = folders.root() + "/Office.baseconfig";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int errors = -1;
  pid_t pid = Start({fifo}, &errors);
  ASSERT_GT(pid, 0);
  const std::string expected = "Wendock Utility: " + fifo + ": not a regular file\n";
  std::string text;
  bool said = WaitInRealTime([&] {
    ReadAvailable(errors, &text);
    return text.find(expected) != std::string::npos;
  });
  EXPECT_TRUE(said) << text;
  kill(pid, SIGTERM);
  int status = -1;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  close(errors);
}

// The libraries the dynamic linker loads at the program's start, in its
// order of search, listed by the linker without running the program.
std::vector<std::string> LibrariesAtStart() {
  int status = -1;
  std::string listing = RunProgramToEnd(ProgramPath(), {}, {}, {"LD_TRACE_LOADED_OBJECTS=1"}, &status);
  std::vector<std::string> libraries;
  size_t start = 0;
  while (start < listing.size()) {
    size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    size_t name = listing.find_first_not_of(" \t", start);
    if (name < end) libraries.push_back(listing.substr(name, listing.find_first_of(" \t", name) - name));
    start = end + 1;
  }
  return libraries;
}

// OpenSSL waits for the first station opened and GIO for the WLAN layer; the
// C and C++ runtimes, which every library calls, are searched first.
TEST(WendockUtilityProgram, StartsWithoutTheLibrariesOfLaterWorkAndSearchesTheRuntimesFirst) {
  if (kSanitizerBuild) GTEST_SKIP() << "the sanitizers' builds link every library and load their runtime first";
  std::vector<std::string> libraries = LibrariesAtStart();
  ASSERT_FALSE(libraries.empty());
  for (const char *later : {"libcrypto.so", "libssl.so", "libgio-2.0.so", "libgobject-2.0.so"}) {
    for (const std::string &library : libraries) EXPECT_NE(library.rfind(later, 0), 0u) << library;
  }
  auto position = [&](const std::string &name) {
    return std::find(libraries.begin(), libraries.end(), name) - libraries.begin();
  };
  EXPECT_LT(position("libc.so.6"), position("libQt6Core.so.6"));
  EXPECT_LT(position("libstdc++.so.6"), position("libQt6Widgets.so.6"));
  EXPECT_LT(position("libQt6Core.so.6"), static_cast<long>(libraries.size()));
}

constexpr char kNoSession[] =
    "Wendock Utility needs a graphical session: DISPLAY and WAYLAND_DISPLAY are unset";

TEST(WendockUtilityProgram, NeedsADisplayOrAnExplicitQtPlatform) {
  struct Case {
    const char *display, *wayland, *platform;
    bool missing;
  } cases[] = {
      {nullptr, nullptr, nullptr, true},      {"", "", "", true},
      {":0", nullptr, nullptr, false},        {nullptr, "wayland-0", nullptr, false},
      {nullptr, nullptr, "offscreen", false}, {"", "", "xcb", false},
  };
  for (const Case &c : cases) {
    std::string text = MissingGraphicalSessionText(c.display, c.wayland, c.platform);
    EXPECT_EQ(text, c.missing ? kNoSession : "")
        << (c.display ? c.display : "null") << " " << (c.wayland ? c.wayland : "null") << " "
        << (c.platform ? c.platform : "null");
  }
}

// Started with none of the three set, the program prints the one line and
// fails instead of letting Qt abort.
TEST(WendockUtilityProgram, WithoutAGraphicalSessionSaysSoInOneLineAndFails) {
  UsePrivateRuntimeFolder();
  TempUserFolders folders;
  int status = -1;
  std::string output =
      RunProgramToEnd(ProgramPath(), {}, {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, {}, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(output, std::string(kNoSession) + "\n");
}

}  // namespace
