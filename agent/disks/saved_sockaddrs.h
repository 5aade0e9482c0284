// The socket addresses of a disk as `diskSettings` keeps them: the layout of
// the saved form, not this system's own: family 2 (IPv4, 16 bytes) or 23
// (IPv6, 28 bytes) as a little-endian 16-bit number, then the address as in
// a socket address (port, flow information, address, scope). Any thread.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>

#include "core/kv/kv.h"

constexpr uint16_t kSavedFamilyIPv4 = 2;
constexpr uint16_t kSavedFamilyIPv6 = 23;

// A new array of the record's `sockaddrs` in the saved form (addresses of
// other families left out); null for no array or out of memory.
KVArrayRef CopySavedSockAddrs(KVTypeRef sockaddrs);

// A saved or a record's address (by its form: saved when `saved`) as this
// system's socket address; false for another length or family.
bool SockAddrFromData(KVTypeRef data, bool saved, sockaddr_storage *address);
