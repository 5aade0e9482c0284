/*
 * Runs the settings tab for the DHCP address range, the lease, the guest range and the address
 * reservations. PopulateControls builds the controls from the session for the current sharing
 * mode, and OnCommand and OnNotify send the user's edits to the handlers. Address edits go into
 * the session at once, through ComposeAddresses and the host checks, while StoreSettings writes
 * the remaining fields later. When the first three octets change, ComposeAddresses also moves the
 * LAN address and guest range and refreshes with networkChanged set, which makes a repopulation
 * carry the reservations along. The flags populating and hostCheckRunning keep the edit handlers
 * from answering text changes the code makes itself.
 */
#include "manual/internet/dhcp_options_sub_page.h"

#include <string>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_ipv4_text.h"
#include "app/layout/layout_names.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "manual/internet/internet_sub_page.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/table_conversions.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_INVALID_ADDRESS = 530;
constexpr UINT kLeaseUnitPopupId = 28784;
constexpr uint32_t kMinute = 60;
constexpr uint32_t kHour = 3600;
// The longest lease is 35791394 minutes or 24855 days, so eight and five digits hold it. A number
// can fit the field and still be too long, which LeaseFits catches.
constexpr uint32_t kMinutesDigits = 8;
constexpr uint32_t kHoursDigits = 7;
constexpr uint32_t kDaysDigits = 5;
// The longest lease the station keeps: its seconds are a signed 32-bit value.
constexpr uint64_t kLongestLeaseSeconds = INT32_MAX;
// The generic "too high" text of the lease field, which names it.
constexpr char kLeaseTooLongKey[] = "dhLe.F";
// A lease that converts to nothing: ten minutes, or one hour or day.
constexpr uint32_t kSmallestMinutes = 10;
// Host 1 is the LAN address that ComposeAddresses sets, so ranges start at 2.
constexpr uint32_t kFirstHost = 2;
constexpr uint32_t kLastHost = 254;
// One below kLastHost, because the end of the range must lie above its beginning.
constexpr uint32_t kLastBeginningHost = 253;
constexpr uint32_t kOctetLimit = 255;
// Lower than kFirstHost so that typing 100 works: its first digit, 1, would otherwise be replaced
// by 2 at once.
constexpr uint32_t kTypingMinimum = 1;
constexpr char kReservationsKey[] = "dhcpReservations";
constexpr char kLANHost[] = "1";

CString Decimal(uint32_t value) { return CString(std::to_string(value).c_str()); }

// A null window reads as empty text, so callers can pass GetDlgItem's result directly.
std::string Text(CWnd *window) {
  CString text;
  if (window) window->GetWindowText(text);
  return text.ToUtf8();
}

// The reservation's "ipv4Address" text, empty when it has none.
std::string ReservationAddress(KVTypeRef reservation) {
  char *text = nullptr;
  // On success the text is a buffer that this function has to free, so it is copied into the
  // string first.
  if (KVExtractFormatted(reservation, &text, "ipv4Address:utf8") != 0) return std::string();
  std::string address(text);
  free(text);
  return address;
}

CString ReservationText(KVTypeRef reservation, const char *key) {
  char *text = nullptr;
  if (KVExtractFormatted(reservation, &text, "%ks:utf8", key) != 0) return CString();
  CString shown(text);
  free(text);
  return shown;
}

// Changes the dictionary in place, so the reservation must belong to the tab's own deep copy and
// not to the session's value.
void SetReservationAddress(KVTypeRef reservation, uint32_t address) {
  KVOwned key(KVStringCreateWithCString(nullptr, "ipv4Address", kKVStringEncodingUTF8));
  KVOwned value(KVStringCreateWithCString(nullptr, IPv4Text(address).c_str(), kKVStringEncodingUTF8));
  KVDictionarySetValue(reservation, key.get(), value.get());
}

// The reservations of a DRes value; null when it has none.
KVTypeRef ArrayOf(KVTypeRef value) {
  KVTypeRef array = nullptr;
  if (!value || KVExtractFormatted(value, &array, "%ks:KVArray", kReservationsKey) != 0) return nullptr;
  return array;
}

}  // namespace

BOOL DHCPOptionsSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  // The capabilities are read once here, so PopulateControls and StoreSettings agree on which
  // controls belong to the tab.
  hasLDAP = session && session->HasCapability(C("dh95"));
  hasReservations = session && session->HasCapability(C("DRes"));
  hasGuest = session && session->HasCapability(C("GstN"));
  return TRUE;
}

int32_t DHCPOptionsSubPage::SharingMode() {
  int32_t mode = -1;
  // A missing session and a failed read both give -1.
  if (!session || session->GetInt(C("bsRM"), &mode) != 0) return -1;
  return mode;
}

bool DHCPOptionsSubPage::FieldNumber(UINT id, uint32_t *value) const {
  std::string text = Text(GetDlgItem(id));
  // Nine digits at most keep the number within 32 bits, so stoul cannot overflow. Blanks, signs
  // and empty text are refused as well, and then *value keeps what it had.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = static_cast<uint32_t>(std::stoul(text));
  return true;
}

void DHCPOptionsSubPage::SetFieldNumber(UINT id, uint32_t value) {
  CWnd *field = GetDlgItem(id);
  // Equal text is not written again, because each SetWindowText on an edit field sends EN_CHANGE
  // and so calls the handlers. The comparison is by text: a typed 07 is rewritten as 7.
  if (field && Text(field) != std::to_string(value)) field->SetWindowText(Decimal(value));
}

// The array lives inside the reservations copy, so a change made through it is part of what
// WriteReservations hands to the session.
KVTypeRef DHCPOptionsSubPage::ReservationArray() const { return ArrayOf(reservations.get()); }

// ---- Layout ----

void DHCPOptionsSubPage::AddRangeControls(int32_t mode) {
  // With NAT the beginning is split into a network popup, a third octet and a host; otherwise it
  // is one field under the code dhBg. CheckBeginningHost and Validate make the same distinction.
  if (mode == kSharingDHCPAndNAT) {
    layoutManager.AddIPv4NetworkFields(C("dhBg"), true, kDHCPNetworkPopupId, kDHCPThirdOctetId, kDHCPHostId);
  } else {
    layoutManager.AddPropertyControlByCode(C("dhBg"), true, false, 0, false);
  }
  layoutManager.AddPropertyControlByCode(C("dhEn"), true, false, 0, false);
  // Loaded after the dhEn controls exist, because ComposeAddresses copies the network part into
  // dhEn's companion texts and would not find them earlier.
  if (mode == kSharingDHCPAndNAT) layoutManager.LoadIPv4NetworkFields(C("dhBg"), kDHCPNetworkPopupId, kDHCPThirdOctetId, kDHCPHostId);
}

bool DHCPOptionsSubPage::AddReservationTable(uint32_t begin) {
  reservationList = dynamic_cast<CListCtrl *>(layoutManager.AddPropertyControlByCode(C("DRes"), false, false, 0, false));
  if (!reservationList) return false;
  layoutManager.SetFixedId(reservationList, IDC_DHCP_RESERVATION_LIST);
  addButton = layoutManager.FindAddButton(C("DRes"));
  removeButton = layoutManager.FindRemoveButton(C("DRes"));
  editButton = layoutManager.FindEditButton(C("DRes"));
  if (!addButton || !removeButton || !editButton) return false;
  KVTypeRef current = session->GetValue(C("DRes"));
  // A deep copy, so that row edits touch the session's value only through WriteReservations.
  reservations.reset(current ? KVCreateDeepCopy(nullptr, current) : nullptr);
  KVTypeRef array = ReservationArray();
  if (!array) return false;
  bool moved = false;
  for (int32_t i = 0; i < KVArrayGetCount(array); ++i) {
    KVTypeRef reservation = KVArrayGetValueAtIndex(array, i);
    uint32_t address = 0;
    if (networkChanged && ParseIPv4Text(ReservationAddress(reservation), &address) &&
        (address >> 8) != (begin >> 8)) {
      SetReservationAddress(reservation, (begin & ~0xFFu) | (address & 0xFFu));
      moved = true;
    }
    InsertRow(i, reservation);
  }
  // Moved addresses are stored straight away, so the session holds what the rows show.
  if (moved) WriteReservations();
  UpdateReservationButtons();
  return true;
}

void DHCPOptionsSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (firstPopulation) networkMove.Forget();
  if (!session || !GetSafeHwnd()) return;
  // From here to the reset below, OnCommand passes edit changes on to the base class and
  // ComposeAddresses skips its refresh.
  populating = 1;
  int32_t mode = SharingMode();
  std::string beginText;
  if ((mode == kSharingDHCPAndNAT || mode == kSharingDHCPOnly) && session->GetString(C("dhBg"), beginText) == 0) {
    // During the refresh after a network change the layout is cut at dhEn instead of being reset
    // in full.
    if (networkChanged) {
      layoutManager.TruncateAfterProperty(C("dhEn"), false);
    } else {
      layoutManager.Reset();
    }
    // The old list and buttons may be gone with the layout. The handlers test these pointers, so
    // null is the state to leave if no table is added below.
    reservationList = nullptr;
    addButton = removeButton = editButton = nullptr;
    AddRangeControls(mode);
    uint32_t begin = 0;
    // An unreadable beginning leaves just the range controls; the lease, guest and reservation
    // parts need a network to stand on.
    if (ParseIPv4Text(beginText, &begin)) {
      if (session->HasSetting(C("bsGD"))) layoutManager.AddPropertyControlByCode(C("bsGD"), true, false, 0, false);
      layoutManager.AddPropertyControlByCode(C("dhLe"), true, false, 0, false);
      // The unit now shown is remembered, because OnLeaseUnitChanged needs the previous unit to
      // convert the number.
      if (auto *unit = dynamic_cast<CComboBox *>(GetDlgItem(kLeaseUnitPopupId)); unit && unit->GetCurSel() >= 0) {
        leaseUnit = static_cast<uint32_t>(unit->GetItemData(unit->GetCurSel()));
      }
      layoutManager.AddPropertyIfPresentByCode(C("dhMg"), true, false, 0, false);
      if (hasLDAP) layoutManager.AddPropertyControlByCode(C("dh95"), true, false, 0, false);
      if (hasReservations) AddReservationTable(begin);
    }
  }
  populating = 0;
  populated = 1;
  // After a network change the user's edits are still under way, so the mark that StoreSettings
  // tests must survive the repopulation.
  if (!networkChanged) userEdited = 0;
}

// ---- The reservations ----

void DHCPOptionsSubPage::InsertRow(int index, KVTypeRef reservation) {
  // Row numbers must equal array indexes, since editing and removing use a row number to reach
  // into the array.
  int row = reservationList->InsertItem(index, ReservationText(reservation, "ipv4Address"));
  if (row >= 0) reservationList->SetItemText(row, 1, ReservationText(reservation, "description"));
}

void DHCPOptionsSubPage::UpdateReservationButtons() {
  if (!reservationList || !addButton || !removeButton || !editButton) return;
  uint32_t free = 0;
  BaseStationHandle *handle = session->GetHandle();
  // Adding needs both room in the list and a free address in the model. The address found is not
  // used here, just the fact that there is one.
  bool canAdd = reservationList->GetItemCount() < kMaxDHCPReservations && handle &&
                Settings_FindFreeDHCPAddress(handle->model, &free) == 0;
  bool selected = reservationList->GetSelectedCount() > 0;
  addButton->EnableWindow(canAdd);
  removeButton->EnableWindow(selected);
  editButton->EnableWindow(selected);
}

// False when there is no copy to write or the session refuses it.
bool DHCPOptionsSubPage::WriteReservations() {
  return reservations.get() && session->SetValue(C("DRes"), reservations.get()) == 0;
}

// A negative index adds a reservation; any other edits that row. The array is changed before the
// list, so when the array refuses, both stay as they were.
void DHCPOptionsSubPage::EditReservation(int index) {
  KVTypeRef array = ReservationArray();
  if (!reservationList || !array) return;
  KVTypeRef row = nullptr;
  if (index >= 0) {
    if (index >= KVArrayGetCount(array)) return;
    row = KVArrayGetValueAtIndex(array, index);
  }
  const int32_t rowIndex = index;
  // The assistant gets the row number as context, -1 for a new reservation.
  KVOwned context(KVNumberCreate(nullptr, kKVNumberSInt32Type, &rowIndex));
  KVOwned edited;
  {
    MiniAssistant assistant(session, IDS_MINI_ASSISTANT_CAPTION, GetTopLevelParent(), 0);
    if (!assistant.Run(C("DRes"), row, context.get()) || !assistant.settings) return;
    // Copied inside the block, because the assistant is destroyed at its end and the result is
    // needed afterwards.
    edited.reset(KVCreateDeepCopy(nullptr, assistant.settings));
  }
  if (!edited.get()) return;
  if (index < 0) {
    if (KVArrayAppendValue(array, edited.get()) != 0) return;
    index = KVArrayGetCount(array) - 1;
  } else {
    if (KVArraySetValueAtIndex(array, index, edited.get()) != 0) return;
    // The row is deleted and inserted again at the same index, which keeps the list in the array's
    // order.
    reservationList->DeleteItem(index);
  }
  InsertRow(index, edited.get());
  reservationList->SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
  GotoDlgCtrl(reservationList);
  WriteReservations();
  UpdateReservationButtons();
}

void DHCPOptionsSubPage::RemoveSelectedReservations() {
  KVTypeRef array = ReservationArray();
  if (!reservationList || !array) return;
  std::vector<int> rows;
  // The selected rows are gathered before anything is deleted, because deleting would shift the
  // rows this walk still has to visit.
  for (int row = reservationList->GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = reservationList->GetNextItem(row, LVNI_SELECTED)) {
    rows.push_back(row);
  }
  // From the last, so that the rows still to go keep their indexes.
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    reservationList->DeleteItem(*row);
    // The list and the array shrink together; the test guards against a row that has no entry in
    // the array.
    if (*row < KVArrayGetCount(array)) KVArrayRemoveValueAtIndex(array, *row);
  }
  WriteReservations();
  UpdateReservationButtons();
}

// ---- Addresses ----

void DHCPOptionsSubPage::ComposeAddresses() {
  auto *popup = dynamic_cast<CComboBox *>(GetDlgItem(kDHCPNetworkPopupId));
  // Without the network popup, as in the DHCP-only layout, there is nothing to compose.
  if (!popup || popup->GetCurSel() < 0) return;
  CString prefixText;
  popup->GetLBText(popup->GetCurSel(), prefixText);
  std::string prefix = prefixText.ToUtf8();
  uint32_t third = 0;
  uint32_t host = 0;
  uint32_t endHost = 0;
  // An emptied field stops here, so the session keeps its last complete address while the user
  // retypes.
  if (!FieldNumber(kDHCPThirdOctetId, &third) || !FieldNumber(kDHCPHostId, &host)) return;
  if (third > kOctetLimit) SetFieldNumber(kDHCPThirdOctetId, third = kOctetLimit);
  if (host > kOctetLimit) SetFieldNumber(kDHCPHostId, host = kOctetLimit);
  // The range's end shares the beginning's network, so dhEn's network part is plain text that
  // follows the popup and third octet.
  if (CWnd *network = layoutManager.FindCompanionForCode(C("dhEn"), kIPv4NetworkSuffix)) {
    network->SetWindowText(prefixText);
  }
  const std::string thirdTextSuffix = std::string(kIPv4ThirdOctetSuffix) + kTextBlockSuffix;
  if (CWnd *thirdText = layoutManager.FindCompanionForCode(C("dhEn"), thirdTextSuffix.c_str())) {
    thirdText->SetWindowText(Decimal(third));
  }
  std::string network = prefix + "." + std::to_string(third) + ".";
  // Hosts alone moved keep the station's LAN address and guest range.
  std::string heldText;
  uint32_t held = 0;
  uint32_t composed = 0;
  const bool moved = session->GetString(C("dhBg"), heldText) != 0 || !ParseIPv4Text(heldText, &held) ||
                     !ParseIPv4Text(network + "0", &composed) || (held >> 8) != (composed >> 8);
  std::string stationText;
  uint32_t station = 0;
  // kModeDevice asks for the station's own value instead of the pending one, to recognise a return
  // to the network it already uses.
  const bool stationKnown = session->GetString(C("dhBg"), stationText, kModeDevice) == 0 &&
                            ParseIPv4Text(stationText, &station);
  if (session->SetString(C("dhBg"), (network + std::to_string(host)).c_str()) != 0) return;
  // An unreadable end field is passed over and leaves dhEn as it was; a refused write ends the
  // composing.
  if (FieldNumber(C("dhEn"), &endHost) &&
      session->SetString(C("dhEn"), (network + std::to_string(endHost)).c_str()) != 0) {
    return;
  }
  if (!moved) return;
  // What the user typed on the tab before is the user's, not the move's.
  if (!populating) StoreSettings();
  // Example: the station is on 192.168.1, the user went to 10.0.2 and now picks 192.168.1 again.
  // The values changed along with the first move are then taken back instead of being composed
  // anew.
  const bool backToStations = stationKnown && (station >> 8) == (composed >> 8);
  if (backToStations && networkMove.Active()) {
    networkMove.TakeBack(session);
    // A guest range the user typed meanwhile may stand on the network now.
    MoveGuestRangeOffTheNetwork();
  } else if (backToStations) {
    // A move this tab did not see (an import's): the station keeps its own.
    for (uint32_t code : {C("laIP"), C("gnBg"), C("gnEn"), C("gnRo"), C("gnSN")}) session->SetValue(code, nullptr);
  } else {
    // BeforeChoice and AfterChoice enclose the move's own writes, so this call has to come ahead
    // of the new LAN address. The second argument tells whether the move starts from the station's
    // network.
    if (!populating) networkMove.BeforeChoice(session, stationKnown && (station >> 8) == (held >> 8));
    // The station itself takes host 1 on the new network: network 10.0.2 gives 10.0.2.1.
    if (session->SetString(C("laIP"), (network + kLANHost).c_str()) != 0) return;
    AdjustGuestRange();
  }
  if (populating) return;
  // Set just around the refresh. A PopulateControls that runs within it moves the reservations and
  // keeps userEdited; leaving the flag set would make later populations do the same.
  networkChanged = 1;
  StoreAndRefreshAll();
  networkChanged = 0;
  if (!backToStations) networkMove.AfterChoice(session);
}

void DHCPOptionsSubPage::CheckBeginningHost(uint32_t minimum, bool compose) {
  int32_t mode = SharingMode();
  UINT field = mode == kSharingDHCPAndNAT ? kDHCPHostId : C("dhBg");
  uint32_t host = 0;
  // An unreadable host is replaced by the minimum, so leaving the field empty puts 2 into it.
  if (!FieldNumber(field, &host)) host = minimum;
  if (host < minimum) host = minimum;
  if (host > kLastBeginningHost) host = kLastBeginningHost;
  SetFieldNumber(field, host);
  std::string beginText;
  std::string endText;
  uint32_t begin = 0;
  uint32_t end = 0;
  if (session->GetString(C("dhBg"), beginText) != 0 || !ParseIPv4Text(beginText, &begin)) return;
  // Just the last octet is exchanged; the network part is the one the session already holds.
  begin = (begin & ~0xFFu) | host;
  if (session->SetString(C("dhBg"), IPv4Text(begin).c_str()) != 0) return;
  // The end has to stay above the beginning: a beginning of 200 with an end of 150 moves the end
  // to 201. As the beginning stops at 253, the end reaches 254 at most and does not spill into the
  // third octet.
  if (session->GetString(C("dhEn"), endText) == 0 && ParseIPv4Text(endText, &end) && begin >= end) {
    end = begin + 1;
    if (session->SetString(C("dhEn"), IPv4Text(end).c_str()) != 0) return;
    SetFieldNumber(C("dhEn"), end & 0xFFu);
  }
  // While the user types, compose is false and just the session and the end are kept right; the
  // full composing waits until a field is left.
  if (populated && compose && mode == kSharingDHCPAndNAT) ComposeAddresses();
}

void DHCPOptionsSubPage::CheckEndingHost(bool leaving) {
  uint32_t host = 0;
  // An empty end field is left alone, also when the user leaves it; Validate refuses it later.
  if (!FieldNumber(C("dhEn"), &host)) return;
  if (host > kLastHost) SetFieldNumber(C("dhEn"), host = kLastHost);
  // During typing just the upper limit applies, since a first digit may be below the final number.
  if (!leaving) return;
  std::string endText;
  uint32_t end = 0;
  if (session->GetString(C("dhEn"), endText) != 0 || !ParseIPv4Text(endText, &end)) return;
  // Stored before CheckBeginningHost, which reads the end from the session and raises it if
  // needed. With a beginning of 2, an end of 1 is stored and then becomes 3.
  if (session->SetString(C("dhEn"), IPv4Text((end & ~0xFFu) | host).c_str()) != 0) return;
  CheckBeginningHost(kFirstHost, true);
}

void DHCPOptionsSubPage::AdjustGuestRange() {
  if (!session->HasSetting(C("bsGD"))) return;
  CWnd *guestPopup = GetDlgItem(kGuestNetworkPopupId);
  CWnd *mainPopup = GetDlgItem(kDHCPNetworkPopupId);
  if (!guestPopup || !mainPopup) return;
  // Different prefixes cannot give the same network, so the guest range is stored as composed.
  // With equal prefixes the third octets decide.
  if (Text(guestPopup) != Text(mainPopup)) {
    layoutManager.StoreComposedIPv4Property(C("bsGD"));
    return;
  }
  MoveGuestRangeOffTheNetwork();
}

void DHCPOptionsSubPage::MoveGuestRangeOffTheNetwork() {
  if (!session->HasSetting(C("bsGD"))) return;
  CWnd *guestPopup = GetDlgItem(kGuestNetworkPopupId);
  CWnd *mainPopup = GetDlgItem(kDHCPNetworkPopupId);
  if (!guestPopup || !mainPopup || Text(guestPopup) != Text(mainPopup)) return;
  uint32_t mainThird = 0;
  uint32_t guestThird = 0;
  if (!FieldNumber(kDHCPThirdOctetId, &mainThird) || !FieldNumber(kGuestThirdOctetId, &guestThird)) return;
  // Equal prefixes with different third octets are already two networks, so nothing has to move.
  if (guestThird != mainThird) return;
  std::string guestText;
  uint32_t guest = 0;
  if (session->GetString(C("bsGD"), guestText) != 0 || !ParseIPv4Text(guestText, &guest)) return;
  // The guest range goes to the next third octet and wraps near the top: main network 192.168.1
  // gives guest 192.168.2, and main third octet 254 gives 2.
  uint32_t moved = mainThird >= kLastHost ? kFirstHost : mainThird + 1;
  // Clears the third octet and puts the new one in its place; the prefix and the host stay.
  guest = (guest & ~0xFF00u) | (moved << 8);
  if (session->SetString(C("bsGD"), IPv4Text(guest).c_str()) != 0) return;
  // The changed text can come back as EN_CHANGE to AdjustGuestRange, which then finds the octets
  // different and moves nothing more.
  SetFieldNumber(kGuestThirdOctetId, moved);
}

void DHCPOptionsSubPage::OnLeaseUnitChanged() {
  auto *unit = dynamic_cast<CComboBox *>(GetDlgItem(kLeaseUnitPopupId));
  if (!unit || unit->GetCurSel() < 0) return;
  uint32_t chosen = static_cast<uint32_t>(unit->GetItemData(unit->GetCurSel()));
  // The item data is the unit's length in seconds and the divisor below, so zero must not get
  // through.
  if (chosen == leaseUnit || chosen == 0) return;
  uint32_t lease = 0;
  if (FieldNumber(C("dhLe"), &lease) && leaseUnit != 0) {
    // Goes through seconds in 64 bits, since the product can exceed 32 bits, and rounds down: 90
    // minutes become 90 * 60 / 3600 = 1 hour.
    uint64_t converted = static_cast<uint64_t>(lease) * leaseUnit / chosen;
    // Five minutes would become 0 hours and are raised to 1; 0 hours turned into minutes become
    // 10.
    if (converted == 0) converted = chosen == kMinute ? kSmallestMinutes : 1;
    SetFieldNumber(C("dhLe"), static_cast<uint32_t>(converted));
  }
  // Taken over even when the number was unreadable, so the next conversion starts from the unit on
  // show.
  leaseUnit = chosen;
  if (auto *field = dynamic_cast<CEdit *>(GetDlgItem(C("dhLe")))) {
    field->SetLimitText(chosen == kMinute ? kMinutesDigits : chosen == kHour ? kHoursDigits : kDaysDigits);
  }
}

// ---- Checks and storing ----

bool DHCPOptionsSubPage::RefuseField(UINT id) {
  // The result is false either way, so Validate can return this call directly; reportErrors
  // decides just whether the user is told and taken to the field.
  if (reportErrors) {
    ShowNote(IDS_INVALID_ADDRESS);
    ShowPage();
    if (CWnd *field = GetDlgItem(id)) GotoDlgCtrl(field);
  }
  return false;
}

bool DHCPOptionsSubPage::LeaseFits() const {
  auto *unit = dynamic_cast<CComboBox *>(GetDlgItem(kLeaseUnitPopupId));
  uint32_t lease = 0;
  // No chosen unit or no readable number counts as fitting, because there is no length to judge.
  if (!unit || unit->GetCurSel() < 0 || !FieldNumber(C("dhLe"), &lease)) return true;
  // Multiplied in 64 bits so that a long lease cannot wrap round and pass: 24855 days are
  // 2147472000 seconds and fit, 24856 days are 2147558400 and do not.
  return uint64_t{lease} * unit->GetItemData(unit->GetCurSel()) <= kLongestLeaseSeconds;
}

bool DHCPOptionsSubPage::RefuseLease() {
  // Works like RefuseField, but takes its text from the layout manager, with the key for a lease
  // that is too long.
  if (reportErrors) {
    std::string text;
    layoutManager.GetValidationErrorText(C("dhLe"), kLeaseTooLongKey, &text, nullptr);
    AlertWithText(CString(), CString(text.c_str()), false, false);
    ShowPage();
    if (CWnd *field = GetDlgItem(C("dhLe"))) GotoDlgCtrl(field);
  }
  return false;
}

bool DHCPOptionsSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  // A tab without a window or not yet populated holds no input of the user and cannot block the
  // others.
  if (!GetSafeHwnd() || !populated) return true;
  // A station that reports no range start has empty range fields, which
  // the user has not touched: nothing to check.
  std::string beginText;
  uint32_t begin = 0;
  if (session->GetString(C("dhBg"), beginText) != 0 || !ParseIPv4Text(beginText, &begin)) return true;
  int32_t mode = SharingMode();
  auto hostValid = [this](UINT id) {
    uint32_t host = 0;
    // A field the layout did not create passes; one that exists must hold a host from 2 to 254.
    return !GetDlgItem(id) || (FieldNumber(id, &host) && host >= kFirstHost && host <= kLastHost);
  };
  if (mode == kSharingDHCPAndNAT) {
    uint32_t third = 0;
    // The third octet may be 0 to 254. ComposeAddresses still lets 255 stand while the user edits,
    // so it is refused here.
    if (GetDlgItem(kDHCPThirdOctetId) && (!FieldNumber(kDHCPThirdOctetId, &third) || third >= kOctetLimit))
      return RefuseField(kDHCPThirdOctetId);
    if (!hostValid(kDHCPHostId)) return RefuseField(kDHCPHostId);
    if (!hostValid(C("dhEn"))) return RefuseField(C("dhEn"));
  } else if (mode == kSharingDHCPOnly) {
    if (!hostValid(C("dhBg"))) return RefuseField(C("dhBg"));
    if (!hostValid(C("dhEn"))) return RefuseField(C("dhEn"));
  }
  return LeaseFits() || RefuseLease();
}

bool DHCPOptionsSubPage::StoreSettings() {
  int32_t mode = SharingMode();
  // Nothing to store counts as success. The mode test matters because only the two sharing modes
  // build these controls.
  if (!populated || !userEdited || !GetSafeHwnd() || (mode != kSharingDHCPAndNAT && mode != kSharingDHCPOnly)) return true;
  // With NAT the beginning has no single field; ComposeAddresses and CheckBeginningHost have
  // already put it into the session.
  if (mode == kSharingDHCPOnly) layoutManager.StoreProperty(C("dhBg"));
  for (uint32_t code : {C("dhEn"), C("dhLe"), C("dhMg")}) layoutManager.StoreProperty(code);
  if (hasLDAP) layoutManager.StoreProperty(C("dh95"));
  if (session->HasSetting(C("bsGD")) && GetDlgItem(kGuestNetworkPopupId)) layoutManager.StoreProperty(C("bsGD"));
  if (!hasReservations) return true;
  KVTypeRef array = ReservationArray();
  if (!array) return false;
  // An empty list is written if the station still holds reservations, so that removing the last
  // one takes effect. If both are empty there is nothing to change.
  if (KVArrayGetCount(array) == 0) {
    KVTypeRef stationList = ArrayOf(session->GetValue(C("DRes"), kModeDevice));
    if (!stationList) return false;
    if (KVArrayGetCount(stationList) == 0) return true;
  }
  return WriteReservations();
}

// ---- Handlers ----

BOOL DHCPOptionsSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  // Comes before the handlers, because ComposeAddresses may call StoreSettings, which stores
  // nothing unless userEdited is set.
  NoteUserEdit(wParam, lParam);
  UINT notification = HIWORD(wParam);
  UINT id = LOWORD(wParam);
  // Compares the sending window, since property fields have four-character codes as ids and those
  // do not fit into LOWORD(wParam).
  auto from = [this, lParam](UINT control) { return IsFrom(GetDlgItem(control), lParam); };
  bool fromBeginning = from(kDHCPHostId) || from(C("dhBg"));
  if (notification == BN_CLICKED && id == IDC_ADD_DHCP_RESERVATION) {
    EditReservation(-1);
  } else if (notification == BN_CLICKED && id == IDC_REMOVE_DHCP_RESERVATION) {
    RemoveSelectedReservations();
  } else if (notification == BN_CLICKED && id == IDC_EDIT_DHCP_RESERVATION) {
    if (reservationList) {
      int row = reservationList->GetNextItem(-1, LVNI_SELECTED);
      if (row >= 0) EditReservation(row);
    }
  } else if (notification == CBN_SELCHANGE && from(kLeaseUnitPopupId)) {
    OnLeaseUnitChanged();
  } else if (notification == CBN_SELCHANGE && from(kDHCPNetworkPopupId)) {
    ComposeAddresses();
  } else if (notification == CBN_SELCHANGE && from(kGuestNetworkPopupId)) {
    // The popup branches stand before the populating test, so a selection change is handled during
    // population too, while the edit-field branches below it are not reached then.
    AdjustGuestRange();
  } else if (populating || hostCheckRunning) {
    return ConfigPage::OnCommand(wParam, lParam);
  } else if (notification == EN_CHANGE && from(kDHCPThirdOctetId)) {
    ComposeAddresses();
  } else if (notification == EN_CHANGE && from(kGuestThirdOctetId)) {
    AdjustGuestRange();
  } else if ((notification == EN_CHANGE || notification == EN_KILLFOCUS) && fromBeginning) {
    // The check rewrites fields, and each rewrite sends EN_CHANGE; without the flag those messages
    // would start the check again from within.
    hostCheckRunning = 1;
    if (notification == EN_CHANGE) {
      uint32_t typed = 0;
      // While typing, an empty field is left alone so that the user can clear it and start over.
      // On leaving it, the branch below fills in the minimum.
      if (FieldNumber(from(kDHCPHostId) ? kDHCPHostId : C("dhBg"), &typed)) CheckBeginningHost(kTypingMinimum, false);
    } else {
      CheckBeginningHost(kFirstHost, true);
    }
    hostCheckRunning = 0;
  } else if ((notification == EN_CHANGE || notification == EN_KILLFOCUS) && from(C("dhEn"))) {
    hostCheckRunning = 1;
    CheckEndingHost(notification == EN_KILLFOCUS);
    hostCheckRunning = 0;
  } else {
    return ConfigPage::OnCommand(wParam, lParam);
  }
  return TRUE;
}

BOOL DHCPOptionsSubPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (header && header->idFrom == IDC_DHCP_RESERVATION_LIST && reservationList) {
    if (header->code == LVN_ITEMCHANGED) {
      auto *change = reinterpret_cast<NMLISTVIEW *>(lParam);
      // Focus changes arrive as state changes too; the exclusive or lets through just those where
      // the selected bit differs between old and new.
      if ((change->uChanged & LVIF_STATE) && ((change->uOldState ^ change->uNewState) & LVIS_SELECTED))
        UpdateReservationButtons();
    } else if (header->code == NM_DBLCLK) {
      int row = reservationList->GetNextItem(-1, LVNI_SELECTED);
      // A double click with no row selected does nothing, because -1 would mean a new reservation
      // to EditReservation.
      if (row >= 0) EditReservation(row);
    }
  }
  return ConfigPage::OnNotify(wParam, lParam, result);
}
