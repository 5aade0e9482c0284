/*
 * Keeps the open-port list in memory, keyed by port and protocol, and answers each call from
 * fields a test sets beforehand. A nonzero listError is returned before the list is read or
 * changed.
 */
#include "tests/support/fake_firewall.h"

namespace wdtest {

int32_t FakeFirewall::OpenCurrentProfile() {
  ++opens;
  return openError;
}

int32_t FakeFirewall::GetFirewallEnabled(bool *on) {
  *on = enabled;
  return 0;
}

int32_t FakeFirewall::GetExceptionsNotAllowed(bool *notAllowed) {
  *notAllowed = exceptionsNotAllowed;
  return 0;
}

// On listError neither output is written. When the port is not listed, found is false and entry
// keeps what the caller had in it.
int32_t FakeFirewall::FindGloballyOpenPort(uint16_t port, int32_t protocol, bool *found, FirewallOpenPort *entry) {
  if (listError != 0) return listError;
  *found = false;
  for (const Port &listed : ports) {
    if (listed.entry.port == port && listed.entry.protocol == protocol) {
      *found = true;
      *entry = listed.entry;
    }
  }
  return 0;
}

int32_t FakeFirewall::AddGloballyOpenPort(const FirewallOpenPort &entry, const std::u16string &name) {
  if (listError != 0) return listError;
  // Adding an entry that is listed replaces it, as the manager does.
  for (Port &listed : ports) {
    if (listed.entry.port == entry.port && listed.entry.protocol == entry.protocol) {
      listed = Port{entry, name};
      return 0;
    }
  }
  ports.push_back(Port{entry, name});
  return 0;
}

}  // namespace wdtest
