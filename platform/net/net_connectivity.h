// Whether the computer has a way to the Internet, in the form of the
// Windows Internet functions: a default route (IPv4 or IPv6) through an
// interface that is up, running and not a loopback. Any thread.
#pragma once

#include "platform/sync/win_base.h"

constexpr DWORD INTERNET_CONNECTION_MODEM = 0x01;
constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
constexpr DWORD INTERNET_CONNECTION_CONFIGURED = 0x40;

// TRUE when such a default route exists; *flags (may be null) then holds
// INTERNET_CONNECTION_CONFIGURED with INTERNET_CONNECTION_MODEM when a route
// goes through a PPP link and INTERNET_CONNECTION_LAN when one goes through
// any other interface. Without one (or when memory runs out),
// FALSE, and *flags is INTERNET_CONNECTION_MODEM | INTERNET_CONNECTION_CONFIGURED
// when a PPP link exists (a dial-up connection set up but not carrying the
// default route), else 0. reserved is ignored.
BOOL InternetGetConnectedState(DWORD *flags, DWORD reserved);
