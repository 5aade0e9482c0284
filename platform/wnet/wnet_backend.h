// What carries the connections of wnet.h: the system's one mounts SMB shares
// through GIO (GVfs); tests put a fake in its place. Shares and credentials
// are UTF-8; every answer is a Windows error number. Called by one thread at
// a time (the layer serialises its calls).
#pragma once

#include <string>

#include "platform/sync/win_base.h"

struct WNetShare {
  std::string server;  // host name or address text
  std::string share;
};

struct WNetCredentials {
  std::string user;
  std::string domain;  // empty for none
  std::string password;
  bool guest;
};

class WNetBackend {
 public:
  virtual ~WNetBackend() = default;
  virtual DWORD Mount(const WNetShare &share, const WNetCredentials &credentials) = 0;
  // ERROR_NOT_CONNECTED when the share is not mounted.
  virtual DWORD Unmount(const WNetShare &share) = 0;
  // Server and share compared without case.
  virtual DWORD IsMounted(const WNetShare &share, bool *mounted) = 0;
};

// GIO's: created at its first use.
WNetBackend &SystemWNetBackend();
// null: back to the system's backend.
void WNet_SetBackend(WNetBackend *backend);
