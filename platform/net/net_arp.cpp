// Address probes over the kernel's neighbour table.
#include "platform/net/net_arp.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_map>

#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr DWORD kAnswerWaitMs = 1000;
constexpr DWORD kPollStepMs = 50;
constexpr unsigned kCompleteFlag = 0x2;  // ATF_COM

std::atomic<SendARPFunction> gProbe{nullptr};

// True when /proc/net/arp lists the address as complete; its MAC to mac.
bool FindCompleteNeighbour(IPAddr destination, uint8_t mac[6]) {
  FILE *table = fopen("/proc/net/arp", "re");
  if (table == nullptr) return false;
  char line[256];
  bool found = false;
  if (fgets(line, sizeof line, table) != nullptr) {  // the header line
    while (!found && fgets(line, sizeof line, table) != nullptr) {
      char address[64];
      char hardware[64];
      unsigned type = 0;
      unsigned flags = 0;
      if (sscanf(line, "%63s 0x%x 0x%x %63s", address, &type, &flags, hardware) != 4) continue;
      in_addr parsed{};
      if (inet_pton(AF_INET, address, &parsed) != 1 || parsed.s_addr != destination) continue;
      if ((flags & kCompleteFlag) == 0) continue;
      unsigned bytes[6];
      if (sscanf(hardware, "%x:%x:%x:%x:%x:%x", &bytes[0], &bytes[1], &bytes[2], &bytes[3], &bytes[4],
                 &bytes[5]) != 6) {
        continue;
      }
      for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(bytes[i]);
      found = true;
    }
  }
  fclose(table);
  return found;
}

// The kernel lists no neighbour entry for the computer's own addresses, yet
// they are taken: true with the owning interface's MAC (zeros when it has
// none) when destination is one of them.
bool FindOwnAddress(IPAddr destination, uint8_t mac[6]) {
  ifaddrs *list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  const char *owner = nullptr;
  for (ifaddrs *entry = list; entry != nullptr && owner == nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if (reinterpret_cast<const sockaddr_in *>(entry->ifa_addr)->sin_addr.s_addr == destination)
      owner = entry->ifa_name;
  }
  if (owner != nullptr) {
    memset(mac, 0, 6);
    for (ifaddrs *entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
      if (strcmp(entry->ifa_name, owner) != 0) continue;
      const auto *link = reinterpret_cast<const sockaddr_ll *>(entry->ifa_addr);
      if (link->sll_halen == 6) memcpy(mac, link->sll_addr, 6);
      break;
    }
  }
  freeifaddrs(list);
  return owner != nullptr;
}

// An empty datagram to the discard port makes the kernel resolve the address
// when it is on a local link.
void PokeAddress(IPAddr destination) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(9);
  target.sin_addr.s_addr = destination;
  sendto(fd, "", 0, MSG_DONTWAIT, reinterpret_cast<const sockaddr *>(&target), sizeof target);
  close(fd);
}

}  // namespace

DWORD SendARP(IPAddr destination, IPAddr, void *mac, ULONG *length) {
  if (destination == 0 || destination == 0xFFFFFFFF) return ERROR_INVALID_PARAMETER;
  uint8_t found[6];
  bool answered = FindOwnAddress(destination, found) || FindCompleteNeighbour(destination, found);
  if (!answered) {
    PokeAddress(destination);
    uint64_t deadline = SyncClock_Deadline(kAnswerWaitMs);
    while (!answered && SyncClock_RemainingMs(deadline) > 0) {
      Sleep(kPollStepMs);
      answered = FindCompleteNeighbour(destination, found);
    }
  }
  if (!answered) return ERROR_BAD_NET_NAME;
  if (mac != nullptr && length != nullptr && *length >= 6) {
    memcpy(mac, found, 6);
    *length = 6;
  }
  return ERROR_SUCCESS;
}

SendARPFunction SetSendARPFunction(SendARPFunction probe) {
  return gProbe.exchange(probe);
}

bool IsIPv4AddressFree(uint32_t address) {
  if (address == 0 || address == 0xFFFFFFFF) return false;
  SendARPFunction probe = gProbe.load();
  if (probe == nullptr) probe = SendARP;
  uint8_t mac[6];
  std::memset(mac, 0xFF, sizeof mac);
  ULONG size = sizeof mac;
  return probe(htonl(address), 0, mac, &size) != ERROR_SUCCESS;
}

uint32_t PickUnusedIPv4Address(uint32_t first, uint32_t last) {
  if (first > last) std::swap(first, last);
  if (first == 0 && last == 0) return 0;
  // A random order without listing the range: a Fisher-Yates shuffle whose
  // moved slots alone are kept, so a /8 costs no more memory than its probes.
  std::minstd_rand random(static_cast<uint32_t>(SyncClock_Now()));
  std::unordered_map<uint64_t, uint64_t> moved;
  auto slot = [&moved](uint64_t index) {
    auto it = moved.find(index);
    return it != moved.end() ? it->second : index;
  };
  for (uint64_t remaining = uint64_t{last} - first + 1; remaining > 0; --remaining) {
    uint64_t pick = std::uniform_int_distribution<uint64_t>(0, remaining - 1)(random);
    uint64_t offset = slot(pick);
    moved[pick] = slot(remaining - 1);
    uint32_t candidate = first + static_cast<uint32_t>(offset);
    if (IsIPv4AddressFree(candidate)) return candidate;
  }
  return 0;
}
