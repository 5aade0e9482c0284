// Broadcasts, atoms and named mutexes between this test and a second process:
// the test binary started again as a helper (WD_MSG_TEST_HELPER says which).
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/msg/msg_atom.h"
#include "platform/msg/msg_broadcast.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/sync/sync_wait.h"
#include "tests/support/helper_process.h"
#include "tests/support/msg_recorder.h"
#include "tests/support/private_runtime_folder.h"


namespace {

constexpr char kHelperVariable[] = "WD_MSG_TEST_HELPER";
constexpr char16_t kForward[] = u"com.test.wendock.forward";
constexpr char16_t kOther[] = u"com.test.wendock.other";

// Widens unit by unit, which is right only for ASCII; the names used here are.
std::u16string Wide(const std::string &text) {
  return std::u16string(text.begin(), text.end());
}

// Drops the high byte of each unit, so it too holds only for ASCII text.
std::string Narrow(const char16_t *text) {
  std::string narrow;
  for (; *text; text++) narrow.push_back(static_cast<char>(*text));
  return narrow;
}

// ---- The helper process ----

LRESULT HelperProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Registering a name again gives the number it already has, so this is the one RunHelper
  // registered.
  static const UINT forward = RegisterWindowMessageW(kForward);
  if (message != forward) return DefWindowProcW(hwnd, message, wParam, lParam);
  WCHAR text[512] = {};
  // The low word carries the atom. 0 means none and leaves the text empty, which the test reads as
  // "got 2 ".
  if (LOWORD(static_cast<uintptr_t>(lParam)) != 0) {
    GlobalGetAtomNameW(static_cast<ATOM>(lParam), text, 512);
    // The broadcast gave this process a reference of its own, to be dropped once the name is read.
    GlobalDeleteAtom(static_cast<ATOM>(lParam));
  }
  printf("got %lu %s\n", static_cast<unsigned long>(wParam), Narrow(text).c_str());
  // Output to a pipe is buffered, and the test blocks on this line, so it must go out now.
  fflush(stdout);
  PostQuitMessage(0);
  return 0;
}

// "receive": reports the first forward broadcast it gets, then ends.
// "mutex:<name>": reports GetLastError of CreateMutexW(name).
int RunHelper(const std::string &role) {
  if (role == "receive") {
    RegisterWindowMessageW(kForward);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = HelperProc;
    windowClass.lpszClassName = u"WdTestHelper";
    RegisterClassExW(&windowClass);
    CreateWindowExW(0, u"WdTestHelper", u"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    // Printed only after the message is registered and the window exists: the test posts as soon
    // as it reads this, and an earlier line could let the broadcast pass by.
    printf("ready\n");
    fflush(stdout);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
  }
  if (role.rfind("mutex:", 0) == 0) {
    HANDLE mutex = CreateMutexW(nullptr, FALSE, Wide(role.substr(6)).c_str());
    // The highest value stands for no handle at all, so a failed creation can't be mistaken for a
    // free name, which prints 0.
    printf("%u\n", static_cast<unsigned>(mutex ? GetLastError() : 0xFFFFFFFF));
    fflush(stdout);
    return 0;
  }
  // An unknown role ends with a code that a test waiting for 0 notices.
  return 2;
}

// Before main: a helper never gets to the tests.
[[maybe_unused]] const bool gHelperRan = RunHelperRoleIfAsked(kHelperVariable, RunHelper);

// ---- The test side ----

// One private runtime folder for this process and its helpers.
class MsgBroadcastTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UsePrivateRuntimeFolder(); }
  // Needs XDG_RUNTIME_DIR to be set, as a null from getenv can't be made into a string; hence the
  // setup of the suite comes first.
  static std::string Folder() { return std::string(getenv("XDG_RUNTIME_DIR")) + "/wendock"; }
};

// One post reaches the helper and the top-level window here, but not the child window. The atom
// then has a reference for the sender and one for the receiver in this process, and its name lasts
// until both are deleted.
TEST_F(MsgBroadcastTest, ABroadcastCarriesItsAtomToAnotherProcessAndToTopLevelWindowsHere) {
  HelperProcess helper(kHelperVariable, "receive");
  ASSERT_EQ(helper.Line(), "ready");
  UINT forward = RegisterWindowMessageW(u"COM.test.wendock.FORWARD");
  ASSERT_GE(forward, kFirstRegisteredMessage);
  EXPECT_EQ(RegisterWindowMessageW(kForward), forward);
  RecordingWindow top;
  RecordingWindow child(WS_CHILD, top.hwnd());

  ATOM atom = GlobalAddAtomW(u"wdconfig://base?name=Attic 2");
  ASSERT_NE(atom, 0);
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, forward, 7, atom));
  EXPECT_EQ(helper.Line(), "got 7 wdconfig://base?name=Attic 2");
  EXPECT_EQ(helper.Wait(), 0);

  ASSERT_TRUE(PumpUntil([&] { return top.Count(forward) == 1; }));
  EXPECT_EQ(child.Count(forward), 0u);
  RecordedMessage got = top.Messages()[0];
  EXPECT_EQ(got.wParam, 7u);
  WCHAR text[512];
  // The length is that of the text without its NUL: 28 units for the string added above.
  EXPECT_EQ(GlobalGetAtomNameW(static_cast<ATOM>(got.lParam), text, 512), 28u);
  EXPECT_EQ(GlobalDeleteAtom(static_cast<ATOM>(got.lParam)), 0);  // the receiver's reference
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);                           // the sender's
  EXPECT_EQ(GlobalGetAtomNameW(atom, text, 512), 0u);
}

TEST_F(MsgBroadcastTest, OnlyRegisteredMessagesTravelAndMalformedDatagramsAreIgnored) {
  // WM_USER lies below the registered messages, and its meaning is private to a window, so it is
  // refused for a broadcast.
  EXPECT_FALSE(PostMessageW(HWND_BROADCAST, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  HelperProcess helper(kHelperVariable, "receive");
  ASSERT_EQ(helper.Line(), "ready");
  UINT other = RegisterWindowMessageW(kOther);
  UINT forward = RegisterWindowMessageW(kForward);

  // Garbage straight into every socket in the folder.
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  DIR *dir = opendir(Folder().c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent *entry = readdir(dir)) {
    if (strncmp(entry->d_name, "bc-", 3) != 0) continue;
    std::string path = Folder() + "/" + entry->d_name;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const char garbage[] = "wdbc\x01\x00\xff\xff not a message";
    // Sent with sizeof because the text has a NUL inside it, where strlen would stop.
    sendto(fd, garbage, sizeof garbage, 0, reinterpret_cast<sockaddr *>(&address), sizeof address);
  }
  closedir(dir);
  close(fd);

  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, other, 1, 0));  // the helper has not registered it
  ASSERT_TRUE(PostMessageW(HWND_BROADCAST, forward, 2, 0));
  // Had the garbage or the first post been taken for a forward, the line would show something
  // other than wParam 2, since the helper reports one message and ends.
  EXPECT_EQ(helper.Line(), "got 2 ");
  EXPECT_EQ(helper.Wait(), 0);
}

TEST_F(MsgBroadcastTest, TheFolderBelongsToTheUserAloneAndHoldsThisProcessesSocket) {
  RegisterWindowMessageW(kForward);
  struct stat info;
  // lstat rather than stat, so a symbolic link to a directory would not pass.
  ASSERT_EQ(lstat(Folder().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(info.st_uid, geteuid());
  // Sockets carry the process id in their name, which tells this process's from a helper's.
  std::string prefix = "bc-" + std::to_string(getpid()) + "-";
  bool found = false;
  DIR *dir = opendir(Folder().c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent *entry = readdir(dir))
    found = found || strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0;
  closedir(dir);
  EXPECT_TRUE(found);
}

// A second creation still gives a handle; only the last error tells that the name was taken.
// Closing that second handle leaves the name held by the first, so a helper is refused until the
// first is closed as well.
TEST_F(MsgBroadcastTest, ANamedMutexRefusesASecondHolderUntilItIsClosed) {
  // The process id keeps test runs side by side from meeting on one name.
  std::string name = "com.test.wendock.single-" + std::to_string(getpid());
  HANDLE first = CreateMutexW(nullptr, FALSE, Wide(name).c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexA(nullptr, TRUE, name.c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(second));
  {
    HelperProcess helper(kHelperVariable, "mutex:" + name);
    // The value of ERROR_ALREADY_EXISTS, as the helper prints the number.
    EXPECT_EQ(helper.Line(), "183");
  }
  EXPECT_TRUE(CloseHandle(first));
  {
    HelperProcess helper(kHelperVariable, "mutex:" + name);
    EXPECT_EQ(helper.Line(), "0");
  }
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A name of 300 characters is too long and is refused rather than cut.
  EXPECT_EQ(CreateMutexW(nullptr, FALSE, Wide(std::string(300, 'x')).c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
}

TEST(MsgAtom, AtomsAreCountedAndComparedWithoutCase) {
  ATOM atom = GlobalAddAtomW(u"Attic Station");
  ASSERT_GE(atom, 0xC000);
  // Adding the same text in another case counts a second reference to one atom, so it takes two
  // deletions to remove the name.
  EXPECT_EQ(GlobalAddAtomW(u"attic STATION"), atom);
  WCHAR text[8];
  EXPECT_EQ(GlobalGetAtomNameW(atom, text, 8), 7u);  // cut to fit, with its NUL
  EXPECT_EQ(std::u16string(text), u"Attic S");
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(GlobalGetAtomNameW(atom, text, 8), 7u);
  EXPECT_EQ(GlobalDeleteAtom(atom), 0);
  EXPECT_EQ(GlobalGetAtomNameW(atom, text, 8), 0u);
  // GlobalDeleteAtom gives 0 on success and the atom itself on failure, here because no reference
  // is left.
  EXPECT_EQ(GlobalDeleteAtom(atom), atom);

  // 255 units are the longest name; one more, or none at all, gives no atom.
  std::u16string longest(255, u'a');
  ATOM big = GlobalAddAtomW(longest.c_str());
  EXPECT_NE(big, 0);
  EXPECT_EQ(GlobalDeleteAtom(big), 0);
  EXPECT_EQ(GlobalAddAtomW((longest + u"a").c_str()), 0);
  EXPECT_EQ(GlobalAddAtomW(u""), 0);
}

}  // namespace
