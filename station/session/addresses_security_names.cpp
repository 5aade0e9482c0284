// Address tests, free-address choice and default device names.
#include "station/session/addresses_security_names.h"

#include <arpa/inet.h>

#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/net/sock_addr.h"
#include "platform/net/net_arp.h"
#include "station/settings/device_names.h"
#include "station/common/station_errors.h"

using four_char_codes::C;

bool IsWPASecurityMode(int32_t mode) { return mode >= 4 && mode <= 8; }

bool IsPublicIPv4Address(uint32_t address) {
  if (address == 0 || address == 0xFFFFFFFF) return false;
  if ((address & 0xFFFF0000) == 0xA9FE0000) return false;
  // The address arrives in host order and is swapped to network order for this test.
  return !IsPrivateIPv4Address(htonl(address));
}

uint32_t ChooseUnusedIPv4Address(uint32_t rangeStart, uint32_t address, uint32_t mask) {
  uint32_t last = ((address & mask) | ~mask) - 1;
  uint32_t found = 0;
  if (address < last) {
    if (last - address > 32) {
      found = PickUnusedIPv4Address(address + 32, last);
      if (found == 0) found = PickUnusedIPv4Address(address + 1, address + 31);
    } else {
      found = PickUnusedIPv4Address(address + 1, last);
    }
  }
  // Also the first probe when the address is the last host or above it.
  if (found == 0) found = PickUnusedIPv4Address(rangeStart, address);
  return found;
}

int32_t GetDefaultDeviceName(BaseStation *station, KVTypeRef *outName) {
  if (station == nullptr || outName == nullptr) return kBadArgumentErr;
  *outName = nullptr;
  int32_t productId = 0;
  int32_t err = station->GetIntProperty(C("syWD"), &productId, kModeCurrent);
  if (err != 0) return err;
  if (productId == 0) return kBadArgumentErr;
  int32_t flags = 0;
  std::string networkName;
  static constexpr char kDefaultPrefix[] = "Corva Network ";
  // All three conditions must hold; a failed read of syFl or raNm only skips this attempt and is
  // not returned.
  if (station->GetIntProperty(C("syFl"), &flags, kModeCurrent) == 0 && (flags & 0x40) != 0 &&
      station->GetStringProperty(C("raNm"), &networkName, kModeCurrent) == 0 &&
      networkName.compare(0, sizeof kDefaultPrefix - 1, kDefaultPrefix) == 0) {
    // What follows the prefix is appended unchanged after three zero bytes, so an ending of a1b2c3
    // gives "00:00:00:a1b2c3".
    std::string macText = "00:00:00:" + networkName.substr(sizeof kDefaultPrefix - 1);
    KVTypeRef text = KVStringCreateWithCString(nullptr, macText.c_str(), kKVStringEncodingUTF8);
    if (text != nullptr) {
      Settings_MakeDefaultDeviceName(productId, text, outName);
      KVRelease(text);
    }
  }
  // Reached also when the network name matched but produced no device name.
  if (*outName == nullptr) {
    KVTypeRef mac = nullptr;
    if (station->GetProperty(C("raMA"), &mac, kModeCurrent) == 0) {
      Settings_MakeDefaultDeviceName(productId, mac, outName);
    }
  }
  return *outName != nullptr ? 0 : kNoTextErr;
}
