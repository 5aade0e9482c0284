// The Wireless Zero Configuration client library in the shape the setup
// assistant loads it: the library by file name, its five entry points by
// name, its file version, and the wireless provisioning service. The work is
// done by a backend (wzc_backend.h). This platform has no such library: its
// backend reports it missing, so LoadLibraryW fails; tests install their own.
//
// Records keep the library's 32-bit layouts (wzc_records.h): a pointer field
// holds a 32-bit reference (WZC_REF) to a block of the service memory below.
// Blocks the service hands out in a record are freed with WZCDeleteIntfObj;
// the key table of WZCEnumInterfaces with WZCFreeKeyTable; blocks a caller
// allocates, with WzcMemory_Free.
//
// Any thread may call the functions. Errors are Windows error numbers.
#pragma once

#include <cstdint>

#include "platform/msg/msg_types.h"
#include "platform/wlan/wlan_interface_id.h"

constexpr DWORD ERROR_BAD_ENVIRONMENT = 10;     // library missing or not initialised
constexpr DWORD ERROR_SERVICE_DISABLED = 1058;  // no interface with zero configuration enabled
constexpr DWORD ERROR_RETRY = 1237;             // the service has not answered yet

using LPWSTR = WCHAR *;
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;

struct HINSTANCE__;
using HMODULE = HINSTANCE__ *;
using FARPROC = void (*)();

// A block of service memory; 0 is none.
using WZC_REF = DWORD;

struct RAW_DATA {
  DWORD dwDataLen;
  WZC_REF pData;
};

struct INTF_KEY_ENTRY {
  LPWSTR wszGuid;  // the interface identifier's text (StringFromGUID2)
};

struct INTFS_KEY_TABLE {
  DWORD dwNumIntfs;
  INTF_KEY_ENTRY *pIntfs;
};

// What a query, write or refresh is about (inFlags), and what the service
// answered (*outFlags).
constexpr DWORD INTF_CTLFLAGS = 0x0000FFFF;      // the control flags
constexpr DWORD INTF_ENABLED = 0x00008000;       // control flag: zero configuration manages the interface
constexpr DWORD INTF_CAPABILITIES = 0x00080000;  // capabilities and, in the third layout, the pairs
constexpr DWORD INTF_PREFLIST = 0x00040000;      // the preferred-network list
constexpr DWORD INTF_SSID = 0x01000000;          // the current SSID
constexpr DWORD INTF_BSSIDLIST = 0x04000000;     // the visible-network list
constexpr DWORD INTF_LIST_SCAN = 0x08000000;     // rescan (WZCRefreshInterface)

// The entry points, in the form GetProcAddress hands them out. `server` must
// be null (this computer). A record is `recordSize` bytes in the layout of the
// library's build; a record the service answers in a shorter layout is
// refused with ERROR_INVALID_DATA and nothing of it is kept.
using PFN_WZCEnumInterfaces = DWORD (*)(LPWSTR server, INTFS_KEY_TABLE *interfaces);
using PFN_WZCQueryInterface = DWORD (*)(LPWSTR server, DWORD inFlags, BYTE *record, DWORD recordSize,
                                        DWORD *outFlags);
using PFN_WZCSetInterface = DWORD (*)(LPWSTR server, DWORD inFlags, BYTE *record, DWORD recordSize,
                                      DWORD *outFlags);
using PFN_WZCRefreshInterface = DWORD (*)(LPWSTR server, DWORD inFlags, BYTE *record, DWORD recordSize,
                                          DWORD *outFlags);
// Frees the blocks the service put into the record and clears their fields;
// the interface identifier's block stays the caller's.
using PFN_WZCDeleteIntfObj = void (*)(BYTE *record, DWORD recordSize);

inline constexpr WCHAR kWZCLibraryName[] = u"wzcsapi.dll";

// Null when the backend has no library of that name. The backend has one
// library; its loads are counted, and the last FreeLibrary unloads it.
HMODULE LoadLibraryW(LPCWSTR fileName);
// Null when the module lacks the entry point.
FARPROC GetProcAddress(HMODULE module, const char *name);
BOOL FreeLibrary(HMODULE module);
// The module's file version: major << 16 | minor, build << 16 | revision.
BOOL GetModuleFileVersion(HMODULE module, DWORD *versionMS, DWORD *versionLS);

// Frees what WZCEnumInterfaces put into the table and empties it.
void WZCFreeKeyTable(INTFS_KEY_TABLE *interfaces);

// A new zero-filled block of `size` bytes (copied from `bytes` when not
// null): its reference, 0 when out of memory or for size 0.
WZC_REF WzcMemory_Alloc(const void *bytes, DWORD size);
// The block's bytes while it lives; null when the reference is unknown or
// the block holds fewer than `size` bytes.
BYTE *WzcMemory_Get(WZC_REF reference, DWORD size);
// The block's size; 0 for an unknown reference.
DWORD WzcMemory_Size(WZC_REF reference);
// 0 is accepted.
void WzcMemory_Free(WZC_REF reference);

// The wireless provisioning service: stores a wireless profile document
// (UTF-16) for the interface. S_OK or a failure HRESULT; E_NOINTERFACE when
// the service does not exist, E_INVALIDARG without a document.
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
HRESULT WirelessProvisioning_CreateProfile(LPCWSTR profileXml, const GUID &interfaceId);

// The namespace of wireless provisioning profile documents.
inline constexpr char kWirelessProvisioningNamespace[] =
    "http://www.microsoft.com/provisioning/WirelessProfileSchema/2006";
