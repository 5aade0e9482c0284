/*
 * Opens the log file, points standard output and error at it, writes lines and later undoes the
 * redirection. SetupLog carries the stream and the saved descriptors from SetupLogOpen to
 * SetupLogClose; a null stream makes SetupLogf and SetupLogClose do nothing. SetupLogf does not
 * escape, so callers pass outside text through SetupLogEscaped first.
 */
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
    // The exclusive create above means the file is this run's own, so deleting it takes nothing
    // from others.
    unlink(path.c_str());
    return false;
  }
  setvbuf(stream, nullptr, _IONBF, 0);
  // Output still buffered must reach the old streams before their descriptors change.
  fflush(stdout);
  fflush(stderr);
  // Copies start at descriptor 3 so that they cannot land on a standard one; a closed stream gives
  // -1, which Restore skips.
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

std::string SetupLogEscaped(const std::string &text) {
  constexpr unsigned char kUtf8C1Lead = 0xC2;  // U+0080..U+009F: 0xC2 0x80..0x9F
  std::string escaped;
  char hex[16];
  for (size_t i = 0; i < text.size(); i++) {
    auto c = static_cast<unsigned char>(text[i]);
    auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      snprintf(hex, sizeof hex, "\\x%02X", c);
      escaped += hex;
    } else if (c == kUtf8C1Lead && next >= 0x80 && next <= 0x9F) {
      // U+0085, the bytes C2 85, comes out as the text \xC2\x85. Both bytes are used up, so i
      // moves one further.
      snprintf(hex, sizeof hex, "\\xC2\\x%02X", next);
      escaped += hex;
      i++;
    } else {
      escaped += static_cast<char>(c);
    }
  }
  return escaped;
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
