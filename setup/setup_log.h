// The log file of WendockSetup: "<temporary folder><program name><process id
// in upper-case hex>.log". While it is open the process's standard output
// and standard error write into it too (the installer gets the original
// ones back). Every line is written at once, unbuffered.
#pragma once

#include <cstdio>
#include <string>

struct SetupLog {
  FILE *stream = nullptr;  // null: the program runs without log
  std::string path;
  int savedStdout = -1;  // the standard streams before the log took them
  int savedStderr = -1;
};

std::string SetupLogPath(const std::string &tempFolder, const std::string &baseName, unsigned processId);

// Creates the file (never follows a link or reuses a file there: with
// another file of that name the program runs without log) and writes the
// start line with the local time. False without log.
bool SetupLogOpen(const std::string &path, SetupLog *log);

// Text from outside (names in the cabinet, paths made of them, the command
// line) as it goes into the log: control characters (C0, DEL and C1) as
// \n, \r, \t or \xNN, so that no name can start a line of its own.
std::string SetupLogEscaped(const std::string &text);

// A line into the log; nothing without log. `stream` may be null.
void SetupLogf(FILE *stream, const char *format, ...) __attribute__((format(printf, 2, 3)));

// Gives the standard streams back and closes the file; deletes it when
// `remove`.
void SetupLogClose(SetupLog *log, bool remove);
