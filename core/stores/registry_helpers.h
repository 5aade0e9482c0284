// Registry helpers of the programs' start-up: registering a URL scheme of a
// program under HKEY_CLASSES_ROOT, opening a key below
// HKEY_LOCAL_MACHINE\software and reading a text value. Texts are UTF-16,
// NUL-terminated. Any thread.
#pragma once

#include "platform/registry/registry.h"

// Registers `scheme` (under HKEY_CLASSES_ROOT\<scheme>) to open with the
// program: the description as default value, an empty "URL Protocol",
// DefaultIcon "\"<path>\"", shell "open" and shell\open\command
// "\"<path>\" \"%1\"". An existing registration is never changed. True when
// the command value was written; false when the scheme exists, an argument
// is empty, the path holds a double quote (the command could not quote it),
// or a write failed.
bool RegisterURLProtocol(const WCHAR *scheme, const WCHAR *description, const WCHAR *programPath);

// HKEY_LOCAL_MACHINE\software\<part1>\<part2>\<part3> with full access,
// every level created when missing; null when a part is empty or the key
// cannot be opened. The caller closes the key.
HKEY OpenSoftwareRegistryKey(const WCHAR *part1, const WCHAR *part2, const WCHAR *part3);

// True when the value is a REG_SZ: `*text` is then a new NUL-terminated copy
// (up to its first NUL) that the caller frees with free(). False for another
// type, a missing value or an empty name.
bool QueryRegistryString(HKEY key, const WCHAR *valueName, WCHAR **text);
