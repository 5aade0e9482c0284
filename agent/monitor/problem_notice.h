// The problem path: 30 seconds after the first report of a station with
// problems, the first due station (in the station dictionary's order) is
// handed to the administration program's setup assistant by a wdconfig: URL;
// the other due stations are only marked as notified. GUI thread.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"

constexpr int32_t kProblemNoticeDelaySeconds = 30;

// The scheduled call; clears the pending mark when it ends.
void NotifyProblems(void *unused);

// "wdconfig://assist?address=..&macaddr=..&name=..&wdid=..&flags=0x..&fv=.."
// from the station's dnsName, waMA, name, syWD, syFl and syVs, every value
// percent-encoded. kNotFoundErr when one is missing, kNoMemoryErr.
int32_t BuildProblemURL(KVTypeRef station, std::string *url);
