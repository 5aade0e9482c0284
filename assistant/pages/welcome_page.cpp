/*
 * Draws the welcome page from the station selected in the main window and redraws it when the
 * selection changes or a rescan ends. ShowBaseStation reads the station, reduces it to one state,
 * and compares the result with the shown members before it touches the layout. A redraw empties
 * the layout and fills it from top to bottom, so the order of the Add calls is the order on
 * screen. Labels and texts depend on productId_, which must be set before they are made.
 * ForgetShown drops the remembered station, so the next one is drawn even if it is the same.
 */
#include "assistant/pages/welcome_page.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cstring>

#include "app/display/product_names.h"
#include "app/display/property_texts.h"
#include "app/host/main_window_ids.h"
#include "app/host/page_host.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/text/text_hex.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/discovery/discovery.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/addresses_security_names.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

namespace {

using four_char_codes::C;

constexpr int32_t kLabelColumn = 250;
constexpr int32_t kTopMargin = 20;
constexpr int32_t kColumnWidth = 250;
constexpr int32_t kHeaderSpace = 12;
constexpr int32_t kAfterHeader = 8;
constexpr int32_t kBeforeRescan = 26;
constexpr int32_t kAfterOtherStation = 50;
constexpr int32_t kBeforeMakeSure = 18;
// The name's label ends this far left of the value column.
constexpr int32_t kNameLabelGap = 18;
// The bottom text ends this far from the page's right edge.
constexpr int32_t kBottomTextRightMargin = 10;
// syFl bits.
constexpr int32_t kFlagFirmwareUpdate = 0x10;
constexpr int32_t kFlagNeedsAttention = 0x20;
constexpr int32_t kFlagDefaultSettings = 0x40;

// The default case covers kWelcomeConfigured. ShowBaseStation may add a suffix to the key before
// it looks up the text.
const char *StateKey(int32_t state) {
  switch (state) {
    case kWelcomeAccessRequest: return "FoundBaseStationWithEnrollee";
    case kWelcomeDefaultSettings: return "FoundDefaultBaseStation";
    case kWelcomeNeedsAttention: return "FoundBaseStationNeedsAttention";
    default: return "FoundConfiguredBaseStation";
  }
}

// Null means no text: ShowBaseStation then clears the bottom control instead of leaving the
// previous station's sentence there.
const char *BottomKey(int32_t state) {
  switch (state) {
    case kWelcomeAccessRequest: return nullptr;
    case kWelcomeDefaultSettings: return "ContinueDefault";
    case kWelcomeNeedsAttention: return "ContinueResolve";
    default: return "ContinueOrManual";
  }
}

// The first IPv4 address of the station as text; empty without one.
std::string IPv4Text(const BaseStation *station) {
  for (const BaseStationAddress &record : station->AddressRecords()) {
    if (record.kind != BaseStationAddress::kNumeric || record.address.ss_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = "";
    const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(&record.address);
    if (inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text)) return text;
  }
  return std::string();
}

// A null list and a list without entries count as the same, so going from one to the other is no
// change and causes no redraw.
bool IsEmptyList(KVTypeRef list) { return !list || KVArrayGetCount(list) == 0; }

// Whether the enrollee list differs from the one held.
bool EnrolleesChanged(KVTypeRef held, KVTypeRef found) {
  // KVEqual is reached only with two non-empty lists. When one or both are empty, only a
  // difference in emptiness counts.
  if (IsEmptyList(held) || IsEmptyList(found)) return IsEmptyList(held) != IsEmptyList(found);
  return !KVEqual(held, found);
}

}  // namespace

// Both version values lead to one handler, so a click on either switches both rows. The PIN range
// runs from 29457 to 29464, which makes eight edit boxes sharing OnPINChanged.
BEGIN_MESSAGE_MAP(AssistantWelcomePage, AssistantConfigPage)
  ON_BN_CLICKED(IDC_WELCOME_RESCAN, OnRescan)
  ON_BN_CLICKED(IDC_WELCOME_UPDATE, OnInstallVersion)
  ON_STN_CLICKED(IDC_WELCOME_CURRENT_VERSION, OnVersionClicked)
  ON_STN_CLICKED(IDC_WELCOME_OFFERED_VERSION, OnVersionClicked)
  ON_BN_CLICKED(IDC_ENROLLEE_AUTHORIZE, OnAuthorize)
  ON_BN_CLICKED(IDC_ENROLLEE_IGNORE, OnIgnore)
  ON_CONTROL_RANGE(EN_CHANGE, IDC_ENROLLEE_PIN_FIRST, IDC_ENROLLEE_PIN_LAST, OnPINChanged)
  ON_NOTIFY(LVN_ITEMCHANGED, IDC_ENROLLEE_LIST, OnEnrolleeSelected)
  ON_MESSAGE(WM_WD_ENROLLEE_AUTHORIZE_DONE, OnEnrolleeDone)
  ON_MESSAGE(WM_WD_ENROLLEE_IGNORE_DONE, OnEnrolleeDone)
  ON_MESSAGE(WM_WD_ENROLLEE_AUTHORIZE_FAILED, OnEnrolleeFailed)
  ON_MESSAGE(WM_WD_ENROLLEE_IGNORE_FAILED, OnEnrolleeFailed)
END_MESSAGE_MAP()

AssistantWelcomePage::AssistantWelcomePage() : AssistantConfigPage(C("Welc"), IDD_ASSISTANT_PAGE) {}

// Defined here because the header only forward-declares BaseStationConfigWin, and the unique_ptr
// member needs the complete type to delete it.
AssistantWelcomePage::~AssistantWelcomePage() = default;

BOOL AssistantWelcomePage::OnInitDialog() {
  AssistantConfigPage::OnInitDialog();
  CRect rect;
  GetWindowRect(&rect);
  if (rect.left <= rect.right && rect.top <= rect.bottom) {
    layout.Attach(this, kLabelColumn, kTopMargin);
    layout.SetColumnWidth(kColumnWidth);
    SetBottomText(CString());
  }
  return TRUE;
}

// Continue and More Info follow the selection at the time of the call. Without a host there are no
// buttons to set, and the page is still accepted.
bool AssistantWelcomePage::SetUpPage() {
  AssistantConfigPage::SetUpPage();
  PageHost *window = host;
  if (!window) return true;
  const bool selected = window->SelectedDevice() != nullptr;
  window->SetContinueButton(GeneralText("Continue").GetString(), true, selected);
  window->SetGoBackButton(nullptr, false, false);
  window->ShowManualSetupButton();
  window->SetPaneButton(IDC_MORE_INFO, nullptr, true, selected);
  return true;
}

// A list view reports the item losing the selection and the one gaining it separately. Moving
// between two stations can therefore pass through the "nothing selected" page before the new
// station is drawn.
void AssistantWelcomePage::OnListItemChanged(NMLISTVIEW *change, LRESULT *) {
  if (!change || !(change->uChanged & LVIF_STATE)) return;
  const bool nowSelected = (change->uNewState & LVIS_SELECTED) != 0;
  const bool wasSelected = (change->uOldState & LVIS_SELECTED) != 0;
  PageHost *window = host;
  // A selection made during a rescan is not drawn here; Refresh draws whatever is selected once
  // the rescan has ended.
  if (nowSelected && !rescanning) {
    ShowBaseStation(window ? window->SelectedDevice() : nullptr);
  } else if (wasSelected && !nowSelected) {
    ShowBaseStation(nullptr);
  }
}

// Callers run this before they reset and refill the layout, so the new rows are placed for the
// width the page has now.
void AssistantWelcomePage::FitToSheet() {
  // Made with the main window, the page may be smaller than the pane the
  // sheet has by now: selected again, the sheet fits it.
  auto *sheet = dynamic_cast<CPropertySheet *>(GetParent());
  if (sheet && sheet->GetActivePage() == this) sheet->SetActivePage(this);
  CRect client;
  GetClientRect(&client);
  // Attaching again is needed only when the page's width no longer matches the one the layout was
  // attached with.
  if (client.Width() != layout.ParentWidth()) {
    layout.Attach(this, kLabelColumn, kTopMargin);
    layout.SetColumnWidth(kColumnWidth);
  }
}

void AssistantWelcomePage::OnRescanNotice() {
  // Set before the window check, so that a page without a window still remembers that a rescan is
  // running.
  rescanning = 1;
  if (!GetSafeHwnd()) return;
  FitToSheet();
  layout.Reset();
  // Otherwise Refresh could find the same station unchanged and leave the "discovering" text on
  // the page.
  ForgetShown();
  layout.AddCenteredTextBlock("progDiscovering", GeneralText("progDiscovering"), false, true, true);
  SetBottomText(CString());
  Invalidate();
}

void AssistantWelcomePage::Refresh() {
  rescanning = 0;
  PageHost *window = host;
  ShowBaseStation(window ? window->SelectedDevice() : nullptr);
}

void AssistantWelcomePage::OnRescan() {
  if (PageHost *window = host) window->Rescan();
}

// ShowBaseStation never computes kWelcomeNothing, so the next station fails its comparison and is
// drawn. The held enrollee list stays, as a differing state is enough to force the redraw.
void AssistantWelcomePage::ForgetShown() {
  shownName_.clear();
  std::memset(shownMAC_, 0, sizeof shownMAC_);
  shownState_ = kWelcomeNothing;
}

void AssistantWelcomePage::SetBottomText(const CString &text) {
  CWnd *bottom = GetDlgItem(IDC_WELCOME_BOTTOM_TEXT);
  if (!bottom) return;
  bottom->SetWindowText(text);
  // Across the page as it is now, its bottom edge kept, tall enough to wrap.
  CRect rect, client;
  bottom->GetWindowRect(&rect);
  ScreenToClient(&rect);
  GetClientRect(&client);
  // With a client width of 500 and the text starting at 20, the width is 500 - 20 - 10 = 470. The
  // lower limit of 0 covers a page narrower than the margins.
  const int32_t width = std::max<int32_t>(0, client.Width() - rect.left - kBottomTextRightMargin);
  // The present height is the minimum, so the control grows and does not shrink back. If it is 30
  // high and the text needs 48, the top moves up by 18 and the bottom edge stays.
  const int32_t height =
      std::max<int32_t>(rect.Height(), WDLayoutManager::MeasureTextHeight(bottom, text, width, kMeasureWrap));
  bottom->MoveWindow(rect.left, rect.bottom - height, width, height);
}

// The looked-up text is itself the format, and the product name is its argument. Product 0 takes
// the generic device name.
CString AssistantWelcomePage::TextWithModel(const std::string &key) const {
  CString product;
  if (productId_ != 0) {
    ProductNameForModel(productId_, &product, true);
  } else {
    product = GeneralText("genericWendockDevice");
  }
  return FormatLocalized(GeneralText(key.c_str()).GetString(), product.GetString());
}

CString AssistantWelcomePage::ValueLabel(uint32_t code) const {
  CString label;
  PropertyDisplayName(code, &label, productId_);
  WDLayoutManager::AppendLabelColon(&label);
  return label;
}

void AssistantWelcomePage::ShowNoStation() {
  PageHost *window = host;
  // A page without a host is treated like an empty list and shows "FoundNone".
  const bool empty = !window || window->ListedDeviceCount() == 0;
  FitToSheet();
  layout.Reset();
  layout.AddVerticalSpace(kHeaderSpace);
  const char *key = empty ? "FoundNone" : "NothingSelected";
  layout.AddTextBlockWithText(key, GeneralText(key), false, false, false);
  SetBottomText(CString());
  layout.AddVerticalSpace(kBeforeRescan);
  layout.AddPushButton("Rescan", GeneralText("Rescan"), nullptr, static_cast<int32_t>(IDC_WELCOME_RESCAN));
  ForgetShown();
}

// Every read that can end the call early comes before the layout is reset, so a station that
// cannot be read leaves the page as it was.
void AssistantWelcomePage::ShowBaseStation(BaseStation *station) {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !assistant->discovery() || !GetSafeHwnd()) return;
  if (!station) {
    ShowNoStation();
    return;
  }
  int32_t product = 0;
  std::string macText, name;
  if (station->GetIntProperty(C("syWD"), &product, kModeCurrent) != 0 ||
      station->GetStringProperty(C("raMA"), &macText, kModeCurrent) != 0 ||
      station->GetStringProperty(C("syNm"), &name, kModeCurrent) != 0) {
    return;
  }
  uint8_t mac[6] = {};
  TextToMACAddress(macText.c_str(), macText.size(), sizeof mac, mac);
  const bool discovered = (station->sourceFlags & kStationSourceDiscovery) != 0;
  KVOwned found;
  bool listChanged = false;
  if (discovered) {
    KVOwned record(assistant->discovery()->GetDeviceRecord(station));
    // The list found here decides more than the enrollee rows: one entry is enough to put the page
    // in the access request state and to skip the firmware lookup.
    if (record.get()) *found.out() = Discovery_CopyRecordsWithSameWANMAC(record.get());
    listChanged = EnrolleesChanged(enrollees_.get(), found.get());
  } else {
    std::string path;
    MakeRadioKeyPath(&path, kEveryRadio, C("raNm"));
    // For a station that was not discovered, the radio's name replaces the one read above, and it
    // is also the name compared with shownName_.
    if (station->GetStringAtPath(path.c_str(), &name, kModeCurrent) != 0) return;
  }
  const int32_t enrolleeCount = found.get() ? KVArrayGetCount(found.get()) : 0;
  int32_t flags = 0;
  if (station->GetIntProperty(C("syFl"), &flags, kModeCurrent) != 0) return;
  // The order is the priority: waiting clients come before flags, and default settings before
  // attention. Flags of 0x60 without enrollees give 0x60 & 0x40 = 0x40, hence
  // kWelcomeDefaultSettings, although the attention bit is set as well.
  const int32_t state = enrolleeCount > 0                  ? kWelcomeAccessRequest
                        : (flags & kFlagDefaultSettings) ? kWelcomeDefaultSettings
                        : (flags & kFlagNeedsAttention)  ? kWelcomeNeedsAttention
                                                         : kWelcomeConfigured;
  // Has to precede NewestFirmware and TextWithModel, which both read the member.
  productId_ = product;
  bool update = (flags & kFlagFirmwareUpdate) != 0;
  std::string offered, offeredSource, version, source;
  station->GetStringProperty(C("syVs"), &version, kModeCurrent);
  station->GetStringProperty(C("srcv"), &source, kModeCurrent);
  // NewestFirmware stands before the !update test on purpose: it also fills the offered texts that
  // the rows need when the station's own flag has already announced an update. The version
  // comparison runs only without that flag.
  if (enrolleeCount == 0 && product != 0 && NewestFirmware(&offered, &offeredSource) && !update) {
    bool parsed = true;
    update = WelcomeOffersFirmware(version, source, offered, offeredSource, &parsed);
    if (!parsed) return;
  }
  std::string stateKey = StateKey(state);
  if (PropertyValueUsesAlternateArticle(C("syWD"), static_cast<uint32_t>(product))) stateKey += ".alternateArticle";
  // These values alone decide whether the page is redrawn. Anything new that should cause a redraw
  // by itself has to join this test.
  if (name == shownName_ && std::memcmp(mac, shownMAC_, sizeof mac) == 0 && state == shownState_ &&
      update == shownUpdate_ && !listChanged) {
    return;
  }
  shownName_ = name;
  std::memcpy(shownMAC_, mac, sizeof mac);
  shownState_ = state;
  shownUpdate_ = update;
  // AddUpdateRows reads the station's pair below, and ShowVersionTexts reads all four texts at
  // each later click.
  stationVersion_ = version;
  stationSource_ = source;
  offeredVersion_ = offered;
  offeredSource_ = offeredSource;
  if (listChanged) {
    // The held list must outlive this call, so it is a deep copy of its own. It becomes null when
    // no list was found.
    enrollees_.reset(found.get() ? KVCreateDeepCopy(nullptr, found.get()) : nullptr);
  }
  FitToSheet();
  layout.Reset();
  layout.AddVerticalSpace(kHeaderSpace);
  layout.AddTextBlockWithText(stateKey, TextWithModel(stateKey), false, false, false);
  layout.AddVerticalSpace(kAfterHeader);
  if (!discovered) {
    KVOwned defaultName;
    CString shown(name.c_str());
    char text[256] = "";
    // The default device name is preferred; if it is missing, unreadable or empty, the radio's
    // name stays.
    if (GetDefaultDeviceName(station, defaultName.out()) == 0 &&
        KVStringGetCString(defaultName.get(), text, sizeof text, kKVStringEncodingUTF8) && text[0]) {
      shown = CString(text);
    }
    layout.AddLabeledValue(-1, "syNm", ValueLabel(C("syNm")), shown, 0);
    if (!macText.empty()) layout.AddLabeledValue(-1, "raMA", ValueLabel(C("raMA")), CString(macText.c_str()), 0);
    layout.AddVerticalSpace(kAfterOtherStation);
  } else {
    // The rows are about to be drawn with versions, so the toggle starts from off to agree with
    // them.
    showSourceVersions_ = false;
    layout.AddLabeledValue(-1, "syNm", ValueLabel(C("syNm")), CString(name.c_str()), 0);
    const std::string address = IPv4Text(station);
    if (!address.empty()) layout.AddLabeledValue(-1, "waIP", ValueLabel(C("waIP")), CString(address.c_str()), 0);
    if (enrolleeCount > 0) {
      AddEnrolleeList();
    } else {
      // The syVs row is added exactly once: above the MAC address without an offer, or below it
      // inside AddUpdateRows, next to the version offered.
      if (!update) AddCurrentVersion(version);
      layout.AddLabeledValue(-1, "raMA", ValueLabel(C("raMA")), CString(macText.c_str()), 0);
      if (update) AddUpdateRows(offered, offeredSource);
    }
  }
  if (CWnd *label = layout.FindCompanion("syNm", ".Label")) {
    const CString text = ValueLabel(C("syNm"));
    CRect rect;
    label->GetWindowRect(&rect);
    ScreenToClient(&rect);
    label->SetWindowText(text);
    // The label is set to end at a fixed place whatever its length. With the value column at 250
    // the right edge is 250 - 18 = 232, so a label 60 wide starts at 172.
    const int32_t right = layout.ColumnX() - kNameLabelGap;
    const int32_t width = WDLayoutManager::MeasureTextWidth(label, text, 0);
    label->MoveWindow(right - width, rect.top, width, rect.Height());
  }
  // The advice appears only when neither an enrollee nor an update takes up the page.
  if (enrolleeCount == 0 && !update) {
    layout.AddVerticalSpace(kBeforeMakeSure);
    layout.AddTextBlock("MakeSure", true, true, false);
  }
  const char *bottom = BottomKey(state);
  SetBottomText(bottom ? TextWithModel(bottom) : CString());
}
