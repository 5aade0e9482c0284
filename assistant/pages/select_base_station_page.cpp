/*
 * Fills a two-column list from the assistant's discovery object and turns the selected row into
 * the station the wizard goes on with. SetUpPage copies the discovered stations into stations_,
 * AddRows gives each row a raw pointer into that copy, and GetSelectedBaseStation reads it back,
 * so rows and copy have to be replaced together. Clicks, key presses and complete refills end in
 * UpdateButtons, which sets Continue and Identify from the selection. Scan Again empties the list,
 * starts discovery and lets a timer run SetUpPage once more. Identify is handed to the assistant,
 * and its replies pass through this page.
 */
#include "assistant/pages/select_base_station_page.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "app/host/page_host.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/text/text_hex.h"
#include "platform/res/res_dialog_ids.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_WIRELESS_MAC_ADDRESS = 387;
constexpr UINT IDS_NO_DEVICES_FOUND = 391;
constexpr UINT IDS_NAME_NOT_AVAILABLE = 392;
constexpr UINT IDS_DEVICE_NAME = 393;
constexpr UINT IDS_SELECT_DEVICE_TO_EXTEND = 396;
constexpr int kMargin = 10;
constexpr int kButtonGap = 5;
// The id of the template's controls without one of their own.
constexpr int kUnnamedControlId = 0xFFFF;

CString Loaded(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// The MAC of the text, false when it is none.
bool ParseMAC(const std::string &text, uint8_t mac[6]) {
  // Empty text is refused before the parser sees it; the parser reports success as 0, which
  // becomes true here.
  return !text.empty() && TextToMACAddress(text.c_str(), text.size(), 6, mac) == 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantSelectBaseStationPage, AssistantConfigPage)
  ON_WM_SIZE()
  ON_WM_TIMER()
  ON_NOTIFY(NM_DBLCLK, IDC_SELECT_STATION_LIST, OnListActivated)
  ON_NOTIFY(NM_RETURN, IDC_SELECT_STATION_LIST, OnListActivated)
  ON_NOTIFY(NM_CLICK, IDC_SELECT_STATION_LIST, OnListClicked)
  ON_NOTIFY(LVN_KEYDOWN, IDC_SELECT_STATION_LIST, OnListKeyDown)
  ON_MESSAGE(WM_WD_SELECT_STATION_KEY, OnKeyHandled)
  ON_BN_CLICKED(IDC_SELECT_STATION_IDENTIFY, OnIdentify)
  ON_MESSAGE(WM_WD_COMMAND_DONE, OnIdentifyDone)
  ON_MESSAGE(WM_WD_COMMAND_FAILED, OnIdentifyFailed)
  ON_BN_CLICKED(IDC_SELECT_STATION_SCAN_AGAIN, OnScanAgain)
END_MESSAGE_MAP()

AssistantSelectBaseStationPage::AssistantSelectBaseStationPage(uint32_t pageId)
    : AssistantConfigPage(pageId, IDD_SELECT_STATION_PAGE), extendMode(pageId == C("ExtB")) {}

void AssistantSelectBaseStationPage::DoDataExchange(CDataExchange *dx) {
  AssistantConfigPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_SELECT_STATION_LIST, stationList);
  DDX_Control(dx, IDC_SELECT_STATION_DESCRIPTION, description);
  DDX_Control(dx, IDC_SELECT_STATION_SCAN_AGAIN, scanAgainButton);
  DDX_Control(dx, IDC_SELECT_STATION_IDENTIFY, identifyButton);
}

// The columns get their text here and their width in OnSize, which knows the room there is.
BOOL AssistantSelectBaseStationPage::OnInitDialog() {
  AssistantConfigPage::OnInitDialog();
  stationList.InsertColumn(0, Loaded(IDS_DEVICE_NAME));
  stationList.InsertColumn(1, Loaded(IDS_WIRELESS_MAC_ADDRESS));
  // With full-row selection a click on the MAC column selects the station too, not just a click on
  // its name.
  stationList.SetExtendedStyle(stationList.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // The template's hint names a Next button the main window does not have,
  // and the list grows over its place.
  for (CWnd *child = GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    if (child->GetDlgCtrlID() == kUnnamedControlId) child->ShowWindow(SW_HIDE);
  }
  return TRUE;
}

// Keeps the buttons in the bottom right corner and gives the list the height left above them. With
// a client area of 500 by 400 and both buttons 80 by 23, the button row starts at 390 - 23 = 367,
// Scan Again at x 410 and Identify at 410 - 5 - 80 = 325. A list whose top is at 60 becomes 367 -
// 10 - 60 = 297 high.
void AssistantSelectBaseStationPage::OnSize(UINT type, int width, int height) {
  AssistantConfigPage::OnSize(type, width, height);
  // A size message can arrive before DoDataExchange has attached the controls; there is nothing to
  // move until then.
  if (!stationList.GetSafeHwnd()) return;
  const CRect area(kMargin, kMargin, width - kMargin, height - kMargin);
  CRect scan, identify, list, text;
  scanAgainButton.GetWindowRect(&scan);
  identifyButton.GetWindowRect(&identify);
  stationList.GetWindowRect(&list);
  description.GetWindowRect(&text);
  // GetWindowRect gives screen coordinates and MoveWindow takes the parent's. The list and the
  // description keep their top edge, so theirs are converted; of the two buttons just the size is
  // used.
  ScreenToClient(&list);
  ScreenToClient(&text);
  const int buttonTop = area.bottom - scan.Height();
  const int scanLeft = area.right - scan.Width();
  scanAgainButton.MoveWindow(scanLeft, buttonTop, scan.Width(), scan.Height());
  identifyButton.MoveWindow(scanLeft - kButtonGap - identify.Width(), buttonTop, identify.Width(),
                            identify.Height());
  // In a very low window the difference turns negative, so the height is held at 0.
  stationList.MoveWindow(area.left, list.top, area.Width(), std::max(0, buttonTop - kMargin - list.top));
  description.MoveWindow(area.left, text.top, area.Width(), text.Height());
  // Measured after the move, so that the two halves fit the list's new inner width without its
  // border.
  CRect client;
  stationList.GetClientRect(&client);
  stationList.SetColumnWidth(0, client.Width() / 2);
  stationList.SetColumnWidth(1, client.Width() / 2);
}

BOOL AssistantSelectBaseStationPage::OnSetActive() {
  if (PageHost *window = host) {
    window->SetGoBackButton(GeneralText("GoBack").GetString(), true, true);
    window->SetContinueButton(GeneralText("Continue").GetString(), true, GetSelectedBaseStation() != nullptr);
  }
  return AssistantConfigPage::OnSetActive();
}

// False is returned just for a missing assistant or session; a fill that stops early still returns
// true. Also run by OnTimer, so it has to work on a list that is already filled.
bool AssistantSelectBaseStationPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  std::string name;
  // This read comes before anything is cleared: when it fails, the rows and the stations they
  // point to stay as they are.
  if (session->GetStringAtPath(MakeRadioKeyPrefix(kEveryRadio).append("raNm").c_str(), &name) != 0)
    return true;
  AssistantConfigPage::SetUpPage();
  networkName = CString(name.c_str());
  // The rows go first, because the assignment to stations_ destroys the stations their item data
  // points to.
  stationList.DeleteAllItems();
  stations_ = assistant->discovery() ? assistant->discovery()->CopyListedDevices()
                                     : std::vector<std::unique_ptr<BaseStation>>();
  if (!AddRows()) return true;
  if (stations_.empty()) {
    description.SetWindowText(Loaded(IDS_NO_DEVICES_FOUND));
  } else if (extendMode) {
    description.SetWindowText(Loaded(IDS_SELECT_DEVICE_TO_EXTEND));
  }
  if (CWnd *sheet = GetParent()) sheet->Invalidate();
  if (stationList.GetItemCount() > 0) {
    // The mask names the same two bits as the state, so the first row gains both selection and
    // focus and its other states are left alone.
    stationList.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    stationList.SetFocus();
  }
  // Selecting a row from code raises neither the click nor the key notification this page listens
  // to, so the buttons are set by hand.
  UpdateButtons();
  return true;
}

bool AssistantSelectBaseStationPage::AddRows() {
  WendockAssistant *assistant = GetWendockAssistant();
  std::string ownText;
  uint8_t own[6] = {};
  // Without a readable address of its own the session's station cannot be recognised, and no row
  // is left out on that ground.
  const bool hasOwn = session->GetString(C("raMA"), ownText) == 0 && ParseMAC(ownText, own);
  for (const std::unique_ptr<BaseStation> &station : stations_) {
    std::string radio;
    // An unreadable property ends the whole fill, while an empty name is accepted below and shown
    // with a substitute text.
    if (station->GetStringProperty(C("raMA"), &radio, kModeCurrent) != 0) return false;
    if (extendMode) {
      if (!assistant->IsWirelessInterfaceName(station->interfaceName)) continue;
      uint8_t mac[6];
      // The parsed bytes are compared, not the texts, so a different spelling of the same address
      // still matches.
      if (hasOwn && ParseMAC(radio, mac) && std::memcmp(mac, own, sizeof mac) == 0) continue;
    }
    std::string name;
    if (station->GetStringProperty(C("syNm"), &name, kModeCurrent) != 0) return false;
    const int row = stationList.InsertItem(stationList.GetItemCount(),
                                           name.empty() ? Loaded(IDS_NAME_NOT_AVAILABLE) : CString(name.c_str()));
    if (row < 0) return false;
    // The row borrows the station and stations_ owns it; the pointer holds until SetUpPage next
    // replaces the copy.
    stationList.SetItemData(row, reinterpret_cast<DWORD_PTR>(station.get()));
    stationList.SetItemText(row, 1, CString(radio.c_str()));
  }
  return true;
}

bool AssistantSelectBaseStationPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  WendockAssistant *assistant = GetWendockAssistant();
  *nextPageId = assistant && assistant->networkRole == kRoleExtend ? C("DWSM") : C("WDSM");
  return true;
}

// Usable before the list window exists, when it answers null like a list without a selection.
// Callers should not keep the pointer across a refill.
BaseStation *AssistantSelectBaseStationPage::GetSelectedBaseStation() const {
  if (!stationList.GetSafeHwnd()) return nullptr;
  const int row = stationList.GetNextItem(-1, LVNI_SELECTED);
  return row < 0 ? nullptr : reinterpret_cast<BaseStation *>(stationList.GetItemData(row));
}

void AssistantSelectBaseStationPage::UpdateButtons() {
  BaseStation *station = GetSelectedBaseStation();
  if (PageHost *window = host) {
    window->SetGoBackButton(GeneralText("GoBack").GetString(), true, true);
    window->SetContinueButton(GeneralText("Continue").GetString(), true, station != nullptr);
  }
  // Without a selection the capability is not asked for and the button is disabled.
  identifyButton.EnableWindow(station && station->HasCapability(C("LEDI")));
}

// Handles both the double click and the Enter key. A double click on the empty part of the list
// leaves no station selected, so the wizard stays where it is.
void AssistantSelectBaseStationPage::OnListActivated(NMHDR *, LRESULT *result) {
  *result = 0;
  UpdateButtons();
  if (GetSelectedBaseStation()) OnWizardNext();
}

void AssistantSelectBaseStationPage::OnListClicked(NMHDR *, LRESULT *result) {
  *result = 0;
  UpdateButtons();
}

// The list sends this notification before it acts on the key, so the selection read here would
// still be the old one. The posted message is handled after the list has moved it.
void AssistantSelectBaseStationPage::OnListKeyDown(NMHDR *, LRESULT *result) {
  *result = 0;
  PostMessage(WM_WD_SELECT_STATION_KEY);
}

LRESULT AssistantSelectBaseStationPage::OnKeyHandled(WPARAM, LPARAM) {
  UpdateButtons();
  return 0;
}

// Passing this page as the owner is what brings the done and failed messages to the two handlers
// below.
void AssistantSelectBaseStationPage::OnIdentify() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (BaseStation *station = GetSelectedBaseStation(); assistant && station) {
    assistant->IdentifyBaseStation(this, station);
  }
}

LRESULT AssistantSelectBaseStationPage::OnIdentifyDone(WPARAM wParam, LPARAM code) {
  WendockAssistant *assistant = GetWendockAssistant();
  return assistant ? assistant->OnIdentifyCommandDone(wParam, code) : 0;
}

LRESULT AssistantSelectBaseStationPage::OnIdentifyFailed(WPARAM error, LPARAM code) {
  WendockAssistant *assistant = GetWendockAssistant();
  return assistant ? assistant->OnCommandFailed(error, code) : 0;
}

// Emptying the list first makes UpdateButtons disable Continue and Identify until the refill.
// stations_ is kept meanwhile, but no row refers to it.
void AssistantSelectBaseStationPage::OnScanAgain() {
  stationList.DeleteAllItems();
  UpdateButtons();
  // Discovery browses on; the timer's refill reads its list, so the page
  // takes no report of its own.
  WendockAssistant *assistant = GetWendockAssistant();
  if (BaseDiscovery *discovery = assistant ? assistant->discovery() : nullptr) discovery->Start();
  // Pressing the button again within the two seconds sets the same timer id, which restarts the
  // wait instead of adding a second refill.
  SetTimer(kRescanTimer, kRescanDelayMs);
}

void AssistantSelectBaseStationPage::OnTimer(UINT_PTR id) {
  if (id != kRescanTimer) {
    AssistantConfigPage::OnTimer(id);
    return;
  }
  // A window timer repeats until it is killed; without this the list would be refilled, and the
  // selection put back to the first row, every two seconds.
  KillTimer(kRescanTimer);
  SetUpPage();
}
