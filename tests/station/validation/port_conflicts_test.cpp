/*
 * Tests the checks that compare a list of public ports with the ports a station needs for itself,
 * and the function that switches off port mappings in conflict. For the checks, a fresh station is
 * given the capabilities and settings that say whether file sharing and SNMP are on, and the
 * outcome is compared as an error code together with the key of a conflict text. The mapping
 * function works on a firewall dictionary and changes its entries in place, so its test looks at
 * both the returned code and the flags left behind.
 */
#include "station/validation/port_conflicts.h"

#include <gtest/gtest.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "station/common/station_errors.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// A station whose file sharing is on or off (switchable with DisF, else
// fixed by MSto) and whose SNMP is on or off.
enum Sharing { kSharingOff, kSharingOn, kSharingFixedOn, kNoSharing };

// The key is empty when there is no conflict and also when the list is malformed, so the code is
// needed to tell these apart.
struct Result {
  int32_t err;
  std::string key;
  bool operator==(const Result &other) const = default;
};

// Lets the test framework print a failed comparison as code and key instead of raw bytes.
std::ostream &operator<<(std::ostream &out, const Result &result) {
  return out << result.err << " " << result.key;
}

// With kNoSharing neither capability is added. The SNMP value works in reverse: 0x2 turns it off
// and 0 leaves it on. A failed assertion leaves just this helper, not the test that called it.
void Prepare(BaseStation &station, Sharing sharing, bool snmpOn) {
  if (sharing == kSharingOff || sharing == kSharingOn) {
    ASSERT_EQ(station.AddCapability(C("DisF")), 0);
    ASSERT_EQ(station.SetIntProperty(C("usbF"), sharing == kSharingOff ? 0x4 : 0x1, kModeDevice), 0);
  } else if (sharing == kSharingFixedOn) {
    ASSERT_EQ(station.AddCapability(C("MSto")), 0);
  }
  ASSERT_EQ(station.SetIntProperty(C("snAF"), snmpOn ? 0 : 0x2, kModeDevice), 0);
}

// The key pointer starts as null and is turned into empty text if the check does not set it, so
// that cases without a conflict compare equal to "".
Result Check(bool tcp, Sharing sharing, bool snmpOn, const char *ports) {
  BaseStation station;
  Prepare(station, sharing, snmpOn);
  const char *key = nullptr;
  int32_t err = tcp ? Settings_CheckTCPPortConflict(&station, ports, &key)
                    : Settings_CheckUDPPortConflict(&station, ports, &key);
  return {err, key == nullptr ? "" : key};
}

TEST(PortConflicts, TCP) {
  // Port 5009 conflicts whatever the sharing state, also inside a range such as 5000-5010. Ports
  // 445 and 548 conflict while sharing is on, and the key differs when sharing cannot be turned
  // off. In "80, 548" the second item is the one that conflicts, and "80-" is malformed for want
  // of its end.
  struct Case {
    Sharing sharing;
    const char *ports;
    Result result;
  } cases[] = {
      {kNoSharing, "5009", {kInUseErr, "ConflictingPortTCPWCP"}},
      {kSharingOn, "5000-5010", {kInUseErr, "ConflictingPortTCPWCP"}},
      {kNoSharing, "445", {0, ""}},
      {kSharingOff, "445", {0, ""}},
      {kSharingOn, "445", {kInUseErr, "ConflictingPortTCPFileSharing"}},
      {kSharingFixedOn, "80, 548", {kInUseErr, "ConflictingPortTCPFileSharingNoDisable"}},
      {kSharingOn, "80, 8080-8090", {0, ""}},
      {kSharingOn, "80-", {kMalformedErr, ""}},
  };
  for (const Case &c : cases) EXPECT_EQ(Check(true, c.sharing, true, c.ports), c.result) << c.ports;
}

TEST(PortConflicts, UDP) {
  // Port 161 conflicts just while SNMP is on, but 5353 and 5351 do so without regard to it. The
  // range 130-140 is caught because it spans the sharing ports 137 and 138. Port 5009 passes here,
  // as it is taken for TCP alone.
  struct Case {
    Sharing sharing;
    bool snmpOn;
    const char *ports;
    Result result;
  } cases[] = {
      {kNoSharing, true, "161", {kInUseErr, "ConflictingPortUDPSNMP"}},
      {kNoSharing, false, "161", {0, ""}},
      {kNoSharing, false, "5353", {kInUseErr, "ConflictingPortNumberUDP"}},
      {kNoSharing, true, "5351", {kInUseErr, "ConflictingPortNumberUDP"}},
      {kSharingOn, true, "138", {kInUseErr, "ConflictingPortUDPFileSharing"}},
      {kSharingFixedOn, true, "130-140", {kInUseErr, "ConflictingPortUDPFileSharingNoDisable"}},
      {kSharingOff, true, "137", {0, ""}},
      {kSharingOn, true, "5009", {0, ""}},
  };
  for (const Case &c : cases) EXPECT_EQ(Check(false, c.sharing, c.snmpOn, c.ports), c.result) << c.ports;
}

TEST(PortConflicts, NullArguments) {
  BaseStation station;
  const char *key = nullptr;
  EXPECT_EQ(Settings_CheckTCPPortConflict(nullptr, "80", &key), kBadArgumentErr);
  EXPECT_EQ(Settings_CheckTCPPortConflict(&station, nullptr, &key), kBadArgumentErr);
  EXPECT_EQ(Settings_CheckUDPPortConflict(&station, "80", nullptr), kBadArgumentErr);
}

// A null list leaves its key out, while "" writes an empty string; the mapping test uses both
// forms.
std::string Entry(bool enabled, const char *tcp, const char *udp) {
  std::string text = std::string("<dict><key>entryEnabled</key>") + (enabled ? "<true/>" : "<false/>");
  if (tcp != nullptr) text += std::string("<key>tcpPublicPorts</key><string>") + tcp + "</string>";
  if (udp != nullptr) text += std::string("<key>udpPublicPorts</key><string>") + udp + "</string>";
  return text + "</dict>";
}

// The "entryEnabled" of every entry, as 1 and 0.
std::string Enabled(KVTypeRef firewall) {
  std::string flags;
  KVTypeRef entries = KVDictionaryGetValue(firewall, KVSTR("entries"));
  for (int32_t i = 0; i < KVArrayGetCount(entries); ++i) {
    KVTypeRef flag = KVDictionaryGetValue(KVArrayGetValueAtIndex(entries, i), KVSTR("entryEnabled"));
    // Compares with the shared boolean objects by identity. An entry without the flag shows as
    // "-".
    flags += flag == kKVBooleanTrue ? "1" : flag == kKVBooleanFalse ? "0" : "-";
  }
  return flags;
}

TEST(PortConflicts, DisableConflictingPortMappings) {
  KVOwned firewall(ParseCompactXML("<dict><key>entries</key><array>" + Entry(true, "5009", "") +
                                   Entry(true, "80", "161") + Entry(false, "5009", nullptr) +
                                   Entry(true, nullptr, "5353") + Entry(true, "8080", "8080") +
                                   "</array></dict>"));
  // The first entry falls to TCP 5009, the second to UDP 161 and the fourth to UDP 5353. The third
  // was off before, and 8080 is in neither list, which leaves 00001.
  EXPECT_EQ(Settings_DisableConflictingPortMappings(firewall.get(), "5009", "161, 5353"), kInUseErr);
  EXPECT_EQ(Enabled(firewall.get()), "00001");
  // A repeated call finds nothing more to do, because entries that are off no longer count as
  // conflicts.
  EXPECT_EQ(Settings_DisableConflictingPortMappings(firewall.get(), "5009", "161, 5353"), 0);

  KVOwned other(
      ParseCompactXML("<dict><key>entries</key><array>" + Entry(true, "5009", "161") + "</array></dict>"));
  // A null list has no ports to conflict with, so the entry stays on until the next call passes
  // 161 for UDP.
  EXPECT_EQ(Settings_DisableConflictingPortMappings(other.get(), nullptr, nullptr), 0);
  EXPECT_EQ(Settings_DisableConflictingPortMappings(other.get(), nullptr, "161"), kInUseErr);
  EXPECT_EQ(Enabled(other.get()), "0");

  // An entry without "entryEnabled" ends the walk.
  KVOwned broken(ParseCompactXML("<dict><key>entries</key><array><dict/>" + Entry(true, "5009", nullptr) +
                                 "</array></dict>"));
  // The first entry has no flag, so the 5009 entry behind it is never reached and stays on, which
  // shows as "-1".
  EXPECT_EQ(Settings_DisableConflictingPortMappings(broken.get(), "5009", nullptr), 0);
  EXPECT_EQ(Enabled(broken.get()), "-1");
  EXPECT_EQ(Settings_DisableConflictingPortMappings(nullptr, "5009", nullptr), 0);
}

}  // namespace
