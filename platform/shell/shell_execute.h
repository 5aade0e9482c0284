// ShellExecuteW: opening a file or URL with the desktop's handler. Any thread.
#pragma once

#include <cstdint>

#include "platform/sync/win_base.h"

// Results up to 32 are errors (the shell's SE_ERR_* numbers).
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_ACCESSDENIED = 5;
constexpr intptr_t SE_ERR_OOM = 8;
constexpr intptr_t SE_ERR_NOASSOC = 31;

// Opens `file` (UTF-16, NUL-terminated) with the verb "open" (or a null
// verb), in `directory` (null: the current one), never through a shell and
// without waiting for the handler. A URL whose scheme is registered under
// HKEY_CLASSES_ROOT (a key with the value "URL Protocol") starts the REG_SZ
// command of its shell\open\command key: the command is split at spaces
// outside double quotes, and "%1" in it becomes the URL, which so stays one
// argument; the program is not looked up on PATH. A registration without a
// usable command gives SE_ERR_NOASSOC. An absolute path to an executable
// regular file starts that program, without arguments. Any other target is
// handed to xdg-open as its one argument. Returns a value above 32 when the handler
// started. `window`, `parameters` (which "open" of a document ignores) and
// `showCommand` have no effect here.
intptr_t ShellExecuteW(void *window, const char16_t *verb, const char16_t *file, const char16_t *parameters,
                       const char16_t *directory, int showCommand);
