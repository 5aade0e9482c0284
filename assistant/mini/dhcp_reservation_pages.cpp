/*
 * Two wizard pages that edit one reservation held in a settings dictionary. The name page stores
 * the description and the type on Next; the mapping page reads that type to choose its identifier
 * field, loads or proposes an address, and stores both on Finish. On each page UpdateButtons works
 * out whether the input is complete and leaves the answer in result, which the Next and Finish
 * handlers rely on. The type can change after the mapping page was built, so that page remembers
 * the type it shows and rebuilds when the two differ.
 */
#include "assistant/mini/dhcp_reservation_pages.h"

#include "app/layout/layout_ipv4_text.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/text/text_hex.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/model/table_conversions.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_RESERVE_ADDRESS_BY = 524;
constexpr UINT IDS_MAC_ADDRESS = 189;
constexpr UINT IDS_DHCP_CLIENT_ID = 523;
constexpr int32_t kMACLength = 6;
// Inclusive bounds of the last octet: 2 and 254 pass, 1 and 255 are refused.
constexpr uint32_t kFirstHost = 2;
constexpr uint32_t kLastHost = 254;

// Fails alike for a setting that cannot be read and for text that is not an IPv4 address.
bool ReadAddress(BaseStationConfigWin *session, uint32_t code, uint32_t *address) {
  std::string text;
  return session->GetString(code, text) == 0 && ParseIPv4Text(text, address);
}

}  // namespace

// ---- Name page ----

DHCPReservationsNamePage::DHCPReservationsNamePage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE) {}

uint32_t DHCPReservationsNamePage::GetPageCode() const {
  return C("DHNa");
}

uint32_t DHCPReservationsNamePage::GetNextPageCode() const {
  return C("DHMa");
}

bool DHCPReservationsNamePage::BuildLayout() {
  layout.Reset();
  layout.AddTextBlock("DHCPReservation.Name.Intro", true, false, false);
  AddControl(IDC_DHCP_RESERVATION_DESCRIPTION, "description", kMiniEditorTextField, kMiniTextFree);
  LoadTextControl(IDC_DHCP_RESERVATION_DESCRIPTION, "description");
  layout.AddVerticalSpace(10);
  layout.AddTextBlock("DHCPReservation.Name.Middle", true, false, false);
  CString groupLabel, byMACText, byClientIDText;
  groupLabel.LoadString(IDS_RESERVE_ADDRESS_BY);
  byMACText.LoadString(IDS_MAC_ADDRESS);
  byClientIDText.LoadString(IDS_DHCP_CLIENT_ID);
  layout.AddRadioGroup(groupLabel, {byMACText, byClientIDText},
                       {IDC_DHCP_RESERVATION_BY_MAC, IDC_DHCP_RESERVATION_BY_CLIENT_ID}, 0);
  // A new reservation is by MAC address; a stored one by its type.
  bool byMAC = true;
  if (owner && owner->settings && KVDictionaryGetCount(owner->settings) > 0) {
    // Any stored type other than kReservationByMAC selects the client-ID button.
    byMAC = SettingNumber("type") == kReservationByMAC;
  }
  // CheckRadioButton clears every button in the id range before it checks one, so the two ids have
  // to stay adjacent.
  CheckRadioButton(IDC_DHCP_RESERVATION_BY_MAC, IDC_DHCP_RESERVATION_BY_CLIENT_ID,
                   byMAC ? IDC_DHCP_RESERVATION_BY_MAC : IDC_DHCP_RESERVATION_BY_CLIENT_ID);
  layout.AddVerticalSpace(5);
  layout.AddTextBlock("DHCPReservation.Name.Continue", true, false, false);
  return true;
}

void DHCPReservationsNamePage::UpdateButtons() {
  result = ControlText(IDC_DHCP_RESERVATION_DESCRIPTION).empty() ? 0 : 1;
  SetWizardButtons(result ? PSWIZB_NEXT : 0);
}

LRESULT DHCPReservationsNamePage::OnWizardNext() {
  // With an empty description nothing is stored; the base class still handles the button.
  if (result) {
    const bool byMAC = IsDlgButtonChecked(IDC_DHCP_RESERVATION_BY_MAC) == BST_CHECKED;
    StoreNumber("type", byMAC ? kReservationByMAC : kReservationByClientID);
    StoreTextControl(IDC_DHCP_RESERVATION_DESCRIPTION, "description");
  }
  return MiniAssistantPage::OnWizardNext();
}

// ---- Mapping page ----

BEGIN_MESSAGE_MAP(DHCPReservationsMappingPage, MiniAssistantPage)
ON_BN_CLICKED(IDC_DHCP_RESERVATION_THIS_COMPUTER, OnThisComputer)
END_MESSAGE_MAP()

DHCPReservationsMappingPage::DHCPReservationsMappingPage(BaseStationConfigWin *session)
    : MiniAssistantPage(session, IDD_MINI_PAGE) {}

uint32_t DHCPReservationsMappingPage::GetPageCode() const {
  return C("DHMa");
}

// Gives true even when BuildFields stops early: the host field is then absent, so UpdateButtons
// keeps Finish disabled while Back still works. UpdateButtons has to come second because it reads
// the fields just built.
bool DHCPReservationsMappingPage::BuildLayout() {
  if (!GetWendockAssistant()) return true;
  BuildFields();
  UpdateButtons();
  return true;
}

bool DHCPReservationsMappingPage::BuildFields() {
  WendockAssistant *assistant = GetWendockAssistant();
  layout.Reset();
  // Recorded before any step that can fail, so that UpdateButtons does not take a build that
  // stopped early for one of another type.
  typeShown_ = SettingNumber("type");
  const bool byMAC = typeShown_ == kReservationByMAC;
  if (typeShown_ == kReservationByClientID) {
    layout.AddTextBlock("DHCPReservation.Mapping.ClientID", true, false, false);
    AddControl(IDC_DHCP_RESERVATION_IDENTIFIER, "clientID", kMiniEditorTextField, kMiniTextFree);
  } else if (byMAC) {
    layout.AddTextBlock("DHCPReservation.Mapping.MACAddress", true, false, false);
    AddControl(IDC_DHCP_RESERVATION_IDENTIFIER, "macAddress", kMiniEditorTextField, kMiniTextMACAddress);
  }
  layout.AddVerticalSpace(5);
  uint8_t mac[kMACLength];
  // The address is read here only to decide whether the button is offered; OnThisComputer reads it
  // again on the click.
  if (byMAC && assistant->HasWirelessInterface() && assistant->GetComputerWirelessMAC(mac) == 0) {
    layout.AddPushButton("ThisComputer", LocalizedText(kAssistantTextsTable, "ThisComputer"), nullptr,
                         IDC_DHCP_RESERVATION_THIS_COMPUTER);
  }
  layout.AddTextBlock("DHCPReservation.Mapping.IP", true, false, false);
  uint32_t begin = 0, end = 0;
  // DRes is only tested for presence here; UpdateButtons searches it for clashes later.
  if (!session || !ReadAddress(session, C("dhBg"), &begin) || !ReadAddress(session, C("dhEn"), &end) ||
      !session->GetValue(C("DRes"))) {
    return false;
  }
  uint32_t address = 0;
  // An edited reservation keeps its address and a new one gets a free address from the model.
  // Stored text that does not parse stops the build; it is not replaced by a free address.
  if (GetSettingValue("ipv4Address")) {
    if (!ParseIPv4Text(SettingText("ipv4Address"), &address)) return false;
  } else {
    BaseStationHandle *handle = session->GetHandle();
    if (!handle || Settings_FindFreeDHCPAddress(handle->model, &address) != 0) return false;
  }
  // Finish keeps the network shown: a reservation outside the range's
  // network stays in its own.
  shownNetwork_ = address & ~uint32_t{0xFF};
  layout.AddIPv4HostFields("ipv4Address", "ipv4Address", address, false, IDC_DHCP_RESERVATION_HOST, 0);
  layout.AddVerticalSpace(5);
  layout.AddTextBlock(EditsAnEntry() ? "DHCPReservation.Mapping.Done.Edit" : "DHCPReservation.Mapping.Done",
                      true, false, false);
  LoadTextControl(IDC_DHCP_RESERVATION_IDENTIFIER, byMAC ? "macAddress" : "clientID");
  return true;
}

void DHCPReservationsMappingPage::OnThisComputer() {
  WendockAssistant *assistant = GetWendockAssistant();
  uint8_t mac[kMACLength];
  // If the address can no longer be read, the identifier field stays as it is.
  if (!assistant || assistant->GetComputerWirelessMAC(mac) != 0) return;
  // Six pairs of digits with five separators make 17 characters, and the terminating null makes
  // 18.
  char text[3 * kMACLength];
  SetControlText(IDC_DHCP_RESERVATION_IDENTIFIER, MACAddressToText(mac, kMACLength, text));
  UpdateButtons();
}

void DHCPReservationsMappingPage::UpdateButtons() {
  result = 0;
  // BuildLayout itself ends by calling UpdateButtons, and rebuilding_ keeps that inner call from
  // starting another rebuild. The inner call has already set result and the buttons for the new
  // fields, so the outer one returns at once. A typeShown_ of 0 means that no typed layout is up
  // yet.
  if (!rebuilding_ && typeShown_ != 0 && SettingNumber("type") != typeShown_) {
    rebuilding_ = true;
    BuildLayout();
    rebuilding_ = false;
    return;
  }
  const std::string identifier = ControlText(IDC_DHCP_RESERVATION_IDENTIFIER);
  uint8_t mac[kMACLength];
  BOOL translated = FALSE;
  // Without a host field translated stays FALSE, and GetDlgItemInt also leaves it FALSE for empty
  // or non-numeric text, so both cases count as incomplete.
  const uint32_t host = GetDlgItem(IDC_DHCP_RESERVATION_HOST)
                            ? GetDlgItemInt(IDC_DHCP_RESERVATION_HOST, &translated, FALSE)
                            : 0;
  bool complete = !identifier.empty() && translated && host >= kFirstHost && host <= kLastHost;
  if (complete && typeShown_ == kReservationByMAC) {
    // Only the success of the conversion matters here; the bytes are dropped. A client ID has no
    // such test and just has to be non-empty.
    complete = TextToMACAddress(identifier.c_str(), identifier.size(), kMACLength, mac) == 0;
  }
  if (complete) {
    // Another reservation's address is refused; the edited one keeps its own.
    const std::string candidate = IPv4Text(shownNetwork_ | host);
    if (Settings_IsAddressReserved(candidate.c_str(), session ? session->GetValue(C("DRes")) : nullptr)) {
      complete = candidate == SettingText("ipv4Address");
    }
  }
  result = complete ? 1 : 0;
  SetWizardButtons(result ? PSWIZB_BACK | PSWIZB_FINISH : PSWIZB_BACK | PSWIZB_DISABLEDFINISH);
}

BOOL DHCPReservationsMappingPage::OnWizardFinish() {
  // Returning FALSE keeps the wizard open, here and when storing fails below.
  if (!result) return FALSE;
  // Both identifiers go first, so a reservation changed from MAC address to client ID does not
  // keep its old macAddress beside the new clientID.
  RemoveSetting("macAddress");
  RemoveSetting("clientID");
  if (!StoreTextControl(IDC_DHCP_RESERVATION_IDENTIFIER,
                        typeShown_ == kReservationByClientID ? "clientID" : "macAddress") ||
      !StoreLastOctet(IDC_DHCP_RESERVATION_HOST, "ipv4Address", shownNetwork_)) {
    return FALSE;
  }
  return result;
}
