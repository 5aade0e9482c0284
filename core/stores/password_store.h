// Remembered passwords of base stations and shared disks, kept for the
// current user in the registry value "default" of the key
// "Software\Corva Inc.\Hushcases" of HKEY_CURRENT_USER: a KVB0 document whose
// root is an array of items.
//
// An item is a dictionary: "class" is the 4-byte item class as it lies in
// memory (little-endian), "password" the secret sealed by CryptProtectData,
// and each attribute is data under its four-character code written as a
// 4-byte string, most significant character first.
//
// Nothing is kept in memory: every call reads the value anew, and every
// change rewrites it whole while holding the registry's lock, so programs
// adding and deleting at once lose nothing. A value that cannot be parsed is
// kept aside (as "default.damaged-<n>") before the next addition starts a new
// array. Registry and data-protection failures are Windows error numbers;
// others are core error codes. Any thread.
#pragma once

#include <cstdint>

#include "core/kv/kv.h"

struct PasswordStoreAttribute {
  uint32_t tag;  // four-character code
  uint32_t length;
  void *data;
};

struct PasswordStoreAttributeList {
  uint32_t count;
  PasswordStoreAttribute *attributes;
};

// Seals the secret and appends a new item; `store` and `access` must be null
// (kUnsupportedErr). `*item` (may be null) gets the item, which the caller releases.
int32_t PasswordStore_AddItem(uint32_t itemClass, const PasswordStoreAttributeList *attributes,
                              uint32_t secretLength, const void *secret, void *store, void *access,
                              KVDictionaryRef *item);

// A new search (the caller releases it) over the items of the class that hold
// every attribute of the list with the same length and bytes, in store
// order. A store that cannot be loaded finds nothing. `store` must be null
// (kUnsupportedErr).
int32_t PasswordStore_FindItems(void *store, uint32_t itemClass, const PasswordStoreAttributeList *attributes,
                                KVDictionaryRef *search);

// The next match of the search, retained; kRangeErr when none is left.
int32_t PasswordStore_NextMatch(KVDictionaryRef search, KVDictionaryRef *item);

// The item's attributes named by the list's tags (their lengths, and heap
// copies of their bytes; none for an empty one), its class and its unsealed
// secret, each out-pointer may be null. Missing: kNotFoundErr, not data: kTypeErr, a
// class of other than 4 bytes: kSizeErr. On failure nothing stays allocated.
// Free what it gives with PasswordStore_FreeItemData.
int32_t PasswordStore_ReadItem(KVDictionaryRef item, uint32_t *itemClass,
                               PasswordStoreAttributeList *attributes, uint32_t *secretLength, void **secret);

// Frees the attribute copies (setting them to null) and clears and frees the
// secret given by PasswordStore_ReadItem. Either may be null.
void PasswordStore_FreeItemData(PasswordStoreAttributeList *attributes, void *secret);

// Removes the first stored item equal to `item`; kNotFoundErr when there is none.
int32_t PasswordStore_DeleteItem(KVDictionaryRef item);

// The stored array (the caller releases it): kNotFoundErr for an empty value, the
// KVB0 reader's error for a value that does not parse, kTypeErr when the root
// is not an array.
int32_t PasswordStore_LoadItems(KVArrayRef *items);

// Appends the item to the stored array (creating the store when missing) and
// writes the array back.
int32_t PasswordStore_AppendItem(KVDictionaryRef item);
