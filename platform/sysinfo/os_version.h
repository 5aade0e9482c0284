// The operating system's version record, in the shape the programs check it.
// This platform reports a fixed record: version 10.0 of the NT family, no
// service pack. Tests replace the source to check the programs' rules.
#pragma once

#include <cstdint>

#include "platform/sync/win_base.h"

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// The basic record's size; the extended one adds the service-pack numbers.
constexpr DWORD kOSVersionInfoSize = 276;
constexpr DWORD kOSVersionInfoExSize = 284;

struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  uint16_t wServicePackMajor;
  uint16_t wServicePackMinor;
};

// Fills the record up to the size it names (the service-pack numbers only
// for the extended size). FALSE for another size.
BOOL GetVersionExW(OSVERSIONINFOEXW *info);

// The source of the record; null: back to the fixed one. Set before use.
using OSVersionSource = BOOL (*)(OSVERSIONINFOEXW *info);
void SetOSVersionSource(OSVersionSource source);
