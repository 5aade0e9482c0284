/*
 * Reads the install path from the registry and turns its raw bytes into a string.
 */
#include "agent/helpers/install_folder.h"

#include <cstring>
#include <vector>

#include "core/kv/kv_errors.h"
#include "platform/registry/registry.h"

int32_t GetInstallFolder(std::u16string *folder) {
  if (!folder) return kParamErr;
  // The registry here has one view: no 32- and 64-bit views to try in turn.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Corva Inc.\\Wendock", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return kNotFoundErr;
  DWORD type = 0;
  std::vector<BYTE> data;
  LONG err = RegReadValue(key, u"WendockPath", &type, &data);
  RegCloseKey(key);
  if (err != ERROR_SUCCESS) return kNotFoundErr;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return kTypeErr;
  // Whole UTF-16 units only: 7 bytes give 3 units and the odd byte is dropped.
  std::u16string text(data.size() / sizeof(char16_t), u'\0');
  if (!text.empty()) memcpy(text.data(), data.data(), text.size() * sizeof(char16_t));
  // Cuts at the first NUL, so a stored terminator does not count as text.
  text.resize(std::u16string_view(text.c_str()).size());
  *folder = std::move(text);
  return kNoErr;
}
