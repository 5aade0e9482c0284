/*
 * Converts socket addresses between this system's layout and the saved one, which differ only in
 * the family number in the first two bytes. SockAddrFromData checks and reads either form;
 * CopySavedSockAddrs reads a record's addresses through it and writes the family anew.
 */
#include "agent/disks/saved_sockaddrs.h"

#include <netinet/in.h>

#include <cstring>

#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"

namespace {

uint16_t SavedFamily(sa_family_t family) {
  return family == AF_INET ? kSavedFamilyIPv4 : family == AF_INET6 ? kSavedFamilyIPv6 : 0;
}

size_t FamilyLength(sa_family_t family) {
  return family == AF_INET ? sizeof(sockaddr_in) : family == AF_INET6 ? sizeof(sockaddr_in6) : 0;
}

}  // namespace

bool SockAddrFromData(KVTypeRef data, bool saved, sockaddr_storage *address) {
  if (!KVIsData(data) || KVDataGetLength(data) < 2) return false;
  const uint8_t *bytes = KVDataGetBytePtr(data);
  size_t length = static_cast<size_t>(KVDataGetLength(data));
  sa_family_t family = 0;
  if (saved) {
    // Put together byte by byte, so the host's byte order does not matter: 0x17 0x00 is 23, IPv6.
    uint16_t number = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    family = number == kSavedFamilyIPv4 ? AF_INET : number == kSavedFamilyIPv6 ? AF_INET6 : AF_UNSPEC;
  } else {
    memcpy(&family, bytes, sizeof family);
  }
  // An unknown family has length 0 and is refused; a known one must match its structure's size
  // exactly.
  if (FamilyLength(family) == 0 || FamilyLength(family) != length) return false;
  *address = {};
  memcpy(address, bytes, length);
  // Must follow the copy, which put the saved form's number into these bytes.
  address->ss_family = family;
  return true;
}

KVArrayRef CopySavedSockAddrs(KVTypeRef sockaddrs) {
  if (!KVIsArray(sockaddrs)) return nullptr;
  KVArrayRef saved = KVArrayCreateStandard();
  for (int32_t i = 0; saved && i < KVArrayGetCount(sockaddrs); i++) {
    sockaddr_storage address{};
    if (!SockAddrFromData(KVArrayGetValueAtIndex(sockaddrs, i), false, &address)) continue;
    uint8_t bytes[sizeof(sockaddr_in6)];
    size_t length = FamilyLength(address.ss_family);
    memcpy(bytes, &address, length);
    uint16_t family = SavedFamily(address.ss_family);
    bytes[0] = static_cast<uint8_t>(family);
    bytes[1] = static_cast<uint8_t>(family >> 8);
    // A failed append drops the whole array and ends the loop, so the caller never gets a partial
    // list.
    if (KVAppendFormatted(nullptr, saved, "%D", bytes, length) != kNoErr) {
      KVRelease(saved);
      saved = nullptr;
    }
  }
  return saved;
}
