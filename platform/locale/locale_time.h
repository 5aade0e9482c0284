// Times of day in the user's locale time format, and the computer's name.
//
// Tests fix the locale with SetTimeFormatLocale. Set before use; read by any
// thread.
#pragma once

#include <string>

#include "platform/sync/win_base.h"

constexpr DWORD TIME_NOSECONDS = 0x2;

// The time of day in the locale's time format as UTF-8; TIME_NOSECONDS drops
// the seconds and the separator before them. Empty for a time outside the
// day or a locale that cannot be had.
std::string GetTimeFormatW(int hour, int minute, int second, DWORD flags);
// The locale GetTimeFormatW uses; null or "": the user's (LC_ALL, LC_TIME,
// LANG), or C when that is not installed.
void SetTimeFormatLocale(const char *name);

constexpr size_t kComputerNameLength = 64;

// The host name, cut to kComputerNameLength characters; empty when the
// system gives none.
std::string GetComputerNameW();
