// The assistant's questions about this computer's wireless interface, and
// the answers of a computer without one.
#include "assistant/sheet/wendock_assistant.h"
#include "assistant/sheet/wireless_answers.h"
#include "station/model/base_station.h"

bool WirelessAnswers::IsWirelessInterfaceName(const std::string &) const { return false; }
void WirelessAnswers::ScanWirelessNetworks() {}
bool WirelessAnswers::ComputerSupportsWPA2() const { return false; }
bool WirelessAnswers::ComputerSupportsAES() const { return false; }
std::vector<std::unique_ptr<BaseStation>> WirelessAnswers::ListScannedNetworks() const { return {}; }
std::unique_ptr<BaseStation> WirelessAnswers::FindScannedNetworkByName(const std::string &) const {
  return nullptr;
}
int32_t WirelessAnswers::GetComputerWirelessMAC(uint8_t[6]) const { return kNotFoundErr; }

void WendockAssistant::SetWirelessAnswers(WirelessAnswers *answers) { wirelessAnswers_ = answers; }

WirelessAnswers &WendockAssistant::Wireless() const {
  static WirelessAnswers none;
  return wirelessAnswers_ ? *wirelessAnswers_ : none;
}

bool WendockAssistant::ComputerSupportsWPA2() const { return Wireless().ComputerSupportsWPA2(); }
bool WendockAssistant::ComputerSupportsAES() const { return Wireless().ComputerSupportsAES(); }

std::vector<std::unique_ptr<BaseStation>> WendockAssistant::ListScannedNetworks() const {
  return Wireless().ListScannedNetworks();
}

std::unique_ptr<BaseStation> WendockAssistant::FindScannedNetworkByName(const std::string &name) const {
  return Wireless().FindScannedNetworkByName(name);
}

int32_t WendockAssistant::GetComputerWirelessMAC(uint8_t mac[6]) const {
  return Wireless().GetComputerWirelessMAC(mac);
}
