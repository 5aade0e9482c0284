// A cancel event: an eventfd that stays signalled once signalled, so that
// every wait in progress on it and every later wait ends. Signal may be called
// from any thread while others wait; close only when no thread uses it.
#pragma once

#include <cstdint>

// Gives the descriptor in *event; 0 or a Windows Sockets number.
int32_t NetCancel_Create(int *event);
void NetCancel_Signal(int event);
// Closes the descriptor; -1 is ignored.
void NetCancel_Close(int event);
