/*
 * Reads the link /proc/self/exe and hands its target to the caller as UTF-16.
 */
#include "platform/files/module_path.h"

#include <unistd.h>

#include <climits>
#include <string>

namespace {

constexpr DWORD kInsufficientBuffer = 122;  // ERROR_INSUFFICIENT_BUFFER

// UTF-8 to UTF-16 for a path; bytes that are no UTF-8 become U+FFFD.
std::u16string Widen(const std::string &text) {
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
    // Also catches a sequence cut off by the end of the text. Only one byte is skipped, so
    // decoding resumes at the next.
    if (length == 0 || i + length > text.size()) {
      out += u'\uFFFD';
      ++i;
      continue;
    }
    // For E2 82 AC the mask 0x0F leaves 2, and the loop builds 0x20AC.
    char32_t code = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    if (code >= 0x10000) {
      // U+1F600 becomes 0xF600 here and then the pair D83D DE00.
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
    i += length;
  }
  return out;
}

}  // namespace

DWORD GetModuleFileNameW(void *module, WCHAR *buffer, DWORD size) {
  char path[PATH_MAX];
  ssize_t length = module ? -1 : readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0 || !buffer || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string wide = Widen(std::string(path, static_cast<size_t>(length)));
  // The NUL needs a place: with size 10, a path of 10 characters is already cut to 9.
  DWORD count = wide.size() < size ? static_cast<DWORD>(wide.size()) : size - 1;
  wide.copy(buffer, count);
  buffer[count] = 0;
  if (count < wide.size()) {
    SetLastError(kInsufficientBuffer);
    return size;
  }
  return count;
}
