/*
 * Registers URL schemes, opens machine-wide software keys and reads text values through the
 * registry API. Registration checks its arguments, takes the registry's change lock, probes for
 * the scheme and only then lets WriteRegistration build the key tree; the lock is released on both
 * branches. The other two functions stand alone and hand a key or a heap copy to the caller.
 */
#include "core/stores/registry_helpers.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsEmpty(const WCHAR *text) {
  return !text || !text[0];
}

LONG SetString(HKEY key, const WCHAR *name, const std::u16string &text) {
  // The byte count includes the NUL, so "open" is written as 10 bytes.
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                        static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

// Creates (or opens) the sub-key and gives it one default value.
LONG CreateWithDefault(HKEY parent, const WCHAR *name, const std::u16string &text, HKEY *key) {
  LONG err = RegCreateKeyExW(parent, name, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key,
                             nullptr);
  if (err) return err;
  // A null name addresses the key's default value; empty text leaves that value unset. The key is
  // already open here, so the caller must close it even when this write fails.
  return text.empty() ? ERROR_SUCCESS : SetString(*key, nullptr, text);
}

// Writes the registration in its fixed order; stops at the first failure.
bool WriteRegistration(const WCHAR *scheme, const WCHAR *description, const std::u16string &path) {
  const std::u16string quoted = u"\"" + path + u"\"";
  // Zeroed so that the closing loop can skip the keys a failed step never opened.
  HKEY keys[5] = {};
  LONG err = CreateWithDefault(HKEY_CLASSES_ROOT, scheme, description, &keys[0]);
  if (!err) err = RegSetValueExW(keys[0], u"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE *>(u""), 0);
  if (!err) err = CreateWithDefault(keys[0], u"DefaultIcon", quoted, &keys[1]);
  if (!err) err = CreateWithDefault(keys[0], u"shell", u"open", &keys[2]);
  if (!err) err = CreateWithDefault(keys[2], u"open", u"", &keys[3]);
  // The quotes keep a path with spaces as one argument: C:\a b.exe gives "C:\a b.exe" "%1".
  if (!err) err = CreateWithDefault(keys[3], u"command", quoted + u" \"%1\"", &keys[4]);
  for (HKEY key : keys) {
    if (key) RegCloseKey(key);
  }
  return err == ERROR_SUCCESS;
}

}  // namespace

bool RegisterURLProtocol(const WCHAR *scheme, const WCHAR *description, const WCHAR *programPath) {
  if (IsEmpty(scheme) || IsEmpty(description) || IsEmpty(programPath)) return false;
  const std::u16string path(programPath);
  if (path.find(u'"') != std::u16string::npos) return false;

  // Held from the check to the last write, so that of two programs
  // registering at once only one writes; the keys and values are written
  // to the file together.
  if (RegBeginHiveChanges(HKEY_CLASSES_ROOT) != ERROR_SUCCESS) return false;
  HKEY existing;
  bool written = false;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, scheme, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
    RegCloseKey(existing);
  } else {
    written = WriteRegistration(scheme, description, path);
  }
  // The end call stands first so that && cannot skip it when nothing was written; its own failure
  // also makes the registration fail.
  return RegEndHiveChanges(HKEY_CLASSES_ROOT) == ERROR_SUCCESS && written;
}

HKEY OpenSoftwareRegistryKey(const WCHAR *part1, const WCHAR *part2, const WCHAR *part3) {
  if (IsEmpty(part1) || IsEmpty(part2) || IsEmpty(part3)) return nullptr;
  const std::u16string path = std::u16string(u"software\\") + part1 + u"\\" + part2 + u"\\" + part3;
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  return key;
}

bool QueryRegistryString(HKEY key, const WCHAR *valueName, WCHAR **text) {
  if (IsEmpty(valueName) || !text) return false;
  std::vector<BYTE> data;
  DWORD type = 0;
  if (RegReadValue(key, valueName, &type, &data) != ERROR_SUCCESS || type != REG_SZ) return false;
  // Stored text may lack a NUL or have an odd length: 5 bytes give 2 units, copied into a 3-unit
  // buffer whose last unit is the terminator.
  size_t units = data.size() / sizeof(WCHAR);
  auto *copy = static_cast<WCHAR *>(malloc((units + 1) * sizeof(WCHAR)));
  if (!copy) return false;
  if (units) memcpy(copy, data.data(), units * sizeof(WCHAR));
  copy[units] = 0;
  *text = copy;
  return true;
}
