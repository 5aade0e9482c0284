/*
 * Keeps a list of pattern:name=value actions and applies them to the log categories.
 * LogUtils_ApplyConfig splits a text with LogParseConfig, makes its outputs, stores its actions
 * and then runs the whole list through LogApplyStoredActions. Because the list stays, the same
 * function can later give a single category the settings that earlier texts asked for. The list,
 * the categories and the outputs are shared state, so the lock is held from the parse until unused
 * outputs are freed.
 */
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "core/format/format.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_string.h"
#include "core/log/log_internal.h"
#include "core/text/text_utils.h"

namespace {

// Owns its three strings, which FreeAction releases.
struct StoredAction {
  char *pattern;
  char *name;
  char *value;
};

// In the order first given; at most kLogMaxStoredActions.
StoredAction *gActions = nullptr;
size_t gActionCount = 0;
size_t gActionCapacity = 0;

// One pattern character together with the star that may follow it: "a.*" becomes two items, a
// plain 'a' and a repeated item that takes any character.
struct PatternItem {
  char c;
  bool any;
  bool repeated;
};

struct FlagName {
  const char *name;
  uint32_t flag;
};

constexpr FlagName kFlagNames[] = {
    {"time", kLogFlagTime},         {"pid", kLogFlagPID},     {"program", kLogFlagProgram},
    {"category", kLogFlagCategory}, {"level", kLogFlagLevel}, {"prefix", kLogFlagPrefix},
    {"function", kLogFlagFunction},
};

// Also takes an action whose strings were only partly allocated, as free accepts null.
void FreeAction(StoredAction *action) {
  free(action->pattern);
  free(action->name);
  free(action->value);
}

// Empties the list only. Categories keep the level, flags and output they were given before.
void FreeAllActions() {
  for (size_t i = 0; i < gActionCount; i++) FreeAction(&gActions[i]);
  free(gActions);
  gActions = nullptr;
  gActionCount = 0;
  gActionCapacity = 0;
}

// Replaces the value of an action with the same pattern and name, ignoring case, or else appends a
// new one.
int32_t StoreAction(const LogActionText &text) {
  char *value = strndup(text.value, text.valueLength);
  if (value == nullptr) return kNoMemoryErr;
  for (size_t i = 0; i < gActionCount; i++) {
    StoredAction &action = gActions[i];
    // A repeated action keeps its old place. After "a:level=info,b:level=error", a new
    // "a:level=max" is still applied before b's, so b's level wins for a category that both
    // patterns select.
    if (CompareTextNoCase(action.pattern, text.pattern, text.patternLength) == 0 &&
        CompareTextNoCase(action.name, text.name, text.nameLength) == 0) {
      free(action.value);
      action.value = value;
      return kNoErr;
    }
  }
  // A full list drops its oldest action to make room for the new one at the end.
  if (gActionCount == kLogMaxStoredActions) {
    FreeAction(&gActions[0]);
    memmove(gActions, gActions + 1, (gActionCount - 1) * sizeof(StoredAction));
    gActionCount--;
  }
  if (gActionCount == gActionCapacity) {
    size_t capacity = gActionCapacity ? gActionCapacity * 2 : 8;
    auto *actions = static_cast<StoredAction *>(realloc(gActions, capacity * sizeof(StoredAction)));
    // The old block is still valid when realloc fails, so the list stays as it was and only the
    // new value is freed.
    if (actions == nullptr) {
      free(value);
      return kNoMemoryErr;
    }
    gActions = actions;
    gActionCapacity = capacity;
  }
  StoredAction action = {strndup(text.pattern, text.patternLength), strndup(text.name, text.nameLength),
                         value};
  // The action already holds value, so FreeAction releases that too.
  if (action.pattern == nullptr || action.name == nullptr) {
    FreeAction(&action);
    return kNoMemoryErr;
  }
  gActions[gActionCount++] = action;
  return kNoErr;
}

// ---- Applying ----

uint32_t ParseFlags(const char *value) {
  // Names are read from left to right and "none" clears those before it: "time;none;pid" leaves
  // only the pid flag. Unknown names add nothing, and an empty value gives no flags.
  uint32_t flags = 0;
  while (*value != '\0') {
    const char *end = strchr(value, ';');
    size_t length = end ? static_cast<size_t>(end - value) : strlen(value);
    if (CompareTextWithLength(value, length, "none") == 0) flags = 0;
    for (const FlagName &flag : kFlagNames) {
      if (CompareTextWithLength(value, length, flag.name) == 0) flags |= flag.flag;
    }
    value += length;
    if (*value == ';') value++;
  }
  return flags;
}

// The prefix is the category name up to its first underscore, or all of it: "Net_Http" gives
// length 3. It points into the name and has no null at its end, so it must be used with
// prefixLength.
void SetPrefix(LogUtilsCategory *category) {
  if (!(category->flags & kLogFlagPrefix)) return;
  const char *underscore = strchr(category->name, '_');
  category->prefix = category->name;
  category->prefixLength =
      static_cast<int32_t>(underscore ? underscore - category->name : strlen(category->name));
}

bool Selects(const StoredAction &action, LogUtilsCategory *category, LogUtilsCategory *only) {
  return (only == nullptr || category == only) && LogPatternMatches(action.pattern, category->name);
}

// The categories an application reaches: one being set up, or all active.
#define FOR_EACH_CATEGORY(category, only)                                       \
  for (LogUtilsCategory *category = (only) ? (only) : gLogCategories; category; \
       category = (only) ? nullptr : category->next)

}  // namespace

// The match runs over the set of pattern positions reached, so its cost is at
// most pattern length times name length, whatever the pattern.
bool LogPatternMatches(const char *pattern, const char *name) {
  // The anchors are taken off first, so the items below hold just what has to match characters.
  bool anchoredStart = pattern[0] == '^';
  if (anchoredStart) pattern++;
  size_t length = strlen(pattern);
  bool anchoredEnd = length > 0 && pattern[length - 1] == '$';
  if (anchoredEnd) length--;

  // The items, and two sets of reached positions (0 to count), in one block.
  auto *items = static_cast<PatternItem *>(malloc(length * sizeof(PatternItem) + 2 * (length + 1)));
  // Without memory the pattern counts as not matching.
  if (items == nullptr) return false;
  size_t count = 0;
  for (size_t i = 0; i < length; i++) {
    // The star is consumed with the character before it. A star in first place has none before it
    // and stands for itself.
    bool repeated = i + 1 < length && pattern[i + 1] == '*';
    items[count++] = {pattern[i], pattern[i] == '.', repeated};
    if (repeated) i++;
  }
  // Each set needs count + 1 entries; count is at most length, so both fit in the block.
  auto *reached = reinterpret_cast<bool *>(items + length);
  bool *next = reached + count + 1;

  // Adds a position and every one behind repeated items that may match nothing.
  auto add = [&](bool *set, size_t position) {
    // A position already in the set ends the walk, since those behind it were added with it. For
    // "a*b*c", adding 0 also adds 1 and 2, as both starred items may match nothing.
    for (; !set[position]; position++) {
      set[position] = true;
      if (position == count || !items[position].repeated) break;
    }
  };
  memset(reached, 0, count + 1);
  add(reached, 0);
  // An empty pattern, or one made of starred items, matches before any character is read, unless
  // '$' asks for the end of the name.
  bool matched = reached[count] && !anchoredEnd;
  for (const char *c = name; *c != '\0' && !matched; c++) {
    memset(next, 0, count + 1);
    for (size_t position = 0; position < count; position++) {
      if (!reached[position]) continue;
      const PatternItem &item = items[position];
      if (!item.any && item.c != *c) continue;
      // A repeated item stays where it is to take more characters, and add also goes past it. With
      // "^ab*$" and "abb", the set goes from {0} to {1,2} and stays {1,2} for both b's; 2 is the
      // end, so the name matches.
      add(next, item.repeated ? position : position + 1);
    }
    // Without '^' a match may also begin at the next character.
    if (!anchoredStart) add(next, 0);
    memcpy(reached, next, count + 1);
    if (reached[count] && !anchoredEnd) matched = true;
  }
  // With '$' only the set left after the last character counts.
  if (reached[count]) matched = true;
  free(items);
  return matched;
}

// Goes through the list once for levels, once for flags and once for outputs. Within a pass, a
// later action overrides an earlier one for the categories both select.
int32_t LogApplyStoredActions(LogUtilsCategory *only) {
  for (size_t i = 0; i < gActionCount; i++) {
    const StoredAction &action = gActions[i];
    if (strcmp(action.name, "level") != 0) continue;
    int32_t level = LogUtils_ParseLevel(action.value);
    // A level that cannot be parsed leaves the categories as they are.
    if (level < 0) continue;
    FOR_EACH_CATEGORY(category, only) {
      if (Selects(action, category, only))
        std::atomic_ref<int32_t>(category->level).store(level, std::memory_order_release);
    }
  }
  for (size_t i = 0; i < gActionCount; i++) {
    const StoredAction &action = gActions[i];
    if (strcmp(action.name, "flags") != 0) continue;
    uint32_t flags = ParseFlags(action.value);
    FOR_EACH_CATEGORY(category, only) {
      if (!Selects(action, category, only)) continue;
      category->flags = flags;
      SetPrefix(category);
    }
  }
  // An output that cannot be made (its file went away since) is skipped;
  // the others still apply.
  int32_t firstError = kNoErr;
  for (size_t i = 0; i < gActionCount; i++) {
    const StoredAction &action = gActions[i];
    if (strcmp(action.name, "output") != 0) continue;
    LogOutput *output = nullptr;
    bool looked = false;
    FOR_EACH_CATEGORY(category, only) {
      if (!Selects(action, category, only)) continue;
      // The output is looked up at the first category selected, so an action that selects none
      // opens no file here. A failed lookup is not repeated, and the categories keep their present
      // output.
      if (!looked) {
        looked = true;
        int32_t error = LogOutput_FindOrCreate(action.value, strlen(action.value), &output);
        if (error != kNoErr && firstError == kNoErr) firstError = error;
      }
      if (output) LogOutput_Assign(category, output);
    }
  }
  // This has to wait until the assignments are done: a new output has no users before them, and an
  // old one may lose its last user through them.
  LogOutput_FreeUnused();
  return firstError;
}

int32_t LogParseConfig(const char *config, LogActionText **result, size_t *resultCount) {
  size_t count = 1;
  // One action more than there are commas. An empty text thus counts as one action, which is then
  // refused as malformed.
  for (const char *c = config; *c != '\0'; c++) count += *c == ',';
  auto *actions = static_cast<LogActionText *>(malloc(count * sizeof(LogActionText)));
  if (actions == nullptr) return kNoMemoryErr;
  const char *action = config;
  for (size_t i = 0; i < count; i++) {
    const char *end = strchr(action, ',');
    if (end == nullptr) end = action + strlen(action);
    // The split is at the first colon and the first '=' after it, so the value may contain both:
    // "net:output=file;path=/a" gives the value "file;path=/a". A comma always ends the action.
    const char *colon = static_cast<const char *>(memchr(action, ':', static_cast<size_t>(end - action)));
    const char *equals =
        colon ? static_cast<const char *>(memchr(colon, '=', static_cast<size_t>(end - colon))) : nullptr;
    // An empty pattern or value is accepted; an empty pattern selects every category.
    if (colon == nullptr || colon + 1 == end || equals == nullptr) {
      free(actions);
      return kMalformedErr;
    }
    actions[i] = {action,     static_cast<size_t>(colon - action),
                  colon + 1,  static_cast<size_t>(equals - colon - 1),
                  equals + 1, static_cast<size_t>(end - equals - 1)};
    // After the last action this points past the terminating null, but the loop ends before it is
    // read.
    action = end + 1;
  }
  *result = actions;
  *resultCount = count;
  return kNoErr;
}

// Null forgets the stored actions without touching the categories. Any other text is added to what
// is stored.
int32_t LogUtils_ApplyConfig(const char *config) {
  LogUtils_Initialize();
  LogLock();
  int32_t error = kNoErr;
  if (config == nullptr) {
    FreeAllActions();
  } else {
    LogActionText *actions = nullptr;
    size_t count = 0;
    error = LogParseConfig(config, &actions, &count);
    // Outputs are made before anything is stored, so that a text with an
    // output that cannot be made changes nothing.
    for (size_t i = 0; error == kNoErr && i < count; i++) {
      LogOutput *output = nullptr;
      // The record itself is not needed here. It stays in the list of outputs, where the lookup by
      // the same text in LogApplyStoredActions finds it.
      if (CompareTextWithLength(actions[i].name, actions[i].nameLength, "output") == 0) {
        error = LogOutput_FindOrCreate(actions[i].value, actions[i].valueLength, &output);
      }
    }
    for (size_t i = 0; error == kNoErr && i < count; i++) error = StoreAction(actions[i]);
    free(actions);
    if (error == kNoErr) {
      error = LogApplyStoredActions(nullptr);
    } else {
      // Outputs made before the failure have no users yet and are closed again.
      LogOutput_FreeUnused();
    }
  }
  LogUnlock();
  return error;
}

int32_t LogUtils_ApplyConfigString(KVTypeRef config) {
  if (!KVIsString(config)) return kTypeErr;
  const char *text = KVStringGetCStringPtr(config, kKVStringEncodingUTF8);
  // An empty string changes nothing. It is not passed on as null, which would clear the stored
  // actions.
  if (text == nullptr || *text == '\0') return kNoErr;
  return LogUtils_ApplyConfig(text);
}

// Collects the whole listing in one buffer and logs it as a single message. The lock is held
// throughout so that the lists cannot change meanwhile; being recursive, it allows the log call
// inside.
void __LogUtils_Show() {
  LogUtils_Initialize();
  LogLock();
  FormatContext text = {FormatWriteToGrowingBuffer, nullptr, 0, 0, nullptr, nullptr};
  int32_t error =
      FormatToContext(&text, "=== LogUtils (pid %llu) ===\n", static_cast<unsigned long long>(getpid()));
  for (LogUtilsCategory *category = gLogCategories; error >= 0 && category; category = category->next) {
    char level[32];
    char initLevel[32];
    error = FormatToContext(
        &text,
        "  *** Category %'-26s  level %-12s  flags 0x%08X  output %'-15s  initLevel %-12s  initConfig '%s'\n",
        category->name, LogUtils_LevelToText(category->level, level, sizeof level, true), category->flags,
        category->output ? category->output->text : "",
        LogUtils_LevelToText(category->initLevel, initLevel, sizeof initLevel, true),
        category->initConfig ? category->initConfig : "");
  }
  for (size_t i = 0; error >= 0 && i < gActionCount; i++) {
    error = FormatToContext(&text, "  *** Action %s:%s=%s\n", gActions[i].pattern, gActions[i].name,
                            gActions[i].value);
  }
  // Appends the one null byte of "", because the buffer is logged with %s.
  if (error >= 0) error = FormatWriteToGrowingBuffer("", 1, &text);
  if (error >= 0) {
    LogUtils_Log(&gLogUtilsCategory, "__LogUtils_Show", kLogLevelInfo, "%s", text.buffer);
  } else {
    LogUtils_Log(&gLogUtilsCategory, "__LogUtils_Show", kLogLevelError, "### LogUtils show failed: %d\n",
                 error);
  }
  free(text.buffer);
  LogUnlock();
}
