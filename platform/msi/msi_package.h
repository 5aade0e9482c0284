// Reading installer packages: open a package file and read its properties,
// over libmsi. The packages are only read; nothing is installed.
//
// Handles are small numbers, valid until MsiCloseHandle; any thread, a handle
// used by one thread at a time.
#pragma once

#include "platform/sync/win_base.h"

using MSIHANDLE = uint32_t;
using INSTALLUILEVEL = int32_t;
using UINT = uint32_t;

constexpr INSTALLUILEVEL INSTALLUILEVEL_NOCHANGE = 0;
constexpr INSTALLUILEVEL INSTALLUILEVEL_DEFAULT = 1;
constexpr INSTALLUILEVEL INSTALLUILEVEL_NONE = 2;

constexpr UINT ERROR_INSTALL_PACKAGE_OPEN_FAILED = 1619;
constexpr UINT ERROR_INSTALL_PACKAGE_INVALID = 1620;

// The level is only kept (packages are never run here); the previous level.
INSTALLUILEVEL MsiSetInternalUI(INSTALLUILEVEL level, void **window);

// ERROR_SUCCESS and a handle, ERROR_INSTALL_PACKAGE_OPEN_FAILED when the file
// cannot be opened, ERROR_INSTALL_PACKAGE_INVALID when it is not a package.
UINT MsiOpenPackageA(const char *packagePath, MSIHANDLE *handle);

// The property's value from the package's Property table; an empty text for
// a property that is not there. *size is the buffer's size in characters
// with the terminator on entry, the value's length without it on return. A
// value that does not fit is cut to the buffer and gives ERROR_MORE_DATA.
UINT MsiGetPropertyA(MSIHANDLE handle, const char *name, char *value, DWORD *size);

// ERROR_INVALID_HANDLE for a handle that is not open.
UINT MsiCloseHandle(MSIHANDLE handle);
