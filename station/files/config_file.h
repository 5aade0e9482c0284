// Configuration files: an XML property list holding one station's exported
// properties in their device form, a 32-byte header under "CORVA-CONFIG" and,
// when passwords are protected, "secureProperties": the secret properties and
// whole copies of WiFi and Prof as XML text, encrypted. The clear WiFi and
// Prof of such a file hold no secrets; neither does a change report. The
// export and import themselves are members of BaseStation (base_station.h):
//
//   ExportConfiguration(out dictionary, mode, protect, now)
//   ExportConfigurationXML(out data, mode, protect, now)
//   ImportConfiguration(dictionary, all codes, password)
//   ImportConfigurationData(bytes, length, all codes, password)
//   ListChangedCodes()
//
// Same thread rules as the station; the free functions are reentrant.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/kv/kv_object.h"

inline constexpr char kConfigHeaderKey[] = "CORVA-CONFIG";
inline constexpr char kSecurePropertiesKey[] = "secureProperties";
inline constexpr size_t kConfigHeaderSize = 32;
inline constexpr uint32_t kConfigFormatVersion = 2;

// The export mode that produces the change report
// {"Changed": {code: {"Current", "Previous"}}, "Unchanged": {code: value}}.
inline constexpr int32_t kExportChangeReport = 3;

// The 32-byte header: the characters "CORVA-CONFIG", four zero bytes, the
// product id and the format version as big-endian words, eight zero bytes.
void ConfigExportHeader(uint32_t productId, uint8_t header[kConfigHeaderSize]);

// *outConfiguration gets the file's dictionary (the caller releases it);
// *outHasProtectedPart (may be null) tells whether it holds
// "secureProperties". kParamErr without an output, kMalformedErr for text that is not a
// property list, kNotFoundErr for a property list that is not a configuration file.
int32_t ParseConfigurationData(const void *bytes, size_t length, KVTypeRef *outConfiguration,
                               bool *outHasProtectedPart);

// The settings of a change report as a new dictionary (the caller releases
// it): the "Unchanged" pairs, "CORVA-CONFIG" with empty text and the
// "Current" value of every "Changed" entry. Null for a report that is not a
// dictionary or when the dictionary cannot be made.
KVTypeRef ConvertChangeReportToSettings(KVTypeRef report);
