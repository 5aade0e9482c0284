// The update check: the update thread sleeps until a check is due (one
// interval after the last, plus 0 to kUpdateJitterSeconds), fetches the
// signed catalogue (and on the maker's network, when the administration
// program asks for it, the internal one merged in), matches it against the
// stations and hands the matches to the GUI thread, which opens
// "wdupdate://update" for the due ones. The thread never touches a window.
#pragma once

#include <cstdint>

#include "core/kv/kv.h"

constexpr int32_t kMinimumUpdateIntervalSeconds = 600;
constexpr int32_t kUpdateJitterSeconds = 600;

// The number preference of the agent's domain cut to 32 bits; 0 and
// *valid false when it is missing or no number. valid may be null.
int32_t Prefs_GetAgentIntegerValue(KVStringRef key, bool *valid);

// Seconds from now until a check is due: last + interval - now, at least 0,
// in 64 bits.
int64_t NextUpdateCheckDelay(int64_t last, int32_t interval, int64_t now);

// The update thread's function, until the stop flag is set.
void UpdateThreadMain(void *unused);

// One check, on the update thread. The fetch's error, kTypeErr for a
// catalogue that is not a dictionary, the match's error.
int32_t CheckForFirmwareUpdates();

// Both bodies, the signature checked with that key, the body parsed.
// *catalogue is new (the caller releases it). HTTPGet's errors (a stop of
// the update thread ends a transfer), the signature check's, kNoMemoryErr,
// kFormatErr for a body that is no property list.
int32_t FetchVerifiedCatalogue(const char *url, const char *signatureUrl, uint32_t keySelector,
                               KVTypeRef *catalogue);

// GUI thread: marks every due station of the matches and opens
// "wdupdate://update" when one was due. The list stays the caller's.
void NotifyFirmwareUpdates(KVTypeRef matches);
