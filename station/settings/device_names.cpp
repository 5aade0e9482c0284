/*
 * Derives a device name from the product number and MAC address, and a DNS host name from a given
 * name. The host name falls back on the device name when the given one leaves an empty label, so
 * both share the label conversion. Strings handed out are new and belong to the caller.
 */
#include "station/settings/device_names.h"

#include <cstdlib>
#include <cstring>

#include "core/base/four_char_code.h"
#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/text/text_hex.h"
#include "core/text/text_names.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"

namespace {

using four_char_codes::C;

bool IsHoardboxProduct(int32_t productId) {
  return productId == 106 || productId == 109 || productId == 113;
}

// A new string of the text's DNS label, or null when the label is empty.
KVTypeRef CreateLabel(const char *text) {
  char label[kDNSLabelSize];
  NameToDNSLabel(text, label);
  return label[0] == '\0' ? nullptr : CreateKeyString(label);
}

}  // namespace

void Settings_MakeDefaultDeviceName(int32_t productId, KVTypeRef macText, KVTypeRef *outName) {
  if (outName == nullptr) return;
  const char *text = KVStringGetCStringPtr(macText, kKVStringEncodingUTF8);
  if (text == nullptr || text[0] == '\0') return;
  uint8_t mac[6];
  // Each early return leaves *outName untouched, so a caller should set it to null first to be
  // able to tell that no name was made.
  if (TextToMACAddress(text, strlen(text), sizeof mac, mac) != 0) return;
  char name[64];
  // Product 106 with 00:11:22:AA:BB:CC gives "Hoardbox aabbcc".
  FormatToBuffer(name, sizeof name, "%s %02x%02x%02x",
                 IsHoardboxProduct(productId) ? "Hoardbox" : "Base Station", mac[3], mac[4], mac[5]);
  KVTypeRef made = CreateKeyString(name);
  if (made != nullptr) *outName = made;
}

int32_t Settings_MakeHostName(BaseStation *station, KVTypeRef name, KVTypeRef *outName) {
  if (station == nullptr || name == nullptr || outName == nullptr) return kBadArgumentErr;
  const char *text = nullptr;
  char *toFree = nullptr;
  int32_t err = KVStringGetUTF8Text(name, &text, &toFree);
  if (err != 0) return err;
  KVTypeRef label = CreateLabel(text);
  // Freed only after the label is made, since text may point into this buffer.
  free(toFree);
  if (label == nullptr) {
    // The fallback reads the station only when it is needed, so a usable name succeeds even if
    // syWD or raMA cannot be read.
    int32_t productId = 0;
    err = station->GetIntProperty(C("syWD"), &productId, kModeCurrent);
    if (err != 0) return err;
    KVTypeRef mac = nullptr;
    err = station->GetProperty(C("raMA"), &mac, kModeCurrent);
    if (err != 0) return err;
    KVOwned deviceName;
    Settings_MakeDefaultDeviceName(productId, mac, deviceName.out());
    const char *deviceText = KVStringGetCStringPtr(deviceName.get(), kKVStringEncodingUTF8);
    if (deviceText != nullptr) label = CreateLabel(deviceText);
  }
  if (label == nullptr) return kNoTextErr;
  *outName = label;
  return 0;
}
