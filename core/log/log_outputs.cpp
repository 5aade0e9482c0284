/*
 * Makes, shares and writes the outputs of the log: standard streams, files that roll, and the
 * system log. LogOutput_FindOrCreate returns the record with the same text or parses the text and
 * adds a new record with a fitting writer. A new record has no users, so LogOutput_Assign must
 * come before the next LogOutput_FreeUnused, which closes those without any. Each file record
 * carries its size, which WriteFile checks to decide when to roll.
 */
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/format/format.h"
#include "core/kv/kv_errors.h"
#include "core/log/log_internal.h"
#include "core/base/os_primitives.h"
#include "core/text/text_chars.h"
#include "core/text/text_utils.h"

namespace {

LogOutput *gOutputs = nullptr;

// Files kept by rolling and backups. The bound keeps a roll, done under the
// facility's lock, to at most that many renames.
constexpr int64_t kMaxFileCount = 1000;
constexpr int32_t kDefaultFileCount = 2;  // the current file and one before it
constexpr size_t kMaxPieceCharacters = 511;
constexpr size_t kCopyBlockSize = 4096;
constexpr uint32_t kSystemLogMessageID = 0x20000001;
const char kRollEndLine[] = "\nLOG ENDED, CONTINUES IN NEXT LOG FILE\n";

bool Is(const char *text, size_t length, const char *word) {
  return CompareTextWithLength(text, length, word) == 0;
}

// Decimal digits only, at most `limit`.
bool ReadCount(const char *text, size_t length, int64_t limit, int64_t *value) {
  if (length == 0) return false;
  int64_t result = 0;
  for (size_t i = 0; i < length; i++) {
    if (!IsAsciiDigit(text[i])) return false;
    int digit = text[i] - '0';
    // Tests result * 10 + digit > limit without computing it, so nothing overflows. With a limit
    // of 1000, 100 followed by 0 passes (100 > 100 is false), and 100 followed by 1 fails (100 >
    // 99).
    if (result > (limit - digit) / 10) return false;
    result = result * 10 + digit;
  }
  *value = result;
  return true;
}

// "<size>[B|K|M][#<count>]"
int32_t ParseRoll(const char *text, size_t length, LogFileParameters *parameters) {
  // "10M#5" gives a size of 10485760 and a count of 5; "500K" gives 512000 and the default count.
  // Units are upper case only, and a unit without digits is refused.
  const char *hash = static_cast<const char *>(memchr(text, '#', length));
  size_t sizeEnd = hash ? static_cast<size_t>(hash - text) : length;
  size_t digits = sizeEnd;
  int64_t unit = 1;
  if (digits > 0) {
    switch (text[digits - 1]) {
      case 'B': digits--; break;
      case 'K': unit = 1024, digits--; break;
      case 'M': unit = 1048576, digits--; break;
      default: break;
    }
  }
  int64_t size = 0;
  int64_t count = kDefaultFileCount;
  // Dividing the limit by the unit keeps size * unit within 64 bits.
  if (!ReadCount(text, digits, INT64_MAX / unit, &size)) return kParamErr;
  if (hash && !ReadCount(hash + 1, length - sizeEnd - 1, kMaxFileCount, &count)) return kParamErr;
  parameters->rollSize = size * unit;
  parameters->rollCount = static_cast<int32_t>(count);
  return kNoErr;
}

// "<path>[#<count>]"
int32_t ParseBackup(const char *text, size_t length, LogFileParameters *parameters) {
  // The last '#' counts, so a path may contain others if a count follows: "/a#b#3" is the path
  // "/a#b" with count 3.
  const char *hash = static_cast<const char *>(memrchr(text, '#', length));
  size_t pathLength = hash ? static_cast<size_t>(hash - text) : length;
  int64_t count = kDefaultFileCount;
  if (hash && !ReadCount(hash + 1, length - pathLength - 1, kMaxFileCount, &count)) return kParamErr;
  if (pathLength == 0) return kParamErr;
  parameters->backupPath = text;
  parameters->backupPathLength = pathLength;
  parameters->backupCount = static_cast<int32_t>(count);
  return kNoErr;
}

// Reads what follows the first semicolon: nothing or a stream's name, or else name=value items
// separated by semicolons.
int32_t ParseFileParameters(const char *text, size_t length, LogFileParameters *parameters) {
  if (length == 0 || Is(text, length, "stderr")) {
    parameters->stream = stderr;
    return kNoErr;
  }
  if (Is(text, length, "stdout")) {
    parameters->stream = stdout;
    return kNoErr;
  }
  bool sawPath = false;
  const char *end = text + length;
  // The test includes end, so a semicolon at the end leads to one more, empty item, which is
  // refused for want of '='.
  for (const char *item = text; item <= end;) {
    const char *itemEnd = static_cast<const char *>(memchr(item, ';', static_cast<size_t>(end - item)));
    if (itemEnd == nullptr) itemEnd = end;
    const char *equals = static_cast<const char *>(memchr(item, '=', static_cast<size_t>(itemEnd - item)));
    if (equals == nullptr) return kParamErr;
    size_t nameLength = static_cast<size_t>(equals - item);
    const char *value = equals + 1;
    size_t valueLength = static_cast<size_t>(itemEnd - value);
    int32_t error = kNoErr;
    if (Is(item, nameLength, "path")) {
      if (valueLength == 0) return kPathMissingErr;
      parameters->path = value;
      parameters->pathLength = valueLength;
      sawPath = true;
    } else if (Is(item, nameLength, "roll")) {
      error = ParseRoll(value, valueLength, parameters);
    } else if (Is(item, nameLength, "backup")) {
      error = ParseBackup(value, valueLength, parameters);
    } else {
      return kUnsupportedErr;
    }
    if (error != kNoErr) return error;
    item = itemEnd + 1;
  }
  // Roll and backup settings mean nothing without a file, so a path is required.
  return sawPath ? kNoErr : kParamErr;
}

// ---- Writers ----

void WriteStream(FILE *stream, const char *text, size_t length) {
  // A file's stream is null after a roll that could not open the new file; its texts are then
  // dropped.
  if (stream == nullptr) return;
  fwrite(text, 1, length, stream);
  fflush(stream);
}

// The caller frees the result, which is null when the text could not be made.
char *PathWithNumber(const char *path, int32_t number) {
  char *text = nullptr;
  return FormatAlloc(&text, "%s.%d", path, number) >= 0 ? text : nullptr;
}

void RemoveNumbered(const char *path, int32_t number) {
  char *name = PathWithNumber(path, number);
  if (name) unlink(name);
  free(name);
}

// path.n -> path.n+1 for n from count - 2 down to 1, after removing
// path.(count - 1); then path -> path.1.
void ShiftNumbered(const char *path, int32_t count) {
  if (count >= 2) RemoveNumbered(path, count - 1);
  // Goes from the highest number down, so that a rename does not overwrite a file still to be
  // moved. With count 4, .3 is removed, then .2 becomes .3 and .1 becomes .2.
  for (int32_t n = count - 2; n >= 1; n--) {
    char *from = PathWithNumber(path, n);
    char *to = PathWithNumber(path, n + 1);
    if (from && to) rename(from, to);
    free(from);
    free(to);
  }
  char *first = PathWithNumber(path, 1);
  if (first) rename(path, first);
  free(first);
}

// Does what it can: a file that does not open or a failed write ends the copy without a report,
// and the roll goes on.
void CopyFile(const char *from, const char *to) {
  FILE *source = fopen(from, "rbe");
  if (source == nullptr) return;
  FILE *target = fopen(to, "wbe");
  if (target != nullptr) {
    char block[kCopyBlockSize];
    size_t count;
    while ((count = fread(block, 1, sizeof block, source)) > 0) {
      if (fwrite(block, 1, count, target) != count) break;
    }
    fclose(target);
  }
  fclose(source);
}

// Appending keeps what the file already holds. Without buffering, the file on disk is complete
// when Roll copies it by name.
FILE *OpenForAppending(const char *path) {
  FILE *stream = fopen(path, "ae");
  if (stream) setvbuf(stream, nullptr, _IONBF, 0);
  return stream;
}

// The backup is copied first, so it does not contain the closing line. The stream is closed before
// the files are renamed, and opening the path again then creates a new file. With a rollCount of
// 2, the old .1 goes and the current file takes its place.
void Roll(LogOutput *output) {
  if (output->backupPath && output->backupCount > 0) {
    ShiftNumbered(output->backupPath, output->backupCount);
    CopyFile(output->path, output->backupPath);
  }
  // The size leaves out the null at the end of the array.
  WriteStream(output->stream, kRollEndLine, sizeof kRollEndLine - 1);
  fclose(output->stream);
  ShiftNumbered(output->path, output->rollCount);
  output->stream = OpenForAppending(output->path);
}

// Only outputs with a path roll; standard streams go straight to the write.
void WriteFile(LogOutput *output, int32_t, const char *text, size_t length) {
  if (output->path && output->stream) {
    output->size += static_cast<int64_t>(length);
    // The text about to be written is already counted. With a rollSize of 100 and 90 bytes in the
    // file, a text of 20 rolls first and goes whole into the new file, whose size is then 20.
    // Reaching the limit exactly does not roll.
    if (output->rollSize > 0 && output->size > output->rollSize) {
      Roll(output);
      output->size = static_cast<int64_t>(length);
    }
  }
  WriteStream(output->stream, text, length);
}

// Pieces of at most 511 bytes, carriage returns as line feeds.
template <typename Sender>
void SendInPieces(const char *text, size_t length, Sender send) {
  // One byte more than a piece, for the null that the system log's %s needs. A text of 1200 bytes
  // goes out as 511, 511 and 178.
  char piece[kMaxPieceCharacters + 1];
  while (length > 0) {
    size_t count = length < kMaxPieceCharacters ? length : kMaxPieceCharacters;
    for (size_t i = 0; i < count; i++) piece[i] = text[i] == '\r' ? '\n' : text[i];
    piece[count] = '\0';
    send(piece, count);
    text += count;
    length -= count;
  }
}

void WriteDebugger(LogOutput *, int32_t, const char *text, size_t length) {
  SendInPieces(text, length, [](const char *piece, size_t count) { WriteStream(stderr, piece, count); });
}

void WriteSystemLog(LogOutput *, int32_t level, const char *text, size_t length) {
  // Levels up to notice become LOG_INFO, those above it up to warning LOG_WARNING, and the rest
  // LOG_ERR.
  int priority = level <= kLogLevelNotice ? LOG_INFO : level <= kLogLevelWarning ? LOG_WARNING : LOG_ERR;
  SendInPieces(text, length, [priority](const char *piece, size_t) {
    // The piece is an argument and not the format, so percent signs in a log text are printed as
    // they are.
    syslog(priority, "[0x%08X] %s", kSystemLogMessageID, piece);
  });
}

char *CopyText(const char *text, size_t length) {
  return text ? strndup(text, length) : nullptr;
}

// Also takes a half-made record: calloc left the fields not yet set at null or false. The caller
// must have unlinked it, or not linked it yet.
void FreeOutput(LogOutput *output) {
  // Standard error and output are not owned and stay open for the rest of the program.
  if (output->ownsStream && output->stream) fclose(output->stream);
  if (output->systemLog) closelog();
  free(output->text);
  free(output->path);
  free(output->backupPath);
  free(output);
}

// On failure it leaves the record as it is, for the caller to free with FreeOutput.
int32_t OpenFile(LogOutput *output, const LogFileParameters &parameters) {
  output->path = CopyText(parameters.path, parameters.pathLength);
  if (output->path == nullptr) return kNoMemoryErr;
  if (parameters.backupPath) {
    output->backupPath = CopyText(parameters.backupPath, parameters.backupPathLength);
    if (output->backupPath == nullptr) return kNoMemoryErr;
  }
  output->rollSize = parameters.rollSize;
  output->rollCount = parameters.rollCount;
  output->backupCount = parameters.backupCount;
  output->stream = OpenForAppending(output->path);
  if (output->stream == nullptr) return kOpenErr;
  // Set before the size is read, so that FreeOutput closes the file if that fails.
  output->ownsStream = true;
  // Starts from the size the file already has, so text from earlier runs counts towards the roll.
  return GetStreamSize(output->stream, &output->size) == 0 ? kNoErr : kOpenErr;
}

}  // namespace

// The kind is the part before the first semicolon, compared without regard to case. The record is
// cleared first, so values not named in the text are zero or null, apart from the two default
// counts.
int32_t LogOutput_Parse(const char *text, size_t length, LogFileParameters *parameters) {
  *parameters = {};
  parameters->rollCount = kDefaultFileCount;
  parameters->backupCount = kDefaultFileCount;
  const char *semicolon = static_cast<const char *>(memchr(text, ';', length));
  size_t kindLength = semicolon ? static_cast<size_t>(semicolon - text) : length;
  if (kindLength == 0) return kTypeErr;
  if (CompareTextNoCase("console", text, kindLength) == 0 ||
      CompareTextNoCase("file", text, kindLength) == 0) {
    parameters->kind = kLogOutputStream;
    if (semicolon == nullptr) {
      parameters->stream = stderr;
      return kNoErr;
    }
    return ParseFileParameters(semicolon + 1, length - kindLength - 1, parameters);
  }
  // For this kind and the next, anything after the semicolon is ignored.
  if (CompareTextNoCase("WindowsDebugger", text, kindLength) == 0) {
    parameters->kind = kLogOutputDebugger;
    return kNoErr;
  }
  if (CompareTextNoCase("WindowsEventLog", text, kindLength) == 0) {
    parameters->kind = kLogOutputSystemLog;
    return kNoErr;
  }
  return kParamErr;
}

int32_t LogOutput_FindOrCreate(const char *text, size_t length, LogOutput **result) {
  for (LogOutput *output = gOutputs; output; output = output->next) {
    if (CompareTextWithLength(text, length, output->text) == 0) {
      *result = output;
      return kNoErr;
    }
  }
  LogFileParameters parameters;
  int32_t error = LogOutput_Parse(text, length, &parameters);
  if (error != kNoErr) return error;
  auto *output = static_cast<LogOutput *>(calloc(1, sizeof(LogOutput)));
  if (output == nullptr) return kNoMemoryErr;
  output->text = CopyText(text, length);
  if (output->text == nullptr) error = kNoMemoryErr;
  if (error == kNoErr) {
    switch (parameters.kind) {
      case kLogOutputStream:
        output->write = WriteFile;
        output->stream = parameters.stream;
        if (parameters.path) error = OpenFile(output, parameters);
        break;
      case kLogOutputDebugger: output->write = WriteDebugger; break;
      case kLogOutputSystemLog:
        output->write = WriteSystemLog;
        // The name passed to openlog must stay valid, as the C library keeps the pointer and not a
        // copy.
        closelog();
        openlog(LogUtils_GetProgramName(), LOG_PID, LOG_USER);
        output->systemLog = true;
        break;
    }
  }
  // The record is not in the list yet, so it can be freed directly.
  if (error != kNoErr) {
    FreeOutput(output);
    return error;
  }
  output->next = gOutputs;
  gOutputs = output;
  *result = output;
  return kNoErr;
}

// An output that loses its last user stays in the list until LogOutput_FreeUnused, so categories
// can be moved one after another without a file being closed and opened again in between.
void LogOutput_Assign(LogUtilsCategory *category, LogOutput *output) {
  if (category->output == output) return;
  if (output) output->userCount++;
  if (category->output) category->output->userCount--;
  category->output = output;
}

void LogOutput_FreeUnused() {
  // Holding the address of the link lets the first record be removed in the same way as any other.
  for (LogOutput **link = &gOutputs; *link;) {
    LogOutput *output = *link;
    if (output->userCount > 0) {
      link = &output->next;
      continue;
    }
    *link = output->next;
    FreeOutput(output);
  }
}
