// The identifier of a wireless interface and its text. On Linux an interface
// is known by its name (wlan0): the identifier holds that name, NUL-padded in
// the 16 bytes of a GUID (IFNAMSIZ is 16 as well), and its text is the name,
// as the network discovery records it. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/sync/win_base.h"

struct GUID {
  uint8_t bytes[16];
  bool operator==(const GUID &) const = default;
};

// False for an empty name or one of 16 bytes or more.
bool GUIDFromInterfaceName(const char *name, GUID *id);

// The interface name, NUL-terminated, in at most `capacity` WCHARs: the count
// written with the NUL, 0 when it does not fit.
int StringFromGUID2(const GUID &id, WCHAR *text, int capacity);
