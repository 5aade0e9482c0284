// The clipboard's text for the program's windows. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"

// kNotFoundErr when the clipboard holds no text (a picture, say); when it
// cannot be opened or its data not locked, the system's error, or kOpenErr
// / kClipboardDataErr when the system reports none. Out untouched on failure.
constexpr int32_t kClipboardDataErr = -6729;
int32_t GetClipboardText(CString *out);
