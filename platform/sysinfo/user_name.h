// The login name of the process's real user id.
#pragma once

#include "platform/sync/win_base.h"

constexpr DWORD UNLEN = 256;  // longest user name, in characters

// Copies the name and a NUL into buffer and sets *size to the characters
// copied with the NUL. FALSE with ERROR_INSUFFICIENT_BUFFER (122) and *size
// the characters needed when the buffer is too small; with
// ERROR_INVALID_PARAMETER without size; with ERROR_NONE_MAPPED (1332) when
// the user id has no name, or a name that is no UTF-8.
BOOL GetUserNameW(WCHAR *buffer, DWORD *size);
