// The registry: keys below HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and
// HKEY_LOCAL_MACHINE holding typed values. Names are case-insensitive and keep
// the case they were created with; value data is stored byte for byte.
//
// Each hive is one text file, re-read by every call (nothing is cached
// outside a batch of changes, RegBeginHiveChanges), so several programs
// share it: HKEY_CURRENT_USER under
// $XDG_CONFIG_HOME/wendock/registry/, the other two under
// $XDG_DATA_HOME/wendock/registry/, all three in $WENDOCK_REGISTRY_DIR when
// that is set. A change rewrites the whole file (temporary file and rename)
// while holding the hive's lock. A file that cannot be parsed is kept aside
// under the name "<file>.damaged-<n>" by the next change, which then starts
// from an empty hive; reads meanwhile fail with ERROR_BADDB.
//
// Results are Windows error numbers (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ERROR_MORE_DATA, ...). Any thread; a key handle is used by one thread at a
// time.
#pragma once

#include <vector>

#include "platform/sync/win_base.h"

struct HKEY__;
typedef HKEY__ *HKEY;
using REGSAM = DWORD;

// The roots: never opened or closed (closing one does nothing).
inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_MIN));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_MIN) + 1);
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<intptr_t>(INT32_MIN) + 2);

// Value types; RegSetValueExW accepts no others.
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;

// Access rights. Values are read with KEY_QUERY_VALUE, written with
// KEY_SET_VALUE; sub-keys are created with KEY_CREATE_SUB_KEY.
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Options of RegCreateKeyExW: only non-volatile keys exist.
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

// Dispositions of RegCreateKeyExW.
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// `subKey` is a path of names joined by '\' (null or empty: the key itself);
// an empty name inside it, or a key more than 512 levels below the root,
// gives ERROR_BAD_PATHNAME. ERROR_FILE_NOT_FOUND when
// the key does not exist.
LONG RegOpenKeyExW(HKEY key, const WCHAR *subKey, DWORD options, REGSAM samDesired, HKEY *result);

// Opens the key, creating every missing level. `reserved` must be 0,
// `className` and `securityAttributes` are not kept. `disposition` may be
// null.
LONG RegCreateKeyExW(HKEY key, const WCHAR *subKey, DWORD reserved, WCHAR *className, DWORD options,
                     REGSAM samDesired, const void *securityAttributes, HKEY *result, DWORD *disposition);

LONG RegCloseKey(HKEY key);

// `valueName` null or empty: the key's default value. `type` and `data` may be
// null; with `data` null only the type and size are reported. When `data` is
// smaller than the value, ERROR_MORE_DATA and the size needed in `*dataSize`.
LONG RegQueryValueExW(HKEY key, const WCHAR *valueName, DWORD *reserved, DWORD *type, BYTE *data,
                      DWORD *dataSize);

// The whole value in one call: its type (may be null) and bytes, read again
// while another program makes it grow between the size query and the read.
LONG RegReadValue(HKEY key, const WCHAR *valueName, DWORD *type, std::vector<BYTE> *data);

// Stores `dataSize` bytes as they are, replacing a value of the same name.
LONG RegSetValueExW(HKEY key, const WCHAR *valueName, DWORD reserved, DWORD type, const BYTE *data,
                    DWORD dataSize);

// Holds the lock of the key's hive across a read and the write that depends
// on it, against other threads and processes. Reentrant on one thread; every
// successful lock is paired with an unlock. The calls of this module take the
// lock themselves while they change the file.
LONG RegLockHive(HKEY key);
LONG RegUnlockHive(HKEY key);

// RegLockHive for changes written together: until RegEndHiveChanges this
// thread's changes of the hive stay in memory, where its own calls find
// them, and the end writes them to the file at once (one sync to the disk
// for them all). Other threads and programs read the file as it was until
// then. The end's result is that write's; it gives the lock back either way.
// Not nested.
LONG RegBeginHiveChanges(HKEY key);
LONG RegEndHiveChanges(HKEY key);

// RegLockHive for the life of the holder: the unlock cannot be forgotten.
// A lock that failed is not held; locked() tells.
class RegHiveLock {
 public:
  explicit RegHiveLock(HKEY key) : key_(key), locked_(RegLockHive(key) == ERROR_SUCCESS) {}
  ~RegHiveLock() {
    if (locked_) RegUnlockHive(key_);
  }
  RegHiveLock(const RegHiveLock &) = delete;
  RegHiveLock &operator=(const RegHiveLock &) = delete;
  bool locked() const { return locked_; }

 private:
  HKEY key_;
  bool locked_;
};
