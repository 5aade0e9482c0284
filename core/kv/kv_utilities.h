// Small operations on object trees: the text of a string, setting a value by
// a dotted key path, merging dictionaries, and iterating over a snapshot of a
// dictionary. Same thread rules as the objects they touch.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"

// *text is the string's own NUL-terminated UTF-8, valid while the string is
// unchanged, and *toFree null. For an object that is not a string, *text is a
// new empty malloc'ed text, also handed back in *toFree for the caller to free.
int32_t KVStringGetUTF8Text(KVTypeRef string, const char **text, char **toFree);
// A new malloc'ed copy of the text with its NUL; empty for a non-string.
int32_t KVStringCopyUTF8(KVTypeRef string, char **outText);

// Sets value (or with null removes it) at a path of segments separated by
// '.': "a.b.c" sets c in the dictionary under b in the one under a, creating
// missing dictionaries on the way; "list.[2].name" goes through element 2 of
// an array; "list." appends to the array list. kFormatErr for a bad index segment
// or a last segment that does not fit the object it applies to, kTypeErr for an
// object of the wrong class on the way, kRangeErr for an index outside its array.
// Dictionaries created before a failure stay.
int32_t KVSetValueAtKeyPath(KVTypeRef root, const char *path, KVTypeRef value);

// Sets every pair of source into destination, in the source's enumeration
// order; stops at the first failure and returns it. A source that is not a
// dictionary merges nothing.
int32_t KVDictionaryMergeFrom(KVTypeRef destination, KVTypeRef source);

// A snapshot of a dictionary's pairs in enumeration order, followed in the
// same malloc'ed block by count keys and then count values. The pairs are not
// retained: the snapshot is usable only while the dictionary is alive and
// unchanged. The caller frees the block with free().
struct KVDictionaryIterator {
  uint32_t nextIndex;
  uint32_t count;
};

// kTypeErr when dictionary is not one.
int32_t KVDictionaryIteratorCreate(KVTypeRef dictionary, KVDictionaryIterator **outIterator);
// The next pair (either out-pointer may be null); false at the end.
bool KVDictionaryIteratorNext(KVDictionaryIterator *iterator, KVTypeRef *key, KVTypeRef *value);
