// The program's printf engine: the standard conversions plus extensions for
// hex dumps, addresses, property-list objects, four-character codes, UUIDs,
// DNS names, UTF-16 text, bit lists, versions, durations, TXT records and
// 802.11 information elements. Errors inside a conversion are printed in the
// output in double angle brackets (or as lines beginning "###"); a call fails
// only when its sink fails, or with -1 for a malformed length modifier.
//
// Widths are those of Linux LP64: 'l' and "ll" are 64-bit, 'z' and 't' are
// size_t and ptrdiff_t, 'p' prints the whole pointer. The sizes taken by %H,
// %{txt} and %{ie} are size_t (%H's kSizeCString, of core/text_length.h,
// for a NUL-terminated text). Null pointers given to %s, %S, %a, %U, %V, %@,
// %{txt} and %{ie} print "<<NULL>>". %V takes a format and a va_list *,
// which it reads through a copy. Multi-line output (%.1H, %.2H, %{txt},
// %{ie}, and %@ of arrays, dictionaries, data and dates) takes the width as
// its indentation level, four spaces each. A format is always a literal of
// the program; outside text is only ever an argument.
//
// No printf format attribute is given to these functions: the engine reads
// %a, %b, %C, %H, %N, %U, %v, %@, %{...}, "%##s" and more differently from
// the run-time library, so the compiler's checker would reject or misjudge
// the program's own formats.
//
// Reentrant; any thread. A context is used by one call at a time.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct FormatContext;

// Takes length bytes of text; returns a count (>= 0) or a negative error,
// which ends the call with that error.
typedef int32_t (*FormatWriteFunction)(const char *text, size_t length, FormatContext *context);
// A caller's writer behind FormatToCallback.
typedef int32_t (*FormatUserWriter)(const char *text, size_t length, void *context);

struct FormatContext {
  FormatWriteFunction write;
  char *buffer;  // fixed and growing sinks; the growing sink's block is malloc'ed
  size_t used;
  size_t capacity;
  FormatUserWriter userWriter;
  void *userContext;
};

// The three sinks. Fixed buffer: copies what fits into capacity - 1 bytes,
// never splitting a UTF-8 sequence, and takes nothing more once it had to
// cut. Growing buffer: reallocates to 256 bytes, or the needed size rounded
// up to a multiple of 1024 (kNoMemoryErr when memory runs out). Callback: hands each
// piece to userWriter unchanged. Neither buffer sink writes the final NUL.
int32_t FormatWriteToBuffer(const char *text, size_t length, FormatContext *context);
int32_t FormatWriteToGrowingBuffer(const char *text, size_t length, FormatContext *context);
int32_t FormatWriteToCallback(const char *text, size_t length, FormatContext *context);

// Total characters handed to the sink, or a negative error (a sink error, -1
// for a malformed length modifier, kOverflowErr when the total passes INT32_MAX).
int32_t FormatV(FormatContext *context, const char *format, va_list args);
int32_t FormatToContext(FormatContext *context, const char *format, ...);

// The length of the whole output as if the buffer were unlimited (or a
// negative error); the buffer holds what fits and is NUL-terminated when
// size > 0.
int32_t FormatToBufferV(char *buffer, size_t size, const char *format, va_list args);
int32_t FormatToBuffer(char *buffer, size_t size, const char *format, ...);

// *text gets a new NUL-terminated text that the caller frees with free();
// on error *text is left unchanged.
int32_t FormatAllocV(char **text, const char *format, va_list args);
int32_t FormatAlloc(char **text, const char *format, ...);

// After the output the writer is called once more with "" and 0 (a flush),
// also when the output failed.
int32_t FormatToCallbackV(FormatUserWriter writer, void *context, const char *format, va_list args);
int32_t FormatToCallback(FormatUserWriter writer, void *context, const char *format, ...);

// Dotted-decimal text of a host-order address, with ':' and the port when
// port > 0. text holds at least 22 bytes. Returns text.
char *IPv4AddressToText(uint32_t address, int32_t port, char *text);

// 0 only when the NUL-terminated text has exactly length bytes and equals
// text ignoring ASCII case; else -1 or 1 by the case-folded byte order.
int32_t CompareTextNoCase(const char *cstring, const char *text, size_t length);
