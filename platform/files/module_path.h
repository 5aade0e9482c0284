// The path of the running program.
#pragma once

#include "platform/sync/win_base.h"

// The program's path (module must be null: only the program is known) as
// UTF-16 with its NUL, truncated to size - 1 characters. The count copied
// without the NUL; 0 on failure, size when truncated (GetLastError
// ERROR_INSUFFICIENT_BUFFER).
DWORD GetModuleFileNameW(void *module, WCHAR *buffer, DWORD size);
