// Whether an IPv4 address answers on the local network, in the form of the
// Windows IP helper's SendARP, and the choice of an address nobody answers
// for. Any thread; both block while the probes run.
#pragma once

#include <cstdint>

#include "platform/sync/win_base.h"

using IPAddr = uint32_t;  // network byte order

constexpr DWORD ERROR_BAD_NET_NAME = 67;

// NO_ERROR (0) when the kernel's neighbour table holds a complete entry for
// destination, at once or within a second after a datagram to it made the
// kernel ask; the hardware address then goes to mac when *length allows 6
// bytes (*length becomes 6). The computer's own addresses answer with their
// interface's MAC. ERROR_BAD_NET_NAME when nobody answered,
// ERROR_INVALID_PARAMETER for 0.0.0.0 and 255.255.255.255. source is ignored.
DWORD SendARP(IPAddr destination, IPAddr source, void *mac, ULONG *length);

// Replaces the probe PickUnusedIPv4Address uses (tests); null restores
// SendARP. Gives the previous one.
using SendARPFunction = DWORD (*)(IPAddr destination, IPAddr source, void *mac, ULONG *length);
SendARPFunction SetSendARPFunction(SendARPFunction probe);

// Whether no host answers a probe for the address (host order), through
// the probe SetSendARPFunction chose: false for 0.0.0.0 and
// 255.255.255.255, which are never probed.
bool IsIPv4AddressFree(uint32_t address);

// An address of the inclusive range between first and last (host order,
// either order) that did not answer a probe, tried in random order; 0.0.0.0
// and 255.255.255.255 are never tried. 0 when every address answered and when
// both bounds are 0.
uint32_t PickUnusedIPv4Address(uint32_t first, uint32_t last);
