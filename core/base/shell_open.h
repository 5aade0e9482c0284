// Opening a file or URL with the desktop's handler.
#pragma once

#include <cstdint>

// `text` is UTF-8, NUL-terminated. Returns 0 when the handler started, the
// shell's error number (up to 32) when it did not, or a conversion error.
int32_t ShellOpen(const char *text);
