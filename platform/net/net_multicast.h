// IPv4 UDP multicast confined to the loopback interface: a channel between
// the processes of this computer that no other host can reach. Results are 0
// or a Windows Sockets number (net_errors.h).
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>

#include "platform/net/net_socket.h"

// A UDP socket whose multicast datagrams leave through the loopback
// interface. Blocking, closed on exec.
int32_t NetMulticast_OpenLoopbackSender(SOCKET *socket);

// A non-blocking UDP socket bound to group:port and joined to the group on
// the loopback interface only. Other processes may bind the same port.
int32_t NetMulticast_OpenLoopbackReceiver(struct in_addr group, uint16_t port, SOCKET *socket);

// One datagram to group:port. 0 when every byte was sent.
int32_t NetMulticast_Send(SOCKET socket, const void *bytes, size_t length, struct in_addr group,
                          uint16_t port);

// Takes one datagram off a receiver. 0 with its length when it arrived on the
// loopback interface from 127.0.0.1 and fitted the buffer. A datagram that
// did not is consumed and refused: WSAEMSGSIZE when it was longer than the
// buffer, WSAEACCES when it came from another address or interface.
// WSAEWOULDBLOCK when none is waiting.
int32_t NetMulticast_ReceiveFromLoopback(SOCKET socket, void *buffer, size_t size, size_t *received);
