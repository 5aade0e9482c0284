#include "setup/setup_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <ctime>

std::string SetupLogPath(const std::string &tempFolder, const std::string &baseName, unsigned processId) {
  char pid[16];
  snprintf(pid, sizeof pid, "%X", processId);
  return tempFolder + baseName + pid + ".log";
}

bool SetupLogOpen(const std::string &path, SetupLog *log) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  FILE *stream = fdopen(fd, "w");
  if (!stream) {
    close(fd);
    unlink(path.c_str());
    return false;
  }
  setvbuf(stream, nullptr, _IONBF, 0);
  fflush(stdout);
  fflush(stderr);
  log->savedStdout = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  log->savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  dup2(fd, STDOUT_FILENO);
  dup2(fd, STDERR_FILENO);
  setvbuf(stdout, nullptr, _IONBF, 0);
  setvbuf(stderr, nullptr, _IONBF, 0);
  log->stream = stream;
  log->path = path;
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  SetupLogf(stream, "=== Logging started: %d/%d/%d %2d:%02d:%02d ===\n", local.tm_mon + 1, local.tm_mday,
            local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return true;
}

void SetupLogf(FILE *stream, const char *format, ...) {
  if (!stream) return;
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stream, format, arguments);
  va_end(arguments);
  fflush(stream);
}

namespace {

void Restore(int *saved, int target) {
  if (*saved < 0) return;
  dup2(*saved, target);
  close(*saved);
  *saved = -1;
}

}  // namespace

void SetupLogClose(SetupLog *log, bool remove) {
  if (!log->stream) return;
  Restore(&log->savedStdout, STDOUT_FILENO);
  Restore(&log->savedStderr, STDERR_FILENO);
  fclose(log->stream);
  log->stream = nullptr;
  if (remove) unlink(log->path.c_str());
}
