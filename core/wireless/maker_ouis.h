// The maker's OUIs that mark its 802.11 vendor elements, shared by the
// element parsers and the printf engine's %{ie}.
//
// These are the code defaults of the station settings module (the constants
// the stations define, overridable by station-constants.plist); until that
// module exists they live here. PLACEHOLDERS: locally administered values
// that no real station sends; replace them to read real stations' elements.
#pragma once

#include <cstdint>

constexpr uint32_t kMakerFirstOUI = 0x0A5744;   // general element
constexpr uint32_t kMakerSecondOUI = 0x0A5745;  // DWDS and SnapJoin elements

// Vendor element types, matched with the OUI as (OUI << 8) | type.
constexpr uint8_t kMakerGeneralIEType = 1;  // first OUI
constexpr uint8_t kMakerDWDSIEType = 1;     // second OUI
