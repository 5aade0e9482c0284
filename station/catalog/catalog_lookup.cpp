/*
 * Sorts the constant descriptor table by code into one process-wide map and answers each lookup by
 * binary search in it. The lookups all go through FindDescriptor, which first makes sure that the
 * map is built. The once flag decides which thread builds it, and the atomic flag lets later calls
 * skip that step; from then on the map is not written, so readers need no lock. For an unknown
 * code, functions with an output parameter return kAbsentErr, while the others fall back to None,
 * false or 0.
 */
#include "station/catalog/catalog_lookup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>

#include "core/base/four_char_code.h"
#include "station/common/station_errors.h"

namespace {

using four_char_codes::C;

struct MapEntry {
  uint32_t code;
  const PropertyDescriptor *descriptor;
};

// Sorted by code once built. Constant-initialised, so a lookup from another
// static initialiser finds it ready to build.
struct DescriptorMap {
  std::once_flag once;
  std::atomic<bool> built{false};
  size_t count = 0;
  std::array<MapEntry, kPropertyDescriptorCount> entries{};
};

constinit DescriptorMap gMap;

const PropertyDescriptor *FindDescriptor(uint32_t code) {
  Catalog_Initialize();
  const MapEntry *begin = gMap.entries.data();
  // The search ends at the filled part: unused entries have code 0 and would break the sorted
  // order.
  const MapEntry *end = begin + gMap.count;
  const MapEntry *found = std::lower_bound(
      begin, end, code, [](const MapEntry &entry, uint32_t key) { return entry.code < key; });
  // lower_bound finds the first code not below the one sought, so a miss must be ruled out: among
  // 10, 20 and 30, looking for 25 lands on 30 and looking for 35 lands on the end.
  return found != end && found->code == code ? found->descriptor : nullptr;
}

}  // namespace

bool Catalog_BuildDescriptorMap() {
  bool builtHere = false;
  std::call_once(gMap.once, [&builtHere] {
    size_t count = 0;
    for (const PropertyDescriptor &descriptor : kPropertyDescriptors) {
      gMap.entries[count++] = {descriptor.code, &descriptor};
      if (descriptor.code == C("bsDN")) break;
    }
    // A stable sort keeps the first of equal codes first, as inserting in table order would.
    std::stable_sort(gMap.entries.begin(), gMap.entries.begin() + count,
                     [](const MapEntry &a, const MapEntry &b) { return a.code < b.code; });
    gMap.count = count;
    builtHere = true;
  });
  return builtHere;
}

bool Catalog_Initialize() {
  // Pairs with the release store below: a thread that reads true here also sees the finished
  // entries and count.
  if (gMap.built.load(std::memory_order_acquire)) return false;
  bool builtHere = Catalog_BuildDescriptorMap();
  // Threads that did not build the map store true as well; call_once has returned by then, so the
  // map is complete.
  gMap.built.store(true, std::memory_order_release);
  return builtHere;
}

int32_t Catalog_GetDescriptor(uint32_t code, const PropertyDescriptor **descriptor) {
  if (descriptor == nullptr) return kBadArgumentErr;
  *descriptor = FindDescriptor(code);
  return *descriptor != nullptr ? 0 : kAbsentErr;
}

int32_t Catalog_GetEditorKind(uint32_t code, EditorKind *kind) {
  if (kind == nullptr) return kBadArgumentErr;
  *kind = EditorKind::None;
  // Zero is reported as a bad argument, not as an unknown code, and the output is already None by
  // then.
  if (code == 0) return kBadArgumentErr;
  const PropertyDescriptor *descriptor = FindDescriptor(code);
  if (descriptor == nullptr) return kAbsentErr;
  *kind = descriptor->editorKind;
  return 0;
}

EditorKind Catalog_EditorKindOf(uint32_t code) {
  const PropertyDescriptor *descriptor = FindDescriptor(code);
  return descriptor != nullptr ? descriptor->editorKind : EditorKind::None;
}

bool Catalog_IsReadOnly(uint32_t code) {
  const PropertyDescriptor *descriptor = FindDescriptor(code);
  // The mask leaves out kPropertySettingsOnly: flags of 256 give 0 and count as writable, while
  // 257 gives 1 and is read-only.
  return descriptor != nullptr && (descriptor->flags & 0xFF) != 0;
}

bool Catalog_HasAttributes(uint32_t code, uint32_t attributes) {
  const PropertyDescriptor *descriptor = FindDescriptor(code);
  // All the bits asked for must be present: asking for 5 of a descriptor that has only 4 gives
  // false. Asking for 0 is true for every known code.
  return descriptor != nullptr && (descriptor->attributes & attributes) == attributes;
}

uint32_t Catalog_GetRequiredCapability(uint32_t code) {
  const PropertyDescriptor *descriptor = FindDescriptor(code);
  return descriptor != nullptr ? descriptor->requiredCapability : 0;
}

int32_t Catalog_GetValueKind(uint32_t code, ValueKind *kind) {
  if (kind == nullptr) return kBadArgumentErr;
  *kind = ValueKind::None;
  const PropertyDescriptor *descriptor = FindDescriptor(code);
  if (descriptor == nullptr) return kAbsentErr;

  // Codes with a kind of their own are settled before the value type is looked at. evtL, for
  // instance, is a table and would otherwise end in kAbsentErr, as Prof does.
  switch (code) {
    case C("acTa"): *kind = ValueKind::AccessControlTable; return 0;
    case C("pmTa"): *kind = ValueKind::PortMappingTable; return 0;
    case C("wdLs"): *kind = ValueKind::WDSPeerTable; return 0;
    case C("prnR"): *kind = ValueKind::PrinterTable; return 0;
    case C("evtL"): *kind = ValueKind::EventLog; return 0;
    case C("bsGC"):
    case C("bsGE"): *kind = ValueKind::BooleanObject; return 0;
    case C("bsGD"):
    case C("bsGN"):
    case C("bsGP"): *kind = ValueKind::GuestText; return 0;
    case C("bsGS"): *kind = ValueKind::GuestSecurity; return 0;
    case C("bsPS"):
    case C("bsSS"): *kind = ValueKind::Status; return 0;
    default: break;
  }

  switch (descriptor->valueType) {
    case WCPValueType::String: *kind = ValueKind::String; return 0;
    case WCPValueType::UInt8:
    case WCPValueType::Boolean: *kind = ValueKind::Byte; return 0;
    case WCPValueType::UInt16: *kind = ValueKind::UInt16; return 0;
    case WCPValueType::UInt32: *kind = ValueKind::UInt32; return 0;
    case WCPValueType::IPv4Address: *kind = ValueKind::IPv4Text; return 0;
    case WCPValueType::MACAddress: *kind = ValueKind::MACText; return 0;
    case WCPValueType::CodeList: *kind = ValueKind::CodeList; return 0;
    case WCPValueType::IPv6Address: *kind = ValueKind::IPv6Text; return 0;
    case WCPValueType::PropertyList: *kind = ValueKind::Dictionary; return 0;
    case WCPValueType::Data:
    case WCPValueType::Table:
    // These types have no general kind, so the output keeps the None set at the top.
    case WCPValueType::Command: break;
  }
  return kAbsentErr;
}
