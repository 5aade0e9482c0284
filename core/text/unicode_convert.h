// Conversion between UTF-8 (the program's text) and UTF-16 (the platform's),
// with optional normalisation, file-name character mapping and escaping of
// bytes that are not UTF-8; Windows-1252 to UTF-8.
//
// Results are POSIX-style numbers: 0, kPosixInvalid (22) for invalid input,
// kPosixNoRoom (38) when the output is full, kPosixNoMemory (12). On 22 and 38
// the count of what was written so far is still reported. The *Alloc forms
// return a malloc'ed block that the caller frees with free(); on failure they
// hand back nothing. Reentrant; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum UnicodeConvertFlags : uint32_t {
  kUnicodeBigEndian = 0x01,      // the UTF-16 side is big-endian (little-endian without)
  kUnicodeNoNul = 0x02,          // UTF-16 to UTF-8: write no terminating NUL
  kUnicodeDecompose = 0x04,      // write canonical decompositions
  kUnicodePrecompose = 0x08,     // UTF-8 to UTF-16: compose marks (ignored with kUnicodeDecompose)
  kUnicodeEscapeInvalid = 0x10,  // UTF-8 to UTF-16: write a bad byte as "%XX"
  kUnicodeFileNames = 0x20,      // map characters not allowed in file names to U+F001..U+F029
};

// `byteLength` bytes of UTF-16 to at most `capacity` bytes of UTF-8 at `out`,
// including the NUL unless kUnicodeNoNul; the NUL is written even when the
// conversion stops early. `*written` (may be null) gets the bytes without the
// NUL. '/' becomes `slashReplacement`; a replacement of 0 gives '_' and a
// result of 22 while the conversion goes on. The replacement must be ASCII.
int32_t UTF16ToUTF8(const void *text, size_t byteLength, char *out, size_t *written, size_t capacity,
                    char slashReplacement, uint32_t flags);

// The UTF-8 bytes, without the NUL, that UTF16ToUTF8 writes for the same
// arguments (up to where it would stop).
size_t UTF16ToUTF8Length(const void *text, size_t byteLength, char slashReplacement, uint32_t flags);

// As UTF16ToUTF8 into a new NUL-terminated block; `*length` excludes the NUL.
int32_t UTF16ToUTF8Alloc(const void *text, size_t byteLength, char **utf8, size_t *length,
                         char slashReplacement, uint32_t flags);

// UTF-8 up to a NUL byte or `length` bytes to UTF-16 units at `out` (no NUL
// is added); `*byteCount` (may be null) gets the bytes written. A character
// equal to `slashChar` becomes '/' (0: none).
int32_t UTF8ToUTF16(const char *text, size_t length, void *out, size_t *byteCount, size_t capacity,
                    char slashChar, uint32_t flags);

// As UTF8ToUTF16 into a new block with a NUL unit after the text; `*byteCount`
// excludes the NUL.
int32_t UTF8ToUTF16Alloc(const char *text, size_t length, char16_t **utf16, size_t *byteCount, char slashChar,
                         uint32_t flags);

// Windows-1252 bytes to a new UTF-8 text as UTF16ToUTF8Alloc makes it
// (kUnicodeBigEndian has no meaning here and is ignored).
int32_t Latin1ToUTF8Alloc(const void *bytes, size_t length, char **utf8, size_t *utf8Length,
                          char slashReplacement, uint32_t flags);

// Forms of UTF8ToUTF16Precomposed.
enum UTF16Form : int {
  kUTF16FormLittleEndian = 0,
  kUTF16FormBigEndian = 2,
  kUTF16FormLittleEndianWithBOM = 4,
};

// UTF-8 (length may be (size_t)-1: up to the NUL) to a new composed UTF-16
// text in `form`, NUL-terminated; `*count` (may be null) gets the units
// before the NUL, a byte-order mark included. 22 for an unknown form.
int32_t UTF8ToUTF16Precomposed(const char *text, size_t length, int form, char16_t **utf16, size_t *count);
