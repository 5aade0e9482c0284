/*
 * Stores an interface name in the 16 bytes of an identifier and widens it back to text, one WCHAR
 * per byte.
 */
#include "platform/wlan/wlan_interface_id.h"

#include <cstring>

bool GUIDFromInterfaceName(const char *name, GUID *id) {
  size_t length = name != nullptr ? strnlen(name, sizeof id->bytes) : 0;
  // A length of 16 means no NUL was found, so 15 bytes is the longest name.
  if (length == 0 || length == sizeof id->bytes) return false;
  *id = GUID{};
  memcpy(id->bytes, name, length);
  return true;
}

int StringFromGUID2(const GUID &id, WCHAR *text, int capacity) {
  size_t length = strnlen(reinterpret_cast<const char *>(id.bytes), sizeof id.bytes);
  // wlan0 needs a capacity of 6 and returns 6.
  if (text == nullptr || capacity <= 0 || length >= static_cast<size_t>(capacity)) return 0;
  for (size_t i = 0; i < length; ++i) text[i] = static_cast<WCHAR>(id.bytes[i]);
  text[length] = 0;
  return static_cast<int>(length + 1);
}
