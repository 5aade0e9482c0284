/*
 * Opens, sets up, reads and writes the UDP sockets of the stack. Unicast sockets serve traffic
 * without an interface id, and multicast sockets, bound to the group, serve one adapter and family
 * each. Both kinds are created by OpenUDP and given the same options before they are bound.
 * MDNSLinux_Send picks the socket by the interface id, while MDNSLinux_Receive drains one socket
 * and tells the interface of a datagram from its packet information, not from the socket it
 * arrived on.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/mdns/mdns_instance.h"
#include "core/mdns/mdns_platform_linux_internal.h"
#include "platform/net/net_errors.h"

#ifndef IP_MULTICAST_ALL
// The kernel's number for the option, for C library headers that lack the name. A kernel that does
// not know the option refuses it, and the socket is then not opened.
#define IP_MULTICAST_ALL 49
#endif
#ifndef IPV6_MULTICAST_ALL
#define IPV6_MULTICAST_ALL 29
#endif

namespace {

// Multicast DNS asks for packets to be sent with an IP TTL of 255.
constexpr int kHopLimit = 255;
constexpr size_t kControlBufferSize = 1024;

bool SetInt(int socket, int level, int option, int value) {
  return setsockopt(socket, level, option, &value, sizeof value) == 0;
}

sockaddr_in IPv4SocketAddress(const uint8_t ip[4], uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  memcpy(&sa.sin_addr, ip, 4);
  return sa;
}

// The port is given in host order. The scope is an interface index, which link-local addresses
// need because the same address can exist on several links; 0 names no interface.
sockaddr_in6 IPv6SocketAddress(const uint8_t ip[16], uint16_t port, uint32_t scope) {
  sockaddr_in6 sa{};
  sa.sin6_family = AF_INET6;
  sa.sin6_port = htons(port);
  sa.sin6_scope_id = scope;
  memcpy(&sa.sin6_addr, ip, 16);
  return sa;
}

int OpenUDP(int family, uint16_t port) {
  int s = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  // Several sockets here share kMDNSPort, and other responders may hold it too, so reuse must be
  // allowed before bind. With port 0 the kernel picks a free port and nothing is shared.
  bool ok = port == 0 || SetInt(s, SOL_SOCKET, SO_REUSEADDR, 1);
  // Keeps IPv4 traffic off the IPv6 socket and lets both families bind the same port on their
  // wildcard addresses.
  if (ok && family == AF_INET6) ok = SetInt(s, IPPROTO_IPV6, IPV6_V6ONLY, 1);
  if (!ok) {
    close(s);
    return -1;
  }
  return s;
}

// Every socket hears only the groups it joined itself: a socket on the
// wildcard address and kMDNSPort would otherwise get a second copy of each
// datagram a group socket gets.
bool SetUpIPv4(int s) {
  // The packet information is indispensable: ReceiveOne drops a datagram that comes without it.
  // Multicast loopback lets other programs on this computer hear what is sent.
  return SetInt(s, IPPROTO_IP, IP_MULTICAST_ALL, 0) && SetInt(s, IPPROTO_IP, IP_PKTINFO, 1) &&
         SetInt(s, IPPROTO_IP, IP_TTL, kHopLimit) && SetInt(s, IPPROTO_IP, IP_MULTICAST_TTL, kHopLimit) &&
         SetInt(s, IPPROTO_IP, IP_MULTICAST_LOOP, 1);
}

bool SetUpIPv6(int s) {
  return SetInt(s, IPPROTO_IPV6, IPV6_MULTICAST_ALL, 0) && SetInt(s, IPPROTO_IPV6, IPV6_RECVPKTINFO, 1) &&
         SetInt(s, IPPROTO_IPV6, IPV6_UNICAST_HOPS, kHopLimit) &&
         SetInt(s, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, kHopLimit) &&
         SetInt(s, IPPROTO_IPV6, IPV6_MULTICAST_LOOP, 1);
}

// Bound to the group rather than the wildcard, so that a unicast datagram to
// kMDNSPort still reaches another responder of this computer.
bool JoinIPv4(int s, uint32_t index, const MDNSAddress *address) {
  sockaddr_in group = IPv4SocketAddress(kMDNSGroupIPv4, kMDNSPort);
  if (bind(s, reinterpret_cast<sockaddr *>(&group), sizeof group) != 0) return false;
  ip_mreqn request{};
  memcpy(&request.imr_multiaddr, kMDNSGroupIPv4, 4);
  memcpy(&request.imr_address, address->ip, 4);
  // With an index set, the kernel picks the interface by it rather than by the address. The same
  // request then makes that interface the one for outgoing group traffic, so joining and sending
  // agree.
  request.imr_ifindex = static_cast<int>(index);
  return setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request) == 0 &&
         setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request) == 0;
}

bool JoinIPv6(int s, uint32_t index) {
  // The group is link-local, so bind needs the interface index as scope; with 0 it would fail.
  sockaddr_in6 group = IPv6SocketAddress(kMDNSGroupIPv6, kMDNSPort, index);
  if (bind(s, reinterpret_cast<sockaddr *>(&group), sizeof group) != 0) return false;
  ipv6_mreq request{};
  memcpy(&request.ipv6mr_multiaddr, kMDNSGroupIPv6, 16);
  request.ipv6mr_interface = index;
  return setsockopt(s, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) == 0 &&
         SetInt(s, IPPROTO_IPV6, IPV6_MULTICAST_IF, static_cast<int>(index));
}

// A socket address as a stack address and port; false for other families.
bool FromSocketAddress(const sockaddr_storage &sa, MDNSAddress *address, MDNSPort *port) {
  *address = MDNSAddress{};
  uint16_t number;
  if (sa.ss_family == AF_INET) {
    const auto &v4 = reinterpret_cast<const sockaddr_in &>(sa);
    address->type = kMDNSAddressIPv4;
    memcpy(address->ip, &v4.sin_addr, 4);
    // The two bytes are copied in network order, high byte first: port 5353 is 0x14E9 and becomes
    // b[0] = 0x14, b[1] = 0xE9. MDNSLinux_LocalPort and MDNSLinux_Send join them the same way.
    memcpy(&number, &v4.sin_port, 2);
  } else if (sa.ss_family == AF_INET6) {
    const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(sa);
    address->type = kMDNSAddressIPv6;
    memcpy(address->ip, &v6.sin6_addr, 16);
    memcpy(&number, &v6.sin6_port, 2);
    // A link-local address carries no scope inside the stack.
    if (address->ip[0] == 0xFE && (address->ip[1] & 0xC0) == 0x80) address->ip[2] = address->ip[3] = 0;
  } else {
    return false;
  }
  memcpy(port->b, &number, 2);
  return true;
}

// The destination and the interface index from the packet information.
bool ReadPacketInfo(msghdr *header, MDNSAddress *destination, uint32_t *index) {
  for (cmsghdr *c = CMSG_FIRSTHDR(header); c != nullptr; c = CMSG_NXTHDR(header, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info;
      // Copied out because the data of a control message need not be aligned for the structure.
      memcpy(&info, CMSG_DATA(c), sizeof info);
      *destination = MDNSAddress{};
      destination->type = kMDNSAddressIPv4;
      // ipi_addr is the destination in the packet's header, so it is the group's address for a
      // multicast datagram; IsGroup relies on that.
      memcpy(destination->ip, &info.ipi_addr, 4);
      *index = static_cast<uint32_t>(info.ipi_ifindex);
      return true;
    }
    if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO) {
      in6_pktinfo info;
      memcpy(&info, CMSG_DATA(c), sizeof info);
      *destination = MDNSAddress{};
      destination->type = kMDNSAddressIPv6;
      memcpy(destination->ip, &info.ipi6_addr, 16);
      *index = info.ipi6_ifindex;
      return true;
    }
  }
  return false;
}

bool IsGroup(const MDNSAddress *a) {
  if (a->type == kMDNSAddressIPv4) return memcmp(a->ip, kMDNSGroupIPv4, 4) == 0;
  return a->type == kMDNSAddressIPv6 && memcmp(a->ip, kMDNSGroupIPv6, 16) == 0;
}

// Receives one datagram; false when the socket has nothing more.
bool ReceiveOne(mDNS *m, MDNSLinuxState *state, int s) {
  alignas(cmsghdr) uint8_t control[kControlBufferSize];
  sockaddr_storage from{};
  // The datagram lands in the one buffer of the shared state, and the next call overwrites it, so
  // two threads must not receive at the same time.
  iovec vector{&state->received, sizeof state->received};
  msghdr header{};
  header.msg_name = &from;
  header.msg_namelen = sizeof from;
  header.msg_iov = &vector;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  ssize_t n = recvmsg(s, &header, 0);
  // Ends the drain on any error; on an empty non-blocking socket that is EAGAIN.
  if (n < 0) return false;
  MDNSAddress source;
  MDNSPort sourcePort;
  MDNSAddress destination;
  uint32_t index = 0;
  // Datagrams that are too short or were cut are dropped, but the result is still true, so that
  // one bad datagram does not stop the reading of those behind it.
  if (static_cast<size_t>(n) < kMDNSHeaderSize || (header.msg_flags & (MSG_CTRUNC | MSG_TRUNC)) != 0)
    return true;
  if (!FromSocketAddress(from, &source, &sourcePort) || !ReadPacketInfo(&header, &destination, &index))
    return true;
  mDNS_Lock(m);
  // Every socket of a family may hear the group from any interface: the
  // packet information says which one it came from.
  MDNSInterfaceID id = MDNSLinux_IDOfIndex(state, index);
  mDNS_Unlock(m);
  // Group traffic from an interface that is not registered is ignored. A unicast datagram is
  // passed on even then, with a null id.
  if (id == nullptr && IsGroup(&destination)) return true;
  MDNSPort port{{kMDNSPort >> 8, kMDNSPort & 0xFF}};
  const uint8_t *end = reinterpret_cast<const uint8_t *>(&state->received) + n;
  mDNSCoreReceive(m, &state->received, end, &source, sourcePort, &destination, port, id);
  return true;
}

bool IsTransient(int error) {
  return error == ENETDOWN || error == ENETUNREACH || error == EHOSTDOWN || error == EHOSTUNREACH;
}

}  // namespace

// Tries a plain bind without SO_REUSEADDR, which fails as soon as another socket holds the port.
// The stack's own sockets would count as well, so the test has to run before they are opened.
bool MDNSLinux_PortIsFree() {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_port = htons(kMDNSPort);
  bool free = bind(s, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0;
  close(s);
  return free;
}

int MDNSLinux_OpenUnicast(int family, bool exclusive) {
  uint16_t port = exclusive ? kMDNSPort : 0;
  int s = OpenUDP(family, port);
  if (s < 0) return -1;
  bool ok;
  if (family == AF_INET) {
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(port);
    // The options come before bind, so no datagram can be queued while the packet information is
    // still off.
    ok = SetUpIPv4(s) && bind(s, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0;
  } else {
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_port = htons(port);
    ok = SetUpIPv6(s) && bind(s, reinterpret_cast<sockaddr *>(&any), sizeof any) == 0;
  }
  // Closing also sets s to -1, which is the failure value returned next.
  if (!ok) MDNSLinux_CloseSocket(&s);
  return s;
}

int MDNSLinux_OpenMulticast(int family, uint32_t index, const MDNSAddress *address) {
  int s = OpenUDP(family, kMDNSPort);
  if (s < 0) return -1;
  bool ok =
      family == AF_INET ? SetUpIPv4(s) && JoinIPv4(s, index, address) : SetUpIPv6(s) && JoinIPv6(s, index);
  if (!ok) MDNSLinux_CloseSocket(&s);
  return s;
}

void MDNSLinux_CloseSocket(int *socket) {
  // Since the value becomes -1 afterwards, a second call does nothing; otherwise it could close an
  // unrelated descriptor that had been given the same number.
  if (*socket >= 0) close(*socket);
  *socket = -1;
}

uint16_t MDNSLinux_LocalPort(int socket) {
  sockaddr_storage sa{};
  socklen_t length = sizeof sa;
  // 0 stands for a socket that is not open or cannot be asked.
  if (socket < 0 || getsockname(socket, reinterpret_cast<sockaddr *>(&sa), &length) != 0) return 0;
  MDNSAddress address;
  MDNSPort port;
  if (!FromSocketAddress(sa, &address, &port)) return 0;
  return static_cast<uint16_t>(port.b[0] << 8 | port.b[1]);
}

void MDNSLinux_Receive(mDNS *m, int socket) {
  MDNSLinuxState *state = MDNSLinux_State(m);
  // Relies on SOCK_NONBLOCK from OpenUDP: on a blocking socket the last call would wait instead of
  // ending the loop.
  while (ReceiveOne(m, state, socket)) {
  }
}

int32_t MDNSLinux_Send(mDNS *m, const MDNSMessage *msg, const uint8_t *end, MDNSInterfaceID interfaceID,
                       const MDNSAddress *destination, MDNSPort port) {
  MDNSLinuxState *state = MDNSLinux_State(m);
  // An id that is no longer registered gives no record, and the send then fails with
  // kMDNSInvalidErr instead of going out through the unicast socket.
  MDNSPlatformInterface *record = interfaceID != nullptr ? MDNSLinux_RecordOfID(state, interfaceID) : nullptr;
  uint16_t number = static_cast<uint16_t>(port.b[0] << 8 | port.b[1]);
  sockaddr_storage to{};
  socklen_t length;
  int s;
  if (destination->type == kMDNSAddressIPv4) {
    s = interfaceID != nullptr ? (record != nullptr ? record->socket4 : -1) : state->unicast4;
    sockaddr_in v4 = IPv4SocketAddress(destination->ip, number);
    memcpy(&to, &v4, sizeof v4);
    length = sizeof v4;
  } else if (destination->type == kMDNSAddressIPv6) {
    s = interfaceID != nullptr ? (record != nullptr ? record->socket6 : -1) : state->unicast6;
    // FromSocketAddress removes the scope from link-local addresses, so it is supplied again here
    // from the record's index.
    sockaddr_in6 v6 = IPv6SocketAddress(destination->ip, number, record != nullptr ? record->index : 0);
    memcpy(&to, &v6, sizeof v6);
    length = sizeof v6;
  } else {
    return kMDNSFamilyNotSupportedErr;
  }
  if (s < 0) return kMDNSInvalidErr;
  // end points just past the last used byte of the message, so only the filled part is sent.
  size_t size = static_cast<size_t>(end - reinterpret_cast<const uint8_t *>(msg));
  if (sendto(s, msg, size, 0, reinterpret_cast<sockaddr *>(&to), length) >= 0) return kMDNSNoErr;
  // A network or host that cannot be reached is reported as transient for a unicast destination
  // only; for the group the same errno is converted like the others.
  if (IsTransient(errno) && !IsGroup(destination)) return kMDNSTransientErr;
  return errno != 0 ? NetErrorFromErrno(errno) : kMDNSNotSupportedErr;
}
