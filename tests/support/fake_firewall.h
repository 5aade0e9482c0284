// A firewall backend for tests: one profile with its switches and its list
// of globally open ports, every call counted, failures on demand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/firewall/firewall.h"

namespace wdtest {

class FakeFirewall final : public FirewallBackend {
 public:
  struct Port {
    FirewallOpenPort entry;
    std::u16string name;
  };

  bool enabled = true;
  bool exceptionsNotAllowed = false;
  std::vector<Port> ports;
  int32_t openError = 0;  // OpenCurrentProfile's result
  int32_t listError = 0;  // the port list's result
  int opens = 0;
  int closes = 0;

  int32_t OpenCurrentProfile() override;
  void CloseProfile() override { ++closes; }
  int32_t GetFirewallEnabled(bool *on) override;
  int32_t GetExceptionsNotAllowed(bool *notAllowed) override;
  int32_t FindGloballyOpenPort(uint16_t port, int32_t protocol, bool *found, FirewallOpenPort *entry) override;
  int32_t AddGloballyOpenPort(const FirewallOpenPort &entry, const std::u16string &name) override;
};

// Installs the fake for a test's lifetime.
class ScopedFirewall {
 public:
  explicit ScopedFirewall(FakeFirewall *fake) { Firewall_SetBackend(fake); }
  ~ScopedFirewall() { Firewall_SetBackend(nullptr); }
  ScopedFirewall(const ScopedFirewall &) = delete;
  ScopedFirewall &operator=(const ScopedFirewall &) = delete;
};

}  // namespace wdtest
