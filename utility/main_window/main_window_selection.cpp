// The device list's selection: the automatic choice after a rebuild, the
// user's clicks and selection changes, and the info tip of an item.
#include <sys/socket.h>

#include <cstring>

#include "app/layout/layout_manager.h"
#include "utility/main_window/wendock_utility_window.h"
#include "app/display/property_texts.h"
#include "app/prefs/program_preferences.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/net/sock_addr.h"
#include "core/stores/prefs.h"
#include "platform/res/res_table_ids.h"
#include "station/discovery/discovery.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "station/model/base_station.h"
#include "station/session/addresses_security_names.h"

namespace {

using four_char_codes::C;

constexpr UINT kAutoSelectRetryMs = 500;
constexpr UINT kClearSelectionAfterDeselectMs = 500;
// Either bit is enough: 0x20, 0x40 and 0x60 all pass the mask, while 0x1F gives 0 and does not.
constexpr int32_t kFlagsNeedAttention = 0x20 | 0x40;
constexpr const char *kNoMAC = "00:00:00:00:00:00";

// A status that cannot be read counts as no need for attention, so a failed read never draws the
// selection to a station. The station must not be null.
bool NeedsAttention(BaseStation *station) {
  int32_t flags = 0;
  return station->GetIntProperty(C("syFl"), &flags, kModeCurrent) == 0 && (flags & kFlagsNeedAttention);
}

// The read's status is dropped, so a caller that cares must test the string itself, as
// DeviceTipText does for the MAC address.
std::string StringProperty(BaseStation *station, uint32_t code) {
  std::string value;
  station->GetStringProperty(code, &value, kModeCurrent);
  return value;
}

// "Name:" for the property code, as the product names it.
CString Label(uint32_t code, int32_t productId) {
  CString label;
  PropertyDisplayName(code, &label, productId);
  WDLayoutManager::AppendLabelColon(&label);
  return label;
}

// Six bytes become 12 hex digits and 5 colons, and with the terminating null that fills the 18
// characters exactly. The digits are upper case and zero-padded: a byte of 10 is written as 0A.
CString MACText(const uint8_t mac[6]) {
  char text[18];
  snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return CString(text);
}

// An empty result means that there is no default name or that it could not be converted.
// DeviceTipText takes it as the sign to fall back to the display name.
std::string DefaultName(BaseStation *station) {
  KVTypeRef name = nullptr;
  if (GetDefaultDeviceName(station, &name) != 0 || !name) return {};
  // The reference handed out above is ours from here on; the wrapper releases it when the function
  // returns.
  KVOwned owned(name);
  char *text = nullptr;
  std::string result;
  if (KVStringCopyUTF8(name, &text) == 0 && text) result = text;
  // The converted text is a separate heap copy, already copied into the result. Freeing null is
  // harmless, so the failure path needs no test of its own.
  free(text);
  return result;
}

}  // namespace

// ---- Selection ----

int WendockUtilityWindow::SelectDevice(BaseStation *station) {
  // Returns the row of the station, or -1 without touching the selection when the station is not
  // listed. A row that is already selected is left as it is and is not scrolled into view.
  int item = FindDeviceListIndex(station, false);
  if (item < 0) return -1;
  int selected = SelectedItem();
  if (selected != item) {
    if (selected >= 0) deviceList.SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // SetItemState sends the item-changed notification before it returns, so OnDeviceItemChanged
    // runs inside the call and must find the guard up; otherwise it could close the session or
    // cancel the assistant as for a user's click. The old value is put back rather than false,
    // because the guard may already be held until its timer fires.
    bool guard = selectionGuard;
    selectionGuard = true;
    deviceList.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    selectionGuard = guard;
    deviceList.EnsureVisible(item, FALSE);
  }
  return item;
}

// Builds a throwaway station that carries nothing but the remembered MAC address and uses it as
// the search key for the list. False means that no address is remembered or that its station is
// not listed now.
bool WendockUtilityWindow::SelectLastOpenedDevice() {
  uint8_t mac[6];
  if (GetLastOpenedBaseStation(mac) != 0) return false;
  BaseStation probe;
  probe.SetStringProperty(C("raMA"), MACText(mac).ToUtf8().c_str(), kModeDevice);
  int item = FindDeviceListIndex(&probe, false);
  if (item < 0) return false;
  SelectItem(item);
  return true;
}

// Tries, in order: the last opened station if the preference asks for it, a selected station that
// needs attention, the first listed one that does, the last opened station again, and the first
// row if allowed. The last two run only while nothing is selected, and they return false even when
// they select a row, so a caller that wants to know must ask SelectedItem().
bool WendockUtilityWindow::AutoSelectDevice(bool selectFirst) {
  if (devices.empty()) return false;
  bool valid = false;
  bool preferLastOpened = Prefs_GetAppBooleanValue(kPrefAutoselectLastOpened, kProgramPrefsDomain, &valid);
  // A preference that was never set leaves valid false and counts as off.
  if (valid && preferLastOpened && SelectLastOpenedDevice()) return true;
  int selected = SelectedItem();
  // A selected station that needs attention is kept, even if another such station stands before it
  // in the list.
  if (selected >= 0 && NeedsAttention(reinterpret_cast<BaseStation *>(deviceList.GetItemData(selected)))) return true;
  for (BaseStation *entry : devices) {
    if (!NeedsAttention(entry)) continue;
    // A station can be in devices without having a row; the search then goes on to the next one.
    if (int item = FindItemOfEntry(entry); item >= 0) {
      if (selected >= 0 && selected != item) deviceList.SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
      SelectItem(item);
      return true;
    }
  }
  // SelectedItem() is asked again on each line, because the step before may just have selected a
  // row.
  if (SelectedItem() < 0) SelectLastOpenedDevice();
  if (SelectedItem() < 0 && selectFirst) SelectItem(0);
  return false;
}

// The three timers form a chain. RebuildDeviceList arms kTimerAutoSelect for 1000 ms; if nothing
// is selected then, the retry follows after 500 ms, and kTimerAutoSelectFirst after another 500 ms
// may take the first row. The chain ends there, whether or not a row was found. Each timer is
// killed first because window timers repeat.
void WendockUtilityWindow::OnAutoSelectTimer(UINT_PTR id) {
  KillTimer(id);
  if (id == kTimerAutoSelectFirst) {
    autoSelectPending = false;
    AutoSelectDevice(true);
    return;
  }
  AutoSelectDevice(false);
  // The selection is tested rather than the result of AutoSelectDevice, which is false also when a
  // fallback has selected a row.
  autoSelectPending = SelectedItem() < 0;
  if (!autoSelectPending) return;
  if (id == kTimerAutoSelect) selectFirstWhenListed = true;
  SetTimer(id == kTimerAutoSelect ? kTimerAutoSelectRetry : kTimerAutoSelectFirst, kAutoSelectRetryMs, TimerProc);
}

// A click or a key in the list: the user chooses, no station is chosen for
// them any more.
void WendockUtilityWindow::OnDeviceListUserInput(NMHDR *, LRESULT *result) {
  if (autoSelectPending) {
    // Any one of the chain's timers may be the armed one, so all three are stopped. Killing a
    // timer that is not running does no harm.
    for (UINT_PTR id : {kTimerAutoSelect, kTimerAutoSelectRetry, kTimerAutoSelectFirst}) KillTimer(id);
    autoSelectPending = false;
  }
  *result = 0;
}

// Acts on the change of the selected state, not on the state itself. A newly selected row becomes
// the selected device, and the mode of the window decides what has to be closed. With
// selectionGuard up, the session, the assistant and the manual sheet are left alone, apart from
// the welcome page's refresh.
void WendockUtilityWindow::OnDeviceItemChanged(NMHDR *header, LRESULT *result) {
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  *result = 0;
  // The list reports text and image changes here too; only changes of state matter.
  if (!(change->uChanged & LVIF_STATE)) return;
  bool nowSelected = change->uNewState & LVIS_SELECTED;
  bool wasSelected = change->uOldState & LVIS_SELECTED;
  if (nowSelected && !wasSelected) {
    EnableListButtons(true);
    // The row's item data is the station record itself, so the row must not outlive its record.
    SetSelectedDevice(reinterpret_cast<BaseStation *>(deviceList.GetItemData(change->iItem)));
    CString continueTitle;
    GetLocalizedString(kGeneralTextsTable, "Continue", &continueTitle);
    // The pane's buttons as the list shows them at start.
    auto showListButtons = [&] {
      SetContinueButton(continueTitle, true, true);
      SetGoBackButton(nullptr, false, false);
      ShowManualSetupButton();
    };
    if (manualMode && !selectionGuard && manualShown) {
      // While a write is still waiting for its result the session stays open, since
      // OnConfigWriteDone reads the name and the MAC address from it.
      if (!writeWaiting) session.Close();
      SetManualLayout(false);
      ShowAssistantPane();
      showListButtons();
      NotifyAssistantPageOfItemChange(change);
    } else if (summaryMode && !selectionGuard) {
      session.Close();
      assistant.OnCancelAssistant(0, 0);
      showListButtons();
      summaryMode = false;
      NotifyAssistantPageOfItemChange(change);
    } else if (assistant.IsWelcomePageActive()) {
      SetContinueButton(continueTitle, true, true);
      NotifyAssistantPageOfItemChange(change);
    } else if (!selectionGuard) {
      SetContinueButton(continueTitle, true, true);
      ShowManualSetupButton();
      assistant.OnCancelAssistant(0, 0);
      NotifyAssistantPageOfItemChange(change);
    }
    UpdateWindowTitle();
  } else if (wasSelected && !nowSelected && SelectedItem() < 0) {
    // Moving from one row to another can pass through a moment with no row selected, so the
    // clearing waits 500 ms. Arming the timer again under the same id restarts it, which also
    // replaces the longer delay set by RebuildDeviceList.
    SetTimer(kTimerClearSelection, kClearSelectionAfterDeselectMs, TimerProc);
  }
}

// ---- Info tip ----

CString WendockUtilityWindow::DeviceTipText(BaseStation *entry) {
  // The product only picks the wording of the labels; it stays 0 when the station does not tell
  // it.
  int32_t product = 0;
  entry->GetIntProperty(C("syWD"), &product, kModeCurrent);
  CString tip;
  // A station found by discovery shows its name and one line for each numeric address. Others have
  // no address lines and show the default name or, failing that, the display name.
  if (entry->sourceFlags & kStationSourceDiscovery) {
    tip = Label(C("syNm"), product) + u" " + CString(StringProperty(entry, C("syNm")).c_str());
    for (const BaseStationAddress &record : entry->AddressRecords()) {
      if (record.kind != BaseStationAddress::kNumeric) continue;
      char address[kSockAddrTextSize] = {};
      // An address that cannot be turned into text is left out, and the remaining ones are still
      // listed.
      if (SockAddrToText(reinterpret_cast<const sockaddr *>(&record.address), 0, address) != 0) continue;
      CString kind;
      GetLocalizedString(kGeneralTextsTable, record.address.ss_family == AF_INET6 ? "IP6Address" : "IP4Address",
                         &kind);
      WDLayoutManager::AppendLabelColon(&kind);
      tip += u"\r\n" + kind + u" " + CString(address);
    }
  } else {
    std::string name = DefaultName(entry);
    bool hasDefault = !name.empty();
    if (!hasDefault) name = DeviceDisplayName(entry);
    // The label follows the source of the name: syNm for the default name, raNm for the display
    // name.
    tip = Label(hasDefault ? C("syNm") : C("raNm"), product) + u" " + CString(name.c_str());
  }
  std::string mac = StringProperty(entry, C("raMA"));
  // An address of all zeros stands for no known address and gets no line.
  if (!mac.empty() && mac != kNoMAC) tip += u"\r\n" + Label(C("raMA"), product) + u" " + CString(mac.c_str());
  return tip;
}

void WendockUtilityWindow::OnDeviceInfoTip(NMHDR *header, LRESULT *result) {
  auto *request = reinterpret_cast<NMLVGETINFOTIPW *>(header);
  *result = 0;
  auto *entry = reinterpret_cast<BaseStation *>(deviceList.GetItemData(request->iItem));
  if (!entry || !request->pszText || request->cchTextMax <= 0) return;
  tipText = DeviceTipText(entry);
  // cchTextMax counts the terminating null, hence the strict comparison: with room for 80
  // characters a tip of 79 is copied with its null, and one of 80 is not. A tip that does not fit
  // leaves the list's own text in place.
  if (tipText.GetLength() < request->cchTextMax) {
    std::memcpy(request->pszText, static_cast<LPCWSTR>(tipText), (tipText.GetLength() + 1) * sizeof(char16_t));
  }
}
