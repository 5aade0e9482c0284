// Logging configuration texts, which other processes can send: the split
// into actions, output texts, level texts and category patterns, the check of
// outside configurations, and applying texts that open no output.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "core/log/log_internal.h"
#include "core/log/log_utils.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

bool Within(const char *p, size_t length, const char *begin, const char *end) {
  return p >= begin && p + length <= end;
}

LogUtilsCategory gFirst{.initLevel = kLogLevelInfo, .name = "Tallyho_Browse"};
LogUtilsCategory gSecond{.initLevel = kLogLevelInfo, .name = "Other"};

const char *const kNames[] = {"", "Tallyho_Browse", "Other", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  // The preferences and the log folder (created by the first check) in a
  // folder of this run only, removed at exit.
  static char folder[] = "/tmp/wd-log-config-fuzz-XXXXXX";
  if (mkdtemp(folder) == nullptr) abort();
  atexit([] { std::filesystem::remove_all(folder); });
  for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "WENDOCK_REGISTRY_DIR"}) {
    setenv(name, folder, 1);
  }
  // Nothing goes to standard error while fuzzing.
  LogUtils_ApplyConfig(".*:level=off");
  LogUtils_IsEnabled(&gFirst, kLogLevelInfo);
  LogUtils_IsEnabled(&gSecond, kLogLevelInfo);
  LogUtils_ApplyConfig(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  const char *begin = text.c_str();
  const char *end = begin + strlen(begin);

  LogActionText *actions = nullptr;
  size_t count = 0;
  bool opensOutput = false;
  if (LogParseConfig(begin, &actions, &count) == 0) {
    for (size_t i = 0; i < count; i++) {
      const LogActionText &action = actions[i];
      Check(Within(action.pattern, action.patternLength, begin, end) &&
            Within(action.name, action.nameLength, begin, end) &&
            Within(action.value, action.valueLength, begin, end));
      std::string pattern(action.pattern, action.patternLength);
      for (const char *name : kNames) LogPatternMatches(pattern.c_str(), name);
      std::string value(action.value, action.valueLength);
      int32_t level = LogUtils_ParseLevel(value.c_str());
      Check(level >= -1);
      char levelText[32];
      LogUtils_LevelToText(level, levelText, sizeof levelText, level % 2 == 0);
      LogFileParameters parameters;
      if (LogOutput_Parse(action.value, action.valueLength, &parameters) == 0 && parameters.path) {
        Check(
            Within(parameters.path, parameters.pathLength, action.value, action.value + action.valueLength));
      }
      opensOutput = opensOutput || std::string(action.name, action.nameLength) == "output";
    }
    free(actions);
  }
  LogUtils_CheckOutsideConfig(begin);
  if (!opensOutput && LogUtils_ApplyConfig(begin) == 0) LogUtils_ApplyConfig(nullptr);
  return 0;
}
