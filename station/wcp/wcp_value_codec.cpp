/*
 * Converts property values in three directions, choosing the conversion by the type that the
 * code's table row gives. Wire bytes become objects, objects become wire bytes, and record text
 * becomes objects. The two wire directions resolve the type through TypeOf, which treats an
 * unlisted code as raw data, while the text direction needs a row and fails without one. Small
 * helpers build the objects and check their class and range, so each switch case mostly picks
 * sizes and limits. No state is kept between calls.
 */
#include "station/wcp/wcp_value_codec.h"

#include <cstring>
#include <string>

#include "core/base/four_char_code.h"
#include "core/format/format.h"
#include "core/text/ip_text.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/format/scan_format.h"
#include "core/text/text_hex.h"
#include "core/text/text_utf8.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_property_types.h"

using four_char_codes::C;

namespace {

using T = WCPValueType;

// A code without a row counts as Data, so its bytes pass through unchanged in both wire directions
// instead of failing.
WCPValueType TypeOf(uint32_t code) {
  const WCPPropertyType *row = nullptr;
  return WCP_FindPropertyType(code, &row) == 0 ? row->type : T::Data;
}

// Big-endian bytes are folded in from the highest, so 01 02 gives 0x0102, 258. In host order only
// sizes 2 and 4 work, since any size but 2 reads four bytes. The memcpy calls allow wire bytes at
// any alignment.
uint64_t ReadUnsigned(const uint8_t *bytes, size_t size, bool bigEndian) {
  if (!bigEndian) {
    if (size == 2) {
      uint16_t value;
      memcpy(&value, bytes, 2);
      return value;
    }
    uint32_t value;
    memcpy(&value, bytes, 4);
    return value;
  }
  uint64_t value = 0;
  for (size_t i = 0; i < size; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Keeps only the low size bytes of value, which is how negative numbers get through: -1,
// sign-extended to 64 bits, is written in two bytes as FF FF. As in ReadUnsigned, host order
// handles sizes 2 and 4 only.
void WriteUnsigned(uint64_t value, size_t size, bool bigEndian, uint8_t *out) {
  if (!bigEndian) {
    if (size == 2) {
      uint16_t narrow = static_cast<uint16_t>(value);
      memcpy(out, &narrow, 2);
    } else {
      uint32_t narrow = static_cast<uint32_t>(value);
      memcpy(out, &narrow, 4);
    }
    return;
  }
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>(value >> (8 * (size - 1 - i)));
}

// KVNumberCreate reads as many bytes as numberType says, so source must point to a variable of
// exactly that width. A type other than the 16- and 32-bit ones gets the full 64-bit value.
int32_t NewNumber(int32_t numberType, int64_t value, KVTypeRef *object) {
  int16_t value16 = static_cast<int16_t>(value);
  int32_t value32 = static_cast<int32_t>(value);
  const void *source = numberType == kKVNumberSInt16Type   ? static_cast<const void *>(&value16)
                       : numberType == kKVNumberSInt32Type ? static_cast<const void *>(&value32)
                                                           : static_cast<const void *>(&value);
  KVNumberRef number = KVNumberCreate(nullptr, numberType, source);
  if (number == nullptr) return kNoMemoryErr;
  *object = number;
  return 0;
}

int32_t NewString(const char *text, KVTypeRef *object) {
  KVStringRef string = KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8);
  if (string == nullptr) return kNoMemoryErr;
  *object = string;
  return 0;
}

int32_t NewData(const void *bytes, size_t size, KVDataRef *data) {
  return KVLDataCreate(nullptr, bytes, static_cast<int32_t>(size), data);
}

// An empty property list has no bytes that show its kind, so the code decides: an array for MaSt,
// a dictionary for the others.
int32_t NewEmptyContainer(uint32_t code, KVTypeRef *object) {
  KVTypeRef empty = code == C("MaSt") ? static_cast<KVTypeRef>(KVArrayCreateStandard())
                                      : static_cast<KVTypeRef>(KVDictionaryCreateStandard());
  if (empty == nullptr) return kNoMemoryErr;
  *object = empty;
  return 0;
}

// The string's text, or kTypeErr when the object is not a string.
int32_t TextOf(KVTypeRef object, const char **text) {
  if (!KVIsString(object)) return kTypeErr;
  *text = KVStringGetCStringPtr(object, kKVStringEncodingUTF8);
  // A string whose UTF-8 pointer cannot be had is reported as kTypeErr too, so callers may use
  // text whenever the result is 0.
  return *text != nullptr ? 0 : kTypeErr;
}

// Both bounds are inclusive. The value is stored before the range check, so it may be used only
// when the result is 0.
int32_t NumberOf(KVTypeRef object, int64_t low, int64_t high, int64_t *value) {
  if (!KVIsNumber(object)) return kTypeErr;
  if (!KVNumberGetValue(object, kKVNumberSInt64Type, value)) return kTypeErr;
  return *value < low || *value > high ? kRangeErr : 0;
}

}  // namespace

int32_t WCP_CreateValueFromWire(uint32_t code, const void *bytes, size_t size, int32_t byteOrder,
                                KVTypeRef *object) {
  // Null bytes are accepted with size 0. The cases below therefore test size before they read
  // through wire.
  if (object == nullptr || (size > 0 && bytes == nullptr)) return kParamErr;
  // Bounds the size before the cases below narrow it to int32_t.
  if (size > static_cast<size_t>(kWCPMaxBodySize)) return kSizeErr;
  const auto *wire = static_cast<const uint8_t *>(bytes);
  bool bigEndian = byteOrder > 0;
  switch (TypeOf(code)) {
    case T::String: {
      if (size > 0 && ValidateUTF8(static_cast<const char *>(bytes), size) != 0) return kMalformedErr;
      KVStringRef string = nullptr;
      int32_t err = KVLStringCreateWithBytes(nullptr, bytes, static_cast<int32_t>(size), kKVStringEncodingUTF8,
                                             &string);
      if (err != 0) return err == kNoMemoryErr ? err : kMalformedErr;
      *object = string;
      return 0;
    }
    // Each unsigned type goes into the next wider signed number, so its top value stays positive:
    // 255 needs 16 bits, 65535 needs 32 and 4294967295 needs 64.
    case T::UInt8:
      return NewNumber(kKVNumberSInt16Type, size == 1 ? wire[0] : 0, object);
    case T::UInt16:
      return NewNumber(kKVNumberSInt32Type, size == 2 ? static_cast<int64_t>(ReadUnsigned(wire, 2, bigEndian)) : 0,
                       object);
    case T::UInt32:
      return NewNumber(kKVNumberSInt64Type, size == 4 ? static_cast<int64_t>(ReadUnsigned(wire, 4, bigEndian)) : 0,
                       object);
    case T::Boolean:
      *object = size == 1 && wire[0] != 0 ? kKVBooleanTrue : kKVBooleanFalse;
      return 0;
    case T::IPv4Address: {
      if (size != 4) {
        *object = KVSTR("0.0.0.0");
        return 0;
      }
      char text[16];
      FormatToBuffer(text, sizeof(text), "%u.%u.%u.%u", wire[0], wire[1], wire[2], wire[3]);
      return NewString(text, object);
    }
    case T::MACAddress: {
      if (size != 6) {
        *object = KVSTR("00:00:00:00:00:00");
        return 0;
      }
      char text[18];
      MACAddressToText(wire, 6, text);
      return NewString(text, object);
    }
    case T::IPv6Address: {
      if (size != 16) {
        *object = KVSTR("::");
        return 0;
      }
      char text[kIPv6TextSize];
      IPv6AddressToText(wire, 0, kIPv6TextNoPort, -1, text);
      return NewString(text, object);
    }
    case T::Command:
      return kNoValueErr;
    case T::PropertyList: {
      if (size == 0) return NewEmptyContainer(code, object);
      // Bytes that do not decode are an error: an empty value in their place
      // would be taken for the station's and could be written back.
      int32_t err = KVBinaryRead(nullptr, bytes, size, object);
      return err == 0 || err == kNoMemoryErr ? err : kMalformedErr;
    }
    // These types, and codes without a row, share the raw copy after the switch.
    case T::Data:
    case T::Table:
    case T::CodeList:
      break;
  }
  KVDataRef data = nullptr;
  int32_t err = NewData(bytes, size, &data);
  if (err == 0) *object = data;
  return err;
}

int32_t WCP_CreateWireFromValue(uint32_t code, KVTypeRef object, int32_t byteOrder, KVDataRef *data) {
  if (object == nullptr || data == nullptr) return kParamErr;
  bool bigEndian = byteOrder > 0;
  // Holds the longest fixed-size form, the 16 bytes of an IPv6 address. Strings bypass it by
  // pointing source at their own text.
  uint8_t bytes[16];
  size_t size = 0;
  const void *source = bytes;
  int32_t err = 0;
  int64_t number = 0;
  const char *text = nullptr;
  switch (TypeOf(code)) {
    case T::String:
      err = TextOf(object, &text);
      if (err != 0) return err;
      source = text;
      // The terminating NUL is not sent; the length travels as the data object's size.
      size = strlen(text);
      break;
    case T::UInt8:
      // The range joins the signed and unsigned readings of one byte, so -1 and 255 both give FF.
      // WCP_CreateValueFromWire reads either back as 255. The 16- and 32-bit cases do the same at
      // their widths.
      err = NumberOf(object, -128, 255, &number);
      if (err != 0) return err;
      bytes[0] = static_cast<uint8_t>(number);
      size = 1;
      break;
    case T::UInt16:
      err = NumberOf(object, -32768, 65535, &number);
      if (err != 0) return err;
      size = 2;
      WriteUnsigned(static_cast<uint64_t>(number), size, bigEndian, bytes);
      break;
    case T::UInt32:
      err = NumberOf(object, INT32_MIN, UINT32_MAX, &number);
      if (err != 0) return err;
      size = 4;
      WriteUnsigned(static_cast<uint64_t>(number), size, bigEndian, bytes);
      break;
    case T::Boolean:
      if (!KVIsBoolean(object)) return kTypeErr;
      bytes[0] = KVBooleanGetValue(object) ? 1 : 0;
      size = 1;
      break;
    case T::IPv4Address: {
      err = TextOf(object, &text);
      if (err != 0) return err;
      uint32_t address = 0;
      // Empty text skips the parser and is sent as the zero address. IPv6 does likewise, but an
      // empty MAC address goes to its parser.
      if (text[0] != '\0') {
        err = TextToIPv4Address(text, 0, &address, nullptr, nullptr, nullptr, nullptr);
        if (err != 0) return err;
      }
      // Written high byte first whatever byteOrder says, because the reading side prints wire[0]
      // as the first part of the address.
      WriteUnsigned(address, 4, true, bytes);
      size = 4;
      break;
    }
    case T::MACAddress:
      err = TextOf(object, &text);
      if (err != 0) return err;
      err = TextToMACAddress(text, strlen(text), 6, bytes);
      if (err != 0) return err;
      size = 6;
      break;
    case T::IPv6Address:
      err = TextOf(object, &text);
      if (err != 0) return err;
      memset(bytes, 0, 16);
      if (text[0] != '\0') {
        err = TextToIPv6Address(text, 0, bytes, nullptr, nullptr, nullptr, nullptr);
        if (err != 0) return err;
      }
      size = 16;
      break;
    case T::PropertyList:
      return KVBinaryWrite(nullptr, object, data);
    case T::Data:
    case T::Table:
    case T::Command:
    case T::CodeList:
      // A command code is accepted here with a data object, although WCP_CreateValueFromWire gives
      // kNoValueErr for one.
      if (!KVIsData(object)) return kTypeErr;
      return KVLDataCreate(nullptr, KVDataGetBytePtr(object), KVDataGetLength(object), data);
  }
  return NewData(source, size, data);
}

int32_t WCP_CreateValueFromText(uint32_t code, const char *text, size_t length, KVTypeRef *object) {
  if (text == nullptr || object == nullptr) return kParamErr;
  const WCPPropertyType *row = nullptr;
  // Looks up the row directly, not through TypeOf, so that an unlisted code is told apart from a
  // Data one.
  if (WCP_FindPropertyType(code, &row) != 0) return kAbsentErr;
  if (length > static_cast<size_t>(kWCPMaxBodySize)) return kSizeErr;
  // TXT values are not NUL-terminated; the parsers want a C text.
  std::string copy(text, strnlen(text, length));
  int32_t err = 0;
  switch (row->type) {
    case T::String:
      return NewString(copy.c_str(), object);
    case T::UInt8:
    case T::UInt16:
    case T::UInt32: {
      int64_t value = 0;
      if (ScanFormat(copy.c_str(), copy.size(), "%li", &value) != 1) return kMalformedErr;
      // The number stays 64-bit and is not held to the type's width here: 300 for a UInt8 code
      // makes an object, and WCP_CreateWireFromValue then answers kRangeErr.
      return NewNumber(kKVNumberSInt64Type, value, object);
    }
    case T::IPv4Address: {
      uint32_t address = 0;
      // The address is parsed and printed again, so the object holds the formatter's spelling, not
      // the record's. Empty text goes to the parser here, with no zero-address shortcut.
      err = TextToIPv4Address(copy.c_str(), 0, &address, nullptr, nullptr, nullptr, nullptr);
      if (err != 0) return err;
      char out[22];
      return NewString(IPv4AddressToText(address, 0, out), object);
    }
    case T::MACAddress: {
      uint8_t mac[6];
      err = TextToMACAddress(copy.c_str(), copy.size(), 6, mac);
      if (err != 0) return err;
      char out[18];
      return NewString(MACAddressToText(mac, 6, out), object);
    }
    case T::IPv6Address: {
      uint8_t address[16];
      err = TextToIPv6Address(copy.c_str(), 0, address, nullptr, nullptr, nullptr, nullptr);
      if (err != 0) return err;
      char out[kIPv6TextSize];
      return NewString(IPv6AddressToText(address, 0, kIPv6TextNoPort, -1, out), object);
    }
    default:
      return kUnsupportedErr;
  }
}
