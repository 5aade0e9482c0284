// Reading the clipboard's text, for fields that filter what is pasted into
// them. GUI thread only.
#pragma once

#include <string>

#include "platform/msg/msg_types.h"

// FALSE (text untouched) when the clipboard holds no text.
BOOL ReadClipboardUnicodeText(std::u16string *text);
