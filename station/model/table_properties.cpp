/*
 * Translates station property values between the device form and the form the program edits.
 * DecodeTableProperty and EncodeTableProperty check their arguments, send packed tables through
 * one record loop driven by a PackedLayout, and pick a converter by code for the rest.
 * BaseStation::StoreConverted decodes a value and stores the result; GetWireValue reads a property
 * and encodes it. The converters also touch station state: decoding may raise refreshRadioAddress
 * and profilesDecoded, while encoding reads profilesChanged, the capabilities and the device's
 * waCV.
 */
#include "station/model/table_properties.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_compress.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/model/code_classes.h"
#include "station/model/table_records.h"
#include "station/model/value_conversion.h"
#include "station/wcp/wcp_property_types.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

using four_char_codes::C;

constexpr char kUnsetIPv4Text[] = "0.0.0.0";
// Offsets of the 16-bit numbers in a printer record that are big-endian in the packed table but in
// host order in the record kept inside the dictionary. Both directions walk this list, so an
// offset added here is swapped on the way in and on the way out.
constexpr size_t kPrinterNumberOffsets[] = {0, 2, 718};

// Assembled byte by byte, so neither the alignment of the buffer nor the host's byte order
// matters: 0A 00 01 02 gives 0x0A000102. Widening before the shift keeps a first byte of 0x80 or
// more out of the sign bit of an int.
uint32_t ReadBig32(const uint8_t *bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

uint16_t ReadBig16(const uint8_t *bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

void WriteBig32(uint8_t *bytes, uint32_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 24);
  bytes[1] = static_cast<uint8_t>(value >> 16);
  bytes[2] = static_cast<uint8_t>(value >> 8);
  bytes[3] = static_cast<uint8_t>(value);
}

void WriteBig16(uint8_t *bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value);
}

// The result is borrowed from the dictionary and must not be released. Null stands both for a
// missing member and for a key string that could not be made.
KVTypeRef Member(KVTypeRef dictionary, const char *key) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return keyString.get() == nullptr ? nullptr : KVDictionaryGetValue(dictionary, keyString.get());
}

// Callers drop their own reference to the value right after this call, so they rely on the
// dictionary holding one of its own.
int32_t SetMember(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  if (keyString.get() == nullptr) return kNoMemoryErr;
  return KVDictionarySetValue(dictionary, keyString.get(), value);
}

// Succeeds whether or not the member was there; the one error is a key string that cannot be made.
int32_t RemoveMember(KVTypeRef dictionary, const char *key) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  if (keyString.get() == nullptr) return kNoMemoryErr;
  KVDictionaryRemoveValue(dictionary, keyString.get());
  return 0;
}

// ---- Packed tables ----

enum class PackedKind { MACEntry, PortMap, Printer };

// What differs between the packed tables: the record converter, the first header word, the record
// stride, and the error for data shorter than its header or its announced records.
struct PackedLayout {
  PackedKind kind;
  uint32_t format;
  size_t recordSize;
  int32_t shortError;
};

// The last line serves acTa and wdLs but would also take an unknown code, so callers must pass
// IsPackedTable first. A code added there needs its own line here unless it uses MAC entries.
PackedLayout LayoutOf(uint32_t code) {
  if (code == C("pmTa")) return {PackedKind::PortMap, 0, kPortMapRecordSize, kBadArgumentErr};
  if (code == C("prnR")) return {PackedKind::Printer, kPrinterTableFormat, kPrinterRecordSize, kTooShortErr};
  return {PackedKind::MACEntry, 0, kMACEntryRecordSize, kBadArgumentErr};
}

bool IsPackedTable(uint32_t code) {
  return code == C("acTa") || code == C("wdLs") || code == C("pmTa") || code == C("prnR");
}

// One record into a new dictionary; false when it cannot be converted.
bool RecordToDictionary(PackedKind kind, const uint8_t *record, KVTypeRef dictionary) {
  switch (kind) {
    case PackedKind::MACEntry: {
      // One byte longer than the field and zeroed, so a description that fills its field without a
      // NUL still ends in one.
      char description[kMACDescriptionLength + 1] = {};
      memcpy(description, record + 6, kMACDescriptionLength);
      return Settings_MakeMACEntry(record, description, dictionary);
    }
    case PackedKind::PortMap: {
      PortMapRecord row{ReadBig32(record), ReadBig16(record + 4), ReadBig16(record + 6)};
      return Settings_PortMapRecordToRow(row, dictionary);
    }
    case PackedKind::Printer: {
      // The source bytes are const, so the numbers are swapped in a copy. That copy is what ends
      // up in the dictionary as the raw printer entry, which is why DictionaryToRecord has to swap
      // them back.
      uint8_t copy[kPrinterRecordSize];
      memcpy(copy, record, kPrinterRecordSize);
      for (size_t offset : kPrinterNumberOffsets) {
        uint16_t number = ReadBig16(copy + offset);
        memcpy(copy + offset, &number, sizeof number);
      }
      return Settings_PrinterRecordToDictionary(copy, dictionary);
    }
  }
  return false;
}

// One dictionary into its record (zeroed by the caller); false when it
// cannot be converted.
bool DictionaryToRecord(PackedKind kind, KVTypeRef dictionary, uint8_t *record) {
  switch (kind) {
    case PackedKind::MACEntry: {
      char description[kMACDescriptionLength + 1];
      if (!Settings_GetMACEntry(dictionary, record, description, sizeof description)) return false;
      // The terminator is not copied. A shorter description is padded by the zeros already in the
      // record, and one of full length fills the field with no NUL, which RecordToDictionary
      // accepts.
      memcpy(record + 6, description, strlen(description));
      return true;
    }
    case PackedKind::PortMap: {
      // Starts at zero because a port that is missing or does not parse is left untouched by the
      // conversion and so goes out as 0.
      PortMapRecord row{};
      if (!Settings_RowToPortMapRecord(dictionary, &row)) return false;
      WriteBig32(record, row.privateAddress);
      WriteBig16(record + 4, row.privatePort);
      WriteBig16(record + 6, row.publicPort);
      return true;
    }
    case PackedKind::Printer: {
      if (!Settings_DictionaryToPrinterRecord(dictionary, record)) return false;
      // The record now holds host-order numbers from the stored entry; they are turned big-endian
      // in place.
      for (size_t offset : kPrinterNumberOffsets) {
        uint16_t number = 0;
        memcpy(&number, record + offset, sizeof number);
        WriteBig16(record + offset, number);
      }
      return true;
    }
  }
  return false;
}

// Checks sizes before reading any record. Two pmTa rows need 16 + 2 * 8 = 32 bytes: 31 bytes give
// the layout's short error, while bytes beyond 32 are ignored. The output is set on success alone;
// on failure the partly filled array is released with its owner.
int32_t DecodePackedTable(uint32_t code, KVTypeRef value, KVTypeRef *outValue) {
  if (!KVIsData(value)) return kForeignValueErr;
  PackedLayout layout = LayoutOf(code);
  KVOwned array(KVArrayCreateStandard());
  if (array.get() == nullptr) return kNoMemoryErr;
  auto length = static_cast<uint64_t>(KVDataGetLength(value));
  const uint8_t *bytes = KVDataGetBytePtr(value);
  // No bytes at all means a table without rows, so this must come before the header check, which
  // would report it as too short.
  if (length == 0) {
    *outValue = array.release();
    return 0;
  }
  if (length < kPackedTableHeaderSize) return layout.shortError;
  // StoreConverted turns this particular error into success without storing, so a table of another
  // format leaves the property as it was.
  if (ReadBig32(bytes) != layout.format) return kForeignValueErr;
  // Held in 64 bits for the size check: 0x20000000 port rows need 4294967312 bytes, but a 32-bit
  // product would wrap to 0 and let a bare 16-byte header pass.
  uint64_t count = ReadBig32(bytes + 4);
  // The count comes from the station: the size is computed in 64 bits.
  if (kPackedTableHeaderSize + count * layout.recordSize > length) return layout.shortError;
  for (uint64_t i = 0; i < count; ++i) {
    KVOwned dictionary(KVDictionaryCreateStandard());
    if (dictionary.get() == nullptr) return kNoMemoryErr;
    const uint8_t *record = bytes + kPackedTableHeaderSize + i * layout.recordSize;
    // One record that cannot be converted fails the whole table instead of being dropped, so rows
    // do not vanish unnoticed.
    if (!RecordToDictionary(layout.kind, record, dictionary.get())) return kNullValueErr;
    if (KVArrayAppendValue(array.get(), dictionary.get()) != 0) return kNoMemoryErr;
  }
  *outValue = array.release();
  return 0;
}

// The reverse of DecodePackedTable. Two pmTa rows make a 32-byte buffer with the records at 16 and
// 24; no rows make the 16-byte header with a count of 0.
int32_t EncodePackedTable(uint32_t code, KVTypeRef value, KVTypeRef *outValue) {
  PackedLayout layout = LayoutOf(code);
  int32_t count = 0;
  if (KVIsArray(value)) {
    count = KVArrayGetCount(value);
  } else if (!KVIsData(value) || KVDataGetLength(value) != 0) {
    // An empty data value is the default of a table never read: no rows.
    return kBadArgumentErr;
  }
  std::vector<uint8_t> buffer;
  try {
    // The zero fill is needed: it supplies the last eight header bytes and the padding behind
    // short descriptions, which DictionaryToRecord does not write.
    buffer.assign(kPackedTableHeaderSize + static_cast<size_t>(count) * layout.recordSize, 0);
  } catch (const std::bad_alloc &) {
    return kNoMemoryErr;
  }
  WriteBig32(buffer.data(), layout.format);
  WriteBig32(buffer.data() + 4, static_cast<uint32_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(value, i);
    if (entry == nullptr) return kAbsentErr;
    uint8_t *record = buffer.data() + kPackedTableHeaderSize + static_cast<size_t>(i) * layout.recordSize;
    if (!KVIsDictionary(entry) || !DictionaryToRecord(layout.kind, entry, record)) {
      return kNullValueErr;
    }
  }
  return WCP_CreateValueFromWire(code, buffer.data(), buffer.size(), kWCPBigEndian, outValue);
}

// ---- WiFi ----

// The member converted in place with the WCP codec of code: wire data to
// its object (toModel) or the object to wire data. Members of the other form
// or missing stay as they are.
int32_t ConvertAddressMember(KVTypeRef dictionary, const char *key, uint32_t code, bool toModel) {
  KVTypeRef value = Member(dictionary, key);
  if (value == nullptr) return 0;
  KVOwned converted;
  int32_t err = 0;
  if (toModel) {
    if (!KVIsData(value)) return 0;
    err = WCP_CreateValueFromWire(code, KVDataGetBytePtr(value), static_cast<size_t>(KVDataGetLength(value)),
                                  kWCPBigEndian, converted.out());
  } else {
    if (!KVIsString(value)) return 0;
    KVDataRef data = nullptr;
    err = WCP_CreateWireFromValue(code, value, kWCPBigEndian, &data);
    *converted.out() = data;
  }
  // Tested after the new data was handed to its owner, so whatever the encoder returned is
  // released on the error path too.
  if (err != 0) return err;
  return SetMember(dictionary, key, converted.get());
}

// raCr between data (device) and text (model).
int32_t ConvertSecretMember(KVTypeRef dictionary, bool toModel) {
  KVTypeRef value = Member(dictionary, "raCr");
  KVTypeID from = toModel ? kKVDataTypeID : kKVStringTypeID;
  // The null test has to come first, since the type is then read from the value. A raCr of any
  // other type than the expected source is left alone, so one already converted passes unchanged.
  if (value == nullptr || KVGetTypeID(value) != from) return 0;
  KVOwned converted;
  int32_t err = ConvertValueType(C("raCr"), value, toModel ? kKVStringTypeID : kKVDataTypeID, converted.out());
  if (err != 0) return err;
  return SetMember(dictionary, "raCr", converted.get());
}

// raI1 and raI2: "0.0.0.0" on the device, empty text in the model.
int32_t ConvertUnsetAddress(KVTypeRef dictionary, const char *key, bool toModel) {
  KVTypeRef value = Member(dictionary, key);
  if (!KVIsString(value)) return 0;
  const char *text = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  if (text == nullptr) return 0;
  if (toModel ? strcmp(text, kUnsetIPv4Text) != 0 : text[0] != '\0') return 0;
  KVOwned replaced(KVStringCreateWithCString(nullptr, toModel ? "" : kUnsetIPv4Text, kKVStringEncodingUTF8));
  if (replaced.get() == nullptr) return kNoMemoryErr;
  return SetMember(dictionary, key, replaced.get());
}

// Each dictionary entry of the radio's array member through convert.
template <typename Convert>
int32_t ConvertEntries(KVTypeRef radio, const char *key, Convert convert) {
  // A missing array counts as nothing to do, and entries that are no dictionaries are skipped.
  // After an error the earlier entries stay converted, which is harmless because ConvertWiFi
  // discards its copy.
  KVTypeRef entries = Member(radio, key);
  if (!KVIsArray(entries)) return 0;
  int32_t count = KVArrayGetCount(entries);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries, i);
    if (!KVIsDictionary(entry)) continue;
    int32_t err = convert(entry);
    if (err != 0) return err;
  }
  return 0;
}

// The radios of a WiFi copy converted in place.
int32_t ConvertRadios(BaseStation *station, KVTypeRef wifi, bool toModel) {
  // A value without a radios array is not an error; ConvertWiFi then returns a plain copy.
  KVTypeRef radios = KVIsDictionary(wifi) ? Member(wifi, "radios") : nullptr;
  if (!KVIsArray(radios)) return 0;
  int32_t count = KVArrayGetCount(radios);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef radio = KVArrayGetValueAtIndex(radios, i);
    // Stricter than ConvertEntries: a radio that is no dictionary fails the whole conversion.
    if (!KVIsDictionary(radio)) return kBadArgumentErr;
    int32_t err = ConvertAddressMember(radio, "raMA", C("raMA"), toModel);
    if (err != 0) return err;
    // Raised when a decoded radio has a text raMO, and not cleared here. Encoding passes no
    // station, so it cannot raise the flag.
    if (toModel && station != nullptr && KVIsString(Member(radio, "raMO"))) {
      station->refreshRadioAddress = true;
    }
    if ((err = ConvertSecretMember(radio, toModel)) != 0) return err;
    if ((err = ConvertUnsetAddress(radio, "raI1", toModel)) != 0) return err;
    if ((err = ConvertUnsetAddress(radio, "raI2", toModel)) != 0) return err;
    err = ConvertEntries(radio, "legacywds", [toModel](KVTypeRef entry) {
      // PeerMAC is a dictionary key, not a property code, so its address borrows the codec of
      // raMA.
      return ConvertAddressMember(entry, "PeerMAC", C("raMA"), toModel);
    });
    if (err != 0) return err;
    err = ConvertEntries(radio, "vaps", [toModel](KVTypeRef entry) { return ConvertSecretMember(entry, toModel); });
    if (err != 0) return err;
  }
  return 0;
}

int32_t ConvertWiFi(BaseStation *station, KVTypeRef value, bool toModel, KVTypeRef *outValue) {
  // A copy: the caller's object is never changed.
  KVOwned copy;
  // The copy must be deep because the radios and their entries are changed in place; a shallow one
  // would share them with the caller. A failure midway just drops the half-converted copy.
  if (KVLCreateDeepCopy(value, copy.out()) != 0) return kObjectErr;
  int32_t err = ConvertRadios(station, copy.get(), toModel);
  if (err != 0) return err;
  *outValue = copy.release();
  return 0;
}

// ---- Prof ----

// The profile list goes to stations without bpli and into configuration files
// as XML, so one without an XML form (a date outside the calendar, a text XML
// cannot carry, a key that is not a string) is refused when it arrives rather
// than when it is written: the XML writer's error.
int32_t CheckXMLForm(KVTypeRef object) {
  KVDataRef text = nullptr;
  int32_t err = KVLXMLWriteData(nullptr, object, &text);
  if (text != nullptr) KVRelease(text);
  return err;
}

// Accepts four forms in turn: a ready dictionary, empty data for an empty dictionary, compressed
// XML, and the binary form. Successful decompression settles the choice, so bytes that unpack but
// do not read as XML are not tried as binary.
int32_t DecodeProfiles(BaseStation &station, KVTypeRef value, KVTypeRef *outValue) {
  if (KVIsDictionary(value)) {
    *outValue = KVRetain(value);
    station.profilesDecoded = true;
    return 0;
  }
  if (!KVIsData(value)) return kForeignValueErr;
  size_t length = static_cast<size_t>(KVDataGetLength(value));
  const uint8_t *bytes = KVDataGetBytePtr(value);
  KVTypeRef object = nullptr;
  if (length == 0) {
    object = KVDictionaryCreateStandard();
  } else {
    uint8_t *unpacked = nullptr;
    size_t unpackedLength = 0;
    if (DecompressBytes(bytes, length, &unpacked, &unpackedLength) == 0) {
      KVLXMLReadBytes(nullptr, unpacked, unpackedLength, &object);
      free(unpacked);
    } else if (KVBinaryRead(nullptr, bytes, length, &object) == 0) {
      // Needed for the binary form alone, as the other branch has just read its object from XML.
      // The object has no owner here, hence the release by hand on error.
      int32_t err = CheckXMLForm(object);
      if (err != 0) {
        KVRelease(object);
        return err;
      }
    }
  }
  // The readers' failures meet here: an object none of them set is still null. profilesDecoded is
  // raised below this point, so a failed decode leaves it alone.
  if (object == nullptr) return kNoMemoryErr;
  *outValue = object;
  station.profilesDecoded = true;
  return 0;
}

// Works on a copy because members may be removed before writing. The station's capability bpli
// selects the binary form; without it the dictionary is written as XML and then compressed,
// matching what DecodeProfiles reads.
int32_t EncodeProfiles(BaseStation &station, KVTypeRef value, KVTypeRef *outValue) {
  if (!KVIsDictionary(value)) return kNotFoundErr;
  KVOwned copy;
  if (KVLCreateDeepCopy(value, copy.out()) != 0) return kNoMemoryErr;
  // A changed list is sent whole and skips the rsPr test. The flag is read here but not reset.
  if (!station.profilesChanged) {
    // Only the restore profile goes to the station.
    if (!station.HasCapability(C("rsPr"))) return kNotPermittedErr;
    if (RemoveMember(copy.get(), "profiles") != 0 || RemoveMember(copy.get(), "currentProfile") != 0) {
      return kNoMemoryErr;
    }
  }
  KVDataRef data = nullptr;
  if (station.HasCapability(C("bpli"))) {
    if (KVBinaryWrite(nullptr, copy.get(), &data) != 0) return kNoMemoryErr;
    *outValue = data;
    return 0;
  }
  if (KVLXMLWriteData(nullptr, copy.get(), &data) != 0) return kNoMemoryErr;
  // Takes over the XML so that it is released on each return below, including a failed
  // compression.
  KVOwned text(data);
  uint8_t *packed = nullptr;
  size_t packedLength = 0;
  if (CompressBytes(KVDataGetBytePtr(text.get()), static_cast<size_t>(KVDataGetLength(text.get())), &packed,
                    &packedLength) != 0) {
    return kNoMemoryErr;
  }
  KVDataRef result = KVDataCreate(nullptr, packed, static_cast<int32_t>(packedLength));
  // Freed before the result is tested, so the packed buffer is released on both outcomes.
  free(packed);
  if (result == nullptr) return kNoMemoryErr;
  *outValue = result;
  return 0;
}

// ---- waCV ----

// Bits 8 to 11 carry the connection kind chosen in the program; the others
// are the station's and are kept from its value.
int32_t EncodeConnectionKind(BaseStation &station, KVTypeRef value, KVTypeRef *outValue) {
  int64_t chosen = 0;
  if (!KVIsNumber(value) || !KVNumberGetValue(value, kKVNumberSInt64Type, &chosen)) {
    return kSizeErr;
  }
  int32_t deviceWord = 0;
  // Read in device mode, because the bits to preserve are those the station reported, not those in
  // the model value.
  int32_t err = station.GetIntProperty(C("waCV"), &deviceWord, kModeDevice);
  if (err != 0) return err;
  auto device = static_cast<uint32_t>(deviceWord);
  auto word = static_cast<uint32_t>(chosen);
  uint32_t result = 0;
  // With a device word of 0x1304, choosing 0x400 gives 0x1404, choosing 0x900 gives 0x1904, and
  // choosing 0 gives 0x1304. Bit 0x400 wins when several are set, and 0x100 or 0x800 alone falls
  // to the last case. Each branch clears the bits of the other kinds before setting its own.
  if ((word & 0x400) != 0) {
    result = (device & ~0xb00u) | 0x400;
  } else if ((word & 0x100) != 0 && (word & 0x800) != 0) {
    result = (device & ~0x600u) | 0x900;
  } else {
    result = (device & ~0xc00u) | 0x300;
  }
  KVNumberRef number = nullptr;
  // Widened from unsigned, so a word with its top bit set goes out as a positive number:
  // 0x80000000 becomes 2147483648.
  if (KVLNumberCreate(nullptr, static_cast<int64_t>(result), &number) != 0) return kNoMemoryErr;
  *outValue = number;
  return 0;
}

}  // namespace

int32_t DecodeTableProperty(BaseStation &station, uint32_t code, KVTypeRef deviceValue, KVTypeRef *outValue) {
  if (deviceValue == nullptr || outValue == nullptr) return kBadArgumentErr;
  if (!IsTableProperty(code)) return kNotTableErr;
  if (IsPackedTable(code)) return DecodePackedTable(code, deviceValue, outValue);
  switch (code) {
    case C("WiFi"): return ConvertWiFi(&station, deviceValue, true, outValue);
    case C("Prof"): return DecodeProfiles(station, deviceValue, outValue);
    case C("6aut"): return ConvertValueType(code, deviceValue, kKVNumberTypeID, outValue);
    case C("raCr"): return ConvertValueType(code, deviceValue, kKVStringTypeID, outValue);
    case C("waCV"):
      // Passed on whole, station bits included; separating them is left to EncodeConnectionKind.
      // The extra reference lets the caller release the result as for other codes.
      if (!KVIsNumber(deviceValue)) return kSizeErr;
      *outValue = KVRetain(deviceValue);
      return 0;
    default: return kNotTableErr;
  }
}

int32_t EncodeTableProperty(BaseStation &station, uint32_t code, KVTypeRef modelValue, KVTypeRef *outValue) {
  if (modelValue == nullptr || outValue == nullptr) return kBadArgumentErr;
  if (!IsTableProperty(code)) return kNotTableErr;
  if (IsPackedTable(code)) return EncodePackedTable(code, modelValue, outValue);
  switch (code) {
    case C("WiFi"): return ConvertWiFi(nullptr, modelValue, false, outValue);
    case C("Prof"): return EncodeProfiles(station, modelValue, outValue);
    case C("6aut"): return ConvertValueType(code, modelValue, kKVBooleanTypeID, outValue);
    case C("raCr"): return ConvertValueType(code, modelValue, kKVDataTypeID, outValue);
    case C("waCV"): return EncodeConnectionKind(station, modelValue, outValue);
    default: return kNotTableErr;
  }
}

// Ownership of the result depends on *converted: true means a new object the caller must release,
// false a borrowed one it must not. The flag is cleared before anything can fail, so an error
// never asks for a release.
int32_t BaseStation::GetWireValue(uint32_t code, KVTypeRef *outValue, bool *converted, int32_t mode) {
  if (outValue == nullptr || converted == nullptr) return kBadArgumentErr;
  *converted = false;
  KVTypeRef value = nullptr;
  int32_t err = GetProperty(code, &value, mode);
  if (err != 0) return err;
  if (IsTableProperty(code)) {
    err = EncodeTableProperty(*this, code, value, outValue);
    if (err == 0) *converted = true;
    return err;
  }
  // Empty address texts go out as the zero address (static strings: borrowed
  // like the value itself).
  const WCPPropertyType *row = nullptr;
  // The type lookup runs just for empty texts. An empty text of a type other than the three below
  // goes out empty.
  if (KVIsString(value) && KVStringGetLength(value) == 0 && WCP_FindPropertyType(code, &row) == 0) {
    if (row->type == WCPValueType::IPv4Address) value = KVSTR("0.0.0.0");
    if (row->type == WCPValueType::MACAddress) value = KVSTR("00:00:00:00:00:00");
    if (row->type == WCPValueType::IPv6Address) value = KVSTR("::");
  }
  *outValue = value;
  return 0;
}

int32_t BaseStation::StoreConverted(uint32_t code, KVTypeRef deviceValue, int32_t mode) {
  // Held across decoding and storing, so the station flags a decode raises and the value itself
  // change under one hold of the lock.
  std::lock_guard hold(valuesLock);
  if (deviceValue == nullptr) return kBadArgumentErr;
  if (!IsTableProperty(code)) return SetProperty(code, deviceValue, mode);
  KVOwned decoded;
  int32_t err = DecodeTableProperty(*this, code, deviceValue, decoded.out());
  if (err == kForeignValueErr) return 0;
  if (err != 0) return err;
  return SetProperty(code, decoded.get(), mode);
}
