// The computer's network adapters in the forms of the Windows IP helper's
// GetAdaptersInfo and GetAdaptersAddresses: one entry per interface, named by
// its interface name (wlan0), with its hardware address and (GetAdaptersInfo)
// its IPv4 addresses as text. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/msg/msg_types.h"

constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_NO_DATA = 232;

constexpr size_t MAX_ADAPTER_NAME_LENGTH = 256;
constexpr size_t MAX_ADAPTER_ADDRESS_LENGTH = 8;

struct IP_ADDRESS_STRING {
  char String[16];  // dotted IPv4, NUL-terminated
};

struct IP_ADDR_STRING {
  IP_ADDR_STRING *Next;
  IP_ADDRESS_STRING IpAddress;
  IP_ADDRESS_STRING IpMask;
  DWORD Context;
};

struct IP_ADAPTER_INFO {
  IP_ADAPTER_INFO *Next;
  DWORD Index;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
  UINT AddressLength;
  BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
  // The first address, then the others; "0.0.0.0" when the adapter has none.
  IP_ADDR_STRING IpAddressList;
};

// Fills `info` (a buffer of *size bytes) with a linked list of the adapters,
// the extra addresses within the same buffer. ERROR_BUFFER_OVERFLOW with the
// size needed in *size when it does not fit; ERROR_NO_DATA without adapters;
// ERROR_INVALID_PARAMETER without size.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO *info, ULONG *size);

// Flags of GetAdaptersAddresses. The address lists and friendly names are
// never filled, so each skip is always in effect.
constexpr ULONG GAA_FLAG_SKIP_UNICAST = 0x1;
constexpr ULONG GAA_FLAG_SKIP_ANYCAST = 0x2;
constexpr ULONG GAA_FLAG_SKIP_MULTICAST = 0x4;
constexpr ULONG GAA_FLAG_SKIP_DNS_SERVER = 0x8;
constexpr ULONG GAA_FLAG_SKIP_FRIENDLY_NAME = 0x20;

struct IP_ADAPTER_ADDRESSES {
  ULONG Length;  // sizeof(IP_ADAPTER_ADDRESSES)
  DWORD IfIndex;
  IP_ADAPTER_ADDRESSES *Next;
  char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];  // NUL-terminated, cut to fit
  BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
  DWORD PhysicalAddressLength;
};

// Fills `addresses` (a buffer of *size bytes) with a linked list of the
// adapters of any family. ERROR_BUFFER_OVERFLOW with the size needed in
// *size when it does not fit; ERROR_NO_DATA without adapters;
// ERROR_INVALID_PARAMETER without size or for a family other than
// AF_UNSPEC, AF_INET or AF_INET6.
ULONG GetAdaptersAddresses(ULONG family, ULONG flags, void *reserved, IP_ADAPTER_ADDRESSES *addresses,
                           ULONG *size);

// An adapter as the lookup reports it.
struct NetAdapter {
  std::string name;
  uint32_t index = 0;
  std::vector<BYTE> hardwareAddress;  // at most 8 bytes are kept
  std::vector<uint32_t> addresses;    // IPv4, network byte order
  std::vector<uint32_t> masks;        // one per address
};

// Replaces the lookup GetAdaptersInfo and GetAdaptersAddresses use (getifaddrs) for tests; null
// restores it. Gives the previous one. False: the lookup failed.
using AdapterLookupFunction = bool (*)(std::vector<NetAdapter> *adapters);
AdapterLookupFunction SetAdapterLookupFunction(AdapterLookupFunction lookup);
