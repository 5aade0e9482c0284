/*
 * Finds the account entry of the real user id, turns its name from UTF-8 into UTF-16 and copies it
 * out. The name is looked up anew on each call. A null or short buffer yields the needed length,
 * so a caller can ask first and then call again.
 */
#include "platform/sysinfo/user_name.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr DWORD kInsufficientBuffer = 122;  // ERROR_INSUFFICIENT_BUFFER
constexpr DWORD kNoneMapped = 1332;         // ERROR_NONE_MAPPED

// False for bytes that are no UTF-8.
bool DecodeUtf8(const std::string &bytes, std::u16string *out) {
  size_t i = 0;
  while (i < bytes.size()) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= bytes.size()) return false;
    // Keeps the lead byte's payload: the mask is 0x1F, 0x0F or 0x07 for one, two or three
    // following bytes.
    char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values past
    // Unicode's end.
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600, which gives the pair 0xD83D 0xDE00.
      out->push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
    i += extra + 1;
  }
  return true;
}

bool LoginName(std::u16string *name) {
  long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> storage(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  passwd entry{};
  passwd *found = nullptr;
  // Only ERANGE grows the storage; other failures leave found null. The entry's strings lie in
  // storage, so the name is decoded before it goes.
  while (getpwuid_r(getuid(), &entry, storage.data(), storage.size(), &found) == ERANGE) {
    storage.resize(storage.size() * 2);
  }
  return found && found->pw_name && DecodeUtf8(found->pw_name, name);
}

}  // namespace

BOOL GetUserNameW(WCHAR *buffer, DWORD *size) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string name;
  if (!LoginName(&name)) {
    SetLastError(kNoneMapped);
    return FALSE;
  }
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(kInsufficientBuffer);
    return FALSE;
  }
  name.copy(buffer, name.size());
  buffer[name.size()] = u'\0';
  *size = needed;
  return TRUE;
}
