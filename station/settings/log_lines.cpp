/*
 * Turns the station's syslog buffer into parsed lines and hands out the ones not seen before. The
 * buffer is fetched, split at NULs, and each line is parsed; a line that parses and whose full
 * text is not yet a key of seenLines is recorded there and appended to the result. The caller
 * keeps seenLines between calls, since it is the sole memory of what was handed out. When it grows
 * past its limit it is cut back to the lines still in the buffer.
 */
#include "station/settings/log_lines.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/text/text_utf8.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"

namespace {

constexpr char kMonths[] = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
// The digits sit at positions 1 to 3, so "<999>" with '>' at 4 is the longest priority accepted.
constexpr size_t kMaxPriorityEnd = 4;  // '>' at most this far after '<'
constexpr size_t kDateLength = 15;
// The date fills positions 0 to 14 and a space 15, so the host starts at 16 and the search for ":
// " begins past the time.
constexpr size_t kMessageSearchOffset = 17;
constexpr int kSeverityCount = 8;

bool StartsWithMonth(std::string_view text) {
  if (text.size() < 3) return false;
  // Steps by whole names, so letters that straddle two months, such as "ANF", do not match.
  for (size_t month = 0; month + 3 <= sizeof kMonths - 1; month += 3) {
    bool same = true;
    for (size_t i = 0; i < 3 && same; ++i) {
      same = toupper(static_cast<unsigned char>(text[i])) == kMonths[month + i];
    }
    if (same) return true;
  }
  return false;
}

// The buffer's lines: NUL-separated, the last one may end at the end.
std::vector<std::string_view> SplitLines(const char *bytes, size_t length) {
  // The views point into bytes, which must outlive them. A NUL at the very end adds no empty line,
  // but two in a row do: "a", NUL, NUL, "b" gives "a", "" and "b".
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < length) {
    const void *nul = memchr(bytes + start, '\0', length - start);
    size_t end = nul == nullptr ? length : static_cast<size_t>(static_cast<const char *>(nul) - bytes);
    lines.emplace_back(bytes + start, end - start);
    start = end + 1;
  }
  return lines;
}

// Removes the keys of seenLines that are not among the buffer's lines.
void ForgetLinesNotIn(KVTypeRef seenLines, const std::unordered_set<std::string_view> &current) {
  KVDictionaryIterator *iterator = nullptr;
  if (KVDictionaryIteratorCreate(seenLines, &iterator) != 0) return;
  std::vector<KVTypeRef> stale;
  KVTypeRef key = nullptr;
  while (KVDictionaryIteratorNext(iterator, &key, nullptr)) {
    const char *text = KVStringGetCStringPtr(key, kKVStringEncodingUTF8);
    // Keys are gathered first and removed after the walk, so the dictionary does not change under
    // its iterator; the extra reference keeps each key alive through its own removal.
    if (text == nullptr || current.count(text) == 0) stale.push_back(KVRetain(key));
  }
  free(iterator);
  for (KVTypeRef staleKey : stale) {
    KVDictionaryRemoveValue(seenLines, staleKey);
    KVRelease(staleKey);
  }
}

int32_t Collect(const char *bytes, size_t length, KVTypeRef seenLines, KVTypeRef lines) {
  std::vector<std::string_view> texts = SplitLines(bytes, length);
  for (std::string_view text : texts) {
    KVOwned line(CreateKeyString(std::string(text)));
    if (line.get() == nullptr) return kObjectErr;
    const char *lineText = KVStringGetCStringPtr(line.get(), kKVStringEncodingUTF8);
    KVOwned parsed(Settings_ParseLogLine(lineText));
    // The key is the whole text, date included: a repeated message with a new time is new, while
    // identical lines in one buffer yield one entry. Lines that do not parse are not recorded.
    if (parsed.get() == nullptr || KVDictionaryContainsKey(seenLines, line.get())) continue;
    int32_t err = KVDictionarySetValue(seenLines, line.get(), parsed.get());
    if (err == 0) err = KVArrayAppendValue(lines, parsed.get());
    if (err != 0) return err;
  }
  // Runs after the loop, when the buffer's parsed lines are recorded; keeping those stops the next
  // read from handing them out again. The count can stay above the limit if the buffer itself
  // holds more.
  if (KVDictionaryGetCount(seenLines) > kSeenLogLinesLimit) {
    ForgetLinesNotIn(seenLines, std::unordered_set<std::string_view>(texts.begin(), texts.end()));
  }
  return 0;
}

}  // namespace

// For "<30>Jan  5 12:34:56 host prog: up" the '>' is at 3, the severity is 30 % 8 = 6 and the date
// "Jan  5 12:34:56"; in the text after '>' the ": " is found at 25, which leaves the message "up".
KVTypeRef Settings_ParseLogLine(const char *line) {
  if (line == nullptr || line[0] != '<') return nullptr;
  std::string_view text(line);
  size_t close = text.find('>', 1);
  if (close == std::string_view::npos || close > kMaxPriorityEnd || close == 1) return nullptr;
  int priority = 0;
  for (size_t i = 1; i < close; ++i) {
    if (!isdigit(static_cast<unsigned char>(text[i]))) return nullptr;
    priority = priority * 10 + (text[i] - '0');
  }
  std::string_view rest = text.substr(close + 1);
  if (rest.size() < kDateLength || !StartsWithMonth(rest)) return nullptr;
  if (rest.size() < kMessageSearchOffset) return nullptr;
  size_t separator = rest.find(": ", kMessageSearchOffset);
  if (separator == std::string_view::npos) return nullptr;
  std::string_view message = rest.substr(separator + 2);
  message = message.substr(0, UTF8TruncatedLength(message.data(), message.size(), kLogMessageLimit));
  if (message.empty()) return nullptr;

  // Copied into strings because a view carries no terminator and the %s arguments need one.
  std::string date(rest.substr(0, kDateLength));
  std::string body(message);
  char severity[2] = {static_cast<char>('0' + priority % kSeverityCount), '\0'};
  KVTypeRef parsed = nullptr;
  if (KVCreateFormatted(nullptr, &parsed, "{LOGS_DATE_COL=%sLOGS_SEV_COL=%sLOGS_MESSAGE_COL=%s}",
                        date.c_str(), severity, body.c_str()) != 0) {
    return nullptr;
  }
  return parsed;
}

int32_t CollectNewLogLines(KVTypeRef logBuffer, KVTypeRef seenLines, KVTypeRef *outLines) {
  if (logBuffer == nullptr || seenLines == nullptr || outLines == nullptr) return kBadArgumentErr;
  KVOwned lines(KVArrayCreateStandard());
  if (lines.get() == nullptr) return kObjectErr;
  int32_t err = 0;
  KVTypeID type = KVGetTypeID(logBuffer);
  if (type == kKVDataTypeID) {
    const uint8_t *bytes = KVDataGetBytePtr(logBuffer);
    size_t length = static_cast<size_t>(KVDataGetLength(logBuffer));
    // A data object without bytes counts as an empty log and gives an empty array.
    err =
        bytes == nullptr ? 0 : Collect(reinterpret_cast<const char *>(bytes), length, seenLines, lines.get());
  } else if (type == kKVStringTypeID) {
    const char *text = KVStringGetCStringPtr(logBuffer, kKVStringEncodingUTF8);
    err = text == nullptr ? kObjectErr : Collect(text, strlen(text), seenLines, lines.get());
  } else {
    err = kTypeErr;
  }
  if (err != 0) return err;
  *outLines = lines.release();
  return 0;
}

int32_t Settings_ReadNewLogLines(BaseStationHandle *handle, KVTypeRef seenLines, KVTypeRef *outLines,
                                 std::mutex *seenLock) {
  if (handle == nullptr || seenLines == nullptr || outLines == nullptr) return kBadArgumentErr;
  uint8_t *bytes = nullptr;
  size_t size = 0;
  // Read before the lock is taken, so a slow station does not hold up other users of seenLines.
  int32_t err = BaseStationHandle_FetchLogData(handle, &bytes, &size);
  if (err != 0) return err;
  // Replies are bounded far below 2 GiB, so the length fits.
  KVOwned buffer(KVDataCreate(nullptr, bytes, static_cast<int32_t>(size)));
  free(bytes);
  if (buffer.get() == nullptr) return kObjectErr;
  if (seenLock == nullptr) return CollectNewLogLines(buffer.get(), seenLines, outLines);
  std::lock_guard hold(*seenLock);
  return CollectNewLogLines(buffer.get(), seenLines, outLines);
}
