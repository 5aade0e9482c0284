// The result alerts of a disk erase or archive, by the error the station
// reported (0 success, -6723 cancelled). GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"

// The alert texts: one or two general texts joined by a blank.
CString EraseResultText(int32_t error);
CString ArchiveResultText(int32_t error);
// The texts under the title "DiskBuiltIn", OK only.
void ShowEraseResult(int32_t error);
void ShowArchiveResult(int32_t error);
