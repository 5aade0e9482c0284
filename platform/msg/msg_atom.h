// Global atoms: reference-counted texts of up to 255 characters, compared
// without case, numbered 0xC000..0xFFFF. The table is per process; the text
// of an atom travels with a broadcast (msg_broadcast.h), which is how the
// atoms of one process reach another. Any thread.
#pragma once

#include "platform/msg/msg_types.h"

// The atom of the text (its count raised when it exists), 0 with
// ERROR_INVALID_PARAMETER for an empty or over-long text, or
// ERROR_NOT_ENOUGH_MEMORY when the table is full.
ATOM GlobalAddAtomW(LPCWSTR text);
// Lowers the count and frees the atom at 0: 0 on success, the atom itself
// when it is not one.
ATOM GlobalDeleteAtom(ATOM atom);
// Copies at most size - 1 characters and a NUL: the count copied, 0 (with
// ERROR_INVALID_PARAMETER) for an unknown atom or a size of 0.
UINT GlobalGetAtomNameW(ATOM atom, WCHAR *buffer, int size);
