// Which stations the monitor watches. Reads the monitor's settings; callers
// on the GUI thread hold the monitor lock, the update thread reads them as
// monitor_state.h allows.
#pragma once

#include "core/kv/kv_object.h"

// No filter: every station. Else an unconfigured station reachable on a
// private interface (unless filterUnconfigured), or one whose raMA (else
// waMA) text is a key of the filter, unless that entry's monitorProblems is
// false.
bool IsStationMonitored(KVTypeRef filter, KVTypeRef station);

// Some interface the station was seen on (its indexV6, else its index, or
// any interface with an index 0) has an IPv4 private address as its first
// address.
bool IsReachableOnPrivateInterface(KVTypeRef station);
