/*
 * Turns property values in object form into the bytes the station sends, and loads a whole store
 * from a property list. SimStore_Load reads the file into an object tree and hands it to
 * SimStore_LoadObject, which walks the root dictionary with LoadPair. LoadPair sends each property
 * through SimStore_Encode, where the property-type table picks the encoding that EncodeByType
 * applies. Stores and encoded values are built in locals and moved to the caller on success, so a
 * failure leaves the caller's copy as it was.
 */
#include "tests/sim/station/sim_store.h"

#include <cstring>

#include "core/text/ip_text.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/text/text_hex.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_property_types.h"
#include "tests/sim/station/sim_file.h"
#include "tests/sim/station/sim_function_file.h"
#include "tests/sim/station/sim_wire.h"

namespace {

int32_t EncodeUnsigned(KVTypeRef object, int width, std::vector<uint8_t> *bytes) {
  int64_t value = 0;
  if (!KVIsNumber(object) || !KVNumberGetValue(object, kKVNumberSInt64Type, &value)) {
    return kTypeErr;
  }
  // Width 1 allows up to (1 << 8) - 1 = 255, so 256 and -1 are both refused. The shift is done in
  // 64 bits because for width 4 it would not fit in 32.
  if (value < 0 || value > (int64_t{1} << (8 * width)) - 1) return kRangeErr;
  bytes->clear();
  // Most significant byte first: 258 at width 2 goes out as 0x01, 0x02.
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) bytes->push_back(static_cast<uint8_t>(value >> shift));
  return kNoErr;
}

const char *StringText(KVTypeRef object) {
  return KVIsString(object) ? KVStringGetCStringPtr(object, kKVStringEncodingUTF8) : nullptr;
}

int32_t EncodeData(KVTypeRef object, std::vector<uint8_t> *bytes) {
  if (!KVIsData(object)) return kTypeErr;
  const uint8_t *start = KVDataGetBytePtr(object);
  bytes->assign(start, start + KVDataGetLength(object));
  return kNoErr;
}

int32_t EncodeByType(WCPValueType type, KVTypeRef object, std::vector<uint8_t> *bytes) {
  switch (type) {
    case WCPValueType::String: {
      const char *text = StringText(object);
      if (!text) return kTypeErr;
      bytes->assign(text, text + strlen(text));
      return kNoErr;
    }
    case WCPValueType::UInt8:
      return EncodeUnsigned(object, 1, bytes);
    case WCPValueType::UInt16:
      return EncodeUnsigned(object, 2, bytes);
    case WCPValueType::UInt32:
      return EncodeUnsigned(object, 4, bytes);
    case WCPValueType::Boolean:
      if (!KVIsBoolean(object)) return kTypeErr;
      bytes->assign(1, KVBooleanGetValue(object) ? 1 : 0);
      return kNoErr;
    case WCPValueType::IPv4Address: {
      const char *text = StringText(object);
      if (!text) return kTypeErr;
      uint32_t address = 0;
      if (*text) {
        int32_t err = TextToIPv4Address(text, kIPTextNoPort | kIPTextNoPrefix, &address, nullptr, nullptr, nullptr,
                                        nullptr);
        if (err) return err;
      }
      bytes->assign(4, 0);
      SimWire_PutUInt32(bytes->data(), address);
      return kNoErr;
    }
    case WCPValueType::MACAddress: {
      const char *text = StringText(object);
      if (!text) return kTypeErr;
      uint8_t mac[6];
      int32_t err = TextToMACAddress(text, strlen(text), sizeof(mac), mac);
      if (err) return err;
      bytes->assign(mac, mac + sizeof(mac));
      return kNoErr;
    }
    case WCPValueType::IPv6Address: {
      const char *text = StringText(object);
      if (!text) return kTypeErr;
      uint8_t address[16] = {};
      if (*text) {
        int32_t err = TextToIPv6Address(text, kIPTextNoPort | kIPTextNoPrefix | kIPTextNoScope, address, nullptr,
                                        nullptr, nullptr, nullptr);
        if (err) return err;
      }
      bytes->assign(address, address + sizeof(address));
      return kNoErr;
    }
    case WCPValueType::PropertyList: {
      KVDataRef data = nullptr;
      int32_t err = KVBinaryWrite(nullptr, object, &data);
      if (err) return err;
      err = EncodeData(data, bytes);
      // EncodeData has copied the bytes by now, so the written data can go whether or not that
      // succeeded.
      KVRelease(data);
      return err;
    }
    case WCPValueType::Command:
      return kUnsupportedErr;
    case WCPValueType::Data:
    case WCPValueType::Table:
    case WCPValueType::CodeList:
      return EncodeData(object, bytes);
  }
  return EncodeData(object, bytes);
}

// Carries the walk's result through the callback's void pointer: the new store, and the first
// error with the key that caused it.
struct LoadContext {
  SimStore store;
  int32_t err = kNoErr;
  std::string failedCode;
};

void LoadPair(KVTypeRef key, KVTypeRef value, void *context) {
  auto *load = static_cast<LoadContext *>(context);
  // The callback has no way to end the walk, so pairs after the first error are passed over and
  // that error's key is kept.
  if (load->err) return;
  const char *text = StringText(key);
  if (text && strcmp(text, kSimFunctionsKey) == 0) return;
  uint32_t code = 0;
  // A key that is not a string has no text to report: it gives kSizeErr with an empty failedCode.
  int32_t err = text ? WCP_StringToCode(text, -1, &code) : kSizeErr;
  if (!err) {
    std::vector<uint8_t> bytes;
    err = SimStore_Encode(code, value, &bytes);
    if (!err) load->store[code] = std::move(bytes);
  }
  if (err) {
    load->err = err;
    load->failedCode = text ? text : "";
  }
}

}  // namespace

int32_t SimStore_Encode(uint32_t code, KVTypeRef object, std::vector<uint8_t> *bytes) {
  const WCPPropertyType *row = nullptr;
  WCPValueType type = WCP_FindPropertyType(code, &row) == 0 ? row->type : WCPValueType::Data;
  std::vector<uint8_t> encoded;
  int32_t err = EncodeByType(type, object, &encoded);
  if (err) return err;
  // A value of exactly kSimMaxBodySize bytes still passes.
  if (encoded.size() > kSimMaxBodySize) return kOverflowErr;
  *bytes = std::move(encoded);
  return kNoErr;
}

int32_t SimStore_LoadObject(KVTypeRef root, SimStore *store, std::string *failedCode) {
  if (failedCode) failedCode->clear();
  if (!KVIsDictionary(root)) return kTypeErr;
  LoadContext load;
  KVDictionaryApplyFunction(root, LoadPair, &load);
  if (load.err) {
    if (failedCode) *failedCode = load.failedCode;
    return load.err;
  }
  *store = std::move(load.store);
  return kNoErr;
}

int32_t SimStore_Load(const std::string &path, SimStore *store, std::string *failedCode) {
  // Cleared before the read, so a file that cannot be read does not leave a key from an earlier
  // call.
  if (failedCode) failedCode->clear();
  KVTypeRef root = nullptr;
  int32_t err = SimFile_ReadPropertyList(path, &root);
  if (err) return err;
  err = SimStore_LoadObject(root, store, failedCode);
  KVRelease(root);
  return err;
}
