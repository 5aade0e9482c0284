// Free helpers of the session controller: security-mode and address tests,
// the choice of a free LAN address and a station's default device name.
// Any thread (the station's own thread rules hold for GetDefaultDeviceName).
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/model/base_station.h"

// Security modes 4 to 8.
bool IsWPASecurityMode(int32_t mode);

// False for the private ranges 10/8, 172.16/12 and 192.168/16, for the
// link-local 169.254/16, for 0.0.0.0 and 255.255.255.255; host order.
bool IsPublicIPv4Address(uint32_t address);

// An address of the subnet of address/mask that did not answer a probe
// (PickUnusedIPv4Address): first from 32 above the address to the subnet's
// last host, then the 31 addresses just above it, then rangeStart up to the
// address. 0 when none is found. Host order; blocks while probing.
uint32_t ChooseUnusedIPv4Address(uint32_t rangeStart, uint32_t address, uint32_t mask);

// *outName gets a new string: for a station never configured whose network name
// is still "Corva Network xxxxxx", the default name made from those digits;
// else the one made from raMA. kBadArgumentErr for null arguments or a station
// without a product id (syWD 0), kNoTextErr when no name can be made, read
// errors of syWD.
int32_t GetDefaultDeviceName(BaseStation *station, KVTypeRef *outName);
