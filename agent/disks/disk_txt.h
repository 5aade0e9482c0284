// TXT records of shared disks ("_wdisk._tcp") as the agent reads them. The
// item "sys" holds pairs in the base stations' form (agent/monitor/
// station_txt.h): waMA the station's MAC, adVF, SMBw the SMB workgroup.
// Every other item, whatever its key and place, is one volume: adVN its share name,
// adVF its flags (decimal, or hexadecimal after "0x"), adVU its UUID.
// Pure; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv.h"

// The MAC of the "sys" item's waMA. kNotFoundErr without one, the MAC
// parser's error for a bad one.
int32_t DiskMACFromTXT(const uint8_t *txt, size_t length, uint8_t mac[6]);

// Sets `volumes` (an array of {deviceName, adVF, adVN, adVU}, in TXT order,
// pairs that are missing or do not convert left out), `SMBw` when the "sys"
// item has it and `waMA` (6 bytes) in the record. kNotFoundErr without a
// MAC; kNoMemoryErr.
int32_t AddDiskTXTToRecord(const uint8_t *txt, size_t length, KVDictionaryRef record);
