// The automatic window ids of the layout managers: one program-wide range
// (kFirstAutomaticId to kLastAutomaticId) handed out in order, wrapping to
// its start and passing over the ids of controls still alive, so that an id
// never reaches the callers' fixed ids nor, in its low 16 bits, IDOK or
// IDCANCEL. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"

// The first of count consecutive free ids, now in use; 0 when the range has
// no such run.
UINT TakeAutomaticIds(int32_t count);
// An id handed out by TakeAutomaticIds is free again; other ids are ignored.
void ReleaseAutomaticId(UINT id);
// The id the next single TakeAutomaticIds would consider first.
UINT PeekNextAutomaticId();
