// Shared by the printf engine's source files: the parsed conversion, the
// output accumulator and the conversion printers. Not for use outside core/.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/format/format.h"
#include "core/kv/kv_object.h"

// One conversion as parsed from the format.
struct FormatSpec {
  bool leftJustify = false;
  bool zeroPad = false;
  bool havePrecision = false;
  int32_t width = 0;
  int32_t precision = 0;
  int32_t hCount = 0;
  int32_t lCount = 0;
  char sizeModifier = 0;  // 'j', 'z' or 't'
  int32_t altCount = 0;     // '#'
  int32_t apostrophes = 0;  // '\''
  char signChar = 0;        // ' ' or '+'
  char conversion = 0;
  char openQuote = 0;
  char closeQuote = 0;
};

// Integer width of the argument by length modifier: 8, 16, 32 or 64.
int32_t FormatArgumentBits(const FormatSpec &spec);
// The next integer argument cut to its width (and sign-extended when signed).
uint64_t FormatReadUnsigned(const FormatSpec &spec, va_list *args);
int64_t FormatReadSigned(const FormatSpec &spec, va_list *args);

// Everything one call writes goes through here: it counts the bytes handed
// to the sink and keeps the sink's first error, after which nothing more is
// written.
class FormatOut {
 public:
  explicit FormatOut(FormatContext *context) : context_(context) {}

  void Write(const char *text, size_t length);
  void Write(const char *text) { Write(text, strlen(text)); }
  void Char(char c) { Write(&c, 1); }
  void Spaces(size_t count);
  // Four spaces per level.
  void Indent(int64_t level);
  // A nested format printed through the engine into the same sink.
  void Printf(const char *format, ...);
  void PrintfV(const char *format, va_list args);
  // text between the conversion's quote characters, padded to its width.
  void Padded(const FormatSpec &spec, const char *text, size_t length);
  void Padded(const FormatSpec &spec, const char *text) { Padded(spec, text, strlen(text)); }
  // Padding around an item of known length written in pieces.
  void PadBefore(const FormatSpec &spec, size_t length);
  void PadAfter(const FormatSpec &spec, size_t length);

  bool Failed() const { return error_ < 0; }
  // The byte count, or the first error.
  int64_t Result() const { return error_ < 0 ? error_ : count_; }
  int64_t Count() const { return count_; }
  void Fail(int32_t error) {
    if (error_ == 0) error_ = error;
  }

 private:
  FormatContext *context_;
  int64_t count_ = 0;
  int32_t error_ = 0;
};

// c when printable ASCII (0x20 to 0x7E), else '^'.
inline char FormatPrintable(uint8_t c) {
  return c >= 0x20 && c <= 0x7E ? static_cast<char>(c) : '^';
}
// Quote characters of a text conversion: one apostrophe single quotes, two
// double quotes.
void FormatSetQuotes(FormatSpec *spec);

// Conversion printers; each takes its arguments from args.
void FormatText(FormatOut &out, FormatSpec spec, va_list *args);       // %s
void FormatUTF16Text(FormatOut &out, FormatSpec spec, va_list *args);  // %S, %T
void FormatCode(FormatOut &out, FormatSpec spec, va_list *args);       // %C
void FormatHexDump(FormatOut &out, const FormatSpec &spec, va_list *args);  // %H
void FormatAddress(FormatOut &out, const FormatSpec &spec, va_list *args);  // %a
void FormatBitList(FormatOut &out, const FormatSpec &spec, va_list *args);  // %##b
void FormatNumVersion(FormatOut &out, const FormatSpec &spec, va_list *args);  // %v
void FormatLocalTime(FormatOut &out, const FormatSpec &spec);                  // %N
void FormatUUID(FormatOut &out, const FormatSpec &spec, va_list *args);        // %U
void FormatObject(FormatOut &out, FormatSpec spec, va_list *args);             // %@
// %{name}: the name lies between the braces.
void FormatExtension(FormatOut &out, const FormatSpec &spec, const char *name, size_t nameLength,
                     va_list *args);
void FormatTXTRecord(FormatOut &out, const FormatSpec &spec, va_list *args);    // %{txt}
void FormatInfoElements(FormatOut &out, const FormatSpec &spec, va_list *args);  // %{ie}

// Hex dump of size bytes (at most maximum) in the form of %H's precision
// (0 to 3), indented by width levels where the form indents. bytes may be
// null only when size is 0.
void FormatDumpBytes(FormatOut &out, const uint8_t *bytes, size_t size, size_t maximum, int32_t precision,
                     int32_t width, int32_t altCount);
