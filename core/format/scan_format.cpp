/*
 * Walks a format and a text in step and stores converted fields through the caller's argument
 * list. ScanFormat wraps ScanFormatV, which cuts the text at its first NUL and hands it to a
 * Scanner; Run matches white space and literals itself and passes everything after a '%' to
 * Conversion. That parses flags, width and size, then picks a handler. The handlers share the text
 * position p_ and the count stored_, and take a destination from args_ only when they store, so
 * the arguments must follow the format's order.
 */
#include "core/format/scan_format.h"

#include <cstring>

#include "core/text/text_chars.h"

namespace {

// Holds the state of one scan. It owns a va_copy of the arguments, which the destructor ends;
// copying is deleted because a second object would end the same list again.
class Scanner {
 public:
  Scanner(const char *text, size_t length, va_list args) : text_(text), p_(text), end_(text + length) {
    va_copy(args_, args);
  }
  ~Scanner() { va_end(args_); }
  Scanner(const Scanner &) = delete;
  Scanner &operator=(const Scanner &) = delete;

  int32_t Run(const char *format) {
    const char *f = format;
    while (*f) {
      if (IsAsciiSpace(*f)) {
        while (IsAsciiSpace(*f)) f++;
        SkipSpace();
      } else if (*f != '%') {
        if (p_ == end_ || *p_ != *f) break;
        p_++;
        f++;
      } else if (!Conversion(++f)) {
        break;
      }
    }
    return stored_;
  }

 private:
  struct Spec {
    bool suppress = false, allowEmpty = false, pointer = false;
    bool haveWidth = false;
    size_t width = 0;
    int bits = 32;
  };

  void SkipSpace() {
    while (p_ < end_ && IsAsciiSpace(*p_)) p_++;
  }

  // Reads one conversion at f (after its '%') and advances f; false ends the
  // scan.
  bool Conversion(const char *&f) {
    Spec spec;
    for (;; f++) {
      if (*f == '*') {
        spec.suppress = true;
      } else if (*f == '#') {
        spec.allowEmpty = true;
      } else if (*f == '&') {
        spec.pointer = true;
      } else {
        break;
      }
    }
    if (*f == '.') {
      f++;
      int width = va_arg(args_, int);
      if (width < 0) return false;
      spec.haveWidth = true;
      spec.width = static_cast<size_t>(width);
    } else {
      for (; IsAsciiDigit(*f); f++) {
        spec.haveWidth = true;
        // The cap keeps the product from overflowing: once the width reaches 1000000, further
        // digits are consumed but not added.
        if (spec.width < 1000000) spec.width = spec.width * 10 + static_cast<size_t>(*f - '0');
      }
    }
    if (f[0] == 'h' && f[1] == 'h') {
      spec.bits = 8, f += 2;
    } else if (f[0] == 'h') {
      spec.bits = 16, f++;
    } else if (f[0] == 'l' && f[1] == 'l') {
      spec.bits = 64, f += 2;
    } else if (f[0] == 'l' || f[0] == 'j' || f[0] == 't' || f[0] == 'z') {
      spec.bits = 64, f++;
    }
    char conversion = *f;
    if (conversion == '\0') return false;
    f++;
    switch (conversion) {
      case '%':
        if (p_ == end_ || *p_ != '%') return false;
        p_++;
        return true;
      case 'd':
      case 'u':
      case 'i':
      case 'o':
      case 'x':
      case 'X':
      case 'p':
      case 'b': return Integer(spec, conversion);
      case 'c': return Characters(spec);
      case 's': return Word(spec);
      case '[': return Set(spec, f);
      case 'n':
        if (!spec.suppress) StoreInteger(spec.bits, static_cast<uint64_t>(p_ - text_));
        return true;
    }
    return false;
  }

  // The most bytes a field may take; a width of zero gives an empty field.
  size_t FieldLimit(const Spec &spec) const {
    size_t left = static_cast<size_t>(end_ - p_);
    return spec.haveWidth && spec.width < left ? spec.width : left;
  }

  // Works on q and moves p_ past the number only once a digit was read, so after a failure the
  // sign and prefix are still unread. The width covers sign and prefix too: %2x on 0x1F has no
  // room for a prefix, stores 0 and leaves x1F.
  bool Integer(const Spec &spec, char conversion) {
    SkipSpace();
    const char *q = p_, *limit = p_ + FieldLimit(spec);
    bool negative = false;
    if ((conversion == 'd' || conversion == 'u' || conversion == 'i') && q < limit &&
        (*q == '-' || *q == '+')) {
      negative = *q++ == '-';
    }
    auto prefixed = [&](char letter, int base) {
      // A prefix counts only with a digit of its base behind it; 0xg reads as 0 and stops at the
      // x. The | 0x20 accepts either case of the letter.
      if (limit - q < 3 || q[0] != '0' || (q[1] | 0x20) != letter) return false;
      int digit = HexDigitValue(q[2]);
      return digit >= 0 && digit < base;
    };
    int base = 10;
    switch (conversion) {
      case 'o': base = 8; break;
      case 'x':
      case 'X':
      case 'p':
        base = 16;
        if (prefixed('x', 16)) q += 2;
        break;
      case 'b':
        base = 2;
        if (prefixed('b', 2)) q += 2;
        break;
      case 'i':
        if (prefixed('x', 16)) {
          base = 16, q += 2;
        } else if (prefixed('b', 2)) {
          base = 2, q += 2;
        } else if (limit - q >= 2 && q[0] == '0' && q[1] >= '0' && q[1] <= '7') {
          // 017 becomes 15 this way, while 09 stays decimal and becomes 9.
          base = 8;
        }
        break;
    }
    uint64_t value = 0;
    const char *digits = q;
    for (; q < limit; q++) {
      int digit = HexDigitValue(*q);
      if (digit < 0 || digit >= base) break;
      // Unsigned arithmetic, so a value too large wraps modulo 2^64 instead of being undefined.
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    if (q == digits) return false;
    p_ = q;
    // Two's complement: -5 stored with hh gives the byte 0xFB.
    if (negative) value = 0 - value;
    if (spec.suppress) return true;
    if (conversion == 'p') {
      *va_arg(args_, void **) = reinterpret_cast<void *>(static_cast<uintptr_t>(value));
    } else {
      StoreInteger(spec.bits, value);
    }
    stored_++;
    return true;
  }

  // Keeps the low bits of value. The unsigned destination types serve signed integers of the same
  // size too.
  void StoreInteger(int bits, uint64_t value) {
    switch (bits) {
      case 8: *va_arg(args_, uint8_t *) = static_cast<uint8_t>(value); break;
      case 16: *va_arg(args_, uint16_t *) = static_cast<uint16_t>(value); break;
      case 32: *va_arg(args_, uint32_t *) = static_cast<uint32_t>(value); break;
      default: *va_arg(args_, uint64_t *) = value; break;
    }
  }

  // Stores the field [p_, p_ + length) and moves past it.
  bool StoreField(const Spec &spec, size_t length, bool terminate) {
    if (!spec.suppress) {
      // The stored pointer refers to the caller's text and gets no NUL of its own, so it is valid
      // only as long as that text.
      if (spec.pointer) {
        *va_arg(args_, const char **) = p_;
        *va_arg(args_, size_t *) = length;
      } else {
        char *out = va_arg(args_, char *);
        memcpy(out, p_, length);
        if (terminate) out[length] = '\0';
      }
      stored_++;
    }
    p_ += length;
    return true;
  }

  bool Characters(const Spec &spec) {
    size_t count = spec.haveWidth ? spec.width : 1;
    // All or nothing: with fewer bytes left than asked for, nothing is stored. White space counts
    // as ordinary characters here.
    if (static_cast<size_t>(end_ - p_) < count) return false;
    return StoreField(spec, count, false);
  }

  bool CopyNeedsWidth(const Spec &spec) const { return !spec.suppress && !spec.pointer && !spec.haveWidth; }

  bool Word(const Spec &spec) {
    if (CopyNeedsWidth(spec)) return false;
    SkipSpace();
    size_t limit = FieldLimit(spec), length = 0;
    while (length < limit && !IsAsciiSpace(p_[length])) length++;
    if (length == 0 && !spec.allowEmpty) return false;
    return StoreField(spec, length, true);
  }

  // The set is parsed from the format first. There are no ranges: a-z stands for the three
  // characters a, - and z.
  bool Set(const Spec &spec, const char *&f) {
    bool negate = *f == '^';
    if (negate) f++;
    const char *members = f;
    if (*f == ']') f++;
    while (*f && *f != ']') f++;
    if (*f != ']') return false;
    size_t memberCount = static_cast<size_t>(f - members);
    f++;
    if (CopyNeedsWidth(spec)) return false;
    size_t limit = FieldLimit(spec), length = 0;
    while (length < limit && (memchr(members, p_[length], memberCount) != nullptr) != negate) length++;
    if (length == 0 && !spec.allowEmpty) return false;
    return StoreField(spec, length, true);
  }

  const char *text_;
  const char *p_;
  const char *end_;
  va_list args_;
  int32_t stored_ = 0;
};

}  // namespace

int32_t ScanFormatV(const char *text, size_t length, const char *format, va_list args) {
  if (!text || !format) return 0;
  length = length == kSizeCString ? strlen(text) : strnlen(text, length);
  return Scanner(text, length, args).Run(format);
}

int32_t ScanFormat(const char *text, size_t length, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t stored = ScanFormatV(text, length, format, args);
  va_end(args);
  return stored;
}
