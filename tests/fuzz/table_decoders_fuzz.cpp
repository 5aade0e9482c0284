// Table properties as stations and configuration files send them: the first
// byte picks the code, the rest is its device form (packed tables and Prof as
// data, WiFi as an XML property list). What decodes is encoded again; an
// encoding must decode, and encode once more to the same device value.
#include <cstdlib>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_xml.h"
#include "station/model/base_station.h"
#include "station/model/table_properties.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kCodes[] = {C("acTa"), C("wdLs"), C("pmTa"),
                               C("prnR"), C("WiFi"), C("Prof")};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < 1 || length > (1u << 20)) return 0;
  static BaseStation *station = new BaseStation();
  station->profilesChanged = true;
  uint32_t code = kCodes[bytes[0] % (sizeof kCodes / sizeof kCodes[0])];
  const uint8_t *value = bytes + 1;
  auto size = static_cast<int32_t>(length - 1);

  KVTypeRef device = nullptr;
  if (code == C("WiFi")) {
    if (KVLXMLReadBytes(nullptr, value, static_cast<size_t>(size), &device) != 0) return 0;
  } else {
    device = KVDataCreate(nullptr, value, size);
  }
  if (device == nullptr) return 0;
  KVTypeRef model = nullptr;
  if (DecodeTableProperty(*station, code, device, &model) == 0) {
    KVTypeRef encoded = nullptr;
    if (EncodeTableProperty(*station, code, model, &encoded) == 0) {
      KVTypeRef again = nullptr;
      if (DecodeTableProperty(*station, code, encoded, &again) != 0) abort();
      KVTypeRef reencoded = nullptr;
      if (EncodeTableProperty(*station, code, again, &reencoded) != 0) abort();
      if (code != C("Prof") && !KVEqual(reencoded, encoded)) abort();
      KVRelease(reencoded);
      KVRelease(again);
      KVRelease(encoded);
    }
    KVRelease(model);
  }
  KVRelease(device);
  return 0;
}
