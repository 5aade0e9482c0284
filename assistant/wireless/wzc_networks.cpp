// Network records of the Wireless Zero Configuration library to and from the
// assistant's structures.
#include "assistant/wireless/wzc_networks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/ui_string.h"

namespace {

// Converts between the byte records of the service and the assistant's structures, field by field
// at the offsets in wzc_config. WZCReadRecordList checks a list block and gives a view into it;
// the record functions then work on one record each, and WZCRecordFromSettings goes the other way.
// SSID and key lengths are checked against the capacity of their field before the bytes are
// copied. Nothing is kept between calls.
constexpr DWORD kHighestLowBandMHz = 2500;
constexpr DWORD kLargestMHzThousands = 10;

// The length check keeps the read inside the record's SSID field. The stored length decides where
// the SSID ends, so a zero byte within it does not cut it short.
DWORD RecordSSIDBytes(const BYTE *record, std::string *bytes) {
  DWORD length = WzcReadDword(record, wzc_config::kSSIDLength);
  if (length > wzc_config::kSSIDCapacity) return ERROR_BAD_ENVIRONMENT;
  bytes->assign(reinterpret_cast<const char *>(record + wzc_config::kSSID), length);
  return ERROR_SUCCESS;
}

}  // namespace

DWORD WZCBandFromFrequency(DWORD value) {
  // The integer division tells the unit: 2437 / 1000 is 2, so 2437 stays as MHz; 2437000 / 1000 is
  // 2437, over 10, so it was kHz and becomes 2437 MHz. Values up to 10999 count as MHz.
  DWORD mhz = value / 1000 <= kLargestMHzThousands ? value : value / 1000;
  return mhz <= kHighestLowBandMHz ? 2 : 5;
}

DWORD WZCReadRecordList(RAW_DATA item, DWORD stride, WZCRecordList *list) {
  *list = WZCRecordList{nullptr, 0, stride};
  // Without a block the list is empty, whatever length the item states.
  if (item.pData == 0) return ERROR_SUCCESS;
  if (item.dwDataLen < wzc_config::kListHeader) return ERROR_INVALID_DATA;
  const BYTE *block = WzcMemory_Get(item.pData, item.dwDataLen);
  if (block == nullptr) return ERROR_INVALID_DATA;
  DWORD count = WzcReadDword(block, 0);
  // The product is taken in 64 bits so that a huge count cannot wrap and pass, and the header
  // check above keeps the subtraction from going below zero.
  if (uint64_t{count} * stride > item.dwDataLen - wzc_config::kListHeader) return ERROR_INVALID_DATA;
  // The records are not copied, so the list is valid only while the service's block is.
  list->records = block + wzc_config::kListHeader;
  list->count = count;
  return ERROR_SUCCESS;
}

DWORD WZCRecordSSID(const BYTE *record, WCHAR (&ssid)[kWZCSSIDCharacters + 1]) {
  std::string bytes;
  DWORD err = RecordSSIDBytes(record, &bytes);
  if (err != ERROR_SUCCESS) return err;
  // UTF-8 never needs more UTF-16 units than it has bytes.
  std::u16string text = Utf8ToUtf16(bytes);
  // Clearing the whole array supplies the terminator: a text of 32 units fills all but the last
  // element, which stays zero.
  memset(ssid, 0, sizeof ssid);
  memcpy(ssid, text.data(), std::min(text.size(), kWZCSSIDCharacters) * sizeof(WCHAR));
  return ERROR_SUCCESS;
}

DWORD WZCVisibleNetworkFromRecord(const BYTE *record, VisibleNetwork *network) {
  *network = VisibleNetwork{};
  DWORD err = WZCRecordSSID(record, network->ssid);
  if (err != ERROR_SUCCESS) return err;
  network->privacy = WzcReadDword(record, wzc_config::kPrivacy);
  network->rssi = WzcReadDword(record, wzc_config::kRSSI);
  network->infrastructureMode = WzcReadDword(record, wzc_config::kInfrastructureMode);
  network->authenticationMode = WzcReadDword(record, wzc_config::kAuthenticationMode);
  memcpy(network->bssid, record + wzc_config::kMacAddress, sizeof network->bssid);
  network->band = WZCBandFromFrequency(WzcReadDword(record, wzc_config::kDSFrequency));
  return ERROR_SUCCESS;
}

DWORD WZCSettingsFromRecord(const BYTE *record, WZCNetworkSettings *settings) {
  *settings = WZCNetworkSettings{};
  DWORD keyLength = WzcReadDword(record, wzc_config::kKeyLength);
  // Both error returns leave the settings zeroed, since nothing is filled in until the key length
  // and the SSID have passed.
  if (keyLength > wzc_config::kKeyCapacity) return ERROR_BAD_ENVIRONMENT;
  DWORD err = WZCRecordSSID(record, settings->ssid);
  if (err != ERROR_SUCCESS) return err;
  settings->length = kWZCNetworkSettingsSize;
  settings->controlFlags = WzcReadDword(record, wzc_config::kControlFlags);
  settings->privacy = WzcReadDword(record, wzc_config::kPrivacy);
  settings->rssi = WzcReadDword(record, wzc_config::kRSSI);
  settings->infrastructureMode = WzcReadDword(record, wzc_config::kInfrastructureMode);
  settings->authenticationMode = WzcReadDword(record, wzc_config::kAuthenticationMode);
  settings->keyIndex = WzcReadDword(record, wzc_config::kKeyIndex);
  settings->keyLength = keyLength;
  memcpy(settings->keyMaterial, record + wzc_config::kKeyMaterial, keyLength);
  memcpy(settings->macAddress, record + wzc_config::kMacAddress, sizeof settings->macAddress);
  return ERROR_SUCCESS;
}

// The name stored is the ssid argument, null counting as empty; settings.ssid is not read. Both
// length checks come before the record is touched. The size must cover every field written here,
// as it is not checked.
DWORD WZCRecordFromSettings(const WCHAR *ssid, const WZCNetworkSettings &settings, BYTE *record, DWORD size) {
  if (settings.keyLength > wzc_config::kKeyCapacity) return ERROR_INVALID_PARAMETER;
  std::string bytes = Utf16ToUtf8(ssid != nullptr ? std::u16string_view(ssid) : std::u16string_view());
  // The limit is on UTF-8 bytes, not characters: 11 characters of three bytes each make 33 bytes
  // and are refused.
  if (bytes.size() > wzc_config::kSSIDCapacity) return ERROR_BAD_ENVIRONMENT;
  memset(record, 0, size);
  WzcWriteDword(record, wzc_config::kLength, size);
  WzcWriteDword(record, wzc_config::kAuthenticationMode, settings.authenticationMode);
  WzcWriteDword(record, wzc_config::kControlFlags, settings.controlFlags);
  WzcWriteDword(record, wzc_config::kInfrastructureMode, settings.infrastructureMode);
  WzcWriteDword(record, wzc_config::kKeyIndex, settings.keyIndex);
  WzcWriteDword(record, wzc_config::kKeyLength, settings.keyLength);
  WzcWriteDword(record, wzc_config::kPrivacy, settings.privacy);
  WzcWriteDword(record, wzc_config::kRSSI, settings.rssi);
  memcpy(record + wzc_config::kMacAddress, settings.macAddress, sizeof settings.macAddress);
  memcpy(record + wzc_config::kKeyMaterial, settings.keyMaterial, settings.keyLength);
  WzcWriteDword(record, wzc_config::kSSIDLength, static_cast<DWORD>(bytes.size()));
  memcpy(record + wzc_config::kSSID, bytes.data(), bytes.size());
  return ERROR_SUCCESS;
}
