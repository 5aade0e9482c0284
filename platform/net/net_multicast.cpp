#include "platform/net/net_multicast.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/net/net_errors.h"

namespace {

// Call it directly after the failing call, since a close in between could replace errno.
int32_t LastError() {
  return NetErrorFromErrno(errno);
}

int32_t OpenUdp(SOCKET *out) {
  SOCKET s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return LastError();
  *out = s;
  return 0;
}

int32_t SetOption(SOCKET s, int level, int name, const void *value, socklen_t length) {
  return setsockopt(s, level, name, value, length) == 0 ? 0 : LastError();
}

int32_t SetInt(SOCKET s, int level, int name, int value) {
  return SetOption(s, level, name, &value, sizeof value);
}

// 0 when the lookup fails, which no real interface has as its index.
unsigned LoopbackIndex() {
  return if_nametoindex("lo");
}

}  // namespace

int32_t NetMulticast_OpenLoopbackSender(SOCKET *socket) {
  if (!socket) return WSAEINVAL;
  *socket = INVALID_SOCKET;
  // The descriptor stays in a local until every option is set, so on failure the caller holds
  // INVALID_SOCKET and has nothing to close.
  SOCKET s = INVALID_SOCKET;
  int32_t error = OpenUdp(&s);
  if (error) return error;
  struct in_addr loopback = {htonl(INADDR_LOOPBACK)};
  // Without this option the routing table would pick the outgoing interface, and datagrams could
  // leave on a real network.
  error = SetOption(s, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
  if (error) {
    close(s);
    return error;
  }
  *socket = s;
  return 0;
}

int32_t NetMulticast_OpenLoopbackReceiver(struct in_addr group, uint16_t port, SOCKET *socket) {
  if (!socket) return WSAEINVAL;
  *socket = INVALID_SOCKET;
  unsigned loopbackIndex = LoopbackIndex();
  if (loopbackIndex == 0) return LastError();
  SOCKET s = INVALID_SOCKET;
  int32_t error = OpenUdp(&s);
  if (error) return error;
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Bound to the group, not the wildcard: no unicast datagram to the port
  // reaches this socket.
  address.sin_addr = group;
  struct ip_mreqn membership = {};
  // On Linux a non-zero imr_ifindex decides the interface and imr_address is then not consulted.
  membership.imr_multiaddr = group;
  membership.imr_address.s_addr = htonl(INADDR_LOOPBACK);
  membership.imr_ifindex = static_cast<int>(loopbackIndex);
  // From here the first error is kept and the later steps are skipped, so a single close below
  // serves every failure.
  int flags = fcntl(s, F_GETFL);
  if (flags < 0 || fcntl(s, F_SETFL, flags | O_NONBLOCK) != 0) error = LastError();
  // Has to come before bind, or a second receiver on the same group and port would get
  // WSAEADDRINUSE.
  if (!error) error = SetInt(s, SOL_SOCKET, SO_REUSEADDR, 1);
  // Only the memberships of this socket count, not those other sockets of
  // the process hold on other interfaces.
  if (!error) error = SetInt(s, IPPROTO_IP, IP_MULTICAST_ALL, 0);
  // Makes recvmsg attach an in_pktinfo with the arrival interface to each datagram.
  if (!error) error = SetInt(s, IPPROTO_IP, IP_PKTINFO, 1);
  if (!error && bind(s, reinterpret_cast<struct sockaddr *>(&address), sizeof address) != 0)
    error = LastError();
  if (!error) error = SetOption(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
  if (error) {
    close(s);
    return error;
  }
  *socket = s;
  return 0;
}

int32_t NetMulticast_Send(SOCKET socket, const void *bytes, size_t length, struct in_addr group,
                          uint16_t port) {
  struct sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr = group;
  ssize_t sent;
  do {
    sent = sendto(socket, bytes, length, MSG_NOSIGNAL, reinterpret_cast<struct sockaddr *>(&address),
                  sizeof address);
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return LastError();
  return static_cast<size_t>(sent) == length ? 0 : WSAEMSGSIZE;
}

int32_t NetMulticast_ReceiveFromLoopback(SOCKET socket, void *buffer, size_t size, size_t *received) {
  if (received) *received = 0;
  struct sockaddr_in from = {};
  struct iovec part = {buffer, size};
  // The CMSG macros read cmsghdr structures in place, so the byte array needs their alignment.
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct in_pktinfo))];
  struct msghdr message = {};
  message.msg_name = &from;
  message.msg_namelen = sizeof from;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t length;
  do {
    length = recvmsg(socket, &message, 0);
  } while (length < 0 && errno == EINTR);
  if (length < 0) return LastError();
  // Tested before the origin, so an over-long datagram gives WSAEMSGSIZE wherever it came from.
  // *received stays 0 on every refusal.
  if (message.msg_flags & MSG_TRUNC) return WSAEMSGSIZE;
  // Stays 0 when no packet info came with the datagram, and 0 is refused below.
  int arrival = 0;
  for (struct cmsghdr *header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
      struct in_pktinfo info;
      memcpy(&info, CMSG_DATA(header), sizeof info);
      arrival = info.ipi_ifindex;
    }
  }
  // Both the sender address and the arrival interface must match, because a source address alone
  // can be forged by another host.
  if (message.msg_namelen < sizeof from || from.sin_family != AF_INET ||
      from.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || arrival == 0 ||
      static_cast<unsigned>(arrival) != LoopbackIndex()) {
    return WSAEACCES;
  }
  if (received) *received = static_cast<size_t>(length);
  return 0;
}
