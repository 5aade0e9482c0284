// A program of the agent that cannot take its single-instance lock for a
// reason other than a running instance (its runtime folder is not the
// user's own, say) tells why, instead of ending without a word. GUI thread.
#pragma once

#include "platform/msg/msg_types.h"

// The program's numbered string formatId ("<program> cannot start: %s") with
// the reason, on standard error and in an alert; gives the exit status the
// program ends with.
int ReportCannotStart(UINT formatId, DWORD mutexError);
