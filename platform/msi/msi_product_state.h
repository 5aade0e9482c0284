// Which products the installer has put on this computer.
//
// Nothing on Linux keeps installer product states, so the state of each
// product lives in the registry: one REG_DWORD value per product code (the
// braced code, case-insensitive) under HKEY_LOCAL_MACHINE\kMsiProductsKey,
// written by whatever installs the products. Any thread.
#pragma once

#include "platform/sync/win_base.h"

using INSTALLSTATE = int32_t;
constexpr INSTALLSTATE INSTALLSTATE_INVALIDARG = -2;
constexpr INSTALLSTATE INSTALLSTATE_UNKNOWN = -1;
constexpr INSTALLSTATE INSTALLSTATE_ADVERTISED = 1;
constexpr INSTALLSTATE INSTALLSTATE_ABSENT = 2;
constexpr INSTALLSTATE INSTALLSTATE_DEFAULT = 5;

inline constexpr char16_t kMsiProductsKey[] = u"Software\\Wendock\\Installer\\Products";

// The recorded state of the product; INSTALLSTATE_UNKNOWN when none is
// recorded (or the registry cannot be read), INSTALLSTATE_INVALIDARG for a
// null, empty or non-ASCII code.
INSTALLSTATE MsiQueryProductStateA(const char *productCode);

// Records the state of a product, for installers and their stand-ins.
// A Windows error number (ERROR_SUCCESS).
LONG MsiRecordProductState(const char *productCode, INSTALLSTATE state);
