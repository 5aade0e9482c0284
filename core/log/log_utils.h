// Diagnostic logging through named categories. Each category has a level
// threshold, header flags and an output (standard error or output, a rolling
// log file, the debugger stream or the system log), all set by configuration
// texts of actions "pattern:name=value" separated by ',':
//
//   .*:level=warning,Tallyho.*:flags=time;category,^Foo$:output=file;path=/x
//
// One process-wide recursive lock guards the categories, the stored actions,
// the outputs and every log call, so a line is written whole. Every function
// may be called from any thread.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"
#include "core/loop/notify_center.h"

// Levels: a message is written when its level is at least the category's.
constexpr int32_t kLogLevelMin = 0;
constexpr int32_t kLogLevelChatty = 100;
constexpr int32_t kLogLevelVerbose = 500;
constexpr int32_t kLogLevelTrace = 800;
constexpr int32_t kLogLevelInfo = 1000;
constexpr int32_t kLogLevelNotice = 3000;
constexpr int32_t kLogLevelWarning = 5000;
constexpr int32_t kLogLevelAssert = 6000;
constexpr int32_t kLogLevelRequire = 7000;
constexpr int32_t kLogLevelError = 8000;
constexpr int32_t kLogLevelCritical = 9000;
constexpr int32_t kLogLevelAlert = 10000;
constexpr int32_t kLogLevelEmergency = 11000;
constexpr int32_t kLogLevelTragic = 12000;
constexpr int32_t kLogLevelMax = 65534;
constexpr int32_t kLogLevelOff = 65535;

// Header flags of a category (configuration names in quotes).
constexpr uint32_t kLogFlagTime = 0x01;      // "time": local time first
constexpr uint32_t kLogFlagPID = 0x02;       // "pid"
constexpr uint32_t kLogFlagProgram = 0x04;   // "program"
constexpr uint32_t kLogFlagCategory = 0x08;  // "category": the category's name
constexpr uint32_t kLogFlagLevel = 0x10;     // "level": the text of the call's level
constexpr uint32_t kLogFlagPrefix =
    0x20;  // "prefix": the name up to its first '_' (when "category" is not set)
constexpr uint32_t kLogFlagFunction = 0x40;  // "function": the caller's function name

// Options or'ed into the level argument of a log call; its low 16 bits are
// the level.
constexpr int32_t kLogLevelMask = 0xFFFF;
constexpr int32_t kLogOptionDevConsole = 0x40000;  // also write the line to /dev/console
constexpr int32_t kLogOptionNoHeader = 0x80000;
constexpr int32_t kLogOptionFunction = 0x100000;  // the function name in the header whatever the flags

struct LogOutput;

// A category is a static record of the code that logs, defined with its name
// and initial settings only:
//
//   LogUtilsCategory gDiscoveryLog{.initLevel = kLogLevelNotice, .name = "Discovery"};
//
// It becomes active on its first use (LogUtils_IsEnabled): it then takes its
// initial level (a negative one counts as 0), applies its initial
// configuration text and the stored actions, and gets the output "console"
// when it has none. It must live for the rest of the process. Every field but
// `level` belongs to the facility and changes only under its lock; `level` is
// also read without the lock.
struct LogUtilsCategory {
  int32_t level = -1;  // -1 until first use
  int32_t initLevel = kLogLevelNotice;
  const char *initConfig = nullptr;
  uint32_t flags = 0;
  const char *name = "";
  const char *prefix = nullptr;
  int32_t prefixLength = 0;
  LogUtilsCategory *next = nullptr;  // the list of active categories
  LogOutput *output = nullptr;
};

// The facility's own category, "LogUtils".
extern LogUtilsCategory gLogUtilsCategory;

// Runs the set-up once per process: observes the distributed notification
// "LogUtils.configChanged" (core/notify_center.h; opening that center sets
// the run loop up on the calling thread when it is not yet), then reads the
// preference "LogUtils.config" of the current application and applies it
// when it is a string. Every other function calls it first. Always 0.
int32_t LogUtils_Initialize();

// True when the level (low 16 bits) is at least the category's level. Costs a
// load and a compare once the category is active; test it before building
// anything for a message.
bool LogUtils_IsEnabled(LogUtilsCategory *category, int32_t level);

// Writes one line when the category lets the level through: the header its
// flags ask for, then the message printed by the printf engine
// (core/format.h). `function` may be null. Returns the characters of header
// and message (0 when filtered out), or the engine's error.
int32_t LogUtils_Log(LogUtilsCategory *category, const char *function, int32_t levelAndOptions,
                     const char *format, ...);
int32_t LogUtils_LogV(LogUtilsCategory *category, const char *function, int32_t levelAndOptions,
                      const char *format, va_list args);

// Any local process may post a configuration, so the stored actions are
// bounded: past this many, appending one drops the oldest.
constexpr size_t kLogMaxStoredActions = 256;

// Stores the actions of the text (an action of the same pattern and name,
// ignoring case, gets the new value; others are appended, within
// kLogMaxStoredActions) and applies all stored actions to every active
// category. A text is taken whole or not at all: kMalformedErr when an action
// lacks its ':' or '=' or has nothing after the ':', or the error of an output
// that cannot be made (kPathMissingErr, kParamErr, kUnsupportedErr, kOpenErr,
// kTypeErr; kNoMemoryErr when memory runs out), and then nothing of it is
// stored. Null deletes every stored action without changing the categories.
int32_t LogUtils_ApplyConfig(const char *config);
// The string's text through LogUtils_ApplyConfig; an empty text does nothing.
// kTypeErr when it is not a string.
int32_t LogUtils_ApplyConfigString(KVTypeRef config);

// Whether a configuration that came from outside the process may be applied:
// 0 when every file it would open (the "path" and "backup" of "console" and
// "file" outputs) is an absolute path inside the program's log folder,
// without "." or ".." levels; kParamErr when one is not (or the folder is
// unknown); kMalformedErr for a malformed text. An empty text opens nothing: 0.
int32_t LogUtils_CheckOutsideConfig(const char *config);

// The program's log folder, ending in '/': "Corva/Wendock/Logs/" in the
// user's local data folder. Created when missing; empty when unknown.
// Returns the length of the path (0 when unknown); the buffer holds what fits
// and a NUL.
size_t LogUtils_GetLogFolder(char *buffer, size_t size);

// Handles the user info of a configuration change sent by another process:
// "LogUtils.config" (a string) is logged, checked with
// LogUtils_CheckOutsideConfig, applied and shown, and stored as the
// preference "LogUtils.config" when "LogUtils.persistent" is true and it
// applied without error; "LogUtils.show" true shows the state. Refusals and
// errors are logged on the facility's category.
void LogUtils_HandleConfigChange(KVTypeRef userInfo);

// The level from its text: a level name or the beginning of one (ignoring
// case; the first name in level order that begins with the letters wins),
// optionally followed by '+' or '-' and decimal digits; or decimal digits
// alone. -1 for anything else and for results outside 0 to INT32_MAX.
int32_t LogUtils_ParseLevel(const char *text);

// The nearest level name (the lower one on a tie), with "+N" or "-N" for the
// difference; in the show form 0 is "all". Returns buffer, which holds what
// fits and a NUL.
char *LogUtils_LevelToText(int32_t level, char *buffer, size_t size, bool showForm);

// The executable's file name without folder and extension, printable ASCII
// only, at most 63 characters. Computed once.
const char *LogUtils_GetProgramName();

// Logs the categories and stored actions at info level on the facility's
// category.
void __LogUtils_Show();

// The observer of the distributed notification "LogUtils.configChanged":
// LogUtils_HandleConfigChange of its user info.
void __LogUtils_ConfigChanged(NotifyCenterRef center, void *context, KVStringRef name, KVTypeRef object,
                              KVTypeRef userInfo);
