// GetAdaptersInfo and GetAdaptersAddresses over getifaddrs.
#include "platform/net/net_adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

std::atomic<AdapterLookupFunction> gLookup{nullptr};

// Finds the adapter by name or appends an empty one. The reference is good only until the next
// append to the vector, which may move the elements, so callers use it at once.
NetAdapter &AdapterNamed(std::vector<NetAdapter> *adapters, const char *name) {
  for (NetAdapter &adapter : *adapters) {
    if (adapter.name == name) return adapter;
  }
  adapters->push_back(NetAdapter{name, if_nametoindex(name), {}, {}, {}});
  return adapters->back();
}

// getifaddrs gives an interface one entry per address, so entries of the same name are merged into
// one adapter: the AF_PACKET entry brings the hardware address, each AF_INET entry an address and
// mask. An interface with only IPv6 entries would not be added by them.
bool LookUpInterfaces(std::vector<NetAdapter> *adapters) {
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  for (ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr) {
      // An interface without a hardware address (tun) is an adapter all the same.
      AdapterNamed(adapters, entry->ifa_name);
    } else if (entry->ifa_addr->sa_family == AF_PACKET) {
      const auto *link = reinterpret_cast<const sockaddr_ll *>(entry->ifa_addr);
      AdapterNamed(adapters, entry->ifa_name)
          .hardwareAddress.assign(link->sll_addr, link->sll_addr + link->sll_halen);
    } else if (entry->ifa_addr->sa_family == AF_INET) {
      NetAdapter &adapter = AdapterNamed(adapters, entry->ifa_name);
      adapter.addresses.push_back(reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr);
      // A mask goes in for every address, 0 when there is none, so that both lists keep the same
      // indexes.
      adapter.masks.push_back(entry->ifa_netmask != nullptr
                                  ? reinterpret_cast<const sockaddr_in *>(entry->ifa_netmask)->sin_addr.s_addr
                                  : 0);
    }
  }
  freeifaddrs(list);
  return true;
}

void AddressText(uint32_t address, IP_ADDRESS_STRING *text) {
  in_addr value{};
  value.s_addr = address;
  inet_ntop(AF_INET, &value, text->String, sizeof text->String);
}

// The first address sits inside IP_ADAPTER_INFO itself, so 3 addresses need 2 further slots, and 1
// or none needs 0. GetAdaptersInfo uses this count both to size the buffer and to step through it.
size_t ExtraAddresses(const NetAdapter &adapter) {
  return adapter.addresses.empty() ? 0 : adapter.addresses.size() - 1;
}

// extra must point to ExtraAddresses(adapter) free slots. The pointer is a copy, so the caller has
// to advance its own before the next adapter.
void FillAdapter(const NetAdapter &adapter, IP_ADAPTER_INFO *info, IP_ADDR_STRING *extra) {
  *info = IP_ADAPTER_INFO{};
  info->Index = adapter.index;
  snprintf(info->AdapterName, sizeof info->AdapterName, "%s", adapter.name.c_str());
  // A longer hardware address is cut to the 8 bytes the field holds.
  info->AddressLength = static_cast<UINT>(std::min(adapter.hardwareAddress.size(), sizeof info->Address));
  if (info->AddressLength > 0) memcpy(info->Address, adapter.hardwareAddress.data(), info->AddressLength);
  IP_ADDR_STRING *slot = &info->IpAddressList;
  AddressText(adapter.addresses.empty() ? 0 : adapter.addresses[0], &slot->IpAddress);
  AddressText(adapter.masks.empty() ? 0 : adapter.masks[0], &slot->IpMask);
  for (size_t i = 1; i < adapter.addresses.size(); ++i) {
    IP_ADDR_STRING *next = extra++;
    *next = IP_ADDR_STRING{};
    AddressText(adapter.addresses[i], &next->IpAddress);
    AddressText(i < adapter.masks.size() ? adapter.masks[i] : 0, &next->IpMask);
    slot->Next = next;
    slot = next;
  }
}

// ERROR_NO_DATA when the lookup fails or finds nothing.
DWORD LookUpAdapters(std::vector<NetAdapter> *adapters) {
  AdapterLookupFunction lookup = gLookup.load();
  // A null replacement means the getifaddrs lookup.
  if (!(lookup != nullptr ? lookup : LookUpInterfaces)(adapters)) return ERROR_NO_DATA;
  return adapters->empty() ? ERROR_NO_DATA : ERROR_SUCCESS;
}

void FillAdapterAddresses(const NetAdapter &adapter, IP_ADAPTER_ADDRESSES *entry) {
  *entry = IP_ADAPTER_ADDRESSES{};
  entry->Length = sizeof(IP_ADAPTER_ADDRESSES);
  entry->IfIndex = adapter.index;
  snprintf(entry->AdapterName, sizeof entry->AdapterName, "%s", adapter.name.c_str());
  entry->PhysicalAddressLength =
      static_cast<DWORD>(std::min(adapter.hardwareAddress.size(), sizeof entry->PhysicalAddress));
  if (entry->PhysicalAddressLength > 0) {
    memcpy(entry->PhysicalAddress, adapter.hardwareAddress.data(), entry->PhysicalAddressLength);
  }
}

}  // namespace

DWORD GetAdaptersInfo(IP_ADAPTER_INFO *info, ULONG *size) {
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  std::vector<NetAdapter> adapters;
  if (DWORD err = LookUpAdapters(&adapters); err != ERROR_SUCCESS) return err;
  size_t extras = 0;
  for (const NetAdapter &adapter : adapters) extras += ExtraAddresses(adapter);
  // Summed in 64 bits, so that the comparison with *size sees the true need; only the reported
  // size is capped to 32 bits.
  uint64_t needed =
      uint64_t{adapters.size()} * sizeof(IP_ADAPTER_INFO) + uint64_t{extras} * sizeof(IP_ADDR_STRING);
  // A null buffer asks for the size, whatever *size holds.
  if (info == nullptr || *size < needed) {
    *size = static_cast<ULONG>(std::min<uint64_t>(needed, UINT32_MAX));
    return ERROR_BUFFER_OVERFLOW;
  }
  // The extra slots begin right after the last IP_ADAPTER_INFO. With two adapters of 3 and 2
  // addresses, the first takes slots 0 and 1 and the second slot 2.
  auto *extra = reinterpret_cast<IP_ADDR_STRING *>(info + adapters.size());
  for (size_t i = 0; i < adapters.size(); ++i) {
    FillAdapter(adapters[i], &info[i], extra);
    extra += ExtraAddresses(adapters[i]);
    info[i].Next = i + 1 < adapters.size() ? &info[i + 1] : nullptr;
  }
  return ERROR_SUCCESS;
}

// The family is checked but does not filter: AF_INET and AF_INET6 give the same list as AF_UNSPEC.
ULONG GetAdaptersAddresses(ULONG family, ULONG, void *, IP_ADAPTER_ADDRESSES *addresses, ULONG *size) {
  if (size == nullptr || (family != AF_UNSPEC && family != AF_INET && family != AF_INET6)) {
    return ERROR_INVALID_PARAMETER;
  }
  std::vector<NetAdapter> adapters;
  if (DWORD err = LookUpAdapters(&adapters); err != ERROR_SUCCESS) return err;
  uint64_t needed = uint64_t{adapters.size()} * sizeof(IP_ADAPTER_ADDRESSES);
  if (addresses == nullptr || *size < needed) {
    *size = static_cast<ULONG>(std::min<uint64_t>(needed, UINT32_MAX));
    return ERROR_BUFFER_OVERFLOW;
  }
  for (size_t i = 0; i < adapters.size(); ++i) {
    FillAdapterAddresses(adapters[i], &addresses[i]);
    // Entries lie side by side in the caller's buffer, so the links hold only while it stays in
    // place.
    addresses[i].Next = i + 1 < adapters.size() ? &addresses[i + 1] : nullptr;
  }
  return ERROR_SUCCESS;
}

AdapterLookupFunction SetAdapterLookupFunction(AdapterLookupFunction lookup) {
  return gLookup.exchange(lookup);
}
