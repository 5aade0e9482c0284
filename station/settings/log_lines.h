// The station's log buffer (logm: NUL-separated syslog lines) as parsed log
// lines {"LOGS_DATE_COL", "LOGS_SEV_COL", "LOGS_MESSAGE_COL"}. Same thread
// rules as the objects touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/kv/kv_object.h"
#include "station/handle/base_station_handle.h"

// Above this many entries, the seen-lines dictionary forgets the lines that
// are no longer in the station's buffer.
inline constexpr int32_t kSeenLogLinesLimit = 2048;
// Messages are cut to at most this many bytes, on a character boundary.
inline constexpr size_t kLogMessageLimit = 1023;

// A new parsed log line of "<priority>Mmm dd hh:mm:ss host prog: message":
// the severity is the priority modulo 8, the date the 15 characters after
// '>', the message the text after the first ": " from 17 characters after
// '>'. Null for a null line, a priority of more than three digits, a date
// that does not begin with a month name, or no or an empty message.
KVTypeRef Settings_ParseLogLine(const char *line);

// Appends to a new array the parsed lines of the log buffer (data or string)
// whose text is not yet a key of seenLines, and records them there. kBadArgumentErr for a
// null argument, kObjectErr when an object cannot be made, kTypeErr for a buffer of
// another class; on error nothing is handed out.
int32_t CollectNewLogLines(KVTypeRef logBuffer, KVTypeRef seenLines, KVTypeRef *outLines);

// Reads the station's log buffer through the handle's session and hands out
// its new lines as CollectNewLogLines does, with seenLock (when given) held
// around the use of seenLines but not the read. kBadArgumentErr for a null
// argument or a handle without a session; the read's error.
int32_t Settings_ReadNewLogLines(BaseStationHandle *handle, KVTypeRef seenLines, KVTypeRef *outLines,
                                 std::mutex *seenLock = nullptr);
