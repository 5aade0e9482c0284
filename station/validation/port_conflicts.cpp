/*
 * Compares the public ports of port mappings with fixed lists of ports used by the station's own
 * services. The two check functions first ask the station which services are on, then test the
 * given list against one service at a time and stop at the first conflict or error. The service
 * order therefore decides which text key the user sees. The third function works the other way
 * round: it walks existing firewall entries and disables those that collide with the lists it is
 * given.
 */
#include "station/validation/port_conflicts.h"

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_utilities.h"
#include "core/text/range_list.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

constexpr char kFileSharingUDPPorts[] = "137-138";
constexpr char kFileSharingTCPPorts[] = "139, 445, 548";
constexpr char kSNMPPorts[] = "161";
constexpr char kServiceDiscoveryPorts[] = "5351, 5353";
constexpr char kWCPPorts[] = "5009";

// Both flags mean "off" when set, so a clear bit counts as a running service. A usbF of 0x5 has
// bit 0x4 set and means file sharing is off; 0x2 means it is on.
constexpr uint32_t kFileSharingOffBit = 0x4;  // usbF
constexpr uint32_t kSNMPOffBit = 0x2;         // snAF

// File sharing is on when it can be switched off and is not, or when the
// station has storage sharing that cannot be switched off.
int32_t IsFileSharingOn(BaseStation &station, bool *on, bool *canDisable) {
  *canDisable = station.HasCapability(C("DisF"));
  // Without the DisF capability there is no switch to consult, so usbF is not read and the MSto
  // capability alone decides.
  if (!*canDisable) {
    *on = station.HasCapability(C("MSto"));
    return 0;
  }
  int32_t flags = 0;
  int32_t err = station.GetIntProperty(C("usbF"), &flags, kModeCurrent);
  if (err != 0) return err;
  *on = (static_cast<uint32_t>(flags) & kFileSharingOffBit) == 0;
  return 0;
}

// 0, or kInUseErr with *key set to conflictKey, or the parse error.
int32_t Check(const char *ports, const char *reserved, const char *conflictKey, const char **key) {
  // Only a real overlap names a key. A list that cannot be parsed returns its own error and leaves
  // *key as it was.
  int32_t err = CheckRangeListConflicts(ports, reserved);
  if (err == kInUseErr) *key = conflictKey;
  return err;
}

// Reports a definite overlap only. A missing member, a value that is not a string, or a list that
// does not parse counts as no conflict, so such an entry stays enabled.
bool Conflicts(KVTypeRef entry, const char *key, const char *ports) {
  if (ports == nullptr) return false;
  KVTypeRef entryPorts = nullptr;
  if (KVExtractFormatted(entry, &entryPorts, "%ks:KVString", key) != 0) return false;
  const char *text = KVStringGetCStringPtr(entryPorts, kKVStringEncodingUTF8);
  return text != nullptr && CheckRangeListConflicts(text, ports) == kInUseErr;
}

}  // namespace

int32_t Settings_CheckUDPPortConflict(BaseStation *station, const char *ports, const char **outKey) {
  if (station == nullptr || ports == nullptr || outKey == nullptr) return kBadArgumentErr;
  bool fileSharing = false;
  bool canDisable = false;
  int32_t err = IsFileSharingOn(*station, &fileSharing, &canDisable);
  if (err != 0) return err;
  if (fileSharing) {
    // The NoDisable key is chosen when the station has no way to switch file sharing off. For
    // example, the port "138" falls in 137-138 and gives one of these two keys, depending on
    // canDisable.
    err = Check(ports, kFileSharingUDPPorts,
                canDisable ? "ConflictingPortUDPFileSharing" : "ConflictingPortUDPFileSharingNoDisable",
                outKey);
    if (err != 0) return err;
  }
  int32_t snmpFlags = 0;
  err = station->GetIntProperty(C("snAF"), &snmpFlags, kModeCurrent);
  if (err != 0) return err;
  if ((static_cast<uint32_t>(snmpFlags) & kSNMPOffBit) == 0) {
    err = Check(ports, kSNMPPorts, "ConflictingPortUDPSNMP", outKey);
    if (err != 0) return err;
  }
  // Tested regardless of any setting and last, so a list such as "161, 5353" reports SNMP first
  // while SNMP is on, and this key once it is off.
  return Check(ports, kServiceDiscoveryPorts, "ConflictingPortNumberUDP", outKey);
}

int32_t Settings_CheckTCPPortConflict(BaseStation *station, const char *ports, const char **outKey) {
  if (station == nullptr || ports == nullptr || outKey == nullptr) return kBadArgumentErr;
  bool fileSharing = false;
  bool canDisable = false;
  int32_t err = IsFileSharingOn(*station, &fileSharing, &canDisable);
  if (err != 0) return err;
  if (fileSharing) {
    err = Check(ports, kFileSharingTCPPorts,
                canDisable ? "ConflictingPortTCPFileSharing" : "ConflictingPortTCPFileSharingNoDisable",
                outKey);
    if (err != 0) return err;
  }
  // The WCP port is reserved whatever the settings say, so 5009 is refused even with file sharing
  // off.
  return Check(ports, kWCPPorts, "ConflictingPortTCPWCP", outKey);
}

int32_t Settings_DisableConflictingPortMappings(KVTypeRef firewall, const char *tcpPorts,
                                                const char *udpPorts) {
  bool switchedOff = false;
  KVTypeRef entries = nullptr;
  if (KVExtractFormatted(firewall, &entries, "entries:KVArray") == 0) {
    int32_t count = KVArrayGetCount(entries);
    for (int32_t i = 0; i < count; ++i) {
      KVTypeRef entry = KVArrayGetValueAtIndex(entries, i);
      bool enabled = false;
      if (KVExtractFormatted(entry, &enabled, "entryEnabled:bool") != 0) break;
      // Entries already off are skipped, so they do not count towards the kInUseErr result.
      if (!enabled) continue;
      if (Conflicts(entry, "tcpPublicPorts", tcpPorts) || Conflicts(entry, "udpPublicPorts", udpPorts)) {
        if (KVSetValueAtKeyPath(entry, "entryEnabled", kKVBooleanFalse) != 0) break;
        switchedOff = true;
      }
    }
  }
  // A walk cut short by a break still reports the entries switched off before it; those changes
  // are not undone.
  return switchedOff ? kInUseErr : 0;
}
