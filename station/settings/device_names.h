// Default names of a station: its device name and its DNS host name. Same
// thread rules as the station.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "station/model/base_station.h"

// A new string "<product name> xxxxxx": "Hoardbox" for products 106, 109 and
// 113, "Base Station" for others, then the last three bytes of the MAC text
// in lower-case hexadecimal. Sets nothing for a null out argument or a MAC
// text that is empty or does not read as six bytes.
void Settings_MakeDefaultDeviceName(int32_t productId, KVTypeRef macText, KVTypeRef *outName);

// A new string of the name as a DNS host label (NameToDNSLabel); when that
// label is empty, the label of the station's default device name (of its syWD
// and raMA). kBadArgumentErr for a null argument, kNoTextErr when neither gives
// a label, read errors of syWD and raMA.
int32_t Settings_MakeHostName(BaseStation *station, KVTypeRef name, KVTypeRef *outName);
