// The user's language as a Windows locale id (primary language in the low
// ten bits, sub-language above) and its ISO 639 name, from the POSIX locale
// variables (LC_ALL, LC_MESSAGES, LANG: "pt_BR.UTF-8"). Only the languages
// the programs tell apart are known; any other locale, "C" and "POSIX" give
// English (United States). Any thread.
#pragma once

#include <cstdint>

#include "platform/sync/win_base.h"

using LCID = uint32_t;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr uint32_t LOCALE_SISO639LANGNAME = 0x59;

constexpr LCID MAKELCID(uint32_t primary, uint32_t sub) { return (sub << 10) | primary; }

LCID GetUserDefaultLCID();
// The locale id of a POSIX locale name ("zh_TW.UTF-8", "nb_NO", "de").
LCID LCIDFromLocaleName(const char *name);
// LOCALE_SISO639LANGNAME only: the ISO name with its NUL; the count of
// characters written with the NUL, or 0 (GetLastError ERROR_INVALID_PARAMETER
// for another type or an unknown language, ERROR_MORE_DATA when it does not fit).
int GetLocaleInfoW(LCID locale, uint32_t type, WCHAR *buffer, int size);
