// ShellExecuteW: opening a file or URL with the desktop's handler. Any thread.
#pragma once

#include <cstdint>

// Results up to 32 are errors (the shell's SE_ERR_* numbers).
constexpr intptr_t SE_ERR_FNF = 2;
constexpr intptr_t SE_ERR_OOM = 8;
constexpr intptr_t SE_ERR_NOASSOC = 31;

constexpr int SW_SHOWNORMAL = 1;

// Opens `file` (UTF-16, NUL-terminated) with the verb "open" (or a null
// verb): the handler is started with the target as its one argument, never
// through a shell, in `directory` (null: the current one), and is not waited
// for. Returns a value above 32 when the handler started. `window`,
// `parameters` (which "open" of a document ignores) and `showCommand` have no
// effect here.
intptr_t ShellExecuteW(void *window, const char16_t *verb, const char16_t *file, const char16_t *parameters,
                       const char16_t *directory, int showCommand);
