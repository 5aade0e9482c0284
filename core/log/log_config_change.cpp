// Configurations that come from other processes. Any local process can send
// one, so a file output it names must lie inside the program's log folder;
// otherwise a sender could make the program append to and rename any file
// the user can write.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/stores/data_folders.h"
#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/log/log_internal.h"
#include "core/stores/prefs.h"
#include "core/text/text_utils.h"

namespace {

// An absolute path below the folder (which ends in '/'), naming a file, with
// no "." or ".." level.
bool IsInsideFolder(const char *path, size_t length, const char *folder, size_t folderLength) {
  // The folder itself is refused too, as the path must be longer. With the folder "/logs/", the
  // path "/logs2/a" fails the comparison because the folder's last slash is part of it.
  if (folderLength == 0 || length <= folderLength || memcmp(path, folder, folderLength) != 0) return false;
  const char *end = path + length;
  // Goes level by level after the leading slash, comparing whole levels: "/logs/../a" is refused
  // at "..", while a name like "a..b" passes.
  for (const char *level = path + 1; level <= end;) {
    const char *slash = static_cast<const char *>(memchr(level, '/', static_cast<size_t>(end - level)));
    if (slash == nullptr) slash = end;
    size_t levelLength = static_cast<size_t>(slash - level);
    if (CompareTextWithLength(level, levelLength, ".") == 0 ||
        CompareTextWithLength(level, levelLength, "..") == 0) {
      return false;
    }
    level = slash + 1;
  }
  // A slash at the end would name a folder, not a file.
  return path[length - 1] != '/';
}

// An output that does not parse opens nothing (applying it fails).
int32_t CheckOutput(const char *text, size_t length, const char *folder, size_t folderLength) {
  LogFileParameters parameters;
  if (LogOutput_Parse(text, length, &parameters) != kNoErr) return kNoErr;
  // The path is null for standard streams, the debugger and the system log, so these need no
  // folder.
  if (parameters.path && !IsInsideFolder(parameters.path, parameters.pathLength, folder, folderLength)) {
    return kParamErr;
  }
  // Backups are written and renamed as well, so their path has to meet the same rule.
  if (parameters.backupPath &&
      !IsInsideFolder(parameters.backupPath, parameters.backupPathLength, folder, folderLength)) {
    return kParamErr;
  }
  return kNoErr;
}

}  // namespace

// Returns the full length without the null, even when the buffer is null or too small. A caller
// can ask for the length first and then allocate one byte more. 0 means the folder could not be
// given as UTF-8.
size_t LogUtils_GetLogFolder(char *buffer, size_t size) {
  std::u16string wide;
  GetDataFolder(nullptr, u"Logs", &wide);
  std::string folder;
  if (!FolderPathToUTF8(wide.c_str(), &folder)) folder.clear();
  if (buffer && size > 0) StrLCopy(buffer, folder.c_str(), size);
  size_t length = folder.size();
  return length;
}

int32_t LogUtils_CheckOutsideConfig(const char *config) {
  // Null is refused because LogUtils_ApplyConfig would take it as an order to clear the stored
  // actions.
  if (config == nullptr) return kParamErr;
  if (*config == '\0') return kNoErr;
  LogActionText *actions = nullptr;
  size_t count = 0;
  int32_t error = LogParseConfig(config, &actions, &count);
  if (error != kNoErr) return error;
  char *folder = nullptr;
  size_t folderLength = LogUtils_GetLogFolder(nullptr, 0);
  if (folderLength > 0) {
    folder = static_cast<char *>(malloc(folderLength + 1));
    if (folder) folderLength = LogUtils_GetLogFolder(folder, folderLength + 1);
  }
  for (size_t i = 0; error == kNoErr && i < count; i++) {
    if (CompareTextWithLength(actions[i].name, actions[i].nameLength, "output") != 0) continue;
    // When the folder is unknown or memory ran out, the length passed is 0 and IsInsideFolder
    // refuses each path.
    error = CheckOutput(actions[i].value, actions[i].valueLength, folder ? folder : "",
                        folder ? folderLength : 0);
  }
  free(folder);
  free(actions);
  return error;
}

// Checks the text, applies it, logs the resulting state and saves the text if asked to.
void LogUtils_HandleConfigChange(KVTypeRef userInfo) {
  LogUtils_Initialize();
  KVTypeRef config = KVDictionaryGetValue(userInfo, KVSTR("LogUtils.config"));
  if (KVIsString(config)) {
    LogUtils_Log(&gLogUtilsCategory, __func__, kLogLevelNotice, "*** LogUtils ConfigChanged: '%@'\n", config);
    int32_t error = LogUtils_CheckOutsideConfig(KVStringGetCStringPtr(config, kKVStringEncodingUTF8));
    // Only kParamErr ends the work here. A malformed text goes to the other branch, where it is
    // not applied but its error and the present state are logged.
    if (error == kParamErr) {
      LogUtils_Log(&gLogUtilsCategory, __func__, kLogLevelError,
                   "### LogUtils ConfigChanged ERROR: file outputs must be inside the log folder\n");
    } else {
      // LogUtils_ApplyConfig takes the lock again inside, which works because it is recursive.
      LogLock();
      if (error == kNoErr) error = LogUtils_ApplyConfigString(config);
      LogUnlock();
      if (error != kNoErr) {
        LogUtils_Log(&gLogUtilsCategory, __func__, kLogLevelError, "### LogUtils ConfigChanged ERROR: %d\n",
                     error);
      }
      __LogUtils_Show();
      // A text is saved only after it passed the check and was applied without error, so a refused
      // one does not reach the preferences.
      if (error == kNoErr && KVDictionaryGetValue(userInfo, KVSTR("LogUtils.persistent")) == kKVBooleanTrue) {
        Prefs_SetAppValue(KVSTR("LogUtils.config"), config, kKVPreferencesCurrentApplication);
      }
    }
  } else if (config) {
    LogUtils_Log(&gLogUtilsCategory, __func__, kLogLevelError,
                 "### LogUtils ConfigChanged ERROR: bad config type...should be KVString\n");
  }
  // Asking for the listing works with or without a configuration in the same message.
  if (KVDictionaryGetValue(userInfo, KVSTR("LogUtils.show")) == kKVBooleanTrue) __LogUtils_Show();
}

void __LogUtils_ConfigChanged(NotifyCenterRef, void *, KVStringRef, KVTypeRef, KVTypeRef userInfo) {
  LogUtils_HandleConfigChange(userInfo);
}
