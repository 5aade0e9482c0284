// Windows-shaped base types, wait results and error numbers shared by the
// platform modules. Only the values some caller uses are defined.
#pragma once

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using BOOL = int32_t;
using BOOLEAN = uint8_t;
using HANDLE = void *;
using WCHAR = char16_t;
using HLOCAL = void *;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(~uintptr_t{0});

constexpr DWORD INFINITE = 0xFFFFFFFF;

// The show command that windows and ShellExecuteW share.
constexpr int SW_SHOWNORMAL = 1;

// Results of WaitForSingleObject / WaitForMultipleObjects.
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

// Error numbers of GetLastError.
constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_WRITE_PROTECT = 19;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DISK_FULL = 112;
constexpr DWORD ERROR_BAD_PATHNAME = 161;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD ERROR_BADDB = 1009;
constexpr DWORD ERROR_CANTREAD = 1012;
constexpr DWORD ERROR_CANTWRITE = 1013;
constexpr DWORD ERROR_KEY_DELETED = 1018;

// 100-ns intervals since 1601-01-01 UTC.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

union LARGE_INTEGER {
  int64_t QuadPart;
};

// The Windows error number standing for an errno value of a failed file
// operation; `fallback` for causes without a closer number.
DWORD WinErrorFromErrno(int error, DWORD fallback);

// Blocks handed out by the platform functions that allocate for the caller
// (such as CryptUnprotectData). Only LMEM_FIXED exists. LocalFree overwrites
// the block with zeros before freeing it (blocks may hold secrets) and returns
// null; null is accepted.
constexpr unsigned LMEM_FIXED = 0;
HLOCAL LocalAlloc(unsigned flags, size_t bytes);
HLOCAL LocalFree(HLOCAL memory);

// The calling thread's last error, set by the functions of the platform layer
// that report failure through it.
DWORD GetLastError();
void SetLastError(DWORD error);
