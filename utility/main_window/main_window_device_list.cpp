// The device list of the main window: a sorted vector of owned station copies
// mirrored item for item by the list control, and the discovery messages
// that keep it.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>

#include "app/host/main_window_ids.h"
#include "utility/main_window/wendock_utility_window.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "core/text/text_hex.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/addresses_security_names.h"
#include "station/wcp/wcp_products.h"

namespace {

using four_char_codes::C;

// Keeps the listed stations in a sorted vector of owned entries and shows them in a list control
// whose item data is the entry's address. Messages for added, updated, removed and cleared
// stations change the vector under devicesLock, then bring the items, the selection and the column
// width into line. The added, updated and removed handlers drop their message if the lock is not
// free at once. An item must not outlive its entry, because its data would then point to freed
// memory.
constexpr int kListMargin = 4;
// A list this long shows its vertical scroll bar.
constexpr int kItemsWithScrollBar = 5;
// Image indexes 3 to 6 stand for product generations; this one serves the rest.
constexpr int kUnknownProductImage = 7;
// A list view keeps the state image index in bits 12 to 15 of the item state: index 2 becomes 2 <<
// 12 = 0x2000, inside the mask.
constexpr int kStatusImageShift = 12;
constexpr UINT kStatusImageMask = 0xF000;
// syFl bits of a station that needs setup or reports a problem.
constexpr int32_t kFlagsNeedAttention = 0x20 | 0x40;

// The result code is dropped, so callers test the text for emptiness instead of checking for an
// error.
std::string StringProperty(BaseStation *station, uint32_t code) {
  std::string value;
  station->GetStringProperty(code, &value, kModeCurrent);
  return value;
}

std::string FirstRadioName(BaseStation *station) {
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, C("raNm"));
  std::string name;
  station->GetStringAtPath(path.c_str(), &name, kModeCurrent);
  return name;
}

// Empty text is refused before parsing and leaves mac untouched.
bool ParseMAC(const std::string &text, uint8_t mac[6]) {
  return !text.empty() && TextToMACAddress(text.c_str(), text.size(), 6, mac) == 0;
}

// Compares parsed bytes, not text, so the spelling of a MAC does not matter. A station whose
// property is empty matches nothing, not even an all-zero mac.
bool HasMAC(BaseStation *station, uint32_t code, const uint8_t mac[6]) {
  uint8_t own[6];
  return ParseMAC(StringProperty(station, code), own) && std::memcmp(own, mac, 6) == 0;
}

// syNm, else the first radio's raNm: the name a renamed update compares.
std::string AdvertisedName(BaseStation *station) {
  std::string name = StringProperty(station, C("syNm"));
  return name.empty() ? FirstRadioName(station) : name;
}

bool Discovered(const BaseStation *station) { return station->sourceFlags & kStationSourceDiscovery; }

// The removed advertisement is an older name of a station listed under
// another: it came back renamed before its old name went away.
bool ListedUnderAnotherName(BaseStation *listed, BaseStation *removed) {
  // Names compare with case here, unlike in the sort order. If either is empty the answer is
  // false, and the removal goes ahead.
  const std::string name = StringProperty(listed, C("syNm"));
  const std::string gone = StringProperty(removed, C("syNm"));
  return Discovered(listed) && !name.empty() && !gone.empty() && name != gone;
}

}  // namespace

// ---- Device list ----

std::string WendockUtilityWindow::DeviceDisplayName(BaseStation *station) {
  // Tries syNm, then the default name, then the first radio's raNm; the result can still be empty.
  // The list is sorted by it.
  std::string name = StringProperty(station, C("syNm"));
  if (name.empty()) {
    KVTypeRef defaultName = nullptr;
    if (GetDefaultDeviceName(station, &defaultName) == 0 && defaultName) {
      KVOwned owned(defaultName);
      char *text = nullptr;
      if (KVStringCopyUTF8(defaultName, &text) == 0 && text) name = text;
      free(text);
    }
  }
  return name.empty() ? FirstRadioName(station) : name;
}

// Generations 3 to 6 are used directly as image indexes, so generation 4 gives image 4. An
// unreadable syWD, an unknown product or another generation, such as 2, gives 7.
int WendockUtilityWindow::GetProductImageIndex(BaseStation *station) {
  int32_t product = 0;
  if (station->GetIntProperty(C("syWD"), &product, kModeCurrent) != 0) return kUnknownProductImage;
  const WCPProductInfo *info = WCP_FindProductInfo(static_cast<uint32_t>(product));
  if (info && info->generation >= 3 && info->generation <= 6) return static_cast<int>(info->generation);
  return kUnknownProductImage;
}

// The result of reading syFl is not checked; flags starts at 0, which counts as fine. With syFl
// 0x50, 0x50 & 0x60 is 0x40, so the station needs attention.
int WendockUtilityWindow::GetStatusImageIndex(BaseStation *station) {
  int32_t flags = 0;
  station->GetIntProperty(C("syFl"), &flags, kModeCurrent);
  return (flags & kFlagsNeedAttention) ? kStatusNeedsAttention : kStatusFine;
}

// Binary search for the first entry that sorts after station. For "den" among Attic, Den, Office:
// middle 1 has an equal name and, if its address is lower, low becomes 2; Office sorts after, so
// high becomes 2 and the result is 2. The vector must already be in this order, and station is
// inserted only afterwards.
size_t WendockUtilityWindow::FindDeviceInsertPosition(BaseStation *station) {
  const std::string name = DeviceDisplayName(station);
  auto sortsBeforeOrEqual = [&](BaseStation *entry) {
    int order = strcasecmp(DeviceDisplayName(entry).c_str(), name.c_str());
    // Equal names fall back to the address, so they still have one fixed order. std::less_equal
    // orders unrelated pointers, which the built-in operator does not promise.
    return order < 0 || (order == 0 && std::less_equal<BaseStation *>()(entry, station));
  };
  size_t low = 0, high = devices.size();
  while (low < high) {
    size_t middle = (low + high) / 2;
    if (sortsBeforeOrEqual(devices[middle])) low = middle + 1;
    else high = middle;
  }
  return low;
}

// Compares addresses only and never reads through entry. It does not rely on item and vector
// positions agreeing.
int WendockUtilityWindow::FindItemOfEntry(const BaseStation *entry) const {
  for (int item = 0; item < deviceList.GetItemCount(); ++item) {
    if (reinterpret_cast<BaseStation *>(deviceList.GetItemData(item)) == entry) return item;
  }
  return -1;
}

// index must be the place the entry took in the vector, so that both orders stay the same. Returns
// -1 if the control does not take the item.
int WendockUtilityWindow::InsertDeviceItem(size_t index, BaseStation *entry, const std::string &text) {
  int item = deviceList.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_STATE | LVIF_PARAM, static_cast<int>(index),
                                   CString(text.c_str()), GetStatusImageIndex(entry) << kStatusImageShift,
                                   kStatusImageMask, GetProductImageIndex(entry), reinterpret_cast<LPARAM>(entry));
  return item;
}

void WendockUtilityWindow::SetDeviceItemStatus(int item, BaseStation *entry) {
  // The mask limits the change to the state image bits; selection and focus stay as they are.
  deviceList.SetItemState(item, GetStatusImageIndex(entry) << kStatusImageShift, kStatusImageMask);
}

int WendockUtilityWindow::SelectedItem() const { return deviceList.GetNextItem(-1, LVNI_SELECTED); }

// item must be valid, since its data is read as an entry. An item selected before is not
// deselected here.
void WendockUtilityWindow::SelectItem(int item) {
  deviceList.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  deviceList.EnsureVisible(item, FALSE);
  SetSelectedDevice(reinterpret_cast<BaseStation *>(deviceList.GetItemData(item)));
}

// Lists a copy, so the caller keeps its station. The station is dropped if the lock is busy or if
// an entry already has its raMA as raMA or raM2; nothing is merged then, unlike in OnDeviceAdded.
void WendockUtilityWindow::AddListedDevice(BaseStation *station) {
  uint8_t mac[6] = {};
  ParseMAC(StringProperty(station, C("raMA")), mac);
  if (!TryEnterCriticalSection(&devicesLock)) return;
  for (BaseStation *entry : devices) {
    if (HasMAC(entry, C("raMA"), mac) || HasMAC(entry, C("raM2"), mac)) {
      LeaveCriticalSection(&devicesLock);
      return;
    }
  }
  auto *copy = new BaseStation(*station);
  size_t index = FindDeviceInsertPosition(copy);
  devices.insert(devices.begin() + static_cast<ptrdiff_t>(index), copy);
  LeaveCriticalSection(&devicesLock);
  int item = InsertDeviceItem(index, copy, DeviceDisplayName(copy));
  if (item >= 0 && SelectedItem() < 0) SelectItem(item);
  FitDeviceColumn();
}

// Each flag names a kind to remove: discovered entries go only if discovered is set, the others
// only if scanned is.
void WendockUtilityWindow::RemoveListedDevices(bool scanned, bool discovered) {
  CriticalSectionLock lock(&devicesLock);
  // Walking from the end keeps the indexes still to be visited valid after an erase. An empty
  // vector skips the loop.
  for (size_t index = devices.size(); index-- > 0;) {
    BaseStation *entry = devices[index];
    if (Discovered(entry) ? !discovered : !scanned) continue;
    if (int item = FindItemOfEntry(entry); item >= 0) deviceList.DeleteItem(item);
    devices.erase(devices.begin() + static_cast<ptrdiff_t>(index));
    delete entry;
  }
}

// Returns the item in the control, not the place in the vector. Removals ask with nameOnly set,
// the search for the awaited station without it.
int WendockUtilityWindow::FindDeviceListIndex(BaseStation *station, bool nameOnly) {
  static const uint8_t kNoMAC[6] = {};
  for (BaseStation *entry : devices) {
    // An entry whose waMA is all zeros can match only through the same-device test.
    bool sameAdvertisement = !HasMAC(entry, C("waMA"), kNoMAC) && Discovery_IsSameAdvertisement(entry, station, nameOnly);
    if (sameAdvertisement || Discovery_IsSameDevice(entry, station, nameOnly)) return FindItemOfEntry(entry);
  }
  return -1;
}

// Tries all four MACs of one entry before the next, so the first entry in list order wins.
// IsOpenStation rules out an all-zero mac before calling.
BaseStation *WendockUtilityWindow::FindListedDeviceByMAC(const uint8_t mac[6]) {
  for (BaseStation *entry : devices) {
    for (uint32_t code : {C("raMA"), C("raM2"), C("waMA"), C("laMA")}) {
      if (HasMAC(entry, code, mac)) return entry;
    }
  }
  return nullptr;
}

// Depends on the item count, so it runs again after items come or go. With a client width of 300
// and a 17 pixel scroll bar, four items give 296 and five give 300 - 4 - 17 = 279.
void WendockUtilityWindow::FitDeviceColumn() {
  CRect list;
  deviceList.GetClientRect(&list);
  int width = list.Width() - kListMargin;
  if (deviceList.GetItemCount() >= kItemsWithScrollBar) width -= GetSystemMetrics(SM_CXVSCROLL);
  deviceList.SetColumnWidth(0, width);
}

void WendockUtilityWindow::ClearSelectionIfNone() {
  if (SelectedItem() >= 0) return;
  SetSelectedDevice(nullptr);
  EnableListButtons(false);
  RefreshAssistantPage();
}

void WendockUtilityWindow::EnableListButtons(bool enable) {
  for (UINT id : {IDC_CONTINUE, IDC_MORE_INFO}) {
    if (CWnd *button = GetDlgItem(id)) button->EnableWindow(enable);
  }
}

bool WendockUtilityWindow::StationOpenInWindow() const { return manualMode || summaryMode; }

// ---- Discovery messages ----

LRESULT WendockUtilityWindow::OnDeviceAdded(WPARAM owned, LPARAM lParam) {
  // owned tells whether the message hands the station over. An owned station is deleted if the
  // lock is busy, and otherwise becomes the entry or goes on to OnDeviceUpdated; one not owned is
  // copied and left to the sender.
  auto *station = reinterpret_cast<BaseStation *>(lParam);
  if (!station) return 0;
  if (!TryEnterCriticalSection(&devicesLock)) {
    if (owned) delete station;
    return 0;
  }
  selectionGuard = true;
  uint8_t mac[6] = {};
  BaseStation *listed = nullptr;
  if (ParseMAC(StringProperty(station, C("raMA")), mac)) {
    // Only the fact of a match is used; OnDeviceUpdated looks for the entry again by its own
    // tests.
    for (BaseStation *entry : devices) {
      if (HasMAC(entry, C("raMA"), mac)) listed = entry;
    }
  }
  if (!listed && ParseMAC(StringProperty(station, C("raM2")), mac)) {
    for (BaseStation *entry : devices) {
      if (HasMAC(entry, C("raM2"), mac)) listed = entry;
    }
  }
  BaseStation *entry = owned ? station : new BaseStation(*station);
  if (listed) {
    LeaveCriticalSection(&devicesLock);
    // TRUE even if the message was not owned: entry is then the copy made above, which
    // OnDeviceUpdated must free.
    OnDeviceUpdated(TRUE, reinterpret_cast<LPARAM>(entry));
  } else {
    size_t index = FindDeviceInsertPosition(entry);
    devices.insert(devices.begin() + static_cast<ptrdiff_t>(index), entry);
    LeaveCriticalSection(&devicesLock);
    InsertDeviceItem(index, entry, StringProperty(entry, C("syNm")));
    SelectAfterAdding();
  }
  FitDeviceColumn();
  selectionGuard = false;
  return 0;
}

int WendockUtilityWindow::OpenStationItem() {
  for (BaseStation *entry : devices) {
    if (IsOpenStation(entry)) return FindItemOfEntry(entry);
  }
  return -1;
}

void WendockUtilityWindow::SelectAfterAdding() {
  // An awaited station that is listed wins, even over an item already selected.
  int awaited = awaitedDevice ? FindDeviceListIndex(awaitedDevice, false) : -1;
  // The station this window shows is the one selected once it is listed
  // again; no other station takes its place in the meantime.
  const bool stationOpen = StationOpenInWindow();
  if (awaited < 0 && stationOpen) awaited = OpenStationItem();
  int selected = SelectedItem();
  if (selected < 0) {
    // With nothing selected, the order is the awaited station, the first entry with an attention
    // flag, then item 0 if selectFirstWhenListed is set. While a station is open, only the first
    // of these applies.
    int choice = awaited;
    for (size_t index = 0; !stationOpen && choice < 0 && index < devices.size(); ++index) {
      int32_t flags = 0;
      devices[index]->GetIntProperty(C("syFl"), &flags, kModeCurrent);
      if (flags & kFlagsNeedAttention) choice = FindItemOfEntry(devices[index]);
    }
    if (choice < 0 && !stationOpen && selectFirstWhenListed) choice = 0;
    if (choice >= 0) SelectItem(choice);
  } else if (awaited >= 0 && awaited != selected) {
    // Cleared first, because SelectedItem returns the first selected item and could otherwise
    // still report this one.
    deviceList.SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
    SelectItem(awaited);
  }
  if (int now = SelectedItem(); now >= 0) deviceList.EnsureVisible(now, FALSE);
}

LRESULT WendockUtilityWindow::OnDeviceUpdated(WPARAM owned, LPARAM lParam) {
  auto *update = reinterpret_cast<BaseStation *>(lParam);
  if (!update) return 0;
  // Frees an owned update on every return, also when the lock is busy. The update itself never
  // joins the list; its properties are merged into the entry.
  std::unique_ptr<BaseStation> ownedUpdate(owned ? update : nullptr);
  if (!TryEnterCriticalSection(&devicesLock)) return 0;
  BaseStation *entry = nullptr;
  for (BaseStation *candidate : devices) {
    if (Discovery_IsSameAdvertisement(candidate, update, false) || Discovery_IsSameDevice(candidate, update, false)) {
      entry = candidate;
      break;
    }
  }
  int item = entry ? FindItemOfEntry(entry) : -1;
  if (entry && StationOpenInWindow()) {
    // While a station is open, the entry is merged and relabelled in place, without moving it or
    // touching the selection.
    Discovery_MergeAdvertisedProperties(update, entry);
    if (item >= 0) {
      deviceList.SetItemText(item, 0, CString(StringProperty(entry, C("syNm")).c_str()));
      SetDeviceItemStatus(item, entry);
    }
  } else if (entry && item >= 0) {
    if (AdvertisedName(entry) != AdvertisedName(update)) {
      bool wasSelected = SelectedItem() == item;
      // The entry leaves the control and the vector before the merge, which can change the name
      // they are sorted by. The same object then goes back in: in Bath, Den, renaming Den to Attic
      // moves it from 1 to 0.
      deviceList.DeleteItem(item);
      devices.erase(std::find(devices.begin(), devices.end(), entry));
      Discovery_MergeAdvertisedProperties(update, entry);
      size_t index = FindDeviceInsertPosition(entry);
      devices.insert(devices.begin() + static_cast<ptrdiff_t>(index), entry);
      item = InsertDeviceItem(index, entry, StringProperty(entry, C("syNm")));
      if (wasSelected && item >= 0) {
        // The moved item stays selected; the pane is not reset for it.
        bool guard = selectionGuard;
        // The old value is restored afterwards, not false, since OnDeviceAdded calls this method
        // with the guard already raised.
        selectionGuard = true;
        deviceList.SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        selectionGuard = guard;
      }
    } else {
      // Read before the merge, which can change syFl.
      int oldStatus = GetStatusImageIndex(entry);
      Discovery_MergeAdvertisedProperties(update, entry);
      if (GetStatusImageIndex(entry) != oldStatus) SetDeviceItemStatus(item, entry);
    }
    if (int selected = SelectedItem(); selected >= 0) {
      SetSelectedDevice(reinterpret_cast<BaseStation *>(deviceList.GetItemData(selected)));
    } else if (assistant.IsWelcomePageActive()) {
      SelectItem(item >= 0 ? item : 0);
    }
  }
  if (entry && item >= 0 && SelectedItem() == item && !manualMode) {
    // The selected station changed: the page sees it as newly selected.
    NMLISTVIEW change{};
    // Built by hand, as the control need not have reported any change. uOldState stays 0, so the
    // item appears to go from unselected to selected.
    change.iItem = item;
    change.uChanged = LVIF_STATE;
    change.uNewState = LVIS_SELECTED;
    NotifyAssistantPageOfItemChange(&change);
  }
  LeaveCriticalSection(&devicesLock);
  if (entry) NoteLaunchDeviceUpdated(entry);
  return 0;
}

LRESULT WendockUtilityWindow::OnDeviceRemoved(WPARAM owned, LPARAM lParam) {
  auto *removed = reinterpret_cast<BaseStation *>(lParam);
  if (!removed) return 0;
  std::unique_ptr<BaseStation> ownedRemoved(owned ? removed : nullptr);
  if (!TryEnterCriticalSection(&devicesLock)) return 0;
  selectionGuard = true;
  // Runs before the entry is deleted below, since selectedDevice is read here.
  if (selectedDevice && !ListedUnderAnotherName(selectedDevice, removed) &&
      (Discovery_IsSameAdvertisement(selectedDevice, removed, true) ||
       Discovery_IsSameDevice(selectedDevice, removed, true))) {
    SetSelectedDevice(nullptr);
  }
  if (int item = FindDeviceListIndex(removed, true); item >= 0) {
    auto *entry = reinterpret_cast<BaseStation *>(deviceList.GetItemData(item));
    if (!ListedUnderAnotherName(entry, removed)) {
      // Both the vector and the control let go of the entry before it is deleted, so neither is
      // left with its address.
      devices.erase(std::find(devices.begin(), devices.end(), entry));
      deviceList.DeleteItem(item);
      delete entry;
    }
  }
  LeaveCriticalSection(&devicesLock);
  if (devices.empty()) ForgetSelectionOfEmptyList();
  FitDeviceColumn();
  selectionGuard = false;
  return 0;
}

LRESULT WendockUtilityWindow::OnDevicesCleared(WPARAM, LPARAM) {
  selectionGuard = true;
  RemoveListedDevices(false, true);
  // Deleting the selected item tells no one; the pane would keep the
  // details of a station no longer listed.
  if (devices.empty()) {
    ForgetSelectionOfEmptyList();
  } else {
    ClearSelectionIfNone();
  }
  FitDeviceColumn();
  selectionGuard = false;
  return 0;
}

// Setting selectFirstWhenListed lets SelectAfterAdding pick item 0 for the next station added, if
// nothing is selected and no station is open.
void WendockUtilityWindow::ForgetSelectionOfEmptyList() {
  SetSelectedDevice(nullptr);
  EnableListButtons(false);
  RefreshAssistantPage();
  selectFirstWhenListed = true;
}
