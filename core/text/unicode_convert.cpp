/*
 * Converts between UTF-8 and UTF-16 through two output types that store bytes or, with a null
 * pointer, just count them. Toward UTF-8, a reader joins surrogate pairs, optionally decomposes
 * the other units and encodes them. Toward UTF-16, decoded characters pass through a buffer that
 * orders and composes combining marks before they are written. The allocating forms run one
 * conversion twice, first to size the block and then to fill it, so the text must not change
 * between the passes. The Windows-1252 and byte-order-mark forms are built on those.
 */
#include "core/text/unicode_convert.h"

#include <cstdlib>
#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/text/unicode_normalize.h"
#include "core/text/utf8_sequence.h"

namespace {

// File-name mapping: ASCII characters to their private-use stand-ins. Both '/'
// and ':' go to U+F022, which maps back to ':' (a name never holds '/').
char16_t FileNameCharacterFor(char16_t c, bool last) {
  // The control character stays readable in the low bits: 0x09 becomes U+F009, and the reverse
  // just subtracts 0xF000.
  if (c >= 0x01 && c <= 0x1F) return static_cast<char16_t>(0xF000 + c);
  switch (c) {
    case '"': return 0xF020;
    case '*': return 0xF021;
    case '/':
    case ':': return 0xF022;
    case '<': return 0xF023;
    case '>': return 0xF024;
    case '?': return 0xF025;
    case '\\': return 0xF026;
    case '|': return 0xF027;
    // Space and dot are mapped at the end of a name alone, so "a.b." keeps its inner dot and ends
    // in U+F029.
    case ' ': return last ? 0xF028 : c;
    case '.': return last ? 0xF029 : c;
  }
  return c;
}

// The reverse; 0 for units without an ASCII character (U+F000 among them, as
// a NUL would cut the text).
char AsciiForFileNameCharacter(char16_t c) {
  // Indexed by c - 0xF020, so the order must match the values in the switch above: U+F022 gives
  // index 2, which is ':'.
  static constexpr char kSpecial[] = {'"', '*', ':', '<', '>', '?', '\\', '|', ' ', '.'};
  if (c >= 0xF001 && c <= 0xF01F) return static_cast<char>(c - 0xF000);
  if (c >= 0xF020 && c <= 0xF029) return kSpecial[c - 0xF020];
  return 0;
}

char16_t ReadUnit(const uint8_t *p, bool bigEndian) {
  return bigEndian ? static_cast<char16_t>(p[0] << 8 | p[1]) : static_cast<char16_t>(p[1] << 8 | p[0]);
}

void WriteUnit(uint8_t *p, char16_t unit, bool bigEndian) {
  uint8_t high = static_cast<uint8_t>(unit >> 8), low = static_cast<uint8_t>(unit);
  p[0] = bigEndian ? high : low;
  p[1] = bigEndian ? low : high;
}

bool IsHighSurrogate(uint32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// ---- UTF-16 to UTF-8 ----

// Bytes go to `out` when it is set; without it they are only counted.
struct Utf8Output {
  char *out;
  size_t capacity;
  size_t written = 0;

  bool Put(const uint8_t *bytes, size_t n) {
    if (out) {
      // `written` stays at or below `capacity`, so the subtraction cannot wrap. A sequence that
      // does not fit is refused whole, which keeps the output from ending inside a character.
      if (capacity - written < n) return false;
      memcpy(out + written, bytes, n);
    }
    written += n;
    return true;
  }
};

// Turns UTF-16 bytes into UTF-8 on an output owned by the caller, which must outlive the reader.
// An object serves one Convert call, because result_ keeps a recorded error and is not reset.
class Utf16Reader {
 public:
  Utf16Reader(Utf8Output &output, char slashReplacement, uint32_t flags)
      : output_(output), slashReplacement_(slashReplacement), flags_(flags) {}

  int32_t Convert(const uint8_t *text, size_t byteLength) {
    size_t units = byteLength / 2;
    bool bigEndian = flags_ & kUnicodeBigEndian;
    for (size_t i = 0; i < units; i++) {
      char16_t c = ReadUnit(text + 2 * i, bigEndian);
      // A high surrogate that is the last unit, or has no low one after it, falls through and is
      // handled as a single unit.
      if (IsHighSurrogate(c) && i + 1 < units) {
        char16_t next = ReadUnit(text + 2 * (i + 1), bigEndian);
        if (IsLowSurrogate(next)) {
          // D83D DE00 gives 0x3D << 10 = 0xF400, plus 0x200 and 0x10000, which is U+1F600.
          uint32_t cp = 0x10000 + ((c - 0xD800u) << 10) + (next - 0xDC00u);
          uint8_t bytes[4] = {
              static_cast<uint8_t>(0xF0 | cp >> 18), static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F)),
              static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)), static_cast<uint8_t>(0x80 | (cp & 0x3F))};
          if (!output_.Put(bytes, 4)) return kPosixNoRoom;
          i++;
          continue;
        }
      }
      char16_t parts[kUnicodeMaxDecomposition];
      size_t count = (flags_ & kUnicodeDecompose) ? UnicodeDecompose(c, parts) : 0;
      if (count == 0) {
        parts[0] = c;
        count = 1;
      }
      for (size_t k = 0; k < count; k++) {
        int32_t err = PutUnit(parts[k]);
        if (err) return err;
      }
    }
    // A trailing odd byte is half a unit.
    if (byteLength % 2) result_ = kPosixInvalid;
    return result_;
  }

 private:
  // Returns an error that stops the conversion; 22 for a missing slash
  // replacement is kept in result_ instead.
  int32_t PutUnit(char16_t c) {
    uint8_t bytes[3];
    size_t n;
    char ascii = (flags_ & kUnicodeFileNames) ? AsciiForFileNameCharacter(c) : 0;
    if (c == '/') {
      if (slashReplacement_ == 0) result_ = kPosixInvalid;
      bytes[0] = slashReplacement_ ? static_cast<uint8_t>(slashReplacement_) : '_';
      n = 1;
    } else if (c == 0) {
      // Written as the three bytes E2 90 80, since a zero byte in the output would end the text
      // early for a reader of C strings.
      return PutUnit(0x2400);
    } else if (c == 0xFFFE || c == 0xFFFF) {
      // U+FFFE is also what a byte-order mark looks like when read in the wrong byte order. Unlike
      // a missing slash replacement, this ends the conversion at once.
      return kPosixInvalid;
    } else if (ascii) {
      bytes[0] = static_cast<uint8_t>(ascii);
      n = 1;
    } else if (c < 0x80) {
      bytes[0] = static_cast<uint8_t>(c);
      n = 1;
    } else if (c < 0x800) {
      bytes[0] = static_cast<uint8_t>(0xC0 | c >> 6);
      bytes[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      n = 2;
    } else {
      // Lone surrogates are written as 3-byte sequences too.
      bytes[0] = static_cast<uint8_t>(0xE0 | c >> 12);
      bytes[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
      bytes[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
      n = 3;
    }
    return output_.Put(bytes, n) ? 0 : kPosixNoRoom;
  }

  Utf8Output &output_;
  char slashReplacement_;
  uint32_t flags_;
  int32_t result_ = 0;
};

// The replacement is written as one raw byte, so a value from 0x80 up would break the UTF-8. 0
// passes and means that none was given.
bool ValidSlashReplacement(char c) {
  return static_cast<unsigned char>(c) < 0x80;
}

// ---- UTF-8 to UTF-16 ----

struct Utf16Output {
  uint8_t *out;
  // In bytes, while Put takes its count in units; a surrogate pair therefore needs 4 free bytes
  // and is refused whole with fewer.
  size_t capacity;
  bool bigEndian;
  size_t written = 0;

  bool Put(const char16_t *units, size_t n) {
    if (out) {
      if (capacity - written < 2 * n) return false;
      for (size_t i = 0; i < n; i++) WriteUnit(out + written + 2 * i, units[i], bigEndian);
    }
    written += 2 * n;
    return true;
  }
};

// Holds the current starter and the combining marks after it until the run
// ends, then orders (and composes) it and writes it out. Stream-safe text has
// at most 30 marks in a row; a longer run is ordered in pieces.
class MarkRun {
 public:
  MarkRun(Utf16Output &output, bool precompose) : output_(output), precompose_(precompose) {}

  // Marks are collected; a starter closes the run before it. The run is written once a following
  // starter does not join it, the buffer is full or Flush is called. False means that the output
  // has no room.
  bool Add(char16_t c) {
    if (UnicodeCombiningClassOf(c) == 0) {
      // Must come before the test below: composing can fold the marks into the starter and bring
      // count_ back to 1, the state in which two starters may join.
      Finish();
      if (precompose_ && count_ == 1 && UnicodeCombiningClassOf(units_[0]) == 0) {
        // Hangul needs this: U+1112 and U+1161 become U+D558, which stays in units_[0], so that a
        // following U+11AB can still join it to U+D55C.
        if (char16_t composite = UnicodeCompose(units_[0], c)) {
          units_[0] = composite;
          return true;
        }
      }
      if (!Emit()) return false;
    } else if (count_ == kCapacity) {
      // The mark that did not fit then opens a new run without a starter, which is ordered but not
      // composed.
      Finish();
      if (!Emit()) return false;
    }
    // There is room on each path to this line: the run was just written out and count_ is 0, or a
    // mark found count_ below kCapacity.
    units_[count_++] = c;
    return true;
  }

  // Writes out whatever is held; the next mark starts a run without starter.
  bool Flush() {
    Finish();
    return Emit();
  }

 private:
  static constexpr size_t kCapacity = 32;

  // Orders and composes the held run; called once per run, as composing
  // again could join a mark that the first pass had left.
  void Finish() {
    UnicodeOrderRun(units_, count_);
    if (precompose_) count_ = UnicodeComposeRun(units_, count_);
  }

  bool Emit() {
    bool ok = output_.Put(units_, count_);
    // Cleared even when the output was full. The callers give up on that result, so the units held
    // are dropped and not tried again.
    count_ = 0;
    return ok;
  }

  Utf16Output &output_;
  bool precompose_;
  char16_t units_[kCapacity];
  size_t count_ = 0;
};

// Runs for both the counting and the writing pass, so what decides the length must depend on the
// text and flags alone, not on the output. Decomposing wins when both normalisation flags are set.
int32_t ConvertUTF8ToUTF16(const char *text, size_t length, Utf16Output &output, char slashChar,
                           uint32_t flags) {
  const uint8_t *s = reinterpret_cast<const uint8_t *>(text);
  bool decompose = flags & kUnicodeDecompose;
  MarkRun run(output, (flags & kUnicodePrecompose) && !decompose);
  char16_t slash = static_cast<unsigned char>(slashChar);
  size_t i = 0;
  while (i < length && s[i] != 0) {
    uint32_t cp;
    size_t n;
    if (!DecodeUTF8(s + i, length - i, &cp, &n)) {
      // The held characters precede the bad byte, so they go out first; the reported count then
      // covers the text up to the fault.
      if (!run.Flush()) return kPosixNoRoom;
      if (!(flags & kUnicodeEscapeInvalid)) return kPosixInvalid;
      static constexpr char kHex[] = "0123456789ABCDEF";
      // Written past the run, so that a following mark never composes with
      // a digit of the escape.
      const char16_t escape[3] = {'%', static_cast<char16_t>(kHex[s[i] >> 4]),
                                  static_cast<char16_t>(kHex[s[i] & 0xF])};
      if (!output.Put(escape, 3)) return kPosixNoRoom;
      // One byte is skipped, not a whole sequence, so the bytes after it get a fresh try: when E2
      // 41 does not decode, the output is "%E2" and then 'A'.
      i++;
      continue;
    }
    i += n;
    if (cp >= 0x10000) {
      // Outside the tables: a starter that composes with nothing. The pair
      // is written whole or not at all.
      cp -= 0x10000;
      const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (cp >> 10)),
                                static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
      if (!run.Flush() || !output.Put(pair, 2)) return kPosixNoRoom;
      continue;
    }
    char16_t parts[kUnicodeMaxDecomposition];
    size_t count = decompose ? UnicodeDecompose(static_cast<char16_t>(cp), parts) : 0;
    if (count == 0) {
      // U+2400 is what the other direction writes for a NUL unit, so it turns back into 0 here.
      parts[0] = cp == 0x2400 ? 0 : static_cast<char16_t>(cp);
      count = 1;
    }
    // i is already past this character, so this looks at what follows. A NUL counts as the end
    // just as `length` does.
    bool last = i >= length || s[i] == 0;
    for (size_t k = 0; k < count; k++) {
      char16_t c = parts[k];
      if ((flags & kUnicodeFileNames) && c < 0x80) c = FileNameCharacterFor(c, last && k + 1 == count);
      // Runs after the file-name mapping, so with kUnicodeFileNames a ':' has already become
      // U+F022 and no longer matches a slashChar of ':'.
      if (slash && c == slash) c = '/';
      if (!run.Add(c)) return kPosixNoRoom;
    }
  }
  return run.Flush() ? 0 : kPosixNoRoom;
}

// Windows-1252 bytes 0x80..0x9F; the five unassigned ones stay C1 controls.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

int32_t UTF16ToUTF8(const void *text, size_t byteLength, char *out, size_t *written, size_t capacity,
                    char slashReplacement, uint32_t flags) {
  if (written) *written = 0;
  if (!out && capacity) return kPosixInvalid;
  bool terminate = !(flags & kUnicodeNoNul);
  if (terminate) {
    if (capacity == 0) return kPosixNoRoom;
    // Set before the remaining checks, so that a rejected argument still leaves the caller an
    // empty, terminated text.
    out[0] = '\0';
  }
  if ((!text && byteLength) || !ValidSlashReplacement(slashReplacement)) return kPosixInvalid;
  // With a NUL to come, its byte is kept free from the start.
  Utf8Output output{out, capacity - (terminate ? 1 : 0)};
  int32_t err =
      Utf16Reader(output, slashReplacement, flags).Convert(static_cast<const uint8_t *>(text), byteLength);
  // The output was given one byte less than `capacity`, so this index is in range even after a
  // stop for lack of room.
  if (terminate) out[output.written] = '\0';
  if (written) *written = output.written;
  return err;
}

size_t UTF16ToUTF8Length(const void *text, size_t byteLength, char slashReplacement, uint32_t flags) {
  if ((!text && byteLength) || !ValidSlashReplacement(slashReplacement)) return 0;
  Utf8Output counter{nullptr, 0};
  // The error is dropped on purpose of the count: it covers the bytes up to the stop, and the
  // writing call meets the same error and reports it.
  Utf16Reader(counter, slashReplacement, flags).Convert(static_cast<const uint8_t *>(text), byteLength);
  return counter.written;
}

int32_t UTF16ToUTF8Alloc(const void *text, size_t byteLength, char **utf8, size_t *length,
                         char slashReplacement, uint32_t flags) {
  if (!utf8) return kPosixInvalid;
  *utf8 = nullptr;
  if (length) *length = 0;
  if ((!text && byteLength) || !ValidSlashReplacement(slashReplacement)) return kPosixInvalid;
  // The block is sized and handed out with a NUL, so a caller's flag to leave it off must not
  // reach the writing pass.
  flags &= ~static_cast<uint32_t>(kUnicodeNoNul);
  size_t needed = UTF16ToUTF8Length(text, byteLength, slashReplacement, flags);
  char *block = static_cast<char *>(malloc(needed + 1));
  if (!block) return kPosixNoMemory;
  size_t written = 0;
  int32_t err = UTF16ToUTF8(text, byteLength, block, &written, needed + 1, slashReplacement, flags);
  // This includes the 22 for a '/' without a replacement: UTF16ToUTF8 still delivers the text
  // then, but here the block is freed and the caller gets none.
  if (err) {
    free(block);
    return err;
  }
  *utf8 = block;
  if (length) *length = written;
  return 0;
}

int32_t UTF8ToUTF16(const char *text, size_t length, void *out, size_t *byteCount, size_t capacity,
                    char slashChar, uint32_t flags) {
  if (byteCount) *byteCount = 0;
  if ((!text && length) || (!out && capacity)) return kPosixInvalid;
  Utf16Output output{static_cast<uint8_t *>(out), capacity, (flags & kUnicodeBigEndian) != 0};
  // A null output with no capacity must not switch to counting.
  uint8_t none;
  // The address serves only to be non-null. `capacity` is 0 in this case, so Put refuses a unit
  // before anything is stored there.
  if (!output.out) output.out = &none;
  int32_t err = ConvertUTF8ToUTF16(text, length, output, slashChar, flags);
  if (byteCount) *byteCount = output.written;
  return err;
}

int32_t UTF8ToUTF16Alloc(const char *text, size_t length, char16_t **utf16, size_t *byteCount, char slashChar,
                         uint32_t flags) {
  if (!utf16) return kPosixInvalid;
  *utf16 = nullptr;
  if (byteCount) *byteCount = 0;
  if (!text && length) return kPosixInvalid;
  // A counting pass sizes the block exactly: escapes and decompositions can
  // give more than one unit per input byte.
  Utf16Output counter{nullptr, 0, false};
  // Byte order does not change the count, so the counter ignores the flag. Invalid input is
  // reported here, before a block exists.
  int32_t err = ConvertUTF8ToUTF16(text, length, counter, slashChar, flags);
  if (err) return err;
  uint8_t *block = static_cast<uint8_t *>(malloc(counter.written + 2));
  if (!block) return kPosixNoMemory;
  // The capacity leaves out the two extra bytes allocated, which keeps them free for the NUL unit.
  Utf16Output output{block, counter.written, (flags & kUnicodeBigEndian) != 0};
  err = ConvertUTF8ToUTF16(text, length, output, slashChar, flags);
  if (err) {
    free(block);
    return err;
  }
  block[output.written] = 0;
  block[output.written + 1] = 0;
  *utf16 = reinterpret_cast<char16_t *>(block);
  if (byteCount) *byteCount = output.written;
  return 0;
}

int32_t Latin1ToUTF8Alloc(const void *bytes, size_t length, char **utf8, size_t *utf8Length,
                          char slashReplacement, uint32_t flags) {
  if (!utf8) return kPosixInvalid;
  *utf8 = nullptr;
  if (utf8Length) *utf8Length = 0;
  if (!bytes && length) return kPosixInvalid;
  // Keeps 2 * length from wrapping, which would give a block too small for the loop below.
  if (length > SIZE_MAX / 2) return kPosixNoMemory;
  // malloc(0) may return null, which would look like a lack of memory, so an empty text asks for
  // one byte.
  uint8_t *units = static_cast<uint8_t *>(malloc(length ? 2 * length : 1));
  if (!units) return kPosixNoMemory;
  const uint8_t *in = static_cast<const uint8_t *>(bytes);
  for (size_t i = 0; i < length; i++) {
    // 0x80 becomes U+20AC through the table, while 0xE9 stays U+00E9, as bytes outside 0x80..0x9F
    // equal their code points.
    char16_t c = in[i] >= 0x80 && in[i] <= 0x9F ? kWindows1252High[in[i] - 0x80] : in[i];
    WriteUnit(units + 2 * i, c, false);
  }
  // The units were written little-endian above, so a big-endian flag from the caller would make
  // the reader swap them.
  int32_t err = UTF16ToUTF8Alloc(units, 2 * length, utf8, utf8Length, slashReplacement,
                                 flags & ~static_cast<uint32_t>(kUnicodeBigEndian));
  free(units);
  return err;
}

int32_t UTF8ToUTF16Precomposed(const char *text, size_t length, int form, char16_t **utf16, size_t *count) {
  if (!utf16) return kPosixInvalid;
  *utf16 = nullptr;
  if (count) *count = 0;
  if (form != kUTF16FormLittleEndian && form != kUTF16FormBigEndian &&
      form != kUTF16FormLittleEndianWithBOM) {
    return kPosixInvalid;
  }
  // A null text keeps the huge length, which UTF8ToUTF16Alloc then rejects with 22.
  if (text && length == static_cast<size_t>(-1)) length = strlen(text);
  uint32_t flags = kUnicodePrecompose;
  if (form == kUTF16FormBigEndian) flags |= kUnicodeBigEndian;
  char16_t *units;
  size_t bytes;
  int32_t err = UTF8ToUTF16Alloc(text, length, &units, &bytes, 0, flags);
  if (err) return err;
  size_t n = bytes / 2;
  if (form == kUTF16FormLittleEndianWithBOM) {
    // Room for the mark, the text and its NUL unit: 2 + bytes + 2.
    char16_t *withMark = static_cast<char16_t *>(realloc(units, bytes + 4));
    if (!withMark) {
      // A failed realloc leaves the old block allocated, so it has to be freed here.
      free(units);
      return kPosixNoMemory;
    }
    // Moves the NUL unit along with the text. Source and target overlap, which rules out memcpy.
    memmove(reinterpret_cast<uint8_t *>(withMark) + 2, withMark, bytes + 2);
    WriteUnit(reinterpret_cast<uint8_t *>(withMark), 0xFEFF, false);
    units = withMark;
    n++;
  }
  *utf16 = units;
  if (count) *count = n;
  return 0;
}
