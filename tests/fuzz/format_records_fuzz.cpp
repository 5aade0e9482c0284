// Printing bytes from outside: information elements from the air, TXT
// records from the network and hex dumps of any bytes, into a growing
// buffer and into a small fixed one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/format/format.h"

namespace {

void Check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // An exact-size copy, so that any read past the end is caught.
  std::vector<uint8_t> bytes(data, data + size);
  const uint8_t *input = bytes.empty() ? nullptr : bytes.data();
  for (const char *format : {"%{ie}", "%1{ie}", "%{txt}", "%2{txt}", "%.1H", "%3.2H", "%#H"}) {
    char *text = nullptr;
    int32_t length = format[1] == '.' || format[2] == '.' || format[1] == '#'
                         ? FormatAlloc(&text, format, input, size, size)
                         : FormatAlloc(&text, format, input, size);
    Check(length >= 0 && text != nullptr && strlen(text) <= static_cast<size_t>(length));
    char small[40];
    int32_t cut = format[1] == '.' || format[2] == '.' || format[1] == '#'
                      ? FormatToBuffer(small, sizeof small, format, input, size, size)
                      : FormatToBuffer(small, sizeof small, format, input, size);
    Check(cut == length && strlen(small) < sizeof small);
    free(text);
  }
  // The bytes as UTF-16 text, ended by a NUL unit.
  std::vector<uint8_t> utf16(bytes);
  utf16.resize((utf16.size() + 1) / 2 * 2 + 2, 0);
  char small[40];
  Check(FormatToBuffer(small, sizeof small, "%S", utf16.data()) >= 0);
  return 0;
}
