/*
 * Tests reading a file whole under a size limit, opening only regular files, wording the errors
 * and replacing a file in one step. Failures come back as errno values, or as kNotRegularFileErr
 * for things such as FIFOs and sockets. Each test builds its files in a temporary folder of its
 * own.
 */
#include "platform/files/whole_file.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_user_folders.h"

namespace {

TEST(ReadWholeFile, BoundedBytesOrTheCause) {
  TempUserFolders folders;
  const std::string folder = folders.root() + "/files";
  WriteFileText(folder + "/four", "abcd");
  WriteFileText(folder + "/empty", "");
  std::filesystem::create_directories(folder + "/dir");
  struct Case {
    const char *name;
    size_t maxSize;
    int err;
    std::string contents;
  } cases[] = {
      {"four", 4, 0, "abcd"},   {"four", 3, EFBIG, ""}, {"empty", 0, 0, ""},
      {"missing", 16, ENOENT, ""}, {"dir", 1 << 20, EISDIR, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.name) + " max " + std::to_string(c.maxSize));
    // Starts with a stray byte, so the comparison also shows that old contents are dropped, on
    // failure as well as on success.
    std::vector<uint8_t> bytes = {'x'};
    EXPECT_EQ(ReadWholeFile((folder + "/" + c.name).c_str(), c.maxSize, &bytes), c.err);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.contents);
  }
}

// A FIFO (with or without a writer), a socket and a device are refused at
// once with their own error, never read and never waited on.
TEST(ReadWholeFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TempUserFolders folders;
  const std::string folder = folders.root();
  const std::string lonelyFifo = folder + "/Office.baseconfig";
  const std::string heldFifo = folder + "/9.5.basebinary.signature";
  const std::string socketPath = folder + "/socket";
  ASSERT_EQ(mkfifo(lonelyFifo.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(heldFifo.c_str(), 0600), 0);
  // Both ends held open, so that even a blocking open returns at once.
  int reader = open(heldFifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Opening a FIFO for writing waits for a reader, so the non-blocking read end has to be opened
  // first.
  int writer = open(heldFifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_GE(writer, 0);
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The strict comparison leaves room for the terminating zero, which the copy below includes.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  // Binding is what creates the socket's entry in the folder; no listen call is needed for that.
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

  // The FIFO without a writer is the one where a plain blocking open would wait forever, so it
  // comes last, after the other paths have been checked.
  for (const std::string &path : {heldFifo, socketPath, std::string("/dev/null"), lonelyFifo}) {
    std::vector<uint8_t> bytes = {'x'};
    EXPECT_EQ(ReadWholeFile(path.c_str(), 1 << 20, &bytes), kNotRegularFileErr) << path;
    EXPECT_TRUE(bytes.empty()) << path;
    int fd = -1;
    EXPECT_EQ(OpenRegularFileForReading(path.c_str(), &fd), kNotRegularFileErr) << path;
    EXPECT_EQ(fd, -1) << path;
  }
  EXPECT_EQ(WholeFileErrorText(lonelyFifo.c_str(), kNotRegularFileErr), lonelyFifo + ": not a regular file");
  EXPECT_EQ(WholeFileErrorText("/x/missing", ENOENT), "/x/missing: No such file or directory");
  close(listener);
  close(writer);
  close(reader);
}

// The new bytes or the old file, and no temporary file left either way.
TEST(ReplaceWholeFile, ReplacesWholeOrLeavesTheOldFile) {
  TempUserFolders folders;
  const std::string folder = folders.root() + "/files";
  const std::string path = folder + "/kept";
  WriteFileText(path, "old");
  EXPECT_EQ(ReplaceWholeFile(path.c_str(), "newer", 5), 0);
  // A missing parent folder is reported, not created.
  EXPECT_EQ(ReplaceWholeFile((folder + "/missing/file").c_str(), "x", 1), ENOENT);
  std::filesystem::create_directories(folder + "/dir");
  EXPECT_EQ(ReplaceWholeFile((folder + "/dir").c_str(), "x", 1), EISDIR);
  std::vector<uint8_t> bytes;
  ASSERT_EQ(ReadWholeFile(path.c_str(), 16, &bytes), 0);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "newer");
  size_t entries = 0;
  // The iterator skips "." and ".." but does return hidden names, so a leftover temporary file in
  // this folder would raise the count to three.
  for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(folder)) ++entries;
  EXPECT_EQ(entries, 2u);  // kept and dir
}

}  // namespace
