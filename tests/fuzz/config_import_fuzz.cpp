// Configuration files as users open them: the first byte picks the import's
// flags (bit 0 all codes, bit 1 with the password of the seed files, bit 2 an
// empty password), the rest is the file. Whatever imports must export again,
// and any property list must turn into settings as a change report would.
#include <cstdlib>

#include "core/kv/kv.h"
#include "core/kv/kv_xml.h"
#include "station/model/base_station.h"
#include "station/files/config_file.h"
#include "station/handle/prepare_upload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < 1 || length > (1u << 20)) return 0;
  static BaseStation *station = new BaseStation();
  static const UploadTime now = UploadTime_At(1772366400, 0);
  uint8_t flags = bytes[0];
  const char *password = (flags & 2) != 0 ? "walnut-admin" : (flags & 4) != 0 ? "" : nullptr;

  if (station->ImportConfigurationData(bytes + 1, length - 1, (flags & 1) != 0, password) == 0) {
    for (bool protect : {false, true}) {
      KVDataRef data = nullptr;
      if (station->ExportConfigurationXML(&data, kModeCurrent, protect, now) == 0) KVRelease(data);
    }
    KVDataRef report = nullptr;
    if (station->ExportConfigurationXML(&report, kExportChangeReport, false, now) == 0) KVRelease(report);
  }

  KVTypeRef object = nullptr;
  if (KVLXMLReadBytes(nullptr, bytes + 1, length - 1, &object) == 0) {
    KVTypeRef settings = ConvertChangeReportToSettings(object);
    if (settings != nullptr) KVRelease(settings);
    KVRelease(object);
  }
  return 0;
}
