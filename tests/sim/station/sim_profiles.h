// Product profiles of the simulated station: the login methods, the feature
// set and a property store such as a station of that product reports.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/station/sim_station.h"

// A newer product that logs in by SRP only and reports its capabilities in
// feat (product 114; restart by acRI, firmware by afup).
inline constexpr uint32_t kSimProductSRP = 114;
// An older product that offers only the older key exchange; its
// capabilities come from fe01 (product 102).
inline constexpr uint32_t kSimProductExchange = 102;

// Sets the logins, the password and the store of the product, which also
// becomes the store a factory reset returns to (stations of product 114 report
// a status without problems); false for a product without a profile or a
// value the store refuses.
bool SimProfile_Apply(SimStation *station, uint32_t productId, const std::string &password);

// Makes the station dual-band: capability wiPL and a WiFi property with a
// 2.4 GHz and a 5 GHz radio, kept by a factory reset. Apply the product
// profile first.
bool SimProfile_AddDualBand(SimStation *station);

// The profile capability and a stored list of profiles named A (syNm Attic)
// and B (syNm Barn), B current, in the binary form stations send.
bool SimProfile_AddProfiles(SimStation *station);

// The firmware progress the station reports: fugp as "done/total".
bool SimProfile_SetProgress(SimStation *station, uint32_t done, uint32_t total);

// A firmware image of the product that a station accepts: the header with
// the product, version 7.6.5 and the flags, a patterned payload and the
// trailing checksum.
std::vector<uint8_t> SimProfile_FirmwareImage(uint32_t productId, uint8_t flags = 0, size_t payloadSize = 64);

// The station's status sySt: {problems: [{code: number} ...]}.
bool SimProfile_SetProblems(SimStation *station, const std::vector<uint32_t> &codes);
