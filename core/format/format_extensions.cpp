// %{name} extensions and the small conversions: bit lists, versions,
// durations, UUIDs and the local time.
#include <cstdio>
#include <ctime>

#include "core/format/format_internal.h"
#include "core/text/text_hex.h"
#include "core/text/text_numbers.h"

namespace {

// Also sizes FormatBitList's buffer: an entry such as " 63" takes at most three bytes, so 64
// entries and the terminator fit in 64 * 3 + 1.
constexpr int32_t kMaxBits = 64;

// Takes the units from largest to smallest, each working on the remainder of the one before, so
// the table must stay in descending order. 90061 gives "1d 1h 1m 1s" and 3600 gives "1h".
void Duration(FormatOut &out, const FormatSpec &spec, va_list *args) {
  uint64_t seconds = FormatReadUnsigned(spec, args);
  const struct {
    uint64_t seconds;
    char letter;
  } units[] = {{86400, 'd'}, {3600, 'h'}, {60, 'm'}, {1, 's'}};
  char text[96];
  size_t used = 0;
  for (const auto &unit : units) {
    uint64_t count = seconds / unit.seconds;
    seconds %= unit.seconds;
    // Zero units are left out, except that the seconds stay when nothing was written before them,
    // so 0 prints "0s" and not an empty text.
    if (count == 0 && !(unit.letter == 's' && used == 0)) continue;
    used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "%s%llu%c", used > 0 ? " " : "",
                                         static_cast<unsigned long long>(count), unit.letter));
  }
  out.Padded(spec, text, used);
}

int FoldCase(uint8_t c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

}  // namespace

// Compares a terminated string with counted text that needs no terminator. The result is 0 only
// when both have the same length: "dur" against the two bytes "du" gives 1.
int32_t CompareTextNoCase(const char *cstring, const char *text, size_t length) {
  const auto *a = reinterpret_cast<const uint8_t *>(cstring);
  const auto *b = reinterpret_cast<const uint8_t *>(text);
  for (size_t i = 0; i < length; ++i) {
    // Ends at the terminator, so a longer text never makes the loop read past cstring.
    if (a[i] == 0) return -1;
    int ca = FoldCase(a[i]);
    int cb = FoldCase(b[i]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a[length] == 0 ? 0 : 1;
}

// The built-in name goes first in each comparison because name is counted, not terminated. An
// unknown name consumes nothing from args.
void FormatExtension(FormatOut &out, const FormatSpec &spec, const char *name, size_t nameLength,
                     va_list *args) {
  if (CompareTextNoCase("dur", name, nameLength) == 0) {
    Duration(out, spec, args);
  } else if (CompareTextNoCase("txt", name, nameLength) == 0) {
    FormatTXTRecord(out, spec, args);
  } else if (CompareTextNoCase("ie", name, nameLength) == 0) {
    FormatInfoElements(out, spec, args);
  } else {
    out.Printf("<<UNKNOWN PRINTF EXTENSION '%.*s'>>", static_cast<int>(nameLength), name);
  }
}

// Lists the numbers of the set bits, highest bit first. For the value 5 in 8 bits the list is "2
// 0"; with three or more #'s bits are numbered from the most significant end, giving "5 7".
void FormatBitList(FormatOut &out, const FormatSpec &spec, va_list *args) {
  uint64_t value = FormatReadUnsigned(spec, args);
  // Checked after the value is read, so the argument is consumed either way. The limit also keeps
  // the list within the text buffer.
  if (spec.havePrecision && spec.precision > kMaxBits) {
    out.Printf("ERROR: << precision must be 0-%d >>", kMaxBits);
    return;
  }
  int32_t bits = spec.havePrecision ? spec.precision : FormatArgumentBits(spec);
  bool fromMostSignificant = spec.altCount >= 3;
  char text[kMaxBits * 3 + 1];
  size_t used = 0;
  for (int32_t i = 0; i < bits; ++i) {
    int32_t bit = bits - 1 - i;
    if (bit >= 64 || ((value >> bit) & 1) == 0) continue;
    used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "%s%d", used > 0 ? " " : "",
                                         fromMostSignificant ? i : bit));
  }
  out.Padded(spec, text, used);
}

void FormatLocalTime(FormatOut &out, const FormatSpec &spec) {
  time_t now = time(nullptr);
  struct tm local = {};
  char text[64];
  size_t length = 0;
  // If the conversion fails, length stays 0 and text is never read; just the padding and quotes
  // are left to write.
  if (localtime_r(&now, &local) != nullptr) length = strftime(text, sizeof text, "%Y-%m-%d %I:%M:%S %p", &local);
  out.Padded(spec, text, length);
}

void FormatNumVersion(FormatOut &out, const FormatSpec &spec, va_list *args) {
  uint32_t version = va_arg(*args, uint32_t);
  char text[kNumVersionTextSize];
  NumVersionToText(version, text);
  // The stage is the second lowest byte: 0x01208005 has stage 0x80. For a stage outside the four
  // accepted ones the text is written unpadded, with the error after it.
  uint32_t stage = (version >> 8) & 0xFF;
  if (stage == 0x20 || stage == 0x40 || stage == 0x60 || stage == 0x80) {
    out.Padded(spec, text);
    return;
  }
  out.Write(text);
  out.Printf("<< ERROR: invalid NumVersion stage: 0x%02X >>", stage);
}

void FormatUUID(FormatOut &out, const FormatSpec &spec, va_list *args) {
  const void *uuid = va_arg(*args, const void *);
  if (uuid == nullptr) {
    out.Padded(spec, "<<NULL>>");
    return;
  }
  char text[kUUIDTextSize];
  out.Padded(spec, UUIDToText(static_cast<const uint8_t *>(uuid), spec.altCount == 0, text));
}
