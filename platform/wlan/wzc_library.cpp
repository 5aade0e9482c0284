// The Wireless Zero Configuration library over its backend: the module, its
// entry points, the key table and the provisioning service.
//
// One module, counted as the system counts a library's loads: the backend
// loads it with the first LoadLibraryW and unloads it with the last
// FreeLibrary. gLock guards the count; the entry points may run on any
// thread.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/wlan/wzc.h"
#include "platform/wlan/wzc_backend.h"

namespace {

// Null selects the system's backend. It is read and written without gLock, so it must not change
// while other calls run.
WzcBackend *gBackend = nullptr;
std::mutex gLock;
// Successful loads not yet matched by FreeLibrary; the backend's library is loaded while this is
// above 0.
int gLoads = 0;
char gModule;  // the one module's handle points here

WzcBackend &Backend() {
  return gBackend ? *gBackend : SystemWzcBackend();
}

HMODULE ModuleHandle() {
  // The address only serves as a unique, non-null handle; HINSTANCE__ is never defined here, so
  // nothing can be read through it.
  return reinterpret_cast<HMODULE>(&gModule);
}

// Takes gLock itself, and std::mutex is not recursive: never call it with the lock held.
bool IsLoaded(HMODULE module) {
  std::lock_guard<std::mutex> hold(gLock);
  return module == ModuleHandle() && gLoads > 0;
}

using Exchange = DWORD (WzcBackend::*)(DWORD, std::vector<BYTE> *, DWORD *);

// The caller's record goes to the backend; the service's record comes back
// only when it has the caller's layout size.
DWORD ExchangeRecord(Exchange method, LPWSTR server, DWORD inFlags, BYTE *record, DWORD recordSize,
                     DWORD *outFlags) {
  if (server != nullptr || record == nullptr || recordSize == 0 || outFlags == nullptr)
    return ERROR_INVALID_PARAMETER;
  // The backend works on a copy, which it may resize, so the caller's record stays unchanged if
  // the answer is refused.
  std::vector<BYTE> answer(record, record + recordSize);
  DWORD flags = 0;
  DWORD err = (Backend().*method)(inFlags, &answer, &flags);
  if (answer.size() != recordSize) {
    // The caller will never see the references in a refused record, so its blocks are freed here.
    // An 80-byte answer to a 96-byte record ends this way, and ERROR_INVALID_DATA replaces the
    // backend's own result.
    if (!answer.empty()) Backend().DeleteIntfObj(answer.data(), static_cast<DWORD>(answer.size()));
    return ERROR_INVALID_DATA;
  }
  // Reached on a backend error too: record and flags are copied out whatever err says, as long as
  // the size matches.
  memcpy(record, answer.data(), recordSize);
  *outFlags = flags;
  return err;
}

// The table is emptied before the backend is asked, so after a failure or an empty answer
// WZCFreeKeyTable can still be called on it.
DWORD WZCEnumInterfaces(LPWSTR server, INTFS_KEY_TABLE *interfaces) {
  if (server != nullptr || interfaces == nullptr) return ERROR_INVALID_PARAMETER;
  *interfaces = INTFS_KEY_TABLE{};
  std::vector<std::u16string> names;
  DWORD err = Backend().EnumInterfaces(&names);
  if (err != ERROR_SUCCESS || names.empty()) return err;
  // One block: the entries, then their texts.
  size_t size = names.size() * sizeof(INTF_KEY_ENTRY);
  // Each text takes one more WCHAR for its NUL, which calloc supplies. With 8-byte pointers, wlan0
  // and wlan1 need 2 * 8 + 2 * 12 = 40 bytes.
  for (const std::u16string &name : names) size += (name.size() + 1) * sizeof(WCHAR);
  auto *entries = static_cast<INTF_KEY_ENTRY *>(calloc(1, size));
  if (entries == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
  // The entries come first because pointers need stricter alignment than the WCHARs that follow.
  auto *text = reinterpret_cast<WCHAR *>(entries + names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    entries[i].wszGuid = text;
    memcpy(text, names[i].data(), names[i].size() * sizeof(WCHAR));
    text += names[i].size() + 1;
  }
  interfaces->dwNumIntfs = static_cast<DWORD>(names.size());
  interfaces->pIntfs = entries;
  return ERROR_SUCCESS;
}

DWORD WZCQueryInterface(LPWSTR server, DWORD inFlags, BYTE *record, DWORD recordSize, DWORD *outFlags) {
  return ExchangeRecord(&WzcBackend::QueryInterface, server, inFlags, record, recordSize, outFlags);
}

DWORD WZCSetInterface(LPWSTR server, DWORD inFlags, BYTE *record, DWORD recordSize, DWORD *outFlags) {
  return ExchangeRecord(&WzcBackend::SetInterface, server, inFlags, record, recordSize, outFlags);
}

DWORD WZCRefreshInterface(LPWSTR server, DWORD inFlags, BYTE *record, DWORD recordSize, DWORD *outFlags) {
  return ExchangeRecord(&WzcBackend::RefreshInterface, server, inFlags, record, recordSize, outFlags);
}

void WZCDeleteIntfObj(BYTE *record, DWORD recordSize) {
  if (record != nullptr && recordSize != 0) Backend().DeleteIntfObj(record, recordSize);
}

struct EntryPoint {
  const char *name;
  FARPROC function;
};

// The functions are stored under one common pointer type; a caller must cast back to the matching
// PFN_ type before calling.
const EntryPoint kEntryPoints[] = {
    {"WZCEnumInterfaces", reinterpret_cast<FARPROC>(&WZCEnumInterfaces)},
    {"WZCQueryInterface", reinterpret_cast<FARPROC>(&WZCQueryInterface)},
    {"WZCSetInterface", reinterpret_cast<FARPROC>(&WZCSetInterface)},
    {"WZCDeleteIntfObj", reinterpret_cast<FARPROC>(&WZCDeleteIntfObj)},
    {"WZCRefreshInterface", reinterpret_cast<FARPROC>(&WZCRefreshInterface)},
};

}  // namespace

void Wzc_SetBackend(WzcBackend *backend) {
  gBackend = backend;
}

HMODULE LoadLibraryW(LPCWSTR fileName) {
  if (fileName == nullptr) return nullptr;
  std::lock_guard<std::mutex> hold(gLock);
  // The lock is held through Load, so two first loads cannot both reach the backend. A backend
  // must therefore not call LoadLibraryW or FreeLibrary from Load or Unload. A failed load leaves
  // the count at 0.
  if (gLoads == 0 && !Backend().Load(std::u16string(fileName))) return nullptr;
  ++gLoads;
  return ModuleHandle();
}

FARPROC GetProcAddress(HMODULE module, const char *name) {
  if (!IsLoaded(module) || name == nullptr) return nullptr;
  for (const EntryPoint &entry : kEntryPoints) {
    // Both the table and the backend must know the name, so a backend can present a library that
    // lacks an entry point.
    if (strcmp(entry.name, name) == 0) return Backend().HasEntryPoint(name) ? entry.function : nullptr;
  }
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> hold(gLock);
  if (module != ModuleHandle() || gLoads == 0) return FALSE;
  // Two loads need two frees: the first only lowers the count, the second unloads, and a third
  // returns FALSE.
  if (--gLoads == 0) Backend().Unload();
  return TRUE;
}

BOOL GetModuleFileVersion(HMODULE module, DWORD *versionMS, DWORD *versionLS) {
  if (!IsLoaded(module) || versionMS == nullptr || versionLS == nullptr) return FALSE;
  return Backend().FileVersion(versionMS, versionLS) ? TRUE : FALSE;
}

void WZCFreeKeyTable(INTFS_KEY_TABLE *interfaces) {
  if (interfaces == nullptr) return;
  // The texts lie in the same block as the entries, so one free releases both. Clearing the table
  // makes a repeated call free null.
  free(interfaces->pIntfs);
  *interfaces = INTFS_KEY_TABLE{};
}

HRESULT WirelessProvisioning_CreateProfile(LPCWSTR profileXml, const GUID &interfaceId) {
  if (profileXml == nullptr) return E_INVALIDARG;
  return Backend().CreateProfile(std::u16string(profileXml), interfaceId);
}
