// The property-type table of WCP: the value type of every known property code.
// Constant data; safe to read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

enum class WCPValueType : uint32_t {
  Data = 1,    // any bytes
  String = 2,  // UTF-8, no terminating NUL
  UInt8 = 3,
  UInt16 = 4,
  UInt32 = 5,
  Boolean = 6,        // one byte, non-zero is true
  IPv4Address = 7,    // four bytes in address order
  MACAddress = 8,     // six bytes
  Table = 9,          // bytes of a table layout
  Command = 10,       // no value
  CodeList = 11,      // big-endian four-character codes one after the other
  IPv6Address = 12,   // sixteen bytes
  PropertyList = 13,  // KVB0 encoding of an object
};

struct WCPPropertyType {
  uint32_t code;
  WCPValueType type;
};

// The 488 rows, then a row with code 0 that ends the table.
inline constexpr size_t kWCPPropertyTypeCount = 488;
extern const WCPPropertyType kWCPPropertyTypes[kWCPPropertyTypeCount + 1];

// 0 and the row of the code (a linear scan from the first row); kAbsentErr when the
// code is not in the table. The end row is never returned. A code not in the
// table is raw data on the wire.
int32_t WCP_FindPropertyType(uint32_t code, const WCPPropertyType **row);
