// Building object trees from a format and its arguments:
// "{%kO=%s%kO=%i}" makes a two-pair dictionary, "[%i%i]" an array of two
// numbers, "%kC={}" adds an empty dictionary under a code key to a dictionary.
//
// The format is read character by character, no white space skipped:
//   '[' '{'   open an array or a dictionary (101 buckets), standard callbacks,
//             added to the current container; it becomes the current one.
//   ']' '}'   close the current container (either closes either kind); one
//             too many is kMalformedErr. Containers left open at the end are closed.
//   text      up to '=', ';' or the end: before '=' a key, else a string
//             value (the ';' is consumed). Brackets do not end text, so "[x]"
//             is an array holding "x]".
//   %k?=      a key: %kC (uint32_t code), %kO/%ko (object), %kU (const
//             uint8_t[16] UUID), %ks (const char *, precision: at most that
//             many bytes). Other letters, a precision on C/O/U, or no '='
//             after it: kFormatErr.
//   %?        a value: %O/%o (object; "%#O" a deep copy; "%##O" merges a
//             dictionary into the current one, kTypeErr for another class,
//             kParamErr outside a dictionary or with a key pending), %s (const
//             char *, precision as %ks), %i (int; %li and %lli int64_t),
//             %b (int: a boolean), %C (uint32_t: a 4-byte string), %D/%d
//             (const void *, size_t: data), %T (six ints: year, month, day,
//             hour, minute, second), %U (const uint8_t[16]: UUID text),
//             %a (address pointer, printed as the printf engine's "%.*a" with
//             the precision, or "%##a" with two '#'), %@ (KVTypeRef *: gets
//             the current container, not retained; adds nothing). A null
//             object or text for %O or %s adds nothing and drops the pending
//             key; other null pointers are kParamErr. A precision on O, i, b, C,
//             D, T or @, or another conversion character: kFormatErr; ".*" takes
//             an int (negative: kSizeErr).
// A key is allowed only inside a dictionary with no key pending, and a value
// goes into a dictionary only under a pending key (kMalformedErr otherwise).
//
// Create mode: the first value made outside any container (the outermost
// container, or a lone value as for "%i") is the result, owned by the caller.
// Further values outside any container are released at the end of the call.
// On error the result is released; *outObject is set only on success.
//
// Append mode: the values go into the given container (array or dictionary,
// else kTypeErr). On error the values added before the failing step stay.
//
// allocator must be null (kParamErr). Out of memory: kNoMemoryErr. A format is a literal
// of the program; outside text is only ever an argument. Same thread rules as
// the objects touched.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/kv/kv_object.h"

int32_t KVCreateFormatted(KVAllocatorRef allocator, KVTypeRef *outObject, const char *format, ...);
int32_t KVCreateFormattedV(KVAllocatorRef allocator, KVTypeRef *outObject, const char *format, va_list args);

int32_t KVAppendFormatted(KVAllocatorRef allocator, KVTypeRef container, const char *format, ...);
int32_t KVAppendFormattedV(KVAllocatorRef allocator, KVTypeRef container, const char *format, va_list args);

// Append mode when container is not null, else create mode (the result goes
// to *outObject when outObject is not null, else it is released).
int32_t KVLBuildFormatted(KVAllocatorRef allocator, KVTypeRef container, KVTypeRef *outObject,
                          const char *format, va_list args);
