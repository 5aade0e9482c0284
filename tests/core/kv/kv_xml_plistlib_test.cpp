// Python's plistlib (tests/core/kv/plistlib_peer.py) reads what the writer
// writes, and writes what the reader must accept.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "tests/support/kv_random_tree.h"
#include "tests/support/temp_folder.h"

// POSIX leaves it to the program to declare this; RunPeer hands it to the child, so python3 starts
// with the test's own environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// Both tests and the peer's generate and compare commands go by this count, so the files are
// numbered 0 to 199.
constexpr int kTrees = 200;

// Without WD_SOURCE_DIR the script is looked for beside this source, by the path in __FILE__; if
// that path is relative, it holds only from the directory the compiler ran in.
fs::path PeerScript() {
  const char *root = getenv("WD_SOURCE_DIR");
  fs::path folder = root != nullptr ? fs::path(root) / "tests" / "core" / "kv" : fs::path(__FILE__).parent_path();
  return folder / "plistlib_peer.py";
}

// Runs the peer with the arguments; its exit status.
int RunPeer(const std::vector<std::string> &arguments) {
  std::vector<std::string> words = {"python3", PeerScript().string()};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers lead into words, so words must not change after this loop. The null marks the end
  // of the list for the child.
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and yields -1, which the tests can't take for
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened gives an empty string. The reader refuses empty text, so a file the
// peer did not write fails the test.
std::string ReadFile(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path &path, KVDataRef data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(KVDataGetBytePtr(data)), KVDataGetLength(data));
}

// plistlib turns a carriage return into a line feed and reads only four-digit years.
RandomTreeOptions PeerTrees() {
  RandomTreeOptions options;
  options.maxDepth = 5;
  options.carriageReturns = false;
  options.fourDigitYears = true;
  return options;
}

TEST(KVXMLPlistlib, PlistlibReadsOurDocuments) {
  TempFolder folder("wd-plistlib");
  ASSERT_FALSE(folder.path().empty());
  for (int n = 0; n < kTrees; ++n) {
    // The seed and options fix the tree, so the second loop builds it again to compare instead of
    // keeping 200 trees alive.
    KVOwned tree(CreateRandomTree(static_cast<uint64_t>(n), PeerTrees()));
    KVOwned data(KVXMLWrite(nullptr, tree.get()));
    ASSERT_NE(data.get(), nullptr);
    WriteFile(folder.File(std::to_string(n) + ".ours.plist"), static_cast<KVDataRef>(data.get()));
  }
  // The peer runs once over the whole folder, so our documents must be written before this call.
  ASSERT_EQ(RunPeer({"reload", folder.path()}), 0);

  // What plistlib wrote back from them is the same tree.
  for (int n = 0; n < kTrees; ++n) {
    SCOPED_TRACE(n);
    KVOwned tree(CreateRandomTree(static_cast<uint64_t>(n), PeerTrees()));
    std::string theirs = ReadFile(folder.File(std::to_string(n) + ".theirs.plist"));
    KVOwned read;
    ASSERT_EQ(KVLXMLReadBytes(nullptr, theirs.data(), theirs.size(), read.out()), kNoErr);
    EXPECT_TRUE(KVEqual(read.get(), tree.get()));
  }
}

TEST(KVXMLPlistlib, WeReadPlistlibDocuments) {
  TempFolder folder("wd-plistlib");
  ASSERT_FALSE(folder.path().empty());
  ASSERT_EQ(RunPeer({"generate", folder.path(), std::to_string(kTrees)}), 0);
  for (int n = 0; n < kTrees; ++n) {
    SCOPED_TRACE(n);
    std::string generated = ReadFile(folder.File(std::to_string(n) + ".generated.plist"));
    KVOwned read;
    ASSERT_EQ(KVLXMLReadBytes(nullptr, generated.data(), generated.size(), read.out()), kNoErr);
    KVOwned data(KVXMLWrite(nullptr, read.get()));
    ASSERT_NE(data.get(), nullptr);
    WriteFile(folder.File(std::to_string(n) + ".rewritten.plist"), static_cast<KVDataRef>(data.get()));
  }
  // plistlib finds its own trees in what we wrote.
  EXPECT_EQ(RunPeer({"compare", folder.path(), std::to_string(kTrees)}), 0);
}

}  // namespace
