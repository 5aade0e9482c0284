// TXT data of advertised stations and disks: the device key, the typed
// dictionary, the agent's station dictionary and group key, and its disk
// record and MAC are made without a crash or an overrun, whatever the bytes.
#include <cstdlib>

#include "agent/disks/disk_txt.h"
#include "agent/monitor/station_txt.h"
#include "core/kv/kv_dictionary.h"
#include "station/discovery/txt_records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  char *key = nullptr;
  if (WCP_MakeDeviceKeyFromTXT(bytes, length, "Fuzz", &key) == 0 && !key) abort();
  free(key);
  KVDictionaryRef txt = KVDictionaryCreateStandard();
  if (!txt) return 0;
  WCP_ParseTXTData(bytes, length, txt);
  KVRelease(txt);
  KVDictionaryRef station = nullptr;
  if (TXTToStationDictionary(bytes, length, &station) == 0) KVRelease(station);
  StationGroupKey group{};
  GroupKeyFromTXT(bytes, length, &group);
  uint8_t mac[6];
  DiskMACFromTXT(bytes, length, mac);
  KVDictionaryRef disk = KVDictionaryCreateStandard();
  if (!disk) return 0;
  AddDiskTXTToRecord(bytes, length, disk);
  KVRelease(disk);
  return 0;
}
