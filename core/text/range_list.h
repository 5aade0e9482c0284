// Range lists: texts of numbers and ranges such as "1-5, 7" or "137-138", as
// used for port ranges. Pure functions on their arguments; any thread.
#pragma once

#include <cstdint>

#include "core/kv/kv_array.h"

// A new array of {"begin": number, "end": number} dictionaries, one per
// range, in the order of the text. A range is digits, or digits '-' digits
// (white space allowed around the '-'; reversed ends are swapped; a single
// number n is n-n). Ranges are separated by ',' or white space. kParamErr for a
// null argument, kMalformedErr for anything else where a range must start or a '-'
// without an end, kRangeErr for a number above INT32_MAX. An empty or blank text
// gives an empty array.
int32_t ParseRangeList(const char *text, KVArrayRef *outArray);

// 0 when both lists hold as many ranges (else kCountMismatchErr) and the ranges at the
// same position span the same count (end - begin; else kRangeErr).
int32_t CheckRangeListsCorrespond(const char *text1, const char *text2);

// kInUseErr when a range of the text shares a value with a range of the array
// (dictionaries as ParseRangeList makes them), else 0. kParamErr for a null
// argument, kTypeErr when ranges is not an array; an element without an integer
// "begin" or "end" gives the extractor's error.
int32_t CheckRangeConflicts(const char *text, KVTypeRef ranges);

// CheckRangeConflicts against the ranges of the reserved text.
int32_t CheckRangeListConflicts(const char *text, const char *reserved);

// True when the text parses as a range list of at least one range and every
// value is a port number (1 to 65535).
bool IsPortRangeList(const char *text);
