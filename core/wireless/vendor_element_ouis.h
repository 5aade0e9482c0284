// The maker's OUIs that mark its 802.11 vendor elements, shared by the
// element parsers and the printf engine's %{ie}.
//
// The values are constants the stations define: core keeps the defaults
// below, and station's constants loader puts the values of
// station-constants.plist in use through MakerOUIs_Set. PLACEHOLDERS: the
// defaults are locally administered values that no real station sends;
// replace them (in that file) to read real stations' elements.
#pragma once

#include <cstdint>

struct MakerOUIs {
  uint32_t first;   // general element
  uint32_t second;  // DWDS and SnapJoin elements
};

inline constexpr MakerOUIs kDefaultMakerOUIs = {0x0A5744, 0x0A5745};
inline constexpr uint32_t kMaxOUI = 0xFFFFFF;

// Vendor element types, matched with the OUI as (OUI << 8) | type.
constexpr uint8_t kMakerGeneralIEType = 1;  // first OUI
constexpr uint8_t kMakerDWDSIEType = 1;     // second OUI

// The OUIs in use: the defaults until set. Both may be called from any
// thread; setting is meant for start-up.
MakerOUIs MakerOUIs_Get();
void MakerOUIs_Set(const MakerOUIs &ouis);

// (OUI << 8) | type, as FindVendorIE matches it.
constexpr uint32_t MakerElementKey(uint32_t oui, uint8_t type) {
  return oui << 8 | type;
}
