// Named mutexes, as far as the programs use them: one holder per name among
// all processes of the user, to keep a second instance from starting.
//
// The first handle of a name holds it (a lock on a file of that name in the
// user's runtime folder, see msg_broadcast.h) until it is closed with
// CloseHandle or its process ends. Creating the name again, in this process
// or another, gives a handle that holds nothing, with GetLastError
// ERROR_ALREADY_EXISTS; on success GetLastError is 0. The handles cannot be
// waited on. Any thread.
#pragma once

#include <string>

#include "platform/msg/msg_types.h"

// security and initialOwner are ignored; a null name is refused
// (ERROR_INVALID_PARAMETER). Null with GetLastError on failure.
HANDLE CreateMutexW(void *security, BOOL initialOwner, LPCWSTR name);
HANDLE CreateMutexA(void *security, BOOL initialOwner, const char *name);

// Why the user's runtime folder, which holds the named mutexes, could not be
// made or was refused, as a sentence for the user; empty while it is in use
// or not yet tried.
std::string MsgRuntimeDirProblem();
// Why a named mutex could not be created with error (its GetLastError), as a
// sentence for the user: the runtime folder's problem when there is one.
std::string MsgInstanceLockProblem(DWORD error);
