/*
 * Formats text for the mDNS stack, adding conversions for labels, names and addresses to those of
 * FormatToBuffer. mDNSCore_FormatTextV alternates between copying literal text and handling one
 * conversion: ParseConversion rebuilds its spec, ConversionText picks the handler by the final
 * character, and the handler writes at the output's cursor. The argument list is passed by pointer
 * through all these steps, so each one continues where the last stopped. Null pointers, malformed
 * labels and unknown conversions produce a visible text in the output instead of an error code.
 */
#include "core/mdns/mdns_format.h"

#include <cstdint>
#include <cstring>

#include "core/format/format.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_types.h"

namespace {

constexpr const char kNullText[] = "<<NULL>>";
constexpr const char kNameTooLong[] = "<<NAME TOO LONG>>";
constexpr const char kAddressSizeMissing[] = "<<ERROR: Must specify address size (i.e. %.4a=IPv4, %.6a=Enet, %.16a=IPv6)>>";
constexpr const char kFlagCharacters[] = "-+ #0";
constexpr size_t kMaxSpec = 32;
// A name in text form and room for the fault text that may end it.
constexpr size_t kMaxDisplayName = kMaxNameText + 48;

// Output into the caller's buffer, always NUL-terminated.
struct Output {
  char *buffer;
  size_t size;
  size_t used;

  char *Cursor() { return buffer + used; }
  // Counts the byte for the NUL, so a room of 1 means that no more text fits.
  size_t Room() const { return size - used; }
  // Past what FormatToBuffer wrote (and NUL-terminated) at the cursor; its
  // result is the length it wanted, not what fitted.
  void Advance() { used += strlen(buffer + used); }
};

// One conversion of the format: "%" flags width precision length conversion.
struct Conversion {
  char spec[kMaxSpec];  // rebuilt for the engine; '#' removed for s and a
  int altCount;         // '#' flags
  bool havePrecision;
  int precision;
  char conversion;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Appends c to the engine's spec; specs longer than the buffer are cut.
void SpecAppend(Conversion *c, size_t *length, char ch) {
  // Keeps the last byte for the NUL, so at most 31 characters are stored.
  if (*length + 1 < kMaxSpec) c->spec[(*length)++] = ch;
  c->spec[*length] = 0;
}

void SpecAppendNumber(Conversion *c, size_t *length, int value) {
  char digits[16];
  int count = 0;
  // Negating as unsigned also works for the smallest int, whose magnitude does not fit in an int.
  // The digits come out lowest first and are appended in reverse: -12 is stored as '2', '1' and
  // written as "-12".
  unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) SpecAppend(c, length, '-');
  while (count > 0) SpecAppend(c, length, digits[--count]);
}

// Parses the conversion after '%'; widths and precisions given by '*' are
// taken from args. Gives the position after the conversion character.
// The conversion without its '#' flags, which select the stack's own forms of %s
// and %a.
void RemoveAltFlags(Conversion *c) {
  char *out = c->spec;
  for (const char *in = c->spec; *in != 0; ++in) {
    if (*in != '#') *out++ = *in;
  }
  *out = 0;
}

// Consumes the '*' values here, before the handler takes the value to convert, which is their
// order in the argument list. For "%##-20s" it counts two '#' flags and leaves the spec "%-20s".
const char *ParseConversion(const char *format, Conversion *c, va_list *args) {
  size_t length = 0;
  c->altCount = 0;
  c->havePrecision = false;
  c->precision = 0;
  SpecAppend(c, &length, '%');
  for (; *format != 0 && strchr(kFlagCharacters, *format) != nullptr; ++format) {
    if (*format == '#') c->altCount++;
    SpecAppend(c, &length, *format);
  }
  if (*format == '*') {
    // A negative width puts its '-' right after the flags, where the engine reads it as left
    // alignment: -8 gives "%-8".
    SpecAppendNumber(c, &length, va_arg(*args, int));
    ++format;
  }
  for (; IsDigit(*format); ++format) SpecAppend(c, &length, *format);
  if (*format == '.') {
    ++format;
    c->havePrecision = true;
    if (*format == '*') {
      c->precision = va_arg(*args, int);
      ++format;
    } else {
      for (; IsDigit(*format); ++format) c->precision = c->precision * 10 + (*format - '0');
    }
    SpecAppend(c, &length, '.');
    SpecAppendNumber(c, &length, c->precision);
  }
  for (; *format == 'l' || *format == 'h'; ++format) SpecAppend(c, &length, *format);
  c->conversion = *format;
  // At the end of the format the position stays on the NUL, so that the caller's loop ends there.
  if (*format != 0) {
    SpecAppend(c, &length, *format);
    ++format;
  }
  // Other conversions keep their '#', so "%#x" reaches the engine unchanged.
  if (c->conversion == 's' || c->conversion == 'a') RemoveAltFlags(c);
  return format;
}

// A label as text, or its fault.
void LabelText(const uint8_t *label, char *text, size_t size) {
  // The length is checked before the copy below, which trusts it for the number of bytes to read.
  if (label[0] > kMaxLabelLength) {
    FormatToBuffer(text, size, "<<INVALID LABEL LENGTH %u>>", static_cast<unsigned>(label[0]));
    return;
  }
  MDNSLabel copy;
  memcpy(copy.bytes, label, 1u + label[0]);
  MDNSLabelToText(&copy, text, kNameEscape);
}

// A name in text form; a fault ends the text with its description.
void NameText(const MDNSName *name, char *text, size_t size) {
  // Each label is followed by a dot, so the bytes 3 'f' 'o' 'o' 0 become "foo.". The root name has
  // no labels and is written as a single dot.
  size_t used = 0;
  const uint8_t *label = name->bytes;
  if (*label == 0) FormatToBuffer(text, size, ".");
  while (*label != 0) {
    // The sum is the offset of the next length byte, which must still lie within kMaxNameLength.
    // An invalid length skips this test so that LabelText can report it.
    if (*label <= kMaxLabelLength && static_cast<size_t>(label - name->bytes) + 1 + *label >= kMaxNameLength) {
      FormatToBuffer(text + used, size - used, "%s", kNameTooLong);
      return;
    }
    LabelText(label, text + used, size - used);
    used += strlen(text + used);
    // The length byte cannot be used to find the next label, so the text ends with the fault.
    if (*label > kMaxLabelLength) return;
    FormatToBuffer(text + used, size - used, ".");
    used += 1;
    label += 1 + *label;
  }
}

// The address conversions.
int32_t AddressText(Output *out, const Conversion &c, va_list *args) {
  const void *address = va_arg(*args, const void *);
  if (address == nullptr) return FormatToBuffer(out->Cursor(), out->Room(), kNullText);
  // With '#' the argument is an MDNSAddress and its type selects the size. Without it the argument
  // points to raw address bytes, and the precision must give their count.
  if (c.altCount > 0) {
    const MDNSAddress *stackAddress = static_cast<const MDNSAddress *>(address);
    switch (stackAddress->type) {
      case kMDNSAddressIPv4: return FormatToBuffer(out->Cursor(), out->Room(), "%.4a", stackAddress->ip);
      case kMDNSAddressIPv6: return FormatToBuffer(out->Cursor(), out->Room(), "%.16a", stackAddress->ip);
      default:
        return FormatToBuffer(out->Cursor(), out->Room(), "<<UNKNOWN ADDRESS TYPE %d>>",
                              static_cast<int>(stackAddress->type));
    }
  }
  switch (c.havePrecision ? c.precision : 0) {
    case 4: return FormatToBuffer(out->Cursor(), out->Room(), "%.4a", address);
    case 6: return FormatToBuffer(out->Cursor(), out->Room(), "%.6a", address);
    case 16: return FormatToBuffer(out->Cursor(), out->Room(), "%.16a", address);
    // Passed as an argument because the message itself contains '%' sequences that the engine
    // would otherwise convert.
    default: return FormatToBuffer(out->Cursor(), out->Room(), "%s", kAddressSizeMissing);
  }
}

// %s, %#s and %##s; the width and flags of the conversion apply to the text.
int32_t StringText(Output *out, Conversion &c, va_list *args) {
  const void *value = va_arg(*args, const void *);
  // The null text goes through the caller's spec, so a width pads it and a precision can cut it.
  if (value == nullptr) return FormatToBuffer(out->Cursor(), out->Room(), c.spec, kNullText);
  if (c.altCount == 0) return FormatToBuffer(out->Cursor(), out->Room(), c.spec, value);
  char text[kMaxDisplayName];
  // One '#' reads the value as a single length-prefixed label, two or more as a whole name. The
  // text is built in a local buffer first so that the spec applies to the finished result.
  if (c.altCount == 1) {
    LabelText(static_cast<const uint8_t *>(value), text, sizeof text);
  } else {
    NameText(static_cast<const MDNSName *>(value), text, sizeof text);
  }
  return FormatToBuffer(out->Cursor(), out->Room(), c.spec, text);
}

bool HasLength(const Conversion &c, const char *modifier) {
  return strstr(c.spec, modifier) != nullptr;
}

int32_t IntegerText(Output *out, const Conversion &c, va_list *args) {
  bool isSigned = c.conversion == 'd' || c.conversion == 'i';
  // Tested before "l", which would match "ll" too and take an argument of the wrong size.
  if (HasLength(c, "ll")) {
    return isSigned ? FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, long long))
                    : FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, unsigned long long));
  }
  if (HasLength(c, "l")) {
    return isSigned ? FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, long))
                    : FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, unsigned long));
  }
  // Also serves 'h' and 'hh', since arguments shorter than int are promoted when passed through
  // "...".
  return isSigned ? FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, int))
                  : FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, unsigned));
}

int32_t ConversionText(Output *out, Conversion &c, va_list *args) {
  switch (c.conversion) {
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X':
    case 'o': return IntegerText(out, c, args);
    case 'c': return FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, int));
    case 'p': return FormatToBuffer(out->Cursor(), out->Room(), c.spec, va_arg(*args, void *));
    case 's': return StringText(out, c, args);
    case 'a': return AddressText(out, c, args);
    case '%': return FormatToBuffer(out->Cursor(), out->Room(), "%%");
    default:
      // A format that ends right after '%' has conversion 0, shown as a space so that the NUL does
      // not end the text early.
      return FormatToBuffer(out->Cursor(), out->Room(), "<<UNKNOWN FORMAT CONVERSION CODE %%%c>>",
                            c.conversion == 0 ? ' ' : c.conversion);
  }
}

}  // namespace

size_t mDNSCore_FormatTextV(char *buffer, size_t size, const char *format, va_list args) {
  // Nothing is written in this case, not even a NUL.
  if (size == 0) return 0;
  Output out{buffer, size, 0};
  buffer[0] = 0;
  va_list copy;
  // The helpers need a pointer to the list, and a va_list parameter may have decayed from an array
  // type, so its address would have the wrong type. The local copy avoids that.
  va_copy(copy, args);
  // Stops once only the NUL's byte is left; the rest of the format and its arguments are not read.
  while (*format != 0 && out.Room() > 1) {
    const char *percent = strchr(format, '%');
    size_t literal = percent == nullptr ? strlen(format) : static_cast<size_t>(percent - format);
    if (literal > 0) {
      // The precision ends the copy at the next '%', since the literal run has no NUL of its own.
      FormatToBuffer(out.Cursor(), out.Room(), "%.*s", static_cast<int>(literal), format);
      out.Advance();
      format += literal;
      continue;
    }
    Conversion c;
    format = ParseConversion(format + 1, &c, &copy);
    ConversionText(&out, c, &copy);
    out.Advance();
  }
  va_end(copy);
  // The length actually stored, without the NUL; text that was cut off is not counted.
  return out.used;
}

size_t mDNSCore_FormatText(char *buffer, size_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  size_t length = mDNSCore_FormatTextV(buffer, size, format, args);
  va_end(args);
  return length;
}
