// TXT data of advertised stations: the device key and the typed dictionary
// are made without a crash or an overrun, whatever the bytes.
#include <cstdlib>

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
  return 0;
}
