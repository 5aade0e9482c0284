// The numbered strings of the agent's programs as texts; empty for an id the
// program does not have. GUI thread.
#pragma once

#include "platform/ui/ui_string.h"

CString LoadText(UINT id);
