// Storing the address properties edited in parts: a host octet after a
// network prefix, or an address composed from the network popup and octet
// fields.
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_ipv4_text.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/layout/layout_property_paths.h"
#include "core/base/four_char_code.h"
#include "station/common/station_errors.h"
#include "station/session/base_station_config_win.h"

using four_char_codes::C;

namespace {

constexpr uint32_t kLastOctetMask = 0xFF;
constexpr uint32_t kThirdOctetMask = 0xFF00;
// The guest network's router is host 2 of its network.
constexpr char kGuestRouterHost[] = "2";

// An octet typed into a field: one to three digits, at most 255.
bool TypedOctet(const CWnd *field, uint32_t *octet) {
  if (field == nullptr) return false;
  CString typed;
  field->GetWindowText(typed);
  std::string text = typed.ToUtf8();
  // Checking length and digits first means stoul can neither throw nor overflow: "300" gets past
  // this test and is refused by the 255 limit below.
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  uint32_t value = static_cast<uint32_t>(std::stoul(text));
  if (value > kLastOctetMask) return false;
  *octet = value;
  return true;
}

}  // namespace

int32_t WDLayoutManager::StoreIPv4HostProperty(uint32_t code) {
  if (session_ == nullptr) return kBadArgumentErr;
  std::string name = NameForCode(code);
  std::string own, range;
  int32_t err = session_->GetStringAtPath(name.c_str(), &own);
  if (err != 0) return err;
  if (own.empty() || code == C("nDMZ")) {
    err = session_->GetStringAtPath(SiblingKeyPath(name, C("dhBg")).c_str(), &range);
    if (err != 0) return err;
  }
  uint32_t address = 0;
  if (own.empty()) {
    if (!ParseIPv4Text(range, &address)) return kNotConvertibleErr;
  } else {
    if (!ParseIPv4Text(own, &address)) return kNotConvertibleErr;
    uint32_t rangeAddress = 0;
    // The default host follows the network of the DHCP range.
    if (code == C("nDMZ") && ParseIPv4Text(range, &rangeAddress) &&
        (address & ~kLastOctetMask) != (rangeAddress & ~kLastOctetMask)) {
      address = (rangeAddress & ~kLastOctetMask) | (address & kLastOctetMask);
    }
  }
  uint32_t typed = 0;
  if (!TypedOctet(ControlById(code), &typed)) return kNotConvertibleErr;
  if (code == C("bsGD"))
    address = (address & ~(kThirdOctetMask | kLastOctetMask)) | (typed << 8);
  else
    address = (address & ~kLastOctetMask) | typed;
  return session_->SetStringAtPath(name.c_str(), IPv4Text(address).c_str());
}

uint32_t WDLayoutManager::ComposeIPv4Address(uint32_t code) {
  if (parent_ == nullptr) return 0;
  auto textOf = [this](UINT id, std::string *text) {
    CWnd *control = parent_->GetDlgItem(id);
    if (control == nullptr) return false;
    CString typed;
    control->GetWindowText(typed);
    *text = typed.ToUtf8();
    return true;
  };
  std::string composed, network, third, host;
  if (code == C("bsGD")) {
    if (!textOf(kGuestNetworkPopupId, &network) || !textOf(kGuestThirdOctetId, &third)) return 0;
    // Popup 172.16 and third octet 42 give 172.16.42.2.
    composed = network + "." + third + "." + kGuestRouterHost;
  } else if (code == C("dhBg")) {
    int32_t sharing = 0;
    if (session_ == nullptr ||
        session_->GetIntAtPath(SiblingKeyPath(NameForCode(code), C("bsRM")).c_str(), &sharing) != 0) {
      return 0;
    }
    // With bsRM at 0 the address is spread over popup, third octet and host field, which are found
    // by their fixed ids. Otherwise the prefix text already ends in a period, as AddIPv4HostFields
    // writes it: "10.0.1." and 20 give 10.0.1.20.
    if (sharing == 0) {
      if (!textOf(kDHCPNetworkPopupId, &network) || !textOf(kDHCPThirdOctetId, &third) ||
          !textOf(kDHCPHostId, &host)) {
        return 0;
      }
      composed = network + "." + third + "." + host;
    } else {
      CWnd *prefix = FindCompanionForCode(code, kIPv4NetworkSuffix);
      if (prefix == nullptr || !textOf(code, &host)) return 0;
      CString prefixText;
      prefix->GetWindowText(prefixText);
      composed = prefixText.ToUtf8() + host;
    }
  } else if (code == C("dhEn") || code == C("nDMZ")) {
    CWnd *prefix = FindCompanionForCode(code, kIPv4NetworkSuffix);
    if (prefix == nullptr || !textOf(kDHCPHostId, &host)) return 0;
    CString prefixText;
    prefix->GetWindowText(prefixText);
    composed = prefixText.ToUtf8() + host;
  } else {
    return 0;
  }
  uint32_t address = 0;
  return ParseIPv4Text(composed, &address) ? address : 0;
}

// Codes other than bsGD return 0 without storing, so a result of 0 doesn't prove that a value was
// written.
int32_t WDLayoutManager::StoreComposedIPv4Property(uint32_t code) {
  if (code != C("bsGD")) return 0;
  if (session_ == nullptr) return kBadArgumentErr;
  uint32_t address = ComposeIPv4Address(code);
  // Nothing typed that forms an address leaves the stored one as it was.
  if (address == 0) return kNotConvertibleErr;
  return session_->SetStringAtPath(NameForCode(code).c_str(), IPv4Text(address).c_str());
}
