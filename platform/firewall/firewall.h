// The firewall of the computer, as far as the programs use it: the current
// profile, whether it is on and allows exceptions, and the ports it keeps
// globally open. The work is done by a backend; the one of this platform
// reports that there is no firewall manager, so no port is ever opened
// behind the user's back. Tests install a backend of their own.
//
// One profile is held at a time. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sync/win_base.h"

// Protocol numbers of the open-port entries.
constexpr int32_t NET_FW_IP_PROTOCOL_TCP = 6;
constexpr int32_t NET_FW_IP_PROTOCOL_UDP = 17;

constexpr int32_t kFirewallNoManagerErr = -6700;  // no firewall manager or no port list
constexpr int32_t kFirewallProfileHeldErr = -6719;  // a profile is held already
constexpr int32_t kFirewallParamErr = -6705;        // not the profile held
constexpr int32_t kFirewallNoMemoryErr = -6728;     // the name could not be copied

// One entry of the profile's globally open ports.
struct FirewallOpenPort {
  uint16_t port = 0;
  int32_t protocol = 0;
  bool enabled = false;
};

// The firewall manager behind the functions. Errors are returned as they are.
class FirewallBackend {
 public:
  virtual ~FirewallBackend() = default;
  // Opens the current profile: 0, or kFirewallNoManagerErr when there is no
  // manager, or the manager's error.
  virtual int32_t OpenCurrentProfile() = 0;
  virtual void CloseProfile() = 0;
  virtual int32_t GetFirewallEnabled(bool *enabled) = 0;
  virtual int32_t GetExceptionsNotAllowed(bool *notAllowed) = 0;
  // The entry for (port, protocol): 0 with *found set, or the error reading
  // the list (kFirewallNoManagerErr when the profile has none).
  virtual int32_t FindGloballyOpenPort(uint16_t port, int32_t protocol, bool *found, FirewallOpenPort *entry) = 0;
  virtual int32_t AddGloballyOpenPort(const FirewallOpenPort &entry, const std::u16string &name) = 0;
};

// The backend of this platform: no firewall manager.
FirewallBackend &SystemFirewallBackend();
// null: back to the system's backend. Not while a profile is held.
void Firewall_SetBackend(FirewallBackend *backend);

using FirewallProfileRef = struct FirewallProfile *;

// 0 with the profile, which the caller gives back with
// Firewall_ReleaseProfile; kFirewallProfileHeldErr while one is held (that
// one stays usable); the backend's error otherwise.
int32_t Firewall_GetCurrentProfile(FirewallProfileRef *profile);
void Firewall_ReleaseProfile(FirewallProfileRef profile);
// Either output may be null.
int32_t Firewall_GetState(FirewallProfileRef profile, bool *enabled, bool *exceptionsAllowed);
// A listed but disabled port counts as closed; an unlisted one as closed
// with result 0.
int32_t Firewall_IsPortGloballyOpen(FirewallProfileRef profile, uint16_t port, int32_t protocol, bool *open);
// Nothing is added when the port is open already. `name` is UTF-16,
// NUL-terminated.
int32_t Firewall_AddGloballyOpenPort(FirewallProfileRef profile, uint16_t port, int32_t protocol,
                                     const WCHAR *name);
