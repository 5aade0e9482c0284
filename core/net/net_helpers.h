// Host look-up with a time-out, Internet connectivity and the test for the
// maker's internal network. Any thread.
#pragma once

#include <cstdint>

// The internal network: the test host resolves to an address whose first
// octet is this one. Placeholders to be set for a real internal network.
constexpr const char *kInternalNetworkTestHost = "wendock-internal.invalid";
constexpr uint8_t kInternalNetworkFirstOctet = 10;

// The first IPv4 address of the name, in network byte order. 0; kTimeoutErr
// when the time-out (milliseconds) passed first; WSAHOST_NOT_FOUND for an
// unknown name, WSATRY_AGAIN when there is no answer yet, or another Windows
// Sockets number; kParamErr for null arguments.
int32_t LookupHostIPv4Addr(const char *name, uint32_t timeoutMs, uint32_t *address);

// True when the computer is connected, or when allowModem is set and a
// dial-up connection is configured (though not connected). unused is ignored.
bool IsInternetConnected(void *unused, bool allowModem);

// Connected (without the dial-up allowance), the test host resolves within
// 3000 ms, and its first octet is kInternalNetworkFirstOctet.
bool IsOnInternalNetwork();
