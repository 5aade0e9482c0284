// A computer whose wireless interface is wlan0, for the tests of what the
// assistant does with stations reached over it.
#pragma once

#include <string>

#include "assistant/sheet/wireless_answers.h"

class WlanZero : public WirelessAnswers {
 public:
  bool IsWirelessInterfaceName(const std::string &name) const override { return name == "wlan0"; }
};
