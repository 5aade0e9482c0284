// The clipboard's text for the program's windows. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/ui/ui_string.h"

// kNotFoundErr (out untouched) when the clipboard holds no text.
int32_t GetClipboardText(CString *out);
