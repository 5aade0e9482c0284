/*
 * Converts single MAC, port-map and printer records to dictionaries and back, with addresses and
 * ports as text. Numbers are handled in host order here; byte order is the caller's concern. A
 * printer dictionary also carries its raw record, so fields without a member of their own survive
 * the round trip. Failure is reported as false, and since members are set one after another, the
 * dictionary may then be partly filled.
 */
#include "station/model/table_records.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/text/ip_text.h"
#include "core/text/text_hex.h"
#include "core/text/text_numbers.h"
#include "core/text/text_utf8.h"
#include "station/model/base_station_internal.h"

namespace {

constexpr char kPeerMACKey[] = "PeerMAC";
constexpr char kDescriptionKey[] = "Description";
constexpr char kPrivateAddressKey[] = "PORT_MAP_PRIV_IP";
constexpr char kPrivatePortKey[] = "PORT_MAP_PRIV_PORT";
constexpr char kPublicPortKey[] = "PORT_MAP_PUB_PORT";
constexpr char kPrinterNameKey[] = "USB_PRINTER_NAME";
constexpr char kPrinterUniqueIdKey[] = "USB_PRINTER_UNIQUEID";
// Written on decoding but not read back: make, model and the plugged-in state return from the raw
// entry, so editing these members does not change the record.
constexpr char kPrinterMakeModelKey[] = "USB_PRINTER_MAKE_MODEL";
constexpr char kPrinterEntryKey[] = "USB_PRINTER_ENTRY";
constexpr char kPrinterPluggedInKey[] = "USB_PRINTER_PLUGGED_IN";

// Longest PeerMAC text handed to the parser; six two-digit groups with separators take 17
// characters.
constexpr size_t kMACTextLimit = 31;
constexpr size_t kPrinterUniqueIdOffset = 8;
constexpr size_t kPrinterNameOffset = 136;
// The fields from here on adjoin: 204 + 256 = 460 starts the model, and 460 + 256 = 716 is the
// plugged-in byte. Changing one size moves what follows.
constexpr size_t kPrinterMakeOffset = 204;
constexpr size_t kPrinterMakeSize = 256;
constexpr size_t kPrinterModelOffset = 460;
constexpr size_t kPrinterModelSize = 256;
constexpr size_t kPrinterPluggedInOffset = 716;

bool SetText(KVTypeRef dictionary, const char *key, const std::string &text) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVOwned value(CreateKeyString(text));
  return keyString.get() != nullptr && value.get() != nullptr &&
         KVDictionarySetValue(dictionary, keyString.get(), value.get()) == 0;
}

// Refusing a null value lets callers pass a freshly created object without testing it first.
bool SetObject(KVTypeRef dictionary, const char *key, KVTypeRef value) {
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return keyString.get() != nullptr && value != nullptr &&
         KVDictionarySetValue(dictionary, keyString.get(), value) == 0;
}

// Takes any value and gives null for one that is no dictionary, so the readers below need no check
// of their own. The result is borrowed.
KVTypeRef GetMember(KVTypeRef dictionary, const char *key) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  return keyString.get() == nullptr ? nullptr : KVDictionaryGetValue(dictionary, keyString.get());
}

// The UTF-8 text of a string member; false when it is missing or no string.
bool GetText(KVTypeRef dictionary, const char *key, std::string *text) {
  KVTypeRef value = GetMember(dictionary, key);
  if (!KVIsString(value)) return false;
  char *copy = nullptr;
  if (KVStringCopyUTF8(value, &copy) != 0) return false;
  // Copies up to the first NUL, so text behind an embedded one is dropped. On the false paths
  // above, the caller's string is left unchanged.
  text->assign(copy);
  free(copy);
  return true;
}

// A NUL-terminated field of the record; the whole field when it has no NUL.
std::string FieldText(const uint8_t *field, size_t size) {
  const char *text = reinterpret_cast<const char *>(field);
  return std::string(text, strnlen(text, size));
}

// Parses into 32 bits and checks the range before narrowing: "65535" passes, while "70000" is
// refused rather than becoming 4464. A refused text leaves *port as it was.
bool ParsePort(const std::string &text, uint16_t *port) {
  int32_t value = 0;
  if (TextToIntegerChecked(text.c_str(), text.size(), 10, &value) != 0 || value < 0 || value > UINT16_MAX) {
    return false;
  }
  *port = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

bool Settings_MakeMACEntry(const uint8_t mac[6], const char *description, KVTypeRef dictionary) {
  if (mac == nullptr || description == nullptr || dictionary == nullptr) return false;
  // Looks at no more than kMACDescriptionLength bytes, so a description of that length needs no
  // NUL.
  size_t length = strnlen(description, kMACDescriptionLength);
  length = UTF8TruncatedLength(description, length, kMACDescriptionLength);
  // Six pairs of digits, five separators and the NUL make 18 characters.
  char macText[3 * 6];
  MACAddressToText(mac, 6, macText);
  return SetText(dictionary, kDescriptionKey, std::string(description, length)) &&
         SetText(dictionary, kPeerMACKey, macText);
}

bool Settings_GetMACEntry(KVTypeRef dictionary, uint8_t mac[6], char *description, size_t size) {
  // Cleared before anything can fail, so the caller gets an empty text on failure and also when
  // the entry has no description, which is not an error.
  if (description != nullptr && size > 0) memset(description, 0, size);
  std::string macText;
  if (mac == nullptr || !GetText(dictionary, kPeerMACKey, &macText) || macText.size() > kMACTextLimit) {
    return false;
  }
  if (TextToMACAddress(macText.c_str(), macText.size(), 6, mac) != 0) return false;
  std::string text;
  if (description != nullptr && size > 0 && GetText(dictionary, kDescriptionKey, &text)) {
    // The limit of size - 1 keeps the last zero byte from the clearing above as the terminator.
    size_t length = UTF8TruncatedLength(text.data(), text.size(), size - 1);
    memcpy(description, text.data(), length);
  }
  return true;
}

bool Settings_PortMapRecordToRow(const PortMapRecord &record, KVTypeRef dictionary) {
  if (dictionary == nullptr) return false;
  char address[24];
  IPv4AddressToText(record.privateAddress, 0, address);
  return SetText(dictionary, kPrivateAddressKey, address) &&
         SetText(dictionary, kPrivatePortKey, std::to_string(record.privatePort)) &&
         SetText(dictionary, kPublicPortKey, std::to_string(record.publicPort));
}

// The address is required, the ports are not: one that is missing, empty or out of range keeps the
// value the caller put in the record. Nothing is written before the address has parsed.
bool Settings_RowToPortMapRecord(KVTypeRef dictionary, PortMapRecord *record) {
  if (record == nullptr) return false;
  std::string address;
  if (!GetText(dictionary, kPrivateAddressKey, &address)) return false;
  uint32_t parsed = 0;
  const char *end = nullptr;
  if (TextToIPv4Address(address.c_str(), kIPTextNoPort | kIPTextNoPrefix, &parsed, nullptr, nullptr, nullptr,
                        &end) != 0 ||
      *end != '\0') {
    return false;
  }
  record->privateAddress = parsed;
  std::string port;
  if (GetText(dictionary, kPrivatePortKey, &port) && !port.empty()) ParsePort(port, &record->privatePort);
  if (GetText(dictionary, kPublicPortKey, &port) && !port.empty()) ParsePort(port, &record->publicPort);
  return true;
}

bool Settings_PrinterRecordToDictionary(const uint8_t record[kPrinterRecordSize], KVTypeRef dictionary) {
  if (record == nullptr || dictionary == nullptr) return false;
  // Joined by a space even when a part is empty; two empty fields give a single space.
  std::string makeModel = FieldText(record + kPrinterMakeOffset, kPrinterMakeSize) + " " +
                          FieldText(record + kPrinterModelOffset, kPrinterModelSize);
  // Keeps the complete record, without which Settings_DictionaryToPrinterRecord refuses the
  // dictionary.
  KVOwned entry(KVDataCreate(nullptr, record, static_cast<int32_t>(kPrinterRecordSize)));
  return SetText(dictionary, kPrinterNameKey, FieldText(record + kPrinterNameOffset, kPrinterNameSize)) &&
         SetText(dictionary, kPrinterUniqueIdKey, FieldText(record + kPrinterUniqueIdOffset, kPrinterUniqueIdSize)) &&
         SetText(dictionary, kPrinterMakeModelKey, makeModel) && SetObject(dictionary, kPrinterEntryKey, entry.get()) &&
         SetObject(dictionary, kPrinterPluggedInKey,
                   record[kPrinterPluggedInOffset] != 0 ? kKVBooleanTrue : kKVBooleanFalse);
}

bool Settings_DictionaryToPrinterRecord(KVTypeRef dictionary, uint8_t record[kPrinterRecordSize]) {
  if (record == nullptr) return false;
  KVTypeRef entry = GetMember(dictionary, kPrinterEntryKey);
  // This and the length tests below run before the first write, so a false result leaves the
  // record unchanged. The + 1 reserves room for the NUL in both text fields.
  if (!KVIsData(entry) || KVDataGetLength(entry) != static_cast<int32_t>(kPrinterRecordSize)) {
    return false;
  }
  std::string name, uniqueId;
  if (!GetText(dictionary, kPrinterNameKey, &name) || !GetText(dictionary, kPrinterUniqueIdKey, &uniqueId) ||
      name.size() + 1 > kPrinterNameSize || uniqueId.size() + 1 > kPrinterUniqueIdSize) {
    return false;
  }
  // The raw entry goes in first as the base; copied later, it would overwrite the edited name and
  // id.
  memcpy(record, KVDataGetBytePtr(entry), kPrinterRecordSize);
  // The whole field is cleared because the new name may be shorter: "Office" written over
  // "Reception" would otherwise read "Officeion".
  memset(record + kPrinterNameOffset, 0, kPrinterNameSize);
  memcpy(record + kPrinterNameOffset, name.c_str(), name.size());
  memset(record + kPrinterUniqueIdOffset, 0, kPrinterUniqueIdSize);
  memcpy(record + kPrinterUniqueIdOffset, uniqueId.c_str(), uniqueId.size());
  return true;
}
