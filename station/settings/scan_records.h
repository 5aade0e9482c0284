// The networks of a station's wireless scan (raSR "scan_results") as
// settings, and small questions about scanned and joined networks. Same
// thread rules as the station and objects touched.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"
#include "station/model/base_station.h"

// Adds to the scan record the settings it implies, under four-character-code
// keys: syWD (product id of the maker's element, else 0), raNm (the SSID),
// bsSM (security mode), dWDS or bsDA and bsNM (by the DWDS role) and bs8M
// (radio mode). The first builder error.
int32_t Settings_ScanRecordToSettings(KVTypeRef record);

// A new array of deep copies of every scan record of the station's raSR,
// completed by Settings_ScanRecordToSettings. kParamErr for a null argument,
// the read error of raSR, kAbsentErr without "scan_results", kObjectErr when
// the array cannot be made.
int32_t Settings_CopyScanResults(BaseStation *station, KVTypeRef *outRecords);

// The record's network name (raNm); empty when it has none.
std::string Settings_ScanRecordName(KVTypeRef record);
// The record's number under the code; absent when it has none.
int32_t Settings_ScanRecordInt(KVTypeRef record, uint32_t code, int32_t absent);

// Bit 3 of the flags of the maker's general vendor element in the record's
// "IE" data; false when there is none.
bool Settings_HasVendorIEFlag(KVTypeRef record);

// True when "psk" is present at the top level or in any entry of "ssids".
bool Settings_HasPreSharedKey(KVTypeRef networkSettings);
