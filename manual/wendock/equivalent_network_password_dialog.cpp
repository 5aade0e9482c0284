/*
 * Fills a dialog with the forms of the wireless password that other devices may ask for: the
 * password itself, its characters, or the key in hex. OnInitDialog reads the guest network first,
 * because the main network's labels depend on whether a guest is shown, then adds the main block
 * for the security mode and the guest block last. Blocks are laid out from top to bottom as they
 * are read, so a failed read leaves the earlier ones in place and ends the content there.
 */
#include "manual/wendock/equivalent_network_password_dialog.h"

#include "app/controls/control_access.h"
#include "app/display/product_names.h"
#include "app/layout/layout_manager.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/crypto/pbkdf2.h"
#include "core/kv/kv_data.h"
#include "manual/wendock/wireless_sub_page.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr int32_t kBesideIcon = 12;
constexpr int32_t kBlockSpace = 12;
constexpr int32_t kLabelToValue = 8;
constexpr size_t kDigitsPerRow = 32;
// A WPA password of 64 characters is already the key in hex, so it is not shown as a password too.
constexpr size_t kRawKeyLength = 64;
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kLastPrintable = 0x7E;

// Writes the high half of each byte first: 0xA5 becomes "A5", or "a5" when upper is false.
std::string Hex(const uint8_t *bytes, size_t size, bool upper) {
  static const char kLower[] = "0123456789abcdef";
  static const char kUpper[] = "0123456789ABCDEF";
  const char *digits = upper ? kUpper : kLower;
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    text += digits[bytes[i] >> 4];
    text += digits[bytes[i] & 0xF];
  }
  return text;
}

std::string Upper(std::string text) {
  for (char &c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

CString Text(const std::string &utf8) { return CString(utf8.c_str()); }

// The text found under key is a format that takes the network name.
CString WithName(const char *key, const std::string &networkName) {
  return FormatLocalized(GeneralText(key).GetString(), Text(networkName).GetString());
}

}  // namespace

EquivalentNetworkPasswordDialog::EquivalentNetworkPasswordDialog(CWnd *parent, BaseStationConfigWin *session)
    : LayoutManagerDialog(parent), session_(session) {}

EquivalentNetworkPasswordDialog::~EquivalentNetworkPasswordDialog() = default;

BOOL EquivalentNetworkPasswordDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  ArrangeOKCancel(true);
  if (session_ && Layout()) {
    GuestNetwork guest;
    bool added = false;
    // The guest block needs both earlier steps to succeed. added tells it whether a heading is
    // already there.
    if (ReadGuestNetwork(&guest) && AddMainNetwork(guest, &added) && guest.shown) AddGuestNetwork(guest, added);
  }
  if (CWnd *cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
  // Comes last, since the size depends on the blocks added above.
  FitDialogToLayout();
  return TRUE;
}

// Text starts 12 to the right of the icon: with the icon's right edge at 44, it starts at 56.
int32_t EquivalentNetworkPasswordDialog::TextLeft() const {
  return ControlRectInParent(GetDlgItem(IDC_LAYOUT_DIALOG_ICON)).right + kBesideIcon;
}

// ---- Blocks ----

void EquivalentNetworkPasswordDialog::AddHeading(const std::string &name, const char *key) {
  std::string heading;
  LocalizedStringWithProductName(session_, kGeneralTextsTable, CString(key), &heading);
  Layout()->AddTextBlockAt(name, Text(heading), TextLeft(), 0, false, false, false);
  Layout()->AddVerticalSpace(kBlockSpace);
}

void EquivalentNetworkPasswordDialog::AddLabel(const std::string &name, const CString &text, bool bold) {
  Layout()->AddTextBlockAt(name, text, TextLeft(), 0, false, bold, false);
  // The negative space pulls the value up towards its label, so that the two read as a pair.
  Layout()->AddVerticalSpace(-kLabelToValue);
}

void EquivalentNetworkPasswordDialog::AddValue(const std::string &name, const CString &text) {
  Layout()->AddTextBlockAt(name, text, TextLeft(), 0, false, false, false);
  Layout()->AddVerticalSpace(kBlockSpace);
}

// A 32-byte key has 64 hex digits and fills two rows of 32. The size test gives a shorter key an
// empty second row, as substr would throw for a start past the end.
void EquivalentNetworkPasswordDialog::AddKeyRows(const std::string &prefix, const std::string &hexKey) {
  std::string key = Upper(hexKey);
  Layout()->AddTextBlockAt(prefix + "PSK0To32", Text(key.substr(0, kDigitsPerRow)), TextLeft(), 0, false, false,
                           false);
  // The key's halves read as one value.
  Layout()->AddVerticalSpace(-kLabelToValue);
  AddValue(prefix + "PSK32To64", Text(key.size() > kDigitsPerRow ? key.substr(kDigitsPerRow, kDigitsPerRow) : ""));
}

// ---- Content ----

bool EquivalentNetworkPasswordDialog::ReadGuestNetwork(GuestNetwork *guest) {
  // True with guest->shown still false means there is no guest network to show, which is no error:
  // no capability, guest access off or unreadable, or a security mode outside the WPA range. False
  // means that a guest network is on but its name or password can't be read, and then the dialog
  // adds no blocks at all.
  bool enabled = false;
  int32_t security = 0;
  if (!session_->HasCapability(C("GstN")) ||
      session_->GetBoolAtPath(MakeRadioKeyPath(kEveryRadio, C("bsGE")).c_str(), enabled) != 0 || !enabled ||
      session_->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsGS")).c_str(), &security) != 0 ||
      security < kSecurityModeWPA || security > kSecurityModeWPA2) {
    return true;
  }
  if (session_->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsGN")).c_str(), &guest->name) != 0 ||
      session_->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsGP")).c_str(), &guest->password) != 0) {
    return false;
  }
  guest->shown = true;
  return true;
}

bool EquivalentNetworkPasswordDialog::AddMainNetwork(const GuestNetwork &guest, bool *added) {
  int32_t security = 0;
  // Modes not handled below add nothing and still return true, so a guest network can follow with
  // its own heading.
  if (session_->GetIntAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSM")).c_str(), &security) != 0) return false;
  if (security == kSecurityModeWEP40 || security == kSecurityModeWEP128) {
    *added = true;
    return AddWEPNetwork(security);
  }
  if (security >= kSecurityModeWPA && security <= kSecurityModeWPA2) {
    *added = true;
    return AddWPANetwork(guest);
  }
  if (security == kSecurityModeTSN) {
    *added = true;
    AddTSNNetwork();
  }
  return true;
}

bool EquivalentNetworkPasswordDialog::AddWEPNetwork(int32_t securityMode) {
  // The heading goes in before the reads, so it stays even when the key can't be made.
  AddHeading("equivWEPPW", "equivWEPPW");
  std::string password;
  BaseStation *station = BaseStationHandle_GetBaseStation(session_->GetHandle());
  std::vector<uint8_t> key;
  if (!station ||
      session_->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSK")).c_str(), &password) != 0 ||
      !station->MakeWirelessKey(MakeRadioKeyPath(kEveryRadio, C("bsSK")).c_str(), password.c_str(),
                                WirelessSecurityTypeFromSecurityMode(securityMode), &key)) {
    return false;
  }
  bool printable = true;
  // One byte outside 0x20 to 0x7E drops the character form, and the hex form is then the sole one
  // shown. The key "hello" appears both as text and as 68656C6C6F.
  for (uint8_t byte : key) printable &= byte >= kFirstPrintable && byte <= kLastPrintable;
  if (printable) {
    AddLabel("equivWEPASCII", GeneralText("equivWEPASCII"), true);
    AddValue("ASCIIPassword", Text(std::string(key.begin(), key.end())));
  }
  std::string hex = Hex(key.data(), key.size(), true);
  // A 13-byte key has 26 digits and stays on one line; the break comes in only above 32.
  if (hex.size() > kDigitsPerRow) hex = hex.substr(0, kDigitsPerRow) + "\n" + hex.substr(kDigitsPerRow);
  AddLabel("equivWEPHex", GeneralText("equivWEPHex"), true);
  AddValue("HexPassword", Text(hex));
  return true;
}

// Shows the 2.4 GHz radio's network, then the 5 GHz one when it has a name of its own. The name
// salts a WPA key, so the same password gives a different key under each name. A failure on the 5
// GHz part leaves the first rows shown but returns false, which also keeps the guest block out.
bool EquivalentNetworkPasswordDialog::AddWPANetwork(const GuestNetwork &guest) {
  BaseStationHandle *handle = session_->GetHandle();
  const int32_t radio = BaseStationHandle_Get2GHzRadioIndex(handle);
  bool separate5GHz = false;
  // bs5N is read just for stations with the sbDB capability; for others separate5GHz stays false.
  if (session_->HasCapability(C("sbDB")) && session_->GetBool(C("bs5N"), separate5GHz) != 0) return false;
  AddHeading("equivWPAPW", "equivWPAPW");
  std::string name;
  std::string password;
  if (session_->GetStringAtPath(MakeRadioKeyPath(radio, C("raNm")).c_str(), &name) != 0 ||
      session_->GetStringAtPath(MakeRadioKeyPath(radio, C("bsSK")).c_str(), &password) != 0) {
    return false;
  }
  if (CString(password.c_str()).GetLength() < static_cast<int>(kRawKeyLength)) {
    if (guest.shown) {
      AddLabel("equivWPAPasswordSSIDSpecific", WithName("equivWPAPasswordSSIDSpecific", name), false);
    } else {
      AddLabel("equivWPAPassword", GeneralText("equivWPAPassword"), true);
    }
    AddValue("Password", Text(password));
  }
  // Takes the key the station holds instead of computing it. A failed read, a value that is not
  // data and empty data all come back as an empty string, which the callers treat as failure.
  auto storedKey = [handle](int32_t radioIndex) {
    KVTypeRef value = nullptr;
    if (BaseStationHandle_GetValueAtPath(handle, MakeRadioKeyPath(radioIndex, C("raWE")).c_str(), &value) !=
            0 ||
        KVGetTypeID(value) != KVDataGetTypeID() || KVDataGetLength(value) <= 0) {
      return std::string();
    }
    return Hex(KVDataGetBytePtr(value), static_cast<size_t>(KVDataGetLength(value)), false);
  };
  std::string key = storedKey(radio);
  if (key.empty()) return false;
  // With more than one key in the dialog, the label has to say which network the key belongs to.
  if (separate5GHz || guest.shown) {
    AddLabel("equivWPAPSKSSIDSpecific", WithName("equivWPAPSKSSIDSpecific", name), false);
  } else {
    AddLabel("equivWPAPSK", GeneralText("equivWPAPSK"), true);
  }
  AddKeyRows("", key);
  if (!separate5GHz) return true;
  const int32_t radio5GHz = BaseStationHandle_Get5GHzRadioIndex(handle);
  std::string name5GHz;
  std::string key5GHz = storedKey(radio5GHz);
  if (key5GHz.empty() ||
      session_->GetStringAtPath(MakeRadioKeyPath(radio5GHz, C("raNm")).c_str(), &name5GHz) != 0) {
    return false;
  }
  AddLabel("5GHzEquivWPAPSKSSIDSpecific", WithName("equivWPAPSKSSIDSpecific", name5GHz), false);
  AddKeyRows("5GHz", key5GHz);
  return true;
}

void EquivalentNetworkPasswordDialog::AddTSNNetwork() {
  AddHeading("equivWPAPW", "equivWPAPW");
  std::string password;
  if (session_->GetStringAtPath(MakeRadioKeyPath(kEveryRadio, C("bsSK")).c_str(), &password) != 0 ||
      CString(password.c_str()).GetLength() != kTSNPasswordLength) {
    return;
  }
  AddLabel("equivTSNPassword", GeneralText("equivTSNPassword"), true);
  AddValue("Password", Text(password));
  AddLabel("equivWEPHex", GeneralText("equivWEPHex"), true);
  AddValue("HexPassword",
           Text(Hex(reinterpret_cast<const uint8_t *>(password.data()), password.size(), false)));
}

void EquivalentNetworkPasswordDialog::AddGuestNetwork(const GuestNetwork &guest, bool headingShown) {
  uint8_t key[kWPAKeyLength] = {};
  // The guest key is computed here from the password and the network name, unlike the main
  // network's stored key. It runs before anything is added, so a failure leaves no half-filled
  // block.
  if (WPAPassphraseToPSK(guest.password.data(), guest.password.size(), guest.name.data(), guest.name.size(), key) !=
      0) {
    return;
  }
  // Under a main block the guest rows share its heading; one is added here just when the main
  // network showed none.
  if (!headingShown) AddHeading("GuestNetEquivWPAPW", "equivWPAPW");
  AddLabel("GuestNetEquivWPAPasswordSSIDSpecific", WithName("equivWPAPasswordSSIDSpecific", guest.name), false);
  AddValue("GuestNetPassword", Text(guest.password));
  AddLabel("GuestNetEquivWPAPSKSSIDSpecific", WithName("equivWPAPSKSSIDSpecific", guest.name), false);
  AddKeyRows("GuestNet", Hex(key, sizeof key, true));
}
