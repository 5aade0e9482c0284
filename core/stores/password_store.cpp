/*
 * Keeps password items in one registry value of the current user: a serialized array of
 * dictionaries, each with a class, a sealed secret and attributes keyed by their tags. Adding and
 * deleting load, change and rewrite the whole array under the registry lock, so that changes made
 * under the same lock are not lost. Searching reads the array without that lock and gathers the
 * matches in a dictionary with a position, which is then stepped through item by item. Secrets are
 * sealed before an item is built and unsealed only when one is read; searching compares class and
 * attributes alone.
 */
#include "core/stores/password_store.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/kv/kv_binary.h"
#include "platform/protect/protect.h"
#include "platform/registry/registry.h"

namespace {

constexpr char16_t kStoreKey[] = u"Software\\Corva Inc.\\Hushcases";
constexpr char16_t kStoreValue[] = u"default";

// A Windows error reported through GetLastError, never 0.
int32_t LastError() {
  DWORD err = GetLastError();
  // A last error of 0 is replaced, since callers would take it for success.
  return err ? static_cast<int32_t>(err) : kGenericErr;
}

// The dictionary key of an attribute: its code as a 4-byte string, most
// significant character first.
KVStringRef CreateAttributeKey(uint32_t tag) {
  // The shifts make the key independent of the machine's byte order: tag 0x61636374 gives "acct".
  const char code[4] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16),
                        static_cast<char>(tag >> 8), static_cast<char>(tag)};
  return KVStringCreateWithBytes(nullptr, code, 4, kKVStringEncodingUTF8, false);
}

// The data stored under `key`: kNotFoundErr when missing, kTypeErr when not data.
int32_t GetData(KVTypeRef dictionary, KVTypeRef key, KVTypeRef *data) {
  // Callers pass a key they have just created without testing it, so a failed creation ends up
  // here.
  if (!key) return kNoMemoryErr;
  KVTypeRef value = KVDictionaryGetValue(dictionary, key);
  if (!value) return kNotFoundErr;
  if (!KVIsData(value)) return kTypeErr;
  *data = value;
  return kNoErr;
}

// The data is not retained: it is to be used only while the item lives, and not released by the
// caller.
int32_t GetAttributeData(KVTypeRef item, uint32_t tag, KVTypeRef *data) {
  KVStringRef key = CreateAttributeKey(tag);
  int32_t err = GetData(item, key, data);
  if (key) KVRelease(key);
  return err;
}

int32_t SetData(KVDictionaryRef item, KVTypeRef key, const void *bytes, uint32_t length) {
  if (!key) return kNoMemoryErr;
  // KVDataCreate takes a signed 32-bit length, and a larger value would turn negative in the cast.
  if (length > INT32_MAX) return kParamErr;
  KVDataRef data = KVDataCreate(nullptr, bytes, static_cast<int32_t>(length));
  if (!data) return kNoMemoryErr;
  int32_t err = KVDictionarySetValue(item, key, data);
  KVRelease(data);
  return err;
}

// Accepts a missing or empty list. A null data pointer is allowed only with length 0, and lengths
// stay within the signed range that the stored data can report.
bool CheckAttributes(const PasswordStoreAttributeList *attributes) {
  if (!attributes || attributes->count == 0) return true;
  if (!attributes->attributes) return false;
  for (uint32_t i = 0; i < attributes->count; i++) {
    const PasswordStoreAttribute &attribute = attributes->attributes[i];
    if (attribute.length > INT32_MAX || (attribute.length && !attribute.data)) return false;
  }
  return true;
}

// {"class": the class bytes, "password": the sealed secret, code: bytes ...}
int32_t BuildItem(uint32_t itemClass, const PasswordStoreAttributeList *attributes, const DATA_BLOB &sealed,
                  KVDictionaryRef *outItem) {
  const uint32_t count = attributes ? attributes->count : 0;
  KVDictionaryRef item = nullptr;
  // Room for the attributes plus "class" and "password": 3 attributes make 5 entries.
  int32_t err =
      KVLDictionaryCreateMutable(nullptr, static_cast<int32_t>(count) + 2, &kKVTypeDictionaryKeyCallBacks,
                                 &kKVTypeDictionaryValueCallBacks, &item);
  if (err) return err;
  // The class is stored as its bytes in memory, not most significant first like the attribute
  // keys; Matches and PasswordStore_ReadItem read it back the same way.
  err = SetData(item, KVSTR("class"), &itemClass, sizeof itemClass);
  if (!err) err = SetData(item, KVSTR("password"), sealed.pbData, sealed.cbData);
  for (uint32_t i = 0; i < count && !err; i++) {
    const PasswordStoreAttribute &attribute = attributes->attributes[i];
    KVStringRef key = CreateAttributeKey(attribute.tag);
    err = SetData(item, key, attribute.data, attribute.length);
    if (key) KVRelease(key);
  }
  if (err) {
    KVRelease(item);
    return err;
  }
  *outItem = item;
  return kNoErr;
}

// True when the class and every given attribute agree byte for byte. Attributes the item has
// beyond those are ignored, so an empty list matches each item of the class. An entry that is no
// dictionary, or lacks a well-formed class, simply does not match.
bool Matches(KVTypeRef item, uint32_t itemClass, const PasswordStoreAttributeList *attributes) {
  if (!KVIsDictionary(item)) return false;
  KVTypeRef data = nullptr;
  if (GetData(item, KVSTR("class"), &data) || KVDataGetLength(data) != 4 ||
      memcmp(KVDataGetBytePtr(data), &itemClass, 4) != 0) {
    return false;
  }
  const uint32_t count = attributes ? attributes->count : 0;
  for (uint32_t i = 0; i < count; i++) {
    const PasswordStoreAttribute &attribute = attributes->attributes[i];
    // The lengths must agree before memcmp, which would otherwise read past the shorter data.
    // Length 0 skips it, because the given pointer may then be null.
    if (GetAttributeData(item, attribute.tag, &data) ||
        static_cast<uint32_t>(KVDataGetLength(data)) != attribute.length ||
        (attribute.length && memcmp(KVDataGetBytePtr(data), attribute.data, attribute.length) != 0)) {
      return false;
    }
  }
  return true;
}

// The array stored under the open key. `raw` gets the value's bytes.
int32_t LoadArray(HKEY key, KVArrayRef *items, std::vector<BYTE> *raw) {
  DWORD type = 0;
  if (LONG err = RegReadValue(key, kStoreValue, &type, raw)) return err;
  if (raw->empty()) return kNotFoundErr;
  KVTypeRef root = nullptr;
  if (int32_t err = KVBinaryRead(nullptr, raw->data(), raw->size(), &root)) return err;
  if (!KVIsArray(root)) {
    KVRelease(root);
    return kTypeErr;
  }
  *items = static_cast<KVArrayRef>(root);
  return kNoErr;
}

// Replaces the whole value. The document is released only after the write, which reads straight
// from its bytes.
int32_t StoreArray(HKEY key, KVArrayRef items) {
  KVDataRef document = nullptr;
  if (int32_t err = KVBinaryWrite(nullptr, items, &document)) return err;
  LONG err = RegSetValueExW(key, kStoreValue, 0, REG_BINARY, KVDataGetBytePtr(document),
                            static_cast<DWORD>(KVDataGetLength(document)));
  KVRelease(document);
  return err;
}

// Copies the unreadable value to the first free name "default.damaged-<n>".
int32_t KeepAside(HKEY key, const std::vector<BYTE> &raw) {
  // Success of the query means that the name is taken: with "-1" and "-2" present, the copy goes
  // to "default.damaged-3". Any error but a missing value ends the search, so a failing registry
  // cannot keep the loop running.
  for (int n = 1;; n++) {
    const std::string name = "default.damaged-" + std::to_string(n);
    // Widening char by char is enough, as the name holds only ASCII.
    const std::u16string wide(name.begin(), name.end());
    LONG err = RegQueryValueExW(key, wide.c_str(), nullptr, nullptr, nullptr, nullptr);
    if (err == ERROR_SUCCESS) continue;
    if (err != ERROR_FILE_NOT_FOUND) return err;
    return RegSetValueExW(key, wide.c_str(), 0, REG_BINARY, raw.data(), static_cast<DWORD>(raw.size()));
  }
}

// With create a missing key is made; without it the open fails with ERROR_FILE_NOT_FOUND, so
// reading or deleting leaves no empty key behind.
int32_t OpenStore(bool create, REGSAM access, HKEY *key) {
  if (create) {
    return RegCreateKeyExW(HKEY_CURRENT_USER, kStoreKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr,
                           key, nullptr);
  }
  return RegOpenKeyExW(HKEY_CURRENT_USER, kStoreKey, 0, access, key);
}

// Runs `change` on the stored array between the registry lock and the
// write, which happens when `change` returns 0.
template <typename Change>
int32_t ChangeStore(bool create, Change change) {
  // The lock is taken before the load and held until after the write. Otherwise two programs could
  // load the same array, and the later write would drop the other's change.
  HKEY key;
  if (int32_t err = OpenStore(create, KEY_ALL_ACCESS, &key)) return err;
  int32_t err = RegLockHive(key);
  if (err) {
    RegCloseKey(key);
    return err;
  }
  KVArrayRef items = nullptr;
  std::vector<BYTE> raw;
  err = LoadArray(key, &items, &raw);
  // A failed load is passed on, not returned, because adding an item can go on without an array
  // while deleting cannot. On a failed load items is null, and change may put a new array there,
  // which is released below.
  err = change(key, err, raw, &items);
  if (!err) err = StoreArray(key, items);
  if (items) KVRelease(items);
  RegUnlockHive(key);
  RegCloseKey(key);
  return err;
}

void FreeCopies(PasswordStoreAttributeList *attributes, uint32_t count) {
  for (uint32_t i = 0; i < count; i++) {
    free(attributes->attributes[i].data);
    // Cleared so that freeing the same list again does nothing.
    attributes->attributes[i].data = nullptr;
  }
}

}  // namespace

int32_t PasswordStore_AppendItem(KVDictionaryRef item) {
  if (!KVIsDictionary(item)) return kParamErr;
  return ChangeStore(true,
                     [item](HKEY key, int32_t loadErr, const std::vector<BYTE> &raw, KVArrayRef *items) {
                       // The value is absent or has no bytes: the store is new, and there is
                       // nothing to keep aside.
                       if (loadErr == ERROR_FILE_NOT_FOUND || loadErr == kNotFoundErr) {
                         loadErr = kNoErr;
                       } else if (loadErr < 0) {
                         // The stored bytes are no array: they are kept before a new array
                         // replaces them.
                         if (int32_t err = KeepAside(key, raw)) return err;
                         loadErr = kNoErr;
                       }
                       if (loadErr) return loadErr;  // the registry failed: nothing is written
                       // Only a store without a readable array gets here with null; ChangeStore
                       // writes the new array and releases it.
                       if (!*items && KVLArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks, items))
                         return int32_t{kNoMemoryErr};
                       return KVArrayAppendValue(*items, item);
                     });
}

int32_t PasswordStore_AddItem(uint32_t itemClass, const PasswordStoreAttributeList *attributes,
                              uint32_t secretLength, const void *secret, void *store, void *access,
                              KVDictionaryRef *item) {
  // Only the one default store without access settings exists, so any other request is refused
  // before anything is sealed.
  if (store || access) return kUnsupportedErr;
  if ((secretLength && !secret) || !CheckAttributes(attributes)) return kParamErr;
  // DATA_BLOB has no const pointer; CryptProtectData only reads its input.
  DATA_BLOB plain{secretLength, static_cast<BYTE *>(const_cast<void *>(secret))};
  DATA_BLOB sealed{};
  if (!CryptProtectData(&plain, u"", nullptr, nullptr, nullptr, 0, &sealed)) return LastError();
  KVDictionaryRef built = nullptr;
  int32_t err = BuildItem(itemClass, attributes, sealed, &built);
  LocalFree(sealed.pbData);
  if (err) return err;
  err = PasswordStore_AppendItem(built);
  // The caller gets the reference only when the item was stored and asked for; otherwise it is
  // released here.
  if (!err && item) {
    *item = built;
  } else {
    KVRelease(built);
  }
  return err;
}

// Hands out the whole array, which the caller must release. A key that was never created gives the
// registry's error and not an empty array.
int32_t PasswordStore_LoadItems(KVArrayRef *items) {
  if (!items) return kParamErr;
  HKEY key;
  if (int32_t err = OpenStore(false, KEY_READ, &key)) return err;
  std::vector<BYTE> raw;
  int32_t err = LoadArray(key, items, &raw);
  RegCloseKey(key);
  return err;
}

// The search is a dictionary with "matches", the items found, and "index", the position of the
// next one to hand out. The caller releases it.
int32_t PasswordStore_FindItems(void *store, uint32_t itemClass, const PasswordStoreAttributeList *attributes,
                                KVDictionaryRef *search) {
  if (store) return kUnsupportedErr;
  if (!search || !CheckAttributes(attributes)) return kParamErr;
  KVArrayRef matches = nullptr;
  KVDictionaryRef result = nullptr;
  int32_t err = KVLArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks, &matches);
  if (!err) {
    err = KVLDictionaryCreateMutable(nullptr, 2, &kKVTypeDictionaryKeyCallBacks,
                                     &kKVTypeDictionaryValueCallBacks, &result);
  }
  const int32_t zero = 0;
  KVNumberRef index = err ? nullptr : KVNumberCreate(nullptr, kKVNumberSInt32Type, &zero);
  if (!err && !index) err = kNoMemoryErr;
  if (!err) err = KVDictionarySetValue(result, KVSTR("index"), index);
  if (!err) err = KVDictionarySetValue(result, KVSTR("matches"), matches);

  KVArrayRef items = nullptr;
  // A failed load is not reported: the search is still created, without matches, and the first
  // PasswordStore_NextMatch gives kRangeErr.
  if (!err && PasswordStore_LoadItems(&items) == kNoErr) {
    for (int32_t i = 0, count = KVArrayGetCount(items); i < count && !err; i++) {
      KVTypeRef candidate = KVArrayGetValueAtIndex(items, i);
      if (Matches(candidate, itemClass, attributes)) err = KVArrayAppendValue(matches, candidate);
    }
    KVRelease(items);
  }
  if (index) KVRelease(index);
  if (matches) KVRelease(matches);
  if (err) {
    if (result) KVRelease(result);
    return err;
  }
  *search = result;
  return kNoErr;
}

// Hands out the match at "index" and moves the index on. With 2 matches, two calls give items 0
// and 1, and further calls give kRangeErr with the index left at 2. The caller releases the item.
int32_t PasswordStore_NextMatch(KVDictionaryRef search, KVDictionaryRef *item) {
  if (!item) return kParamErr;
  if (!KVIsDictionary(search)) return kTypeErr;
  KVTypeRef indexObject = KVDictionaryGetValue(search, KVSTR("index"));
  KVTypeRef matches = KVDictionaryGetValue(search, KVSTR("matches"));
  if (!indexObject || !matches) return kNotFoundErr;
  int32_t index = 0;
  if (!KVNumberGetValue(indexObject, kKVNumberSInt32Type, &index) || !KVIsArray(matches)) {
    return kTypeErr;
  }
  if (index < 0 || index >= KVArrayGetCount(matches)) return kRangeErr;
  const int32_t next = index + 1;
  KVNumberRef nextObject = KVNumberCreate(nullptr, kKVNumberSInt32Type, &next);
  if (!nextObject) return kNoMemoryErr;
  KVTypeRef match = KVArrayGetValueAtIndex(matches, index);
  KVRetain(match);  // the search may drop it when "index" changes
  // The item is handed out only once the new index is stored, so after a failure the same match
  // comes up again.
  int32_t err = KVDictionarySetValue(search, KVSTR("index"), nextObject);
  KVRelease(nextObject);
  if (err) {
    KVRelease(match);
    return err;
  }
  *item = static_cast<KVDictionaryRef>(match);
  return kNoErr;
}

// Fills the data and length of the attributes the caller names by tag, and gives back class and
// secret where asked. An attribute the item lacks fails the whole call. Class and secret are
// written only on success; PasswordStore_FreeItemData frees the copies and the secret.
int32_t PasswordStore_ReadItem(KVDictionaryRef item, uint32_t *itemClass,
                               PasswordStoreAttributeList *attributes, uint32_t *secretLength,
                               void **secret) {
  if (!KVIsDictionary(item)) return kTypeErr;
  if (attributes && attributes->count && !attributes->attributes) return kParamErr;
  const uint32_t count = attributes ? attributes->count : 0;
  // All pointers are cleared before any work, so that the clean-up after an error frees only
  // copies made here, wherever the loop stopped.
  for (uint32_t i = 0; i < count; i++) attributes->attributes[i].data = nullptr;
  int32_t err = kNoErr;
  for (uint32_t i = 0; i < count && !err; i++) {
    PasswordStoreAttribute &attribute = attributes->attributes[i];
    KVTypeRef data = nullptr;
    err = GetAttributeData(item, attribute.tag, &data);
    if (err) break;
    attribute.length = static_cast<uint32_t>(KVDataGetLength(data));
    // An empty attribute succeeds with a null pointer.
    if (attribute.length == 0) continue;
    attribute.data = malloc(attribute.length);
    if (!attribute.data) {
      err = kNoMemoryErr;
    } else {
      memcpy(attribute.data, KVDataGetBytePtr(data), attribute.length);
    }
  }

  uint32_t storedClass = 0;
  if (!err && itemClass) {
    KVTypeRef data = nullptr;
    err = GetData(item, KVSTR("class"), &data);
    if (!err && KVDataGetLength(data) != 4) err = kSizeErr;
    if (!err) memcpy(&storedClass, KVDataGetBytePtr(data), 4);
  }

  DATA_BLOB plain{};
  // Asking for the length alone also unseals the secret, since the sealed size is not the plain
  // one; the plain text is then freed below.
  if (!err && (secret || secretLength)) {
    KVTypeRef data = nullptr;
    err = GetData(item, KVSTR("password"), &data);
    if (!err) {
      DATA_BLOB sealed{static_cast<DWORD>(KVDataGetLength(data)), KVDataGetBytePtr(data)};
      if (!CryptUnprotectData(&sealed, nullptr, nullptr, nullptr, nullptr, 0, &plain)) err = LastError();
    }
  }

  if (err) {
    if (attributes) FreeCopies(attributes, count);
    return err;
  }
  // Nothing can fail from here on, so the caller never sees half of the results.
  if (itemClass) *itemClass = storedClass;
  if (secretLength) *secretLength = plain.cbData;
  if (secret) {
    *secret = plain.pbData;
  } else {
    LocalFree(plain.pbData);
  }
  return kNoErr;
}

void PasswordStore_FreeItemData(PasswordStoreAttributeList *attributes, void *secret) {
  if (attributes && attributes->attributes) FreeCopies(attributes, attributes->count);
  // The secret was allocated by CryptUnprotectData, which calls for LocalFree, while the attribute
  // copies came from malloc.
  LocalFree(secret);
}

// Looks for an entry equal to the whole item, sealed secret included, so an item whose stored form
// has changed since it was read gives kNotFoundErr.
int32_t PasswordStore_DeleteItem(KVDictionaryRef item) {
  if (!KVIsDictionary(item)) return kParamErr;
  return ChangeStore(false, [item](HKEY, int32_t loadErr, const std::vector<BYTE> &, KVArrayRef *items) {
    if (loadErr) return loadErr;
    for (int32_t i = 0, count = KVArrayGetCount(*items); i < count; i++) {
      KVTypeRef candidate = KVArrayGetValueAtIndex(*items, i);
      if (KVIsDictionary(candidate) && KVEqual(candidate, item)) {
        // Returns right after the removal, so the shifted indexes and the old count are not used
        // again. Of several equal entries only the first goes.
        return KVArrayRemoveValueAtIndex(*items, i);
      }
    }
    return int32_t{kNotFoundErr};
  });
}
