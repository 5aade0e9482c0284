/*
 * Turns log calls into whole lines on a category's output. A call is first filtered by level; a
 * category still at -1 triggers the one-time set-up and then its own activation, which links it
 * into gLogCategories and applies configuration. A call that passes takes the log lock, formats
 * header and message through one LineSink and flushes it before unlocking. The lock must be
 * recursive, because set-up and activation call configuration functions while holding it.
 */
#include "core/log/log_utils.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/log/log_internal.h"
#include "core/base/os_primitives.h"
#include "core/stores/prefs.h"

LogUtilsCategory gLogUtilsCategory{.initLevel = kLogLevelInfo, .name = "LogUtils"};
LogUtilsCategory *gLogCategories = nullptr;

namespace {

Mutex gLogLock;  // zero-filled: created on first use
std::atomic<bool> gInitialized{false};
// Stays true once set-up has begun, so a nested call on the same thread, which the recursive lock
// lets in, returns instead of starting again.
bool gInitializing = false;  // under gLogLock

Mutex gProgramNameLock;
std::atomic<bool> gProgramNameReady{false};
char gProgramName[64];

constexpr size_t kLineBufferSize = 256;
constexpr uint32_t kHeaderFlags =
    kLogFlagPID | kLogFlagProgram | kLogFlagCategory | kLogFlagLevel | kLogFlagPrefix;

int32_t LevelOf(LogUtilsCategory *category) {
  return std::atomic_ref<int32_t>(category->level).load(std::memory_order_acquire);
}

// Makes a category active (once) and gives its level.
int32_t Activate(LogUtilsCategory *category) {
  LogLock();
  if (category->level == -1) {
    // -1 marks an inactive category, so a negative initial level must not be stored as it is: the
    // next use would link the category again and could make the list loop.
    int32_t level = category->initLevel < 0 ? 0 : category->initLevel;
    std::atomic_ref<int32_t>(category->level).store(level, std::memory_order_release);
    category->next = gLogCategories;
    gLogCategories = category;
    if (category->initConfig) LogUtils_ApplyConfig(category->initConfig);
    LogApplyStoredActions(category);
    LogOutput *console = nullptr;
    // The console is only the fallback, so it comes after the configuration, which may already
    // have assigned an output.
    if (category->output == nullptr &&
        LogOutput_FindOrCreate("console", strlen("console"), &console) == kNoErr) {
      LogOutput_Assign(category, console);
    }
  }
  int32_t level = category->level;
  LogUnlock();
  return level;
}

// Gathers the pieces of one line in a 256-byte buffer and hands them to the
// output (and /dev/console) when the next piece does not fit and at the end;
// longer pieces go to the output directly.
struct LineSink {
  FormatContext context;
  LogOutput *output;
  int32_t level;
  int console;  // -1 when not written
  size_t used;
  char buffer[kLineBufferSize];
};

void Hand(LineSink *sink, const char *text, size_t length) {
  if (length == 0) return;
  if (sink->output) sink->output->write(sink->output, sink->level, text, length);
  if (sink->console >= 0) {
    // A write may take only part of the text, so the rest is offered again; an error or zero ends
    // the console copy alone.
    while (length > 0) {
      ssize_t written = write(sink->console, text, length);
      if (written <= 0) break;
      text += written;
      length -= static_cast<size_t>(written);
    }
  }
}

void Flush(LineSink *sink) {
  Hand(sink, sink->buffer, sink->used);
  sink->used = 0;
}

// Called by the format engine, with the sink in userContext. Flushing first keeps pieces in order:
// with 200 bytes held, a piece of 100 sends the 200 and is then buffered, while one of 300 sends
// the 200 and goes out directly.
int32_t WriteToLine(const char *text, size_t length, FormatContext *context) {
  auto *sink = static_cast<LineSink *>(context->userContext);
  if (sink->used + length > kLineBufferSize) Flush(sink);
  if (length > kLineBufferSize) {
    Hand(sink, text, length);
  } else {
    memcpy(sink->buffer + sink->used, text, length);
    sink->used += length;
  }
  return length > INT32_MAX ? INT32_MAX : static_cast<int32_t>(length);
}

// "[program:pid,category,function@level] ", each piece only when asked for.
int32_t WriteHeader(FormatContext *context, const LogUtilsCategory *category, const char *function,
                    int32_t levelAndOptions) {
  uint32_t flags = category->flags;
  int32_t total = 0;
  auto add = [&total](int32_t count) {
    if (count > 0) total += count;
  };
  if (flags & kLogFlagTime) add(FormatToContext(context, "%N "));
  if (!(flags & kHeaderFlags)) return total;
  // Puts separators only between pieces: program tool, process 42 and category Foo give
  // "[tool:42,Foo] ", and without the program "[42,Foo] ".
  bool something = false;
  add(FormatToContext(context, "["));
  if (flags & kLogFlagProgram) {
    add(FormatToContext(context, "%s", LogUtils_GetProgramName()));
    something = true;
  }
  if (flags & kLogFlagPID) {
    add(FormatToContext(context, "%s%llu", something ? ":" : "", static_cast<unsigned long long>(getpid())));
    something = true;
  }
  if (flags & kLogFlagCategory) {
    add(FormatToContext(context, "%s%s", something ? "," : "", category->name));
    something = true;
  } else if ((flags & kLogFlagPrefix) && category->prefix) {
    add(FormatToContext(context, "%s%.*s", something ? "," : "", category->prefixLength, category->prefix));
    something = true;
  }
  if (function && ((flags & kLogFlagFunction) || (levelAndOptions & kLogOptionFunction))) {
    add(FormatToContext(context, "%s%s", something ? "," : "", function));
    something = true;
  }
  if (flags & kLogFlagLevel) {
    char level[32];
    LogUtils_LevelToText(levelAndOptions & kLogLevelMask, level, sizeof level, false);
    add(FormatToContext(context, "%s%s", something ? "@" : "", level));
  }
  add(FormatToContext(context, "] "));
  return total;
}

// The executable's name, printable ASCII only, without folder and extension.
void ReadProgramName() {
  char path[PATH_MAX];
  // readlink adds no NUL, so one byte is kept back for it. On failure gProgramName keeps its zero
  // bytes and reads as empty.
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return;
  path[length] = '\0';
  const char *name = strrchr(path, '/');
  name = name ? name + 1 : path;
  const char *dot = strrchr(name, '.');
  // Only the last extension goes: "a.b.c" becomes "a.b", while ".tool" is kept whole.
  const char *end = dot && dot != name ? dot : name + strlen(name);
  size_t count = 0;
  for (const char *c = name; c < end && count < sizeof gProgramName - 1; c++) {
    if (*c >= 0x20 && *c <= 0x7E) gProgramName[count++] = *c;
  }
  gProgramName[count] = '\0';
}

}  // namespace

void LogLock() {
  Mutex_Lock(&gLogLock);
}

void LogUnlock() {
  Mutex_Unlock(&gLogLock);
}

int32_t LogUtils_Initialize() {
  if (gInitialized.load(std::memory_order_acquire)) return kNoErr;
  LogLock();
  if (!gInitializing) {
    gInitializing = true;
    NotifyCenter_AddObserver(NotifyCenter_GetDistributedCenter(), nullptr, __LogUtils_ConfigChanged,
                             KVSTR("LogUtils.configChanged"), nullptr);
    KVTypeRef config = Prefs_CopyAppValue(KVSTR("LogUtils.config"), kKVPreferencesCurrentApplication);
    if (KVIsString(config)) LogUtils_ApplyConfigString(config);
    KVRelease(config);
    // Set last, so that a thread skipping the lock finds the preference already applied.
    gInitialized.store(true, std::memory_order_release);
  }
  LogUnlock();
  return kNoErr;
}

bool LogUtils_IsEnabled(LogUtilsCategory *category, int32_t level) {
  if (category == nullptr) return false;
  int32_t threshold = LevelOf(category);
  if (threshold == -1) {
    // Set-up comes first so that the preference's actions are stored before Activate applies them
    // to this category.
    LogUtils_Initialize();
    threshold = Activate(category);
  }
  // Masking drops the option bits: 5000 with kLogOptionDevConsole is 267144 and is compared as
  // 5000.
  return (level & kLogLevelMask) >= threshold;
}

int32_t LogUtils_Log(LogUtilsCategory *category, const char *function, int32_t levelAndOptions,
                     const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = LogUtils_LogV(category, function, levelAndOptions, format, args);
  va_end(args);
  return result;
}

int32_t LogUtils_LogV(LogUtilsCategory *category, const char *function, int32_t levelAndOptions,
                      const char *format, va_list args) {
  if (!LogUtils_IsEnabled(category, levelAndOptions)) return 0;
  if (format == nullptr) return kParamErr;
  // Held from reading the output to the last flush, so the output cannot be reconfigured midway
  // and lines of other threads do not mix in.
  LogLock();
  LineSink sink;
  sink.context = {WriteToLine, nullptr, 0, 0, nullptr, &sink};
  sink.output = category->output;
  sink.level = levelAndOptions & kLogLevelMask;
  sink.console = (levelAndOptions & kLogOptionDevConsole)
                     ? open("/dev/console", O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC)
                     : -1;
  sink.used = 0;
  int32_t header = (levelAndOptions & kLogOptionNoHeader)
                       ? 0
                       : WriteHeader(&sink.context, category, function, levelAndOptions);
  int32_t message = FormatV(&sink.context, format, args);
  Flush(&sink);
  if (sink.console >= 0) close(sink.console);
  LogUnlock();
  if (message < 0) return message;
  // Subtracting avoids signed overflow: a header of 20 and a message of INT32_MAX - 10 give
  // INT32_MAX.
  return message > INT32_MAX - header ? INT32_MAX : header + message;
}

// After the first use only the atomic load is needed. The flag is set even when reading failed, so
// the name then stays empty and is not tried again.
const char *LogUtils_GetProgramName() {
  if (gProgramNameReady.load(std::memory_order_acquire)) return gProgramName;
  Mutex_Lock(&gProgramNameLock);
  if (!gProgramNameReady.load(std::memory_order_relaxed)) {
    ReadProgramName();
    gProgramNameReady.store(true, std::memory_order_release);
  }
  Mutex_Unlock(&gProgramNameLock);
  return gProgramName;
}
