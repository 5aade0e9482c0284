/*
 * Fills a version record from a replaceable source, or with fixed values when none is set, after
 * checking the size the caller put in it.
 */
#include "platform/sysinfo/os_version.h"

namespace {

BOOL FixedVersion(OSVERSIONINFOEXW *info) {
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 0;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  info->wServicePackMajor = 0;
  info->wServicePackMinor = 0;
  return TRUE;
}

OSVersionSource gSource = nullptr;

}  // namespace

BOOL GetVersionExW(OSVERSIONINFOEXW *info) {
  if (!info) return FALSE;
  DWORD size = info->dwOSVersionInfoSize;
  if (size != kOSVersionInfoSize && size != kOSVersionInfoExSize) return FALSE;
  // The source fills a local copy, so the caller's record stays untouched when it fails.
  OSVERSIONINFOEXW filled{};
  filled.dwOSVersionInfoSize = size;
  if (!(gSource ? gSource : FixedVersion)(&filled)) return FALSE;
  if (size == kOSVersionInfoSize) filled.wServicePackMajor = filled.wServicePackMinor = 0;
  *info = filled;
  return TRUE;
}

void SetOSVersionSource(OSVersionSource source) { gSource = source; }
