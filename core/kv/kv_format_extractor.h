// Reading values out of object trees by a formatted key path:
// "%kO.[2]:int" takes element 2 of the array under the key object and stores
// it as an int32_t; "[*].%kC:utf8" the text under a code key of the element
// at an index.
//
// Path: segments separated by '.', then optionally ':' and a type name that
// runs to the end (a '.' in it: kFormatErr). An empty path is kNotFoundErr; an empty
// segment stays on the current object. Segments, in order from the root:
//   text          a UTF-8 string key ("2" is a key, not an index)
//   %kC %kc       uint32_t: a four-character code key
//   %kO %ko       KVTypeRef: the key object (null: kParamErr)
//   %ki           int64_t: its unsigned decimal text as the key
//   %ks           const char *: a string key (null: kParamErr)
//   %kt           const char *, size_t: a string key of that many bytes
//   [n]           element n (decimal; too large: kRangeErr; no digit or no ']':
//                 kFormatErr)
//   [*]           int: element at that index (negative: kRangeErr)
// Any other '%' form, or text after a '%k' or ']' segment: kFormatErr. A key step
// needs a dictionary (kTypeErr) holding the key (kNotFoundErr); an index step an array
// (kTypeErr) long enough (kRangeErr).
//
// Types, and what goes to result (nothing when result is null, except where
// it is required: kParamErr):
//   none             KVTypeRef, not retained
//   err int          int32_t   from a number, string or boolean (as
//   int8 int16 int64 int8_t, int16_t, int64_t  KVObjectGetInt64); a value
//                    the width holds neither signed nor unsigned: kRangeErr
//   utf8             char *: a new malloc'ed copy of a string's text
//   *utf8            char[size]: the text and NUL; size is a size_t argument
//                    after the path's arguments; too small: kSizeErr
//   obj              KVTypeRef, retained for the caller
//   bool             one byte (bool or uint8_t), 1 for true; booleans only
//   mac              uint8_t[6] from data of 6 bytes or a MAC address text
//                    (63 bytes at most); another length: kSizeErr
//   macStr           char[size]: the same as "00:1A:2B:3C:4D:5E"; size is a
//                    size_t argument after the path's arguments; below 18:
//                    kSizeErr; result required
//   code             uint32_t from a 4-byte string (else kSizeErr) or a number
//   ipv4             uint32_t host-order address of a dotted-quad text (63
//                    bytes at most, else kOverflowErr); result required
//   vers             uint32_t NumVersion of a text; result required
//   svers            uint32_t decimal version (major * 10000 + minor * 100 +
//                    bug-fix) of a text; 0 is kMalformedErr; result required
//   uuid             uint8_t[16] from data of 16 bytes or a UUID text
//   KVStringUUID     KVTypeRef: a string holding a UUID text, not retained
//   KVArray KVBoolean KVData KVDate KVDictionary KVNumber KVString
//                    KVTypeRef of that class, not retained; "!..." after the
//                    name is ignored. Other names beginning "KV": kUnsupportedErr
//   n (decimal)      uint8_t[n] from data of exactly n bytes
// Any other name is kUnexpectedErr; an object of a class a type does not take is
// kTypeErr.
//
// Outside text is only ever an argument (%ks, %kt, %kO), never part of the
// path. Same thread rules as the objects read.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "core/kv/kv_array.h"

int32_t KVExtractFormatted(KVTypeRef object, void *result, const char *path, ...);
int32_t KVExtractFormattedV(KVTypeRef object, void *result, const char *path, va_list args);

// A number, a boolean (1 or 0), or a string whose text (63 bytes at most,
// else kOverflowErr) scans as one "%lli" (so "4x" is 4; past 64 bits kRangeErr,
// as the scanner gives); else kTypeErr.
int32_t KVObjectGetInt64(KVTypeRef object, int64_t *outValue);

// A new array (standard callbacks) of the array's elements ordered by the
// object each yields for the path: numbers by value, strings by their bytes.
// Elements without a value there, or with values of different or other
// classes, sort before the element they are compared with, so their place is
// not defined. The path takes no arguments and no type (kFormatErr). kTypeErr when
// array is not one.
int32_t KVArrayCreateSortedByKeyPath(KVTypeRef array, const char *path, KVArrayRef *outSorted);
