// When the Equivalent Network Password command applies, for the menus of the
// main window and of the configuration windows. GUI thread only.
#pragma once

#include <cstdint>
#include <optional>

class BaseStationConfigWin;

// The pending security mode of the radio at radioIndex (kEveryRadio: the
// current radio) has a network password (2 to 8), or the station's guest
// network is on with a mode that has one (4 to 7). Null when a value it needs
// cannot be read.
std::optional<bool> HasNetworkPassword(BaseStationConfigWin &session, int32_t radioIndex);
