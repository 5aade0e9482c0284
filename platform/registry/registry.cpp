/*
 * Provides the Windows registry calls on top of hives that are loaded into a tree of RegistryNode
 * for the length of one call. A handle keeps only a hive, a path of names and access rights, so
 * each call finds its node again and gives ERROR_KEY_DELETED when the key has gone in the
 * meantime. Reads load without taking the lock here. Changes hold a HiveGuard from
 * RegistryLoadForChange until RegistrySave has returned, so that two writers cannot overwrite each
 * other's work.
 */
#include "platform/registry/registry.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "platform/registry/registry_file.h"

namespace {

// Packs four characters with the first in the highest byte: "rkey" gives 0x726B6579. The casts to
// uint8_t stop a negative char from spreading its sign over the other bytes.
constexpr uint32_t MakeMagic(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 | static_cast<uint8_t>(text[3]);
}
constexpr uint32_t kKeyMagic = MakeMagic("rkey");
// Differs from the live mark, so Resolve does not accept a key that carries it.
constexpr uint32_t kFreedKeyMagic = MakeMagic("RKEY");

using KeyPath = std::vector<std::u16string>;

}  // namespace

// Holds names and no pointer into a tree, since the trees die with the call that loaded them.
// NewHandle fills the fields by position, so their order matters.
struct HKEY__ {
  uint32_t magic;
  RegistryHive hive;
  KeyPath path;  // names as stored, from the hive's root
  // The rights asked for at opening, kept as given and tested by the later calls that need them.
  REGSAM access;
};

namespace {

// The path is borrowed from the handle or from kRootPath, so it must not be used after the handle
// is closed.
struct ResolvedKey {
  RegistryHive hive;
  const KeyPath *path;
  REGSAM access;
};

// Its address marks a predefined key. A handle opened on a root with no sub-key also has an empty
// path, but one of its own, and has to be freed.
const KeyPath kRootPath;

bool Resolve(HKEY key, ResolvedKey *out) {
  // The predefined keys are compared by value before anything is dereferenced; only other handles
  // are read for their magic.
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) {
    out->hive = key == HKEY_CLASSES_ROOT   ? RegistryHive::kClassesRoot
                : key == HKEY_CURRENT_USER ? RegistryHive::kCurrentUser
                                           : RegistryHive::kLocalMachine;
    out->path = &kRootPath;
    out->access = KEY_ALL_ACCESS;
    return true;
  }
  if (!key || key->magic != kKeyMagic) return false;
  out->hive = key->hive;
  out->path = &key->path;
  out->access = key->access;
  return true;
}

std::u16string_view NameOf(const WCHAR *text) {
  // A null name stands for the empty one, which in the registry is the key's default value.
  return text ? std::u16string_view(text) : std::u16string_view();
}

// Names of a sub-key path; every name must be non-empty.
bool SplitPath(const WCHAR *subKey, KeyPath *names) {
  std::u16string_view path = NameOf(subKey);
  // A null or empty sub-key adds no names and so means the base key itself.
  if (path.empty()) return true;
  while (true) {
    size_t slash = path.find(u'\\');
    std::u16string_view name = path.substr(0, slash);
    // Catches a leading, doubled or trailing backslash: "A\B" gives A and B, while "A\" leaves an
    // empty rest after A and is refused.
    if (name.empty()) return false;
    names->emplace_back(name);
    if (slash == std::u16string_view::npos) return true;
    path.remove_prefix(slash + 1);
  }
}

// Gives the root itself for an empty path and null as soon as one level is missing.
RegistryNode *FindNode(RegistryNode *root, const KeyPath &path) {
  RegistryNode *node = root;
  for (const std::u16string &name : path) {
    node = node->FindChild(name);
    if (!node) return nullptr;
  }
  return node;
}

LONG NewHandle(RegistryHive hive, KeyPath path, REGSAM access, HKEY *result) {
  HKEY key = new (std::nothrow) HKEY__{kKeyMagic, hive, std::move(path), access};
  if (!key) return ERROR_NOT_ENOUGH_MEMORY;
  *result = key;
  return ERROR_SUCCESS;
}

// Walks the sub-key path from base, creating missing levels when asked.
// `full` gets the stored names from the root; `created` whether a level was
// made.
LONG Walk(RegistryNode *base, const KeyPath &basePath, const KeyPath &names, bool create, KeyPath *full,
          bool *created) {
  *full = basePath;
  *created = false;
  RegistryNode *node = base;
  for (const std::u16string &name : names) {
    RegistryNode *child = node->FindChild(name);
    if (!child) {
      // *full then holds only the levels found so far and is not a usable path.
      if (!create) return ERROR_FILE_NOT_FOUND;
      node->children.push_back(std::make_unique<RegistryNode>());
      child = node->children.back().get();
      child->name = name;
      *created = true;
    }
    // The child's own name is kept, not the caller's text, so the handle carries the name as
    // stored.
    full->push_back(child->name);
    node = child;
  }
  return ERROR_SUCCESS;
}

// Takes the hive's lock for a scope. The caller must test error() before changing anything,
// because the destructor unlocks only a lock that was obtained. Copying is ruled out, as a copy
// would unlock a second time.
class HiveGuard {
 public:
  explicit HiveGuard(RegistryHive hive) : hive_(hive), err_(RegistryLockHive(hive)) {}
  ~HiveGuard() {
    if (!err_) RegistryUnlockHive(hive_);
  }
  HiveGuard(const HiveGuard &) = delete;
  HiveGuard &operator=(const HiveGuard &) = delete;
  DWORD error() const { return err_; }

 private:
  RegistryHive hive_;
  DWORD err_;
};

}  // namespace

LONG RegOpenKeyExW(HKEY key, const WCHAR *subKey, DWORD options, REGSAM samDesired, HKEY *result) {
  ResolvedKey base;
  if (!Resolve(key, &base)) return ERROR_INVALID_HANDLE;
  KeyPath names;
  if (!result || options != 0) return ERROR_INVALID_PARAMETER;
  // The depth counts from the hive's root: a base three levels down plus two names is tested as 5.
  if (!SplitPath(subKey, &names) || base.path->size() + names.size() > kRegistryMaxDepth) {
    return ERROR_BAD_PATHNAME;
  }
  RegistryNode root;
  if (DWORD err = RegistryLoad(base.hive, &root)) return static_cast<LONG>(err);
  RegistryNode *node = FindNode(&root, *base.path);
  // A vanished base key gives ERROR_KEY_DELETED, whereas a missing sub-key gives
  // ERROR_FILE_NOT_FOUND from Walk.
  if (!node) return ERROR_KEY_DELETED;
  KeyPath full;
  bool created;
  if (LONG err = Walk(node, *base.path, names, false, &full, &created)) return err;
  return NewHandle(base.hive, std::move(full), samDesired, result);
}

LONG RegCreateKeyExW(HKEY key, const WCHAR *subKey, DWORD reserved, WCHAR *, DWORD options, REGSAM samDesired,
                     const void *, HKEY *result, DWORD *disposition) {
  ResolvedKey base;
  if (!Resolve(key, &base)) return ERROR_INVALID_HANDLE;
  KeyPath names;
  if (!result || reserved != 0 || options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
  if (!SplitPath(subKey, &names) || base.path->size() + names.size() > kRegistryMaxDepth) {
    return ERROR_BAD_PATHNAME;
  }

  // Most calls find the key; only a missing one takes the lock.
  RegistryNode root;
  KeyPath full;
  bool created = false;
  DWORD err = RegistryLoad(base.hive, &root);
  RegistryNode *node = err ? nullptr : FindNode(&root, *base.path);
  // ERROR_BADDB alone does not end the call here; it goes on to the locked path, where
  // RegistryLoadForChange has the last word.
  if (err && err != ERROR_BADDB) return static_cast<LONG>(err);
  if (!node || Walk(node, *base.path, names, false, &full, &created) != ERROR_SUCCESS) {
    // The right to create is needed only on this path; opening an existing key passes without it.
    if (!(base.access & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
    HiveGuard guard(base.hive);
    if (guard.error()) return static_cast<LONG>(guard.error());
    // Loaded again under the lock, because another program may have changed the hive since the
    // first look.
    if ((err = RegistryLoadForChange(base.hive, &root))) return static_cast<LONG>(err);
    node = FindNode(&root, *base.path);
    if (!node) return ERROR_KEY_DELETED;
    // With create set Walk cannot fail, so its result is not needed. If another program made the
    // key first, created stays false, nothing is saved and the disposition reports an existing
    // key.
    Walk(node, *base.path, names, true, &full, &created);
    if (created && (err = RegistrySave(base.hive, root))) return static_cast<LONG>(err);
  }
  if (LONG openErr = NewHandle(base.hive, std::move(full), samDesired, result)) return openErr;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  ResolvedKey resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  // Predefined keys were never allocated, so closing one succeeds and does nothing.
  if (resolved.path == &kRootPath) return ERROR_SUCCESS;
  key->magic = kFreedKeyMagic;
  delete key;
  return ERROR_SUCCESS;
}

// With null data only the type and size are reported, and with a null dataSize as well the call
// just tests that the value exists. A 10-byte value read into a 4-byte buffer gives
// ERROR_MORE_DATA, copies nothing and sets *dataSize to 10.
LONG RegQueryValueExW(HKEY key, const WCHAR *valueName, DWORD *reserved, DWORD *type, BYTE *data,
                      DWORD *dataSize) {
  ResolvedKey resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  if (reserved || (data && !dataSize)) return ERROR_INVALID_PARAMETER;
  if (!(resolved.access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  RegistryNode root;
  if (DWORD err = RegistryLoad(resolved.hive, &root)) return static_cast<LONG>(err);
  RegistryNode *node = FindNode(&root, *resolved.path);
  if (!node) return ERROR_KEY_DELETED;
  const RegistryValue *value = node->FindValue(NameOf(valueName));
  if (!value) return ERROR_FILE_NOT_FOUND;
  if (type) *type = value->type;
  if (!dataSize) return ERROR_SUCCESS;
  const DWORD size = static_cast<DWORD>(value->data.size());
  if (data && *dataSize < size) {
    *dataSize = size;
    return ERROR_MORE_DATA;
  }
  if (data && size) std::copy(value->data.begin(), value->data.end(), data);
  *dataSize = size;
  return ERROR_SUCCESS;
}

// Asks for the size, then reads, and repeats if the value has grown in between. If 10 bytes become
// 20 after the first query, the read gives ERROR_MORE_DATA with size 20 and the next round uses a
// buffer of 21. On failure the vector is left empty.
LONG RegReadValue(HKEY key, const WCHAR *valueName, DWORD *type, std::vector<BYTE> *data) {
  if (!data) return ERROR_INVALID_PARAMETER;
  DWORD size = 0;
  LONG err = RegQueryValueExW(key, valueName, nullptr, type, nullptr, &size);
  while (err == ERROR_SUCCESS) {
    // One spare byte keeps the buffer non-null for an empty value.
    data->resize(static_cast<size_t>(size) + 1);
    // The spare byte is not offered to the query, so size is the true capacity for the value.
    size = static_cast<DWORD>(data->size() - 1);
    err = RegQueryValueExW(key, valueName, nullptr, type, data->data(), &size);
    if (err == ERROR_SUCCESS) {
      // Drops the spare byte, and any more if the value has shrunk since its size was asked.
      data->resize(size);
      return ERROR_SUCCESS;
    }
    // Only this error leads to another round; any other ends the loop.
    if (err == ERROR_MORE_DATA) err = ERROR_SUCCESS;
  }
  data->clear();
  return err;
}

LONG RegSetValueExW(HKEY key, const WCHAR *valueName, DWORD reserved, DWORD type, const BYTE *data,
                    DWORD dataSize) {
  ResolvedKey resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  // Only the types from REG_SZ to REG_DWORD are stored. Null data is accepted with length 0 and
  // stores an empty value.
  if (reserved != 0 || (!data && dataSize) || type < REG_SZ || type > REG_DWORD) {
    return ERROR_INVALID_PARAMETER;
  }
  if (!(resolved.access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  // Locked before loading: a tree read earlier could lack another writer's change, and saving it
  // would undo that change.
  HiveGuard guard(resolved.hive);
  if (guard.error()) return static_cast<LONG>(guard.error());
  RegistryNode root;
  if (DWORD err = RegistryLoadForChange(resolved.hive, &root)) return static_cast<LONG>(err);
  RegistryNode *node = FindNode(&root, *resolved.path);
  if (!node) return ERROR_KEY_DELETED;
  RegistryValue *value = node->FindValue(NameOf(valueName));
  // A value set to what it holds leaves the file alone: saving syncs it to
  // the disk, which takes milliseconds.
  if (value && value->type == type && std::equal(value->data.begin(), value->data.end(), data, data + dataSize)) {
    return ERROR_SUCCESS;
  }
  if (!value) {
    node->values.emplace_back();
    // Taken after the insertion, since growing the vector may move its elements.
    value = &node->values.back();
    value->name = NameOf(valueName);
  }
  value->type = type;
  value->data.assign(data, data + dataSize);
  // The save runs before the guard's destructor, so the lock is still held while the hive is
  // written.
  return static_cast<LONG>(RegistrySave(resolved.hive, root));
}

// Only the hive of the key matters, not its path or rights: the lock covers the whole hive, and a
// sub-key handle locks as much as the root does.
LONG RegLockHive(HKEY key) {
  ResolvedKey resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  return static_cast<LONG>(RegistryLockHive(resolved.hive));
}

// May be given another handle than RegLockHive was, as long as both belong to the same hive.
LONG RegUnlockHive(HKEY key) {
  ResolvedKey resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  return static_cast<LONG>(RegistryUnlockHive(resolved.hive));
}

// Opens a batch for the whole hive of the key, to be closed by RegEndHiveChanges.
LONG RegBeginHiveChanges(HKEY key) {
  ResolvedKey resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  return static_cast<LONG>(RegistryBeginBatch(resolved.hive));
}

// Finds the batch by hive, so the handle need not be the one that began it, but it must still be
// open.
LONG RegEndHiveChanges(HKEY key) {
  ResolvedKey resolved;
  if (!Resolve(key, &resolved)) return ERROR_INVALID_HANDLE;
  return static_cast<LONG>(RegistryEndBatch(resolved.hive));
}
