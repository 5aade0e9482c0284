#include "tests/support/recording_opener.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

RecordingOpener::RecordingOpener() {
  fifo_ = folder_.File("starts");
  if (mkfifo(fifo_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo";
  const std::string script = folder_.File("xdg-open");
  {
    std::ofstream out(script);
    // A NUL after each field keeps spaces and empty arguments intact. Opening the FIFO blocks the
    // script until NextStart opens the read end.
    out << "#!/bin/sh\nprintf '%s\\0' \"$(pwd -P)\" \"$@\" > '" << fifo_ << "'\n";
  }
  chmod(script.c_str(), 0755);
  const char *path = getenv("PATH");
  savedPath_ = path ? path : "";
  setenv("PATH", (folder_.path() + ":" + savedPath_).c_str(), 1);
}

RecordingOpener::~RecordingOpener() { setenv("PATH", savedPath_.c_str(), 1); }

std::vector<std::string> RecordingOpener::NextStart() {
  // Opened without blocking, the read end waits in poll for a writer to
  // connect and finish.
  int fd = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return {};
  std::string data;
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, 10000) > 0) {
    char buffer[512];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      data.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EAGAIN) {
      // Zero bytes mean the writer has closed, so the report is complete.
      break;
    }
  }
  close(fd);
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t i = 0; i < data.size(); i++) {
    if (data[i] == '\0') {
      // "/tmp\0a b\0" gives "/tmp" and "a b"; text without a final NUL is dropped.
      fields.push_back(data.substr(start, i - start));
      start = i + 1;
    }
  }
  return fields;
}
