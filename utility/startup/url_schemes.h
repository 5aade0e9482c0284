// The URL schemes that open this program: wdupdate and wdconfig.
#pragma once

#include <string>

// A desktop entry of the program handling x-scheme-handler/wdconfig and
// x-scheme-handler/wdupdate in $XDG_DATA_HOME/applications, so that links
// opened by other programs reach it; the URL is the program's one argument.
// An existing entry is left alone. False when it exists, the folder cannot
// be made, or the path holds a character the entry could not quote.
bool WriteSchemeHandlerEntry(const std::string &programPath);

// The entry's path; empty when no data folder is known.
std::string SchemeHandlerEntryPath();
