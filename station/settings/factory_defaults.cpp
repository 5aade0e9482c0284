/*
 * Builds a dictionary of default settings fitted to one station. The network name comes from its
 * MAC address, the radio mode from its capabilities and the LAN address from the start of its DHCP
 * range, so those properties must be readable beforehand. The station itself is only read, and the
 * caller gets the dictionary only when every step succeeded.
 */
#include "station/settings/factory_defaults.h"

#include <cctype>
#include <string>

#include "core/base/four_char_code.h"
#include "core/format/format.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/text/ip_text.h"
#include "station/common/station_errors.h"
#include "station/model/base_station_internal.h"
#include "station/model/key_paths.h"

namespace {

using four_char_codes::C;

constexpr size_t kMACTextLength = 17;
constexpr int32_t kBothBandsAutomatic = 0x50006;
constexpr int32_t kRadioMode80211n = 6;
constexpr int32_t kRadioModeDefault = 2;
constexpr int32_t kConnectionVersion = 0x300;
constexpr uint32_t kDWDSRelayBit = 0x2;

// The text of a string property; kNoTextErr for a value of another class.
int32_t GetText(BaseStation &station, uint32_t code, std::string *text) {
  KVTypeRef value = nullptr;
  int32_t err = station.GetProperty(code, &value, kModeCurrent);
  if (err != 0) return err;
  const char *chars = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
  if (chars == nullptr) return kNoTextErr;
  text->assign(chars);
  return 0;
}

int32_t AddDefaults(BaseStation &station, KVTypeRef defaults) {
  std::string mac;
  int32_t err = GetText(station, C("raMA"), &mac);
  if (err != 0) return err;
  // The fixed positions below rely on this length: six pairs of digits with five separators. For
  // 00:11:22:AA:BB:CC, positions 9, 10, 12, 13, 15 and 16 give "Corva Network aabbcc".
  if (mac.size() != kMACTextLength) return kTooShortErr;
  // The cast matters because tolower is undefined for negative char values.
  auto lower = [&mac](size_t i) { return tolower(static_cast<unsigned char>(mac[i])); };
  char name[32];
  FormatToBuffer(name, sizeof name, "Corva Network %c%c%c%c%c%c", lower(9), lower(10), lower(12), lower(13),
                 lower(15), lower(16));
  err = KVAppendFormatted(nullptr, defaults, "%kC=%s%kC=%i%kC=%i%kC=%i%kC=[]", C("raNm"), name,
                          C("bsNM"), 0, C("wdFl"), 0, C("bsAC"), 0,
                          C("wdLs"));
  if (err != 0) return err;

  if (station.HasCapability(C("DWDS")) && station.HasCapability(C("dwNC"))) {
    // The flags are read through the path for every radio but stored under the plain dwFl key.
    // Only bit 1 is cleared, so flags of 3 become 1.
    std::string path;
    MakeRadioKeyPath(&path, kEveryRadio, C("dwFl"));
    int32_t flags = 0;
    err = station.GetIntAtPath(path.c_str(), &flags, kModeCurrent);
    if (err != 0) return err;
    err = KVAppendFormatted(nullptr, defaults, "%kC=%i", C("dwFl"),
                            static_cast<int32_t>(static_cast<uint32_t>(flags) & ~kDWDSRelayBit));
    if (err != 0) return err;
  }

  // sbDB is tested first, so a station with both capabilities gets the both-bands value rather
  // than the 802.11n one.
  int32_t radioMode = kRadioModeDefault;
  if (station.HasCapability(C("sbDB"))) {
    radioMode = kBothBandsAutomatic;
  } else if (station.HasCapability(C("802n"))) {
    radioMode = kRadioMode80211n;
  }
  // A bsIC of 1 is kConnectEthernet.
  err = KVAppendFormatted(nullptr, defaults, "%kC=%i%kC=%i%kC=%i%kC=%i", C("bs8M"), radioMode,
                          C("bsRM"), 0, C("bsIC"), 1, C("waCV"),
                          kConnectionVersion);
  if (err != 0) return err;

  std::string firstAddress;
  err = GetText(station, C("dhBg"), &firstAddress);
  if (err != 0) return err;
  uint32_t address = 0;
  err = TextToIPv4Address(firstAddress.c_str(), 0, &address, nullptr, nullptr, nullptr, nullptr);
  if (err != 0) return err;
  char lanAddress[32];
  IPv4AddressToText(address - 1, 0, lanAddress);
  return KVAppendFormatted(nullptr, defaults, "%kC=%s", C("laIP"), lanAddress);
}

}  // namespace

int32_t Settings_CreateFactoryDefaults(BaseStation *station, KVTypeRef *outDefaults) {
  if (station == nullptr || outDefaults == nullptr) return kBadArgumentErr;
  // The owner frees a partly filled dictionary on the error returns; release hands it over at the
  // end, so *outDefaults is untouched on failure.
  KVOwned defaults(KVDictionaryCreateStandard());
  if (defaults.get() == nullptr) return kObjectErr;
  int32_t err = AddDefaults(*station, defaults.get());
  if (err != 0) return err;
  *outDefaults = defaults.release();
  return 0;
}
