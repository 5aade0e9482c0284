// Shared by the logging facility's source files: its lock, the list of active
// categories and the output records. Not for use outside core/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "core/log/log_utils.h"

// The facility's one lock (recursive, created on first use) guards everything
// below and every log call.
void LogLock();
void LogUnlock();

// Active categories, newest first.
extern LogUtilsCategory *gLogCategories;

typedef void (*LogOutputWriter)(LogOutput *output, int32_t level, const char *text, size_t length);

// One output, shared by every category that names the same output text.
struct LogOutput {
  LogOutput *next;
  char *text;
  int32_t userCount;
  LogOutputWriter write;
  FILE *stream;  // standard error or output, or an own file
  bool ownsStream;
  char *path;  // files only
  int64_t size;
  int64_t rollSize;  // 0: no rolling
  int32_t rollCount;
  char *backupPath;
  int32_t backupCount;
  bool systemLog;
};

// Kinds of output, and what a "console" or "file" output opens: a path of
// null means a standard stream.
enum LogOutputKind { kLogOutputStream, kLogOutputDebugger, kLogOutputSystemLog };

struct LogFileParameters {
  LogOutputKind kind;
  FILE *stream;  // standard error or output when no path is given
  const char *path;
  size_t pathLength;
  int64_t rollSize;
  int32_t rollCount;
  const char *backupPath;
  size_t backupPathLength;
  int32_t backupCount;
};

// Reads an output text without opening anything: 0, or kPathMissingErr,
// kParamErr, kUnsupportedErr or kTypeErr. The paths point into the text.
int32_t LogOutput_Parse(const char *text, size_t length, LogFileParameters *parameters);

// The output with exactly this text, made when there is none yet (it then
// has no users). 0, or LogOutput_Parse's errors, kOpenErr when the file cannot
// be opened, kNoMemoryErr. Under the lock.
int32_t LogOutput_FindOrCreate(const char *text, size_t length, LogOutput **output);
// Moves a category to another output (null for none), keeping the user
// counts. Under the lock.
void LogOutput_Assign(LogUtilsCategory *category, LogOutput *output);
// Closes and frees every output without users. Under the lock.
void LogOutput_FreeUnused();

// One action of a configuration text, pointing into the text.
struct LogActionText {
  const char *pattern;
  size_t patternLength;
  const char *name;
  size_t nameLength;
  const char *value;
  size_t valueLength;
};

// Splits a configuration text into its actions: 0, kMalformedErr or kNoMemoryErr. The
// caller frees *actions with free().
int32_t LogParseConfig(const char *config, LogActionText **actions, size_t *count);

// Whether a category pattern selects the name: '^' first anchors at the start
// of the name, '$' last at its end, otherwise it may match anywhere; '.'
// matches any character and a character followed by '*' any run of it.
bool LogPatternMatches(const char *pattern, const char *name);

// Applies the stored actions to one category, or to all active ones when it
// is null. Under the lock.
int32_t LogApplyStoredActions(LogUtilsCategory *only);
