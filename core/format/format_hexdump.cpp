// %H: hex dumps on one line or as folded multi-line dumps.
#include "core/format/format_internal.h"
#include "core/text/text_length.h"

namespace {

// Bytes per dump line, which is also the unit in which Lines folds repeats and the longest input
// it prints without offsets.
constexpr size_t kLineBytes = 16;
const char kHexDigits[] = "0123456789abcdef";

// Collects digits in a local chunk so that the sink gets larger pieces than single bytes.
void HexBytes(FormatOut &out, const uint8_t *bytes, size_t count, bool spaced) {
  char chunk[96] = {};
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    // One step adds at most three characters, a space and two digits, so the chunk is flushed
    // while that much room is still certain.
    if (n + 3 > sizeof chunk) {
      out.Write(chunk, n);
      n = 0;
    }
    // Tests i and not n, because n returns to 0 after a flush and the separator between two chunks
    // would be lost.
    if (spaced && i > 0) chunk[n++] = ' ';
    chunk[n++] = kHexDigits[bytes[i] >> 4];
    chunk[n++] = kHexDigits[bytes[i] & 0xF];
  }
  out.Write(chunk, n);
}

// Writes exactly one character per byte, which InlineLength relies on for its padding.
void Characters(FormatOut &out, const uint8_t *bytes, size_t count) {
  char chunk[64] = {};
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    if (n == sizeof chunk) {
      out.Write(chunk, n);
      n = 0;
    }
    chunk[n++] = FormatPrintable(bytes[i]);
  }
  out.Write(chunk, n);
}

// The hex part of one line (four groups of four bytes, missing bytes as
// spaces), a space, and the characters between bars.
void LineBody(FormatOut &out, const uint8_t *bytes, size_t count) {
  // Hex digits, group separators, " |", characters, "|".
  char text[kLineBytes * 2 + 3 + 2 + kLineBytes + 1];
  size_t n = 0;
  for (size_t i = 0; i < kLineBytes; ++i) {
    // Puts a separator before bytes 4, 8 and 12, the three that the size of text allows for.
    if (i > 0 && i % 4 == 0) text[n++] = ' ';
    // Missing bytes become blanks, so the bar of a short last line stays in the same column as in
    // the lines above.
    text[n++] = i < count ? kHexDigits[bytes[i] >> 4] : ' ';
    text[n++] = i < count ? kHexDigits[bytes[i] & 0xF] : ' ';
  }
  text[n++] = ' ';
  text[n++] = '|';
  for (size_t i = 0; i < count; ++i) text[n++] = FormatPrintable(bytes[i]);
  text[n++] = '|';
  out.Write(text, n);
}

// size is the full length of the data and count the part to show. The header reports size, and the
// last line tells how much was held back.
void Lines(FormatOut &out, const uint8_t *bytes, size_t size, size_t count, int64_t level) {
  if (count <= kLineBytes) {
    out.Indent(level);
    LineBody(out, bytes, count);
    out.Printf(" (%zu bytes)\n", size);
  } else {
    int32_t folded = 0;
    for (size_t offset = 0; offset < count && !out.Failed(); offset += kLineBytes) {
      size_t n = count - offset < kLineBytes ? count - offset : kLineBytes;
      // Only full lines are folded. Comparing with the preceding line of data is enough, since in
      // a run each folded line equals the last one printed.
      if (offset > 0 && n == kLineBytes && memcmp(bytes + offset, bytes + offset - kLineBytes, kLineBytes) == 0) {
        ++folded;
        continue;
      }
      if (folded > 0) {
        out.Indent(level);
        // The + 1 counts the printed line too: one printed line and two folded ones give 3
        // duplicate lines and 48 duplicate bytes.
        out.Printf("* (%d duplicate lines, %zu duplicate bytes)\n", folded + 1,
                   static_cast<size_t>(folded) * kLineBytes + kLineBytes);
        folded = 0;
      }
      out.Indent(level);
      out.Printf("+%04zX: ", offset);
      LineBody(out, bytes + offset, n);
      if (offset == 0) out.Printf(" (%zu bytes)\n", size);
      else out.Char('\n');
    }
    // A run that reaches the end of the data has no later line to trigger its summary, so it is
    // written here.
    if (folded > 0) {
      out.Indent(level);
      out.Printf("* (%d duplicate lines, %zu duplicate bytes)\n", folded + 1,
                 static_cast<size_t>(folded) * kLineBytes + kLineBytes);
    }
  }
  if (size > count) {
    out.Indent(level);
    out.Printf("... %zu more bytes ...\n", size - count);
  }
}

// Length of the one-line forms (precision 0 and 3).
size_t InlineLength(size_t count, int32_t precision, int32_t altCount) {
  if (precision == 3) return 2 * count;
  if (altCount >= 2) return count;
  // Every byte but the first has a space before it. Zero is handled apart because 3 * 0 - 1 would
  // wrap around.
  size_t hex = count > 0 ? 3 * count - 1 : 0;
  // The 3 stands for " |" and the closing bar: 5 bytes take 14 for the hex, 3 for the bars and 5
  // characters, 22 in all.
  return altCount == 1 ? hex + 3 + count : hex;
}

}  // namespace

// The forms for precision 0 and 3 must write exactly as many characters as InlineLength computes,
// so a change to either needs the same change in the other.
void FormatDumpBytes(FormatOut &out, const uint8_t *bytes, size_t size, size_t maximum, int32_t precision,
                     int32_t width, int32_t altCount) {
  size_t count = size < maximum ? size : maximum;
  switch (precision) {
    case 0:
      // No # prints hex, one # prints hex and characters, and two or more print the characters
      // alone.
      if (altCount < 2) HexBytes(out, bytes, count, true);
      if (altCount == 1) out.Write(" |", 2);
      if (altCount >= 1) Characters(out, bytes, count);
      if (altCount == 1) out.Char('|');
      break;
    case 1: Lines(out, bytes, size, count, width); break;
    case 2:
      if (size == 0) {
        out.Write("(0 bytes)\n");
      } else if (count > kLineBytes) {
        out.Char('\n');
        Lines(out, bytes, size, count, width);
      } else {
        Lines(out, bytes, size, count, 0);
      }
      break;
    case 3: HexBytes(out, bytes, count, false); break;
    default: out.Printf("<< BAD %%H PRECISION >>"); break;
  }
}

// Takes three arguments: the pointer, the size and the maximum to show, the last two as size_t.
void FormatHexDump(FormatOut &out, const FormatSpec &spec, va_list *args) {
  const auto *bytes = static_cast<const uint8_t *>(va_arg(*args, const void *));
  size_t size = va_arg(*args, size_t);
  size_t maximum = va_arg(*args, size_t);
  if (bytes == nullptr && size != 0) {
    out.Printf("<<NULL %zu/%zu>>", size, maximum);
    return;
  }
  // With this marker as the size, the data must be a null-terminated string.
  if (size == kSizeCString) size = strlen(reinterpret_cast<const char *>(bytes));
  int32_t precision = spec.havePrecision ? spec.precision : 0;
  if (precision == 0 || precision == 3) {
    size_t length = InlineLength(size < maximum ? size : maximum, precision, spec.altCount);
    // These forms are written in pieces, so their length is computed beforehand for the padding.
    // The other precisions use the width as an indentation level instead.
    out.PadBefore(spec, length);
    FormatDumpBytes(out, bytes, size, maximum, precision, spec.width, spec.altCount);
    out.PadAfter(spec, length);
    return;
  }
  FormatDumpBytes(out, bytes, size, maximum, precision, spec.width, spec.altCount);
}
