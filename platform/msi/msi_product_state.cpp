/*
 * Keeps installer product states as registry values under a single machine-wide key. Both entry
 * points first widen the product code to UTF-16 for use as the value name, then open the key,
 * transfer one DWORD and close the key again. What the recording side writes is what the query
 * side later returns, without a check against the named states.
 */
#include "platform/msi/msi_product_state.h"

#include <string>

#include "platform/registry/registry.h"

namespace {

// ASCII maps byte for byte to UTF-16 units. They are appended, so wide must start empty, and a
// refused code may leave its first characters there.
bool WideCode(const char *code, std::u16string *wide) {
  if (!code || !*code) return false;
  for (; *code; code++) {
    if (static_cast<unsigned char>(*code) >= 0x80) return false;
    wide->push_back(static_cast<char16_t>(*code));
  }
  return true;
}

}  // namespace

INSTALLSTATE MsiQueryProductStateA(const char *productCode) {
  std::u16string name;
  if (!WideCode(productCode, &name)) return INSTALLSTATE_INVALIDARG;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kMsiProductsKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return INSTALLSTATE_UNKNOWN;
  }
  DWORD type = 0;
  DWORD state = 0;
  DWORD size = sizeof state;
  LONG error = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(&state), &size);
  RegCloseKey(key);
  // A value of another type or length is treated as not recorded.
  if (error != ERROR_SUCCESS || type != REG_DWORD || size != sizeof state) return INSTALLSTATE_UNKNOWN;
  return static_cast<INSTALLSTATE>(state);
}

LONG MsiRecordProductState(const char *productCode, INSTALLSTATE state) {
  std::u16string name;
  if (!WideCode(productCode, &name)) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  LONG error = RegCreateKeyExW(HKEY_LOCAL_MACHINE, kMsiProductsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                               KEY_SET_VALUE, nullptr, &key, nullptr);
  if (error != ERROR_SUCCESS) return error;
  DWORD value = static_cast<DWORD>(state);
  error = RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
  RegCloseKey(key);
  return error;
}
