// TXT data of advertised stations: the device key, the typed dictionary and
// the agent's station dictionary and group key are made without a crash or
// an overrun, whatever the bytes.
#include <cstdlib>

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
  return 0;
}
