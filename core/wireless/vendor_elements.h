// 802.11 information elements of beacons and probe responses: finding a
// vendor-specific element (id 221) by OUI and type, and the maker's general
// and DWDS elements. The bytes come from the air: every length is checked
// against the end of the data. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kVendorSpecificElementID = 221;

// Walks {id, length, body} elements in [begin, end) for a vendor element
// whose body starts with `ouiAndType` ((OUI << 8) | type, big-endian). The
// body handed out excludes the OUI and type; `*next` (may be null) is the end
// of the found element. kSizeErr for a vendor element that passes the end of
// the data (even when the wanted one would come later), kNotFoundErr when none.
int32_t FindVendorIE(const uint8_t *begin, const uint8_t *end, uint32_t ouiAndType, const uint8_t **body,
                     size_t *bodyLength, const uint8_t **next);

// The maker's general element: product id and flags. kSizeErr for a body
// shorter than 3 bytes.
int32_t ParseGeneralIE(const uint8_t *begin, const uint8_t *end, uint8_t *productID, uint16_t *flags);

// The maker's DWDS element: role and capabilities. kSizeErr for a body shorter
// than 7 bytes, kTypeErr when its first byte is not 0, kVersionErr for a version
// other than 1.
int32_t ParseDWDSIE(const uint8_t *begin, const uint8_t *end, uint8_t *role, uint32_t *capabilities);
