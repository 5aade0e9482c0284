/*
 * Decides whether a station is watched, in two ways: an unconfigured station by the network it is
 * reachable on, other stations by looking up their MAC in the filter. For the first, the interface
 * indexes recorded in the station are compared with a fresh list of this computer's interfaces.
 */
#include "agent/monitor/station_filter.h"

#include <netinet/in.h>

#include <set>
#include <string>

#include "agent/helpers/interface_list.h"
#include "agent/monitor/monitor_state.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/net/sock_addr.h"

namespace {

// The interface index an entry of the station's interfaces names; 0 for none.
int64_t InterfaceIndexOf(KVTypeRef entry) {
  int64_t index = 0;
  // An indexV6 of 0 names nothing, so indexV6 0 with index 7 gives 7.
  if (KVExtractFormatted(entry, &index, "indexV6:int64") == 0 && index != 0) return index;
  if (KVExtractFormatted(entry, &index, "index:int64") == 0) return index;
  return 0;
}

// The address is handed on in network byte order, as sockaddr_in stores it.
bool HasPrivateIPv4(const InterfaceEntry &entry) {
  if (entry.address.ss_family != AF_INET) return false;
  return IsPrivateIPv4Address(reinterpret_cast<const sockaddr_in &>(entry.address).sin_addr.s_addr);
}

// An entry with indexes 3 and 5 matches 3 or 5. An entry with a 0 in either index matches whatever
// the station names.
bool Matches(const InterfaceEntry &entry, int64_t index) {
  return entry.ipv4Index == index || entry.ipv6Index == index || entry.ipv4Index == 0 || entry.ipv6Index == 0;
}

// An interface whose first address (link entries aside) is private IPv4
// and which the index names.
bool AnyPrivateMatch(const InterfaceEntry *list, int64_t index) {
  std::set<std::string> seen;
  for (const InterfaceEntry *entry = list; entry; entry = entry->next) {
    if (entry->link.family == kLinkAddressFamily) continue;
    if (!seen.insert(entry->name ? entry->name : "").second) continue;
    if (Matches(*entry, index) && HasPrivateIPv4(*entry)) return true;
  }
  return false;
}

bool IsUnconfigured(KVTypeRef station) {
  uint32_t flags = 0;
  return KVExtractFormatted(station, &flags, "syFl:int") == 0 && (flags & kStationFlagUnconfigured);
}

}  // namespace

bool IsReachableOnPrivateInterface(KVTypeRef station) {
  KVTypeRef interfaces =
      KVIsDictionary(station) ? KVDictionaryGetValue(station, KVSTR("interfaces")) : nullptr;
  if (!KVIsArray(interfaces) || KVArrayGetCount(interfaces) == 0) return false;
  InterfaceEntry *list = nullptr;
  // Without the interface list the station counts as not reachable, and the filter decides.
  if (GetInterfaceList(&list) != 0) return false;
  bool reachable = false;
  for (int32_t i = 0; i < KVArrayGetCount(interfaces) && !reachable; i++) {
    KVTypeRef entry = KVArrayGetValueAtIndex(interfaces, i);
    if (KVIsDictionary(entry)) reachable = AnyPrivateMatch(list, InterfaceIndexOf(entry));
  }
  FreeInterfaceList(list);
  return reachable;
}

bool IsStationMonitored(KVTypeRef filter, KVTypeRef station) {
  if (!filter) return true;
  if (!KVIsDictionary(station) || !KVIsDictionary(filter)) return false;
  MonitorState *monitor = Monitor_State();
  bool admitUnconfigured = monitor && !monitor->filterUnconfigured;
  // The flag is tested first, so the interface list is read only for unconfigured stations.
  if (admitUnconfigured && IsUnconfigured(station) && IsReachableOnPrivateInterface(station)) return true;
  KVTypeRef key = KVDictionaryGetValue(station, KVSTR("raMA"));
  // waMA stands in only when raMA is absent; a raMA that is not a string fails the next test.
  if (!key) key = KVDictionaryGetValue(station, KVSTR("waMA"));
  if (!KVIsString(key) || !KVDictionaryContainsKey(filter, key)) return false;
  KVTypeRef entry = KVDictionaryGetValue(filter, key);
  KVTypeRef problems =
      KVIsDictionary(entry) ? KVDictionaryGetValue(entry, KVSTR("monitorProblems")) : nullptr;
  // Being in the filter is enough unless monitorProblems is a boolean false; a missing value or
  // one of another type admits the station.
  return KVIsBoolean(problems) ? problems == kKVBooleanTrue : true;
}
