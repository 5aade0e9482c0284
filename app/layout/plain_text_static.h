// The style of the layout's statics that show values and text blocks.
#pragma once

#include "platform/ui/ui.h"

// What stations, files and users named is shown as it is: an '&' in a value
// or a text block is a character, never a mnemonic (setting labels keep
// theirs).
constexpr DWORD kPlainTextStaticStyle = WS_CHILD | SS_NOPREFIX;
