// Applying a dictionary of settings to a station as user changes
// (BaseStation::ApplySettings and DiscardChanges, base_station.h). Same
// thread rules as the station.
#pragma once

#include <cstdint>

class BaseStation;

// On stations with SDuW: while NAT (raNA) is off, a WAN port speed waSD with
// any of its low four bits set is set to 0 in mode 0. The write's error.
int32_t ClearWANPortSpeedWithoutNAT(BaseStation &station);

// True for the codes whose empty value (empty text, the zero address, a usbF
// of 0) stands for their default when settings are applied.
bool IsEmptyMeansDefaultCode(uint32_t code);
