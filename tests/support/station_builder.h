// Small stations built in code for the tests of applying settings, profiles,
// radio transfer and upload preparation.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "station/model/base_station.h"

// A station of product id 120 whose device values hold the capabilities
// (feat), hw01 and the WiFi value of its compact XML form (none when empty).
std::unique_ptr<BaseStation> BuildStation(std::initializer_list<const char *> capabilities,
                                          const std::string &wifiCompact = "", int32_t hardware = 0);

// The code of a four-character text.
uint32_t CodeOf(const char *text);

// Value texts for comparisons: the compact XML of the value at the path in
// the mode, "<error N>" when it cannot be read.
std::string ValueAt(BaseStation &station, const std::string &path, int32_t mode = kModeCurrent);

// Two radios: radio 0 is 5 GHz (phymodes 48), radio 1 2.4 GHz (phymodes 14).
extern const char kDualRadios[];
// One 2.4 GHz radio.
extern const char kSingleRadio[];
