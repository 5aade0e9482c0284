// Stored profile documents as the setup assistant reads them back from the
// wireless service: any answer is a dictionary of the security it names.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assistant/wireless/wlan_profile_reader.h"
#include "core/kv/kv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length > kWLANProfileMaxBytes + 16) return 0;
  KVTypeRef answer = nullptr;
  int32_t err = WLANReadProfileAnswer(std::string(reinterpret_cast<const char *>(bytes), length), &answer);
  if (err == 0 && !KVIsDictionary(answer)) abort();
  if (err != 0 && answer != nullptr) abort();
  KVRelease(answer);
  return 0;
}
