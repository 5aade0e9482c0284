// %s in its four forms, %S/%T (UTF-16) and %C (four-character codes).
#include <cstdio>

#include "core/format/format_internal.h"
#include "core/text/text_utf8.h"

namespace {

// DNS names print at most this many characters; a name in wire form is at
// most 255 bytes, so walking it stops within them.
constexpr size_t kMaxDNSNameText = 254;
// Bounds the search for the terminating zero unit when no precision is given.
constexpr size_t kMaxUTF16Characters = 300;

void PlainText(FormatOut &out, const FormatSpec &spec, const char *text) {
  size_t length = 0;
  if (spec.havePrecision) {
    auto precision = static_cast<size_t>(spec.precision);
    // With a precision the text needs no terminator as long as it has that many bytes. Only when
    // the limit is reached can a character have been cut, so the length is adjusted just then.
    length = strnlen(text, precision);
    if (length == precision) length = UTF8TruncatedLength(text, length, precision);
  } else {
    length = strlen(text);
  }
  out.Padded(spec, text, length);
}

// The first byte holds the length, 0 to 255, and the text follows it: 03 61 62 63 prints "abc".
void PascalText(FormatOut &out, const FormatSpec &spec, const char *text) {
  size_t length = static_cast<uint8_t>(text[0]);
  if (spec.havePrecision && length > static_cast<size_t>(spec.precision)) {
    length = UTF8TruncatedLength(text + 1, length, static_cast<size_t>(spec.precision));
  }
  out.Padded(spec, text + 1, length);
}

// Each label is a length byte and its characters, and a zero byte ends the name. 03 66 6F 6F 02 62
// 61 00 prints "foo.ba.", and the root name, a lone zero byte, prints ".".
void DNSName(FormatOut &out, const FormatSpec &spec, const uint8_t *name) {
  // The extra 48 bytes leave room for either error message after a name of full length.
  char text[kMaxDNSNameText + 48];
  size_t used = 0;
  if (*name == 0) text[used++] = '.';
  while (*name != 0) {
    size_t label = *name;
    // A DNS label has at most 63 bytes. With a larger value the start of the next label is
    // unknown, so the walk ends here.
    if (label > 63) {
      used += static_cast<size_t>(
          snprintf(text + used, sizeof text - used, "<<INVALID DNS LABEL LENGTH %u>>", static_cast<unsigned>(label)));
      break;
    }
    // The + 1 is the dot written after the label.
    if (used + label + 1 > kMaxDNSNameText) {
      used += static_cast<size_t>(snprintf(text + used, sizeof text - used, "<<DNS NAME TOO LONG>>"));
      break;
    }
    memcpy(text + used, name + 1, label);
    used += label;
    text[used++] = '.';
    name += label + 1;
  }
  out.Padded(spec, text, used);
}

// The function's name inside a compiler-made signature such as
// "int Foo::Bar(int)" or "void operator()(int)".
void FunctionName(FormatOut &out, const FormatSpec &spec, const char *signature) {
  const char *start = nullptr;
  const char *end = nullptr;
  // "int Foo::Bar(int)" gives Foo::Bar: back from the colons to the space before, then forward to
  // the parenthesis. Without colons the name is what stands before the first parenthesis, and
  // without either the whole text is the name.
  if (const char *colons = strstr(signature, "::")) {
    start = colons;
    while (start > signature && start[-1] != ' ') --start;
    end = start;
    while (*end != '\0' && *end != ' ' && *end != '(') ++end;
  } else if (const char *paren = strchr(signature, '(')) {
    start = paren;
    while (start > signature && start[-1] != ' ') --start;
    end = paren;
  } else {
    start = signature;
    end = signature + strlen(signature);
  }
  // In "void operator()(int)" the first parenthesis belongs to the name, so "()" directly followed
  // by another "(" is kept, giving operator().
  if (end[0] == '(' && end[1] == ')' && end[2] == '(') end += 2;
  out.Padded(spec, start, static_cast<size_t>(end - start));
}

}  // namespace

void FormatSetQuotes(FormatSpec *spec) {
  if (spec->apostrophes == 1) spec->openQuote = spec->closeQuote = '\'';
  else if (spec->apostrophes > 1) spec->openQuote = spec->closeQuote = '"';
}

void FormatText(FormatOut &out, FormatSpec spec, va_list *args) {
  const char *text = va_arg(*args, const char *);
  FormatSetQuotes(&spec);
  if (spec.altCount > 3) {
    out.Printf("<< ERROR: %%s with too many #'s (%d) >>", spec.altCount);
    return;
  }
  if (text == nullptr) {
    // With precision 0 no text is wanted, so a null pointer prints as empty text.
    out.Padded(spec, spec.havePrecision && spec.precision == 0 ? "" : "<<NULL>>");
    return;
  }
  switch (spec.altCount) {
    case 0: PlainText(out, spec, text); break;
    case 1: PascalText(out, spec, text); break;
    case 2: DNSName(out, spec, reinterpret_cast<const uint8_t *>(text)); break;
    default: FunctionName(out, spec, text); break;
  }
}

// Prints one character per UTF-16 unit. Without #'s the order is little-endian unless the text
// starts with FE FF; one # means big-endian, two mean little-endian. At least one unit must be
// readable, even with precision 0.
void FormatUTF16Text(FormatOut &out, FormatSpec spec, va_list *args) {
  const auto *text = static_cast<const uint8_t *>(va_arg(*args, const void *));
  if (spec.altCount > 2) {
    out.Printf("<< ERROR: %%S with too many #'s (%d) >>", spec.altCount);
    return;
  }
  if (text == nullptr) {
    out.Padded(spec, spec.havePrecision && spec.precision == 0 ? "" : "<<NULL>>");
    return;
  }
  bool bigEndian = spec.altCount == 1;
  if (spec.altCount == 0 && text[0] == 0xFE && text[1] == 0xFF) bigEndian = true;
  // Builds units from single bytes, so the text may start at an odd address.
  auto unit = [&](size_t i) -> uint16_t {
    const uint8_t *p = text + 2 * i;
    return bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
  };
  // Read in the right order a byte order mark is 0xFEFF; it is skipped and does not count against
  // the precision.
  size_t first = unit(0) == 0xFEFF ? 1 : 0;
  size_t limit = spec.havePrecision ? static_cast<size_t>(spec.precision) : kMaxUTF16Characters;
  size_t count = 0;
  while (count < limit && unit(first + count) != 0) ++count;

  // One byte is printed per unit, so the unit count is also the length to pad.
  out.PadBefore(spec, count);
  char chunk[64];
  for (size_t done = 0; done < count;) {
    size_t n = 0;
    for (; n < sizeof chunk && done < count; ++n, ++done) {
      uint16_t c = unit(first + done);
      // Tested before narrowing, or 0x0141 would lose its upper byte and print as A. A surrogate
      // pair gives two carets.
      chunk[n] = c < 0x80 ? FormatPrintable(static_cast<uint8_t>(c)) : '^';
    }
    out.Write(chunk, n);
  }
  out.PadAfter(spec, count);
}

// Prints the code from its highest byte down: 0x61626364 gives abcd.
void FormatCode(FormatOut &out, FormatSpec spec, va_list *args) {
  uint32_t code = va_arg(*args, uint32_t);
  char text[4];
  for (int i = 0; i < 4; ++i) text[i] = FormatPrintable(static_cast<uint8_t>(code >> (24 - 8 * i)));
  // Unlike FormatSetQuotes, any number of apostrophes gives single quotes here.
  if (spec.apostrophes > 0) spec.openQuote = spec.closeQuote = '\'';
  // text has no terminator, so its length must be passed.
  out.Padded(spec, text, sizeof text);
}
