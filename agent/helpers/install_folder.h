// The folder the suite is installed in, as the installer records it:
// HKEY_LOCAL_MACHINE\SOFTWARE\Corva Inc.\Wendock, value WendockPath. Any
// thread.
#pragma once

#include <cstdint>
#include <string>

// The value's text up to its first NUL. kNotFoundErr when the key or value
// is missing, kTypeErr for a value that is no text (REG_SZ or REG_EXPAND_SZ;
// the registry here keeps no REG_MULTI_SZ).
int32_t GetInstallFolder(std::u16string *folder);
