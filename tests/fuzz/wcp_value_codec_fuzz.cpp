// Property values from outside: the first four bytes pick the code, the rest
// is the wire value, also read as TXT-record text. Whatever reads back is
// written again; fixed-size forms must come back as the same bytes.
#include <cstdlib>
#include <cstring>

#include "core/kv/kv.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_property_types.h"
#include "station/wcp/wcp_value_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t length) {
  if (length < 4) return 0;
  uint32_t code = WCP_ReadBig32(bytes);
  // Mostly codes of the table, so that every value type is reached.
  if ((code & 0x80000000u) == 0) code = kWCPPropertyTypes[code % kWCPPropertyTypeCount].code;
  const uint8_t *value = bytes + 4;
  size_t size = length - 4;

  KVTypeRef object = nullptr;
  if (WCP_CreateValueFromWire(code, value, size, 1, &object) == 0) {
    KVDataRef wire = nullptr;
    if (WCP_CreateWireFromValue(code, object, 1, &wire) == 0) {
      const WCPPropertyType *row = nullptr;
      bool sameBytes = WCP_FindPropertyType(code, &row) != 0 || row->type == WCPValueType::Data ||
                       row->type == WCPValueType::Table || row->type == WCPValueType::CodeList ||
                       (row->type == WCPValueType::IPv4Address && size == 4) ||
                       (row->type == WCPValueType::MACAddress && size == 6) ||
                       (row->type == WCPValueType::IPv6Address && size == 16) ||
                       (row->type == WCPValueType::UInt32 && size == 4) ||
                       (row->type == WCPValueType::UInt16 && size == 2) ||
                       (row->type == WCPValueType::UInt8 && size == 1);
      if (sameBytes && (static_cast<size_t>(KVDataGetLength(wire)) != size ||
                        memcmp(KVDataGetBytePtr(wire), value, size) != 0)) {
        abort();
      }
      KVRelease(wire);
    }
    KVRelease(object);
  }
  object = nullptr;
  if (WCP_CreateValueFromText(code, reinterpret_cast<const char *>(value), size, &object) == 0) KVRelease(object);
  return 0;
}
