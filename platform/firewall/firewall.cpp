/*
 * Guards one firewall profile at a time and passes questions about it to a replaceable backend. A
 * caller gets the profile, queries it or adds ports, then releases it; the handle is checked on
 * each of these calls. With the default backend getting the profile fails, so no handle is given
 * out and the other calls stop at that check.
 */
#include "platform/firewall/firewall.h"

namespace {

class NoFirewallManager final : public FirewallBackend {
 public:
  int32_t OpenCurrentProfile() override { return kFirewallNoManagerErr; }
  void CloseProfile() override {}
  int32_t GetFirewallEnabled(bool *) override { return kFirewallNoManagerErr; }
  int32_t GetExceptionsNotAllowed(bool *) override { return kFirewallNoManagerErr; }
  int32_t FindGloballyOpenPort(uint16_t, int32_t, bool *, FirewallOpenPort *) override {
    return kFirewallNoManagerErr;
  }
  int32_t AddGloballyOpenPort(const FirewallOpenPort &, const std::u16string &) override {
    return kFirewallNoManagerErr;
  }
};

FirewallBackend *gBackend = nullptr;
// The profile handed out; its address is the handle.
struct HeldProfile {
  bool held = false;
} gHeld;

// Looked up on each call, so a backend set later takes effect at once.
FirewallBackend &Backend() { return gBackend ? *gBackend : SystemFirewallBackend(); }

bool IsHeld(FirewallProfileRef profile) {
  // The handle is only compared, never dereferenced, so a null or foreign one is harmless here.
  return gHeld.held && profile == reinterpret_cast<FirewallProfileRef>(&gHeld);
}

}  // namespace

FirewallBackend &SystemFirewallBackend() {
  static NoFirewallManager backend;
  return backend;
}

void Firewall_SetBackend(FirewallBackend *backend) { gBackend = backend; }

int32_t Firewall_GetCurrentProfile(FirewallProfileRef *profile) {
  if (gHeld.held) return kFirewallProfileHeldErr;
  int32_t err = Backend().OpenCurrentProfile();
  if (err != 0) {
    // Closed after a failed open too, so a backend must accept CloseProfile without an open
    // profile.
    Backend().CloseProfile();
    return err;
  }
  gHeld.held = true;
  *profile = reinterpret_cast<FirewallProfileRef>(&gHeld);
  return 0;
}

void Firewall_ReleaseProfile(FirewallProfileRef profile) {
  if (!IsHeld(profile)) return;
  Backend().CloseProfile();
  gHeld.held = false;
}

int32_t Firewall_GetState(FirewallProfileRef profile, bool *enabled, bool *exceptionsAllowed) {
  if (!IsHeld(profile)) return kFirewallParamErr;
  if (enabled) {
    int32_t err = Backend().GetFirewallEnabled(enabled);
    if (err != 0) return err;
  }
  if (exceptionsAllowed) {
    bool notAllowed = false;
    int32_t err = Backend().GetExceptionsNotAllowed(&notAllowed);
    // *enabled may already be written when this second query fails.
    if (err != 0) return err;
    *exceptionsAllowed = !notAllowed;
  }
  return 0;
}

int32_t Firewall_IsPortGloballyOpen(FirewallProfileRef profile, uint16_t port, int32_t protocol, bool *open) {
  if (!IsHeld(profile)) return kFirewallParamErr;
  bool found = false;
  FirewallOpenPort entry;
  int32_t err = Backend().FindGloballyOpenPort(port, protocol, &found, &entry);
  if (err != 0) return err;
  *open = found && entry.enabled;
  return 0;
}

int32_t Firewall_AddGloballyOpenPort(FirewallProfileRef profile, uint16_t port, int32_t protocol,
                                     const WCHAR *name) {
  bool open = false;
  int32_t err = Firewall_IsPortGloballyOpen(profile, port, protocol, &open);
  if (err != 0) return err;
  // A port listed but disabled gives open == false and so goes on to the backend's add, just like
  // an unlisted one.
  if (open) return 0;
  if (!name) return kFirewallNoMemoryErr;
  return Backend().AddGloballyOpenPort(FirewallOpenPort{port, protocol, true}, std::u16string(name));
}
