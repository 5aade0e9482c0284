/*
 * Derives a short server name from a DNS name and checks by a lookup whether a name leads to a
 * disk. The lookup accepts the name as soon as one resolved address equals one in the disk's
 * record, and it can block while the resolver waits.
 */
#include "agent/disks/disk_server.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cstring>

#include "agent/disks/saved_sockaddrs.h"
#include "core/net/sock_addr.h"

namespace {

bool IsContinuationByte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Entries that cannot be read as an address are skipped, and a record without sockaddrs matches
// nothing.
bool AmongDiskAddresses(const sockaddr *address, KVTypeRef disk) {
  KVTypeRef sockaddrs = KVIsDictionary(disk) ? KVDictionaryGetValue(disk, KVSTR("sockaddrs")) : nullptr;
  int32_t count = KVIsArray(sockaddrs) ? KVArrayGetCount(sockaddrs) : 0;
  for (int32_t i = 0; i < count; i++) {
    sockaddr_storage known{};
    if (!SockAddrFromData(KVArrayGetValueAtIndex(sockaddrs, i), false, &known)) continue;
    if (CompareSockAddr(address, reinterpret_cast<sockaddr *>(&known)) == 0) return true;
  }
  return false;
}

}  // namespace

std::string DiskServerName(const char *dnsName) {
  if (!dnsName) return {};
  std::string label(dnsName, strcspn(dnsName, "."));
  size_t characters = 0;
  for (size_t i = 0; i < label.size(); i++) {
    // Only the first byte of a UTF-8 character is counted, so the cut falls before the 16th
    // character and never inside one: "MyCloudStorage-Home.local" becomes "MyCloudStorage-".
    if (IsContinuationByte(label[i])) continue;
    if (++characters > kServerNameMaxCharacters) {
      label.resize(i);
      break;
    }
  }
  return label;
}

bool ServerNameReachesDisk(const std::string &server, KVTypeRef disk) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *addresses = nullptr;
  if (server.empty() || getaddrinfo(server.c_str(), nullptr, &hints, &addresses) != 0) return false;
  bool reaches = false;
  for (const addrinfo *at = addresses; at && !reaches; at = at->ai_next) reaches = AmongDiskAddresses(at->ai_addr, disk);
  freeaddrinfo(addresses);
  return reaches;
}
