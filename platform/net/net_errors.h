// Windows Sockets error numbers and the mapping of Linux causes to them.
// Callers above the platform layer only ever see these numbers: Linux errno
// and getaddrinfo values stay inside platform/net.
#pragma once

#include <cstdint>

constexpr int32_t WSAEINTR = 10004;
constexpr int32_t WSAEBADF = 10009;
constexpr int32_t WSAEACCES = 10013;
constexpr int32_t WSAEINVAL = 10022;
constexpr int32_t WSAEMFILE = 10024;
constexpr int32_t WSAEWOULDBLOCK = 10035;
constexpr int32_t WSAEALREADY = 10037;
constexpr int32_t WSAENOTSOCK = 10038;
constexpr int32_t WSAEMSGSIZE = 10040;
constexpr int32_t WSAEPROTONOSUPPORT = 10043;
constexpr int32_t WSAESOCKTNOSUPPORT = 10044;
constexpr int32_t WSAEOPNOTSUPP = 10045;
constexpr int32_t WSAEAFNOSUPPORT = 10047;
constexpr int32_t WSAEADDRINUSE = 10048;
constexpr int32_t WSAEADDRNOTAVAIL = 10049;
constexpr int32_t WSAENETDOWN = 10050;
constexpr int32_t WSAENETUNREACH = 10051;
constexpr int32_t WSAENETRESET = 10052;
constexpr int32_t WSAECONNABORTED = 10053;
constexpr int32_t WSAECONNRESET = 10054;
constexpr int32_t WSAENOBUFS = 10055;
constexpr int32_t WSAEISCONN = 10056;
constexpr int32_t WSAENOTCONN = 10057;
constexpr int32_t WSAESHUTDOWN = 10058;
constexpr int32_t WSAETIMEDOUT = 10060;
constexpr int32_t WSAECONNREFUSED = 10061;
constexpr int32_t WSAEHOSTDOWN = 10064;
constexpr int32_t WSAEHOSTUNREACH = 10065;
constexpr int32_t WSASYSCALLFAILURE = 10107;
constexpr int32_t WSATYPE_NOT_FOUND = 10109;
constexpr int32_t WSAHOST_NOT_FOUND = 11001;
constexpr int32_t WSATRY_AGAIN = 11002;
constexpr int32_t WSANO_RECOVERY = 11003;
constexpr int32_t WSA_NOT_ENOUGH_MEMORY = 8;
// A wait or lookup ended by its cancel event.
constexpr int32_t WSA_OPERATION_ABORTED = 995;

// The Windows Sockets number for an errno value of a socket call; never 0
// (0 gives WSASYSCALLFAILURE, as does any cause without a counterpart).
// EINPROGRESS, the answer of a non-blocking connect, is WSAEWOULDBLOCK, as
// Windows Sockets reports it; EPIPE, a send after the peer reset or closed
// the connection, is WSAECONNRESET.
int32_t NetErrorFromErrno(int error);

// The Windows Sockets number for a getaddrinfo result (never 0); EAI_SYSTEM
// goes through NetErrorFromErrno with the errno of that call.
int32_t NetErrorFromAddrInfo(int addrInfoError, int error);
