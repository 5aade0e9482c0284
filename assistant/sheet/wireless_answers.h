// WirelessAnswers: what this computer's wireless interface tells the
// assistant and the pages, when set on the assistant in place of its
// clients' answers (tests do). The base answers "none": no wireless
// interface, no scan results, no WPA2 or AES. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/kv/kv_errors.h"

class BaseStation;

class WirelessAnswers {
 public:
  virtual ~WirelessAnswers() = default;

  // True for the name of one of this computer's wireless interfaces.
  virtual bool IsWirelessInterfaceName(const std::string &name) const;
  // Scans for wireless networks; the results are the next lists.
  virtual void ScanWirelessNetworks();
  virtual bool ComputerSupportsWPA2() const;
  virtual bool ComputerSupportsAES() const;
  // A scan record (a station model) per network of the last scan.
  virtual std::vector<std::unique_ptr<BaseStation>> ListScannedNetworks() const;
  // The scan record of the network of that name, or null.
  virtual std::unique_ptr<BaseStation> FindScannedNetworkByName(const std::string &name) const;
  // The MAC address of this computer's wireless interface; kNotFoundErr
  // without one.
  virtual int32_t GetComputerWirelessMAC(uint8_t mac[6]) const;
};
