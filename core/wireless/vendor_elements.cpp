/*
 * Walks 802.11 elements for a vendor key and reads two fixed big-endian layouts from the body
 * found. Both parsers look only at the first matching element, pass FindVendorIE's errors on
 * unchanged, and write their outputs only once every check has passed.
 */
#include "core/wireless/vendor_elements.h"

#include "core/kv/kv_errors.h"
#include "core/wireless/maker_ouis.h"

int32_t FindVendorIE(const uint8_t *begin, const uint8_t *end, uint32_t ouiAndType, const uint8_t **body,
                     size_t *bodyLength, const uint8_t **next) {
  if (!begin || end < begin) return kParamErr;
  const uint8_t *p = begin;
  // A single byte left over cannot hold an id and a length, so it ends the walk as not found.
  while (end - p >= 2) {
    uint8_t id = p[0];
    size_t length = p[1];
    const uint8_t *elementBody = p + 2;
    if (static_cast<size_t>(end - elementBody) < length) {
      // An element that passes the end ends the walk.
      return id == kVendorSpecificElementID ? kSizeErr : kNotFoundErr;
    }
    // Four bytes are needed for the OUI and type; a length of exactly 4 matches with an empty
    // body.
    if (id == kVendorSpecificElementID && length > 3) {
      // The cast keeps a first byte of 0x80 or more from overflowing int when shifted by 24.
      uint32_t found = static_cast<uint32_t>(elementBody[0]) << 24 | elementBody[1] << 16 |
                       elementBody[2] << 8 | elementBody[3];
      if (found == ouiAndType) {
        if (body) *body = elementBody + 4;
        if (bodyLength) *bodyLength = length - 4;
        if (next) *next = elementBody + length;
        return kNoErr;
      }
    }
    p = elementBody + length;
  }
  return kNotFoundErr;
}

int32_t ParseGeneralIE(const uint8_t *begin, const uint8_t *end, uint8_t *productID, uint16_t *flags) {
  const uint8_t *body;
  size_t length;
  int32_t err = FindVendorIE(begin, end, kMakerFirstOUI << 8 | kMakerGeneralIEType, &body, &length, nullptr);
  if (err) return err;
  // Longer bodies are accepted and their extra bytes ignored.
  if (length < 3) return kSizeErr;
  if (productID) *productID = body[0];
  if (flags) *flags = static_cast<uint16_t>(body[1] << 8 | body[2]);
  return kNoErr;
}

int32_t ParseDWDSIE(const uint8_t *begin, const uint8_t *end, uint8_t *role, uint32_t *capabilities) {
  const uint8_t *body;
  size_t length;
  int32_t err = FindVendorIE(begin, end, kMakerSecondOUI << 8 | kMakerDWDSIEType, &body, &length, nullptr);
  if (err) return err;
  // The highest byte read below is body[6].
  if (length < 7) return kSizeErr;
  if (body[0] != 0) return kTypeErr;
  if (body[1] != 1) return kVersionErr;
  if (role) *role = body[2];
  if (capabilities) {
    *capabilities = static_cast<uint32_t>(body[3]) << 24 | body[4] << 16 | body[5] << 8 | body[6];
  }
  return kNoErr;
}
