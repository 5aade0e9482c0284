/*
 * Walks a printf-style format and passes literal text and converted arguments to the context's
 * write function. Run copies text up to the next percent sign, has ParseSpec fill a specification
 * and hands that to Convert, which picks the conversion. They all draw on one va_list, so
 * arguments are consumed strictly in format order, a star width or precision before the value.
 * FormatOut carries the running count and the error that stops further output; a nested format
 * runs on a second FormatOut over the same sink, and its total is added to the outer one.
 */
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "core/format/format_internal.h"
#include "core/kv/kv_errors.h"

namespace {

constexpr int32_t kMalformedModifierErr = -1;
// Bounds the digit loop of FormatInteger to its scratch array: 299 digits, 99 commas, a
// two-character prefix and a sign need 401 of the 402 bytes.
constexpr int32_t kMaxIntegerPrecision = 299;
// Digits at the largest precision, their group separators, prefix and sign.
constexpr size_t kIntegerScratch = kMaxIntegerPrecision + kMaxIntegerPrecision / 3 + 4;
constexpr size_t kScratch = 300;

const char kSpaces[] = "                                                                ";

// Saturates at INT32_MAX instead of overflowing: after 214748364 the digit 7 still gives
// 2147483647, while 8 exceeds the limit and is clamped to the same value.
int32_t AddDigit(int32_t value, char digit) {
  int32_t d = digit - '0';
  return value > (INT32_MAX - d) / 10 ? INT32_MAX : value * 10 + d;
}

void FormatInteger(FormatOut &out, const FormatSpec &spec, va_list *args) {
  char conversion = spec.conversion;
  uint64_t magnitude = 0;
  char sign = 0;
  if (conversion == 'd' || conversion == 'i') {
    int64_t value = FormatReadSigned(spec, args);
    if (value < 0) {
      sign = '-';
      // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 has no
      // int64_t form.
      magnitude = 0 - static_cast<uint64_t>(value);
    } else {
      sign = spec.signChar;
      magnitude = static_cast<uint64_t>(value);
    }
  } else {
    magnitude = FormatReadUnsigned(spec, args);
  }

  uint32_t base = 10;
  const char *prefix = "";
  const char *digits = "0123456789abcdef";
  switch (conversion) {
    case 'o':
      base = 8;
      if (spec.altCount > 0) prefix = "0";
      break;
    case 'x':
      base = 16;
      if (spec.altCount > 0) prefix = "0x";
      break;
    case 'X':
      base = 16;
      digits = "0123456789ABCDEF";
      if (spec.altCount > 0) prefix = "0X";
      break;
    case 'b':
      base = 2;
      if (spec.altCount > 0) prefix = "0b";
      break;
    default: break;
  }
  size_t prefixLength = strlen(prefix);
  size_t signLength = sign != 0 ? 1 : 0;

  // Precision is the least number of digits. The default of 1 makes zero print as "0", while an
  // explicit %.0d of zero prints no digit. Zero padding is turned into precision, leaving room for
  // sign and prefix: %05d of -42 asks for 4 digits and gives "-0042". An explicit precision
  // switches that off, and the width is then filled with spaces.
  int64_t precision = spec.havePrecision ? spec.precision : 1;
  if (!spec.havePrecision && spec.zeroPad) {
    int64_t fill = static_cast<int64_t>(spec.width) - static_cast<int64_t>(signLength + prefixLength);
    if (fill > precision) precision = fill;
  }
  if (precision > kMaxIntegerPrecision) precision = kMaxIntegerPrecision;

  char scratch[kIntegerScratch];
  char *end = scratch + sizeof scratch;
  char *p = end;
  int64_t count = 0;
  bool group = spec.apostrophes > 0;
  // Digits are stored backwards from the end of scratch, lowest first. With the apostrophe flag a
  // comma goes in before every fourth, seventh and later digit, so 1234567 becomes "1,234,567";
  // the grouping is by three in every base.
  while (magnitude != 0 || count < precision) {
    if (group && count > 0 && count % 3 == 0) *--p = ',';
    *--p = digits[magnitude % base];
    magnitude /= base;
    ++count;
  }
  // Sign and prefix go in last because the text grows towards the front. The prefix does not
  // depend on the value, so %#x of 0 prints "0x0".
  p -= prefixLength;
  memcpy(p, prefix, prefixLength);
  if (sign != 0) *--p = sign;
  out.Padded(spec, p, static_cast<size_t>(end - p));
}

// Fills all digits from the lowest nibble up, so the text has a fixed length with leading zeros:
// 18 characters for a 64-bit pointer.
void FormatPointer(FormatOut &out, const FormatSpec &spec, va_list *args) {
  auto value = reinterpret_cast<uintptr_t>(va_arg(*args, void *));
  char text[2 + 2 * sizeof value];
  text[0] = '0';
  text[1] = 'x';
  for (size_t i = 0; i < 2 * sizeof value; ++i) {
    text[sizeof text - 1 - i] = "0123456789ABCDEF"[value & 0xF];
    value >>= 4;
  }
  out.Padded(spec, text, sizeof text);
}

// The specification is taken by value so that the quotes set here stay local. Padded counts them
// in the width: %'5c of A prints two spaces and then 'A' in its quotes. The length is passed
// explicitly, so a zero character is written as a byte.
void FormatCharacter(FormatOut &out, FormatSpec spec, va_list *args) {
  auto c = static_cast<uint8_t>(va_arg(*args, int));
  char text = static_cast<char>(c);
  if (spec.apostrophes > 0) {
    spec.openQuote = spec.closeQuote = '\'';
    text = FormatPrintable(c);
  }
  out.Padded(spec, &text, 1);
}

void FormatDouble(FormatOut &out, const FormatSpec &spec, va_list *args) {
  double value = va_arg(*args, double);
  char scratch[kScratch];
  // snprintf returns the length the whole text needs even when it was cut, which tells whether
  // scratch sufficed and how much to allocate for the second pass.
  int needed = spec.havePrecision ? snprintf(scratch, sizeof scratch, "%.*f", spec.precision, value)
                                  : snprintf(scratch, sizeof scratch, "%f", value);
  if (needed < 0) return;
  if (static_cast<size_t>(needed) < sizeof scratch) {
    out.Padded(spec, scratch, static_cast<size_t>(needed));
    return;
  }
  // Large magnitudes and precisions do not fit the scratch area.
  auto *text = static_cast<char *>(malloc(static_cast<size_t>(needed) + 1));
  if (text == nullptr) {
    out.Fail(kNoMemoryErr);
    return;
  }
  if (spec.havePrecision) {
    snprintf(text, static_cast<size_t>(needed) + 1, "%.*f", spec.precision, value);
  } else {
    snprintf(text, static_cast<size_t>(needed) + 1, "%f", value);
  }
  out.Padded(spec, text, static_cast<size_t>(needed));
  free(text);
}

// The length modifier must match the type pointed to, since it decides how many bytes are written.
// A null pointer still uses up its argument but stores nothing.
void StoreCount(const FormatSpec &spec, int64_t count, va_list *args) {
  if (spec.hCount == 2) {
    if (auto *p = va_arg(*args, signed char *)) *p = static_cast<signed char>(count);
  } else if (spec.hCount == 1) {
    if (auto *p = va_arg(*args, short *)) *p = static_cast<short>(count);
  } else if (spec.lCount == 2) {
    if (auto *p = va_arg(*args, long long *)) *p = count;
  } else if (spec.lCount == 1) {
    if (auto *p = va_arg(*args, long *)) *p = count;
  } else if (spec.sizeModifier == 'j') {
    if (auto *p = va_arg(*args, intmax_t *)) *p = count;
  } else if (spec.sizeModifier == 'z') {
    if (auto *p = va_arg(*args, size_t *)) *p = static_cast<size_t>(count);
  } else if (spec.sizeModifier == 't') {
    if (auto *p = va_arg(*args, ptrdiff_t *)) *p = count;
  } else {
    if (auto *p = va_arg(*args, int *)) *p = static_cast<int>(count);
  }
}

// Both arguments are taken before the null check, to keep the outer list in step. Width and flags
// apply to the null text alone, not to the nested output.
void FormatNested(FormatOut &out, const FormatSpec &spec, va_list *args) {
  const char *format = va_arg(*args, const char *);
  va_list *nested = va_arg(*args, va_list *);
  if (format == nullptr || nested == nullptr) {
    out.Padded(spec, "<<NULL>>");
    return;
  }
  va_list copy;
  va_copy(copy, *nested);
  out.PrintfV(format, copy);
  va_end(copy);
}

// Parses flags, width, precision and length modifiers after a '%'. Returns
// the position of the conversion character, or null for a malformed length
// modifier.
const char *ParseSpec(const char *p, FormatSpec *spec, va_list *args) {
  // Flags may come in any order. '#' and the apostrophe are counted rather than just noted, since
  // conversions such as %##a and %##b depend on the number; '+' wins over a space whichever comes
  // first.
  for (;; ++p) {
    char c = *p;
    if (c == ' ') {
      if (spec->signChar != '+') spec->signChar = ' ';
    } else if (c == '#') {
      ++spec->altCount;
    } else if (c == '\'') {
      ++spec->apostrophes;
    } else if (c == '+') {
      spec->signChar = '+';
    } else if (c == '-') {
      spec->leftJustify = true;
    } else if (c == '0') {
      spec->zeroPad = true;
    } else {
      break;
    }
  }
  if (*p == '*') {
    int width = va_arg(*args, int);
    // A negative star width means left justification, so -8 acts like "-8" in the format. INT_MIN
    // cannot be negated and becomes INT_MAX, which keeps the width non-negative as the padding
    // functions need.
    if (width < 0) {
      spec->leftJustify = true;
      width = width == INT_MIN ? INT_MAX : -width;
    }
    spec->width = width;
    ++p;
  } else {
    while (*p >= '0' && *p <= '9') spec->width = AddDigit(spec->width, *p++);
  }
  if (*p == '.') {
    ++p;
    spec->havePrecision = true;
    if (*p == '*') {
      int precision = va_arg(*args, int);
      // A negative precision counts as none, as in C.
      if (precision < 0) spec->havePrecision = false;
      else spec->precision = precision;
      ++p;
    } else {
      while (*p >= '0' && *p <= '9') spec->precision = AddDigit(spec->precision, *p++);
    }
  }
  // This has to wait until the width is read, because a negative star width can also turn on left
  // justification, which overrides zero padding.
  if (spec->leftJustify) spec->zeroPad = false;
  // Accepts h, hh, l, ll or a single j, z or t; a mixture such as "lh" or a third repeat such as
  // "lll" yields null, which Run turns into -1. Text written before that point stays in the sink.
  for (;; ++p) {
    char c = *p;
    if (c == 'h') {
      if (spec->lCount > 0 || spec->sizeModifier != 0 || spec->hCount == 2) return nullptr;
      ++spec->hCount;
    } else if (c == 'l') {
      if (spec->hCount > 0 || spec->sizeModifier != 0 || spec->lCount == 2) return nullptr;
      ++spec->lCount;
    } else if (c == 'j' || c == 'z' || c == 't') {
      if (spec->hCount > 0 || spec->lCount > 0 || spec->sizeModifier != 0) return nullptr;
      spec->sizeModifier = c;
    } else {
      return p;
    }
  }
}

// Prints one conversion; returns the position after it.
const char *Convert(FormatOut &out, FormatSpec &spec, const char *p, va_list *args) {
  switch (spec.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X': FormatInteger(out, spec, args); break;
    case 'b':
      // One '#' only adds the "0b" prefix; two select the bit list.
      if (spec.altCount >= 2) FormatBitList(out, spec, args);
      else FormatInteger(out, spec, args);
      break;
    case 'p': FormatPointer(out, spec, args); break;
    case 'c': FormatCharacter(out, spec, args); break;
    case 's': FormatText(out, spec, args); break;
    case 'f': FormatDouble(out, spec, args); break;
    case 'n': StoreCount(spec, out.Count(), args); break;
    case '%': out.Char('%'); break;
    case '@': FormatObject(out, spec, args); break;
    case 'C': FormatCode(out, spec, args); break;
    case 'H': FormatHexDump(out, spec, args); break;
    case 'N': FormatLocalTime(out, spec); break;
    case 'S':
    case 'T': FormatUTF16Text(out, spec, args); break;
    case 'U': FormatUUID(out, spec, args); break;
    case 'V': FormatNested(out, spec, args); break;
    case 'a': FormatAddress(out, spec, args); break;
    case 'v': FormatNumVersion(out, spec, args); break;
    // Here p stands just after the brace: for "%{txt}" the name is "txt" with length 3, and
    // parsing resumes behind the closing brace. The name is not NUL-terminated, hence the separate
    // length.
    case '{': {
      const char *name = p;
      while (*p != '\0' && *p != '}') ++p;
      size_t nameLength = static_cast<size_t>(p - name);
      if (*p == '}') {
        ++p;
        FormatExtension(out, spec, name, nameLength, args);
      } else {
        // Unterminated: no extension, so no argument is taken.
        out.Printf("<<UNKNOWN PRINTF EXTENSION '%.*s'>>", static_cast<int>(nameLength), name);
      }
      break;
    }
    // An unknown conversion takes no argument, so the next conversion reads the one that was meant
    // for it.
    default: out.Printf("<<UNKNOWN FORMAT CONVERSION CODE %%%c>>", spec.conversion); break;
  }
  return p;
}

// Each literal run reaches the sink in one piece. Failure is checked after the run and after the
// conversion, so no further argument is read once the sink has refused text.
int32_t Run(FormatOut &out, const char *format, va_list *args) {
  const char *p = format;
  for (;;) {
    const char *run = p;
    while (*p != '\0' && *p != '%') ++p;
    if (p > run) out.Write(run, static_cast<size_t>(p - run));
    if (*p == '\0' || out.Failed()) break;
    FormatSpec spec;
    p = ParseSpec(p + 1, &spec, args);
    if (p == nullptr) return kMalformedModifierErr;
    // A format that ends inside a conversion ends there.
    if (*p == '\0') break;
    spec.conversion = *p++;
    p = Convert(out, spec, p, args);
    if (out.Failed()) break;
  }
  return static_cast<int32_t>(out.Result());
}

}  // namespace

// Decides which type the two readers below pull from the list; it must agree with what the caller
// passed, or later arguments are misread.
int32_t FormatArgumentBits(const FormatSpec &spec) {
  if (spec.lCount > 0 || spec.sizeModifier != 0) return 64;
  if (spec.hCount == 1) return 16;
  if (spec.hCount == 2) return 8;
  return 32;
}

// Arguments narrower than int arrive promoted, so they are read as unsigned int and then cut: %hhx
// of -1 prints "ff".
uint64_t FormatReadUnsigned(const FormatSpec &spec, va_list *args) {
  switch (FormatArgumentBits(spec)) {
    case 8: return static_cast<uint8_t>(va_arg(*args, unsigned int));
    case 16: return static_cast<uint16_t>(va_arg(*args, unsigned int));
    case 32: return va_arg(*args, unsigned int);
    default: break;
  }
  switch (spec.sizeModifier) {
    case 'j': return static_cast<uint64_t>(va_arg(*args, uintmax_t));
    case 'z': return va_arg(*args, size_t);
    case 't': return static_cast<uint64_t>(va_arg(*args, ptrdiff_t));
    default: break;
  }
  return spec.lCount == 2 ? va_arg(*args, unsigned long long) : va_arg(*args, unsigned long);
}

// The narrowing casts restore the sign of the short type: %hhd of 255 reads an int and prints -1.
int64_t FormatReadSigned(const FormatSpec &spec, va_list *args) {
  switch (FormatArgumentBits(spec)) {
    case 8: return static_cast<int8_t>(va_arg(*args, int));
    case 16: return static_cast<int16_t>(va_arg(*args, int));
    case 32: return va_arg(*args, int);
    default: break;
  }
  switch (spec.sizeModifier) {
    case 'j': return va_arg(*args, intmax_t);
    case 'z': return static_cast<int64_t>(va_arg(*args, size_t));
    case 't': return va_arg(*args, ptrdiff_t);
    default: break;
  }
  return spec.lCount == 2 ? va_arg(*args, long long) : va_arg(*args, long);
}

// The count grows by the length offered, not by the sink's return value, so a sink that cuts text
// still leads to the full length. Empty pieces are not passed on, and after an error nothing more
// reaches the sink. The overflow check follows the write, so the piece that passes INT32_MAX has
// already been delivered.
void FormatOut::Write(const char *text, size_t length) {
  if (error_ < 0 || length == 0) return;
  int32_t result = context_->write(text, length, context_);
  if (result < 0) {
    error_ = result;
    return;
  }
  count_ += static_cast<int64_t>(length);
  if (count_ > INT32_MAX) error_ = kOverflowErr;
}

// Writes pieces of at most the length of kSpaces; checking the error each time ends a huge width
// as soon as the sink fails.
void FormatOut::Spaces(size_t count) {
  while (count > 0 && error_ == 0) {
    size_t chunk = count < sizeof kSpaces - 1 ? count : sizeof kSpaces - 1;
    Write(kSpaces, chunk);
    count -= chunk;
  }
}

void FormatOut::Indent(int64_t level) {
  if (level > 0) Spaces(static_cast<size_t>(level) * 4);
}

// The nested run counts from zero, so its result can be added to count_ afterwards. The local copy
// is needed because a va_list parameter may be an array decayed to a pointer, whose address is not
// the va_list pointer that Run takes.
void FormatOut::PrintfV(const char *format, va_list args) {
  if (error_ < 0) return;
  FormatOut nested(context_);
  va_list copy;
  va_copy(copy, args);
  int32_t result = Run(nested, format, &copy);
  va_end(copy);
  if (result < 0) {
    error_ = result;
    return;
  }
  count_ += result;
  if (count_ > INT32_MAX) error_ = kOverflowErr;
}

void FormatOut::Printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  PrintfV(format, args);
  va_end(args);
}

// The width must not be negative, as the cast would make it enormous; ParseSpec ensures this.
// Testing width against length first keeps the subtraction from wrapping.
void FormatOut::PadBefore(const FormatSpec &spec, size_t length) {
  if (!spec.leftJustify && static_cast<size_t>(spec.width) > length) Spaces(spec.width - length);
}

void FormatOut::PadAfter(const FormatSpec &spec, size_t length) {
  if (spec.leftJustify && static_cast<size_t>(spec.width) > length) Spaces(spec.width - length);
}

// Quotes count towards the width: a width of 10 with 5 characters and two quotes gets 3 spaces,
// before or after depending on justification.
void FormatOut::Padded(const FormatSpec &spec, const char *text, size_t length) {
  size_t total = length + (spec.openQuote != 0 ? 1 : 0) + (spec.closeQuote != 0 ? 1 : 0);
  PadBefore(spec, total);
  if (spec.openQuote != 0) Char(spec.openQuote);
  Write(text, length);
  if (spec.closeQuote != 0) Char(spec.closeQuote);
  PadAfter(spec, total);
}

// Works on a copy of args, so the caller's list is not advanced and the caller still has to end
// it.
int32_t FormatV(FormatContext *context, const char *format, va_list args) {
  if (context == nullptr || context->write == nullptr || format == nullptr) return kParamErr;
  va_list copy;
  va_copy(copy, args);
  FormatOut out(context);
  int32_t result = Run(out, format, &copy);
  va_end(copy);
  return result;
}

int32_t FormatToContext(FormatContext *context, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t result = FormatV(context, format, args);
  va_end(args);
  return result;
}
