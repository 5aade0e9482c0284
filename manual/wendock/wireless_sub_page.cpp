/*
 * Builds, checks and stores the rows of the wireless tab. PopulateControls reads the network mode
 * from the session, takes from the "Changing" flags how many rows may stay, and appends the rest
 * through layoutManager in a fixed order, each row under the last. Validate and StoreSettings then
 * find those controls by their four-character codes; builtMode tells them which mode the rows were
 * built for while the popup may already show another. A change handler has to set its flag before
 * it stores or refills and clear it afterwards, because both the building and the storing methods
 * branch on it.
 */
#include "manual/wendock/wireless_sub_page.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/alerts/alerts.h"
#include "app/layout/station_value_choice.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "manual/wendock/channel_texts.h"
#include "manual/wendock/wendock_page.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/settings/wireless_keys.h"

namespace {

using four_char_codes::C;

constexpr int32_t kRowGap = 5;
constexpr int32_t kOptionsGap = 8;
constexpr int32_t kBesideGap = 8;
constexpr int32_t kEditButtonWidth = 60;
constexpr int32_t kRightInset = 12;
constexpr int32_t kDualChannelPopupWidth = 100;
// What a popup draws around its text: the frame, the padding and the arrow.
constexpr int32_t kPopupChromeWidth = 40;
constexpr UINT IDS_NOTE = 156;
constexpr UINT IDS_NON_ASCII_NAME = 314;
constexpr char kModeLineName[] = "WirelessModeLine";
constexpr char kChannelsTextName[] = "bsRC.desc";
// The number is the decimal form of kRadioModeDualAutomatic: 0x50006 is 5 * 65536 + 6 = 327686.
// AddRadioModeRows shows the text for that mode alone, so the two constants have to change
// together.
constexpr char kRadioModeDescription[] = "bs8M.description.327686";

// Where a rebuild starts, in the order of the rows.
enum RebuildFrom { kWholePage, kBelowMode, kBelowExtend, kBelowRadioMode, kBelowChannel, kSecurityRows };

// A value set through this path goes to every radio. Code that needs one radio, such as
// ReadDualChannels, has to build its path with an index instead.
std::string AllRadios(uint32_t code) {
  return MakeRadioKeyPath(kEveryRadio, code);
}

}  // namespace

WirelessSubPage::~WirelessSubPage() {
  if (networkList) KVRelease(networkList);
}

BOOL WirelessSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  AttachSubPageLayout();
  supports5GHzN = session && session->HasCapability(C("802a"));
  // The list is made once and kept if the dialog is initialised again, so the single release in
  // the destructor matches it.
  if (!networkList) networkList = KVArrayCreateStandard();
  return TRUE;
}

int32_t WirelessSubPage::PopupValue(uint32_t code) const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(code));
  // GetCurSel also gives a negative index when nothing is selected, so a missing popup and an
  // empty selection both end as -1. Callers test for a negative value before using the result as a
  // setting.
  int selected = popup ? popup->GetCurSel() : -1;
  return selected < 0 ? -1 : static_cast<int32_t>(popup->GetItemData(selected));
}

bool WirelessSubPage::ShowsStationValue(uint32_t code) const {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(code));
  return popup && IsStationValueChoice(popup, code, popup->GetCurSel());
}

bool WirelessSubPage::SelectPopupValue(uint32_t code, int32_t value) {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(code));
  for (int i = 0; popup && i < popup->GetCount(); ++i) {
    if (static_cast<int32_t>(popup->GetItemData(i)) == value) {
      // Setting the selection from code sends no CBN_SELCHANGE. A caller that wants the side
      // effects of a change has to run the handler itself, as ApplySecurityMode does.
      popup->SetCurSel(i);
      return true;
    }
  }
  return false;
}

bool WirelessSubPage::IsCodeChecked(uint32_t code) const {
  auto *box = dynamic_cast<CButton *>(layoutManager.FindControlForCode(code));
  return box && box->GetCheck() == BST_CHECKED;
}

int32_t WirelessSubPage::RadioCount() {
  return BaseStationHandle_GetRadioCount(session->GetHandle());
}

// The outputs count only when this returns true: if the second read fails, the first value may
// already be written.
bool WirelessSubPage::ReadDualChannels(int32_t *first, int32_t *second) {
  if (RadioCount() < 2) return false;
  return session->GetIntAtPath(MakeRadioKeyPath(0, C("bsRC")).c_str(), first) == 0 &&
         session->GetIntAtPath(MakeRadioKeyPath(1, C("bsRC")).c_str(), second) == 0;
}

// ---- Layout ----

bool WirelessSubPage::AddNameRows(int32_t mode) {
  std::string namePath = AllRadios(C("raNm"));
  if (RadioCount() >= 2) {
    bool separate5GHz = false;
    if (session->GetBool(C("bs5N"), separate5GHz) != 0) return false;
    // With a separate 5 GHz name the radios no longer share one, so the row is bound to the 2.4
    // GHz radio; a path to every radio would overwrite the other name on storing.
    if (separate5GHz)
      namePath = MakeRadioKeyPath(BaseStationHandle_Get2GHzRadioIndex(session->GetHandle()), C("raNm"));
  }
  bool joins = mode == kNetworkModeJoin || mode == kNetworkModeExtend;
  // The flag turns false only while the user is switching to join or extend, where the name held
  // so far belongs to the old mode.
  layoutManager.AddPropertyIfPresent(namePath, !(modeChanging && joins), false, 0, false);
  layoutManager.AddVerticalSpace(kRowGap);
  return true;
}

void WirelessSubPage::AddClientRows(int32_t mode, int32_t security) {
  if (mode == kNetworkModeExtend) {
    // The gap is added only when the row was really made, so a station lacking the setting shows
    // no hole here.
    if (layoutManager.AddPropertyIfPresent(AllRadios(C("bsDA")), true, false, 0, false))
      layoutManager.AddVerticalSpace(kRowGap);
  } else if (session->HasSetting(C("dWDS"))) {
    // This branch comes before the join test: a station that has dWDS shows its box in join mode
    // too, and bsPE appears only where dWDS is missing.
    layoutManager.AddPropertyControlByName(AllRadios(C("dWDS")), true, false, 0, false);
    layoutManager.AddVerticalSpace(kRowGap);
  } else if (mode == kNetworkModeJoin) {
    if (layoutManager.AddPropertyIfPresent(AllRadios(C("bsPE")), true, false, 0, false))
      layoutManager.AddVerticalSpace(kRowGap);
  }
  // Enterprise networks cannot be extended.
  auto *extend = dynamic_cast<CButton *>(layoutManager.FindControlForCode(C("dWDS")));
  // The box is looked up by code because it may stem from an earlier build: a security change
  // keeps the rows above the popup and comes here just to bring the box up to date.
  if (!extend) return;
  extend->EnableWindow(!IsEnterpriseSecurityMode(security));
  // Only the control changes here; the session keeps its dWDS value until the row is stored.
  if (IsEnterpriseSecurityMode(security)) extend->SetCheck(BST_UNCHECKED);
}

void WirelessSubPage::AddRadioModeRows() {
  CWnd *popup = layoutManager.FindControlForCode(C("bs8M"));
  int32_t radioMode = 0;
  if (!popup || session->GetIntAtPath(AllRadios(C("bs8M")).c_str(), &radioMode) != 0 ||
      radioMode != kRadioModeDualAutomatic) {
    return;
  }
  // The description belongs to the popup: it starts where the popup does.
  CRect below;
  // GetWindowRect answers in screen coordinates while the layout works in those of the page, hence
  // the conversion before the left edge is used.
  popup->GetWindowRect(&below);
  ScreenToClient(&below);
  layoutManager.AddTextBlockAt(kRadioModeDescription, CString(kRadioModeDescription), below.left, 0, true,
                               false, false);
}

bool WirelessSubPage::AddChannelRows() {
  auto *popup = dynamic_cast<CComboBox *>(layoutManager.FindControlForCode(C("bsRC")));
  // Neither case is a failure: without a channel popup, or with one radio, the plain row is
  // already complete and the build goes on. Only a failed read below returns false and ends it.
  if (!popup || RadioCount() < 2) return true;
  CString label = LocalizedText(kLabelsTable, "bsRC.dual");
  WDLayoutManager::AppendLabelColon(&label);
  layoutManager.SetLabelTextForCode(C("bsRC"), label);
  int32_t first = 0;
  int32_t second = 0;
  if (!ReadDualChannels(&first, &second)) return false;
  // The extra text and the Edit button appear as soon as one radio has a fixed channel: 1000 and
  // 1000 stop here, 1000 and 36 go on. CheckDualChannels uses the same test and must stay in step
  // with it.
  if (first == kChannelAutomatic && second == kChannelAutomatic) return true;
  if (popup->GetCount() > 0) popup->SetCurSel(popup->GetCount() - 1);
  // The popup narrows to make room for the channels and the button, but
  // not below its longest choice.
  CRect beside;
  popup->GetWindowRect(&beside);
  ScreenToClient(&beside);
  int32_t popupWidth = kDualChannelPopupWidth;
  for (int i = 0; i < popup->GetCount(); ++i) {
    CString choice;
    popup->GetLBText(i, choice);
    popupWidth =
        std::max(popupWidth, WDLayoutManager::MeasureTextWidth(popup, choice, 0) + kPopupChromeWidth);
  }
  // The popup may shrink but never grows. With a longest choice of 90 pixels the wanted width is
  // max(100, 90 + 40) = 130: a popup 180 wide becomes 130, one 110 wide stays at 110.
  beside.right = beside.left + std::min<int32_t>(popupWidth, beside.Width());
  popup->MoveWindow(beside.left, beside.top, beside.Width(), beside.Height());
  CRect client;
  GetClientRect(&client);
  // Laid out from the right edge: in a client area 400 wide the button starts at 400 - 12 - 60 =
  // 328, and the text must end 8 earlier, at 320.
  int32_t buttonLeft = client.right - kRightInset - kEditButtonWidth;
  CString channels;
  FormatChannelsText(session, &channels, false, true);
  CRect textRect(beside.right + kBesideGap, beside.top + 3, buttonLeft - kBesideGap, beside.bottom);
  // Beside the popup, wrapped: the rows below start under the popup or
  // under the text, whichever ends lower.
  const int32_t belowPopup = layoutManager.CursorY();
  CStatic *text = layoutManager.AddTextBlockInRect(kChannelsTextName, channels, textRect, false);
  layoutManager.SetCursorY(belowPopup);
  if (text) {
    layoutManager.SetFixedId(text, IDC_CHANNELS_TEXT);
    CRect shown;
    text->GetWindowRect(&shown);
    ScreenToClient(&shown);
    // The gap the popup keeps to the next row.
    layoutManager.SetCursorY(std::max<int32_t>(belowPopup, shown.bottom + belowPopup - beside.bottom));
  }
  CRect buttonRect(buttonLeft, beside.top, buttonLeft + kEditButtonWidth,
                   beside.top + layoutManager.RowHeight());
  layoutManager.AddPushButton("EditChannels", GeneralText("EditEllipsis"), &buttonRect,
                              static_cast<int32_t>(IDC_EDIT_CHANNELS));
  return true;
}

void WirelessSubPage::AddSecurityRows() {
  int32_t mode = 0;
  if (session->GetIntAtPath(AllRadios(C("bsNM")).c_str(), &mode) != 0) return;
  int32_t wdsMode = 0;
  if (mode == kNetworkModeWDS && session->GetIntAtPath(AllRadios(C("bsWM")).c_str(), &wdsMode) != 0) return;
  layoutManager.AddPropertyControlByName(AllRadios(C("bsSM")), true, true, 0, false);
  // Taken from the popup rather than the session, so the fields below match what the user sees.
  // With no selection the value is -1, no branch applies and no password row is added.
  int32_t security = PopupValue(C("bsSM"));
  // On a security change PopulateControls truncates nothing, so the old password rows or RADIUS
  // button are removed here, before the new ones are added.
  if (securityChanging) layoutManager.TruncateAfterProperty(C("bsSM"), false);
  const std::string passwordPath = AllRadios(C("bsSK"));
  if (security == kSecurityModeWEP40 || security == kSecurityModeWEP128) {
    layoutManager.AddPasswordPropertyPair(passwordPath, true);
  } else if (security >= kSecurityModeWPA && security <= kSecurityModeTSN) {
    std::string password;
    if (session->GetStringAtPath(passwordPath.c_str(), &password) != 0) return;
    UINT limit = security == kSecurityModeTSN ? kTSNPasswordLength : kWPAPasswordMaxLength;
    // The first call makes the field, the second its verify twin.
    for (int i = 0; i < 2; ++i) {
      if (auto *field = dynamic_cast<CEdit *>(
              layoutManager.AddPropertyControlByName(passwordPath, false, false, 0, false))) {
        field->SetLimitText(limit);
        field->SetWindowText(CString(password.c_str()));
      }
    }
    // Filled here, not by the manager: what they show now is what was filled.
    layoutManager.RememberShown(C("bsSK"));
  } else if (IsEnterpriseSecurityMode(security) && mode != kNetworkModeJoin) {
    layoutManager.AddPushButton("ConfigureRadius", GeneralText("ConfigureRadius"), nullptr,
                                static_cast<int32_t>(IDC_CONFIGURE_RADIUS));
  }
}

bool WirelessSubPage::AddOptionsButton() {
  // Made only to ask whether it has anything to offer for woMA; RunMiniAssistant makes its own
  // when the button is clicked.
  MiniAssistant assistant(session, IDS_MINI_ASSISTANT_CAPTION, GetTopLevelParent(), 0);
  if (!assistant.HasOptionsFor(C("woMA"))) return true;
  layoutManager.AddVerticalSpace(kOptionsGap);
  layoutManager.AddPushButton("Wendock.Wireless.Options", GeneralText("Wendock.Wireless.Options"), nullptr,
                              static_cast<int32_t>(IDC_WIRELESS_OPTIONS));
  return true;
}

void WirelessSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  int32_t mode = 0;
  int32_t radioMode = 0;
  int32_t security = 0;
  // Read before any row is touched, so a failed read leaves the present rows, and populated and
  // builtMode, as they were.
  if (session->GetIntAtPath(AllRadios(C("bsNM")).c_str(), &mode) != 0 ||
      session->GetIntAtPath(AllRadios(C("bs8M")).c_str(), &radioMode) != 0 ||
      session->GetIntAtPath(AllRadios(C("bsSM")).c_str(), &security) != 0) {
    return;
  }
  RebuildFrom from = kWholePage;
  // The order of the tests decides when several flags are set: a mode change wins because it
  // rebuilds the most. Each case keeps the popup being handled and drops what lies under it.
  if (modeChanging) {
    layoutManager.TruncateAfterProperty(C("bsNM"), false);
    from = kBelowMode;
  } else if (radioModeChanging) {
    layoutManager.TruncateAfterProperty(C("bs8M"), false);
    from = kBelowRadioMode;
  } else if (extendChanging) {
    layoutManager.TruncateAfterProperty(C("dWDS"), false);
    from = kBelowExtend;
  } else if (channelLayoutChanging) {
    layoutManager.TruncateAfterProperty(C("bsRC"), false);
    from = kBelowChannel;
  } else if (securityChanging) {
    from = kSecurityRows;
  } else {
    layoutManager.Reset();
  }
  if (from == kWholePage) layoutManager.AddPropertyControlByName(AllRadios(C("bsNM")), true, true, 0, false);
  if (from <= kBelowMode) layoutManager.AddSeparator(kModeLineName);
  if (mode != kNetworkModeOff) {
    if (from <= kBelowMode && !AddNameRows(mode)) return;
    // The rows kept above the security popup show its new state too.
    if (from <= kBelowMode || from == kSecurityRows) AddClientRows(mode, security);
    // The comparisons rely on the order of RebuildFrom: kBelowRadioMode (3) skips this row but
    // passes the next test, so the description and the channel are rebuilt under the kept popup.
    if (from <= kBelowExtend) layoutManager.AddPropertyIfPresent(AllRadios(C("bs8M")), true, true, 0, false);
    if (from <= kBelowRadioMode) {
      AddRadioModeRows();
      layoutManager.AddPropertyIfPresent(AllRadios(C("bsRC")), true, true, 0, false);
    }
    if (from <= kBelowChannel && !AddChannelRows()) return;
    AddSecurityRows();
    if (!AddOptionsButton()) return;
  }
  populated = 1;
  firstPopulation = 0;
  builtMode = mode;
  // A partial rebuild keeps the user's edits pending; clearing the mark there would make
  // StoreSettings skip them.
  if (from == kWholePage) userEdited = 0;
}

// ---- Checks and storing ----

bool WirelessSubPage::Validate(bool reportErrorsFlag) {
  if (!session || !BaseStationHandle_GetBaseStation(session->GetHandle())) return false;
  reportErrors = reportErrorsFlag;
  if (builtMode == kNetworkModeOff) return true;
  CWnd *name = layoutManager.FindControlForCode(C("raNm"));
  if (name && (name->GetStyle() & WS_VISIBLE) && !nonAsciiWarned) {
    nonAsciiWarned = 1;
    CString text;
    name->GetWindowText(text);
    std::string utf8 = text.ToUtf8();
    bool nonAscii = false;
    // In UTF-8 each character outside ASCII consists of bytes from 0x80 up, so testing bytes is
    // enough: "é" is C3 A9.
    for (unsigned char byte : utf8) nonAscii |= byte >= 0x80;
    if (nonAscii && AlertFormatted(IDS_NOTE, IDS_NON_ASCII_NAME, true, false) != IDOK) return false;
  }
  int32_t security = PopupValue(C("bsSM"));
  // Without a selection in the popup the stored mode decides which password rules apply.
  if (security < 0 && session->GetIntAtPath(AllRadios(C("bsSM")).c_str(), &security) != 0) return false;
  bool wep = security == kSecurityModeWEP40 || security == kSecurityModeWEP128;
  bool wpa = security >= kSecurityModeWPA && security <= kSecurityModeTSN;
  if (!wep && !wpa) return true;
  CWnd *field = layoutManager.FindControlForCode(C("bsSK"));
  if (!field) return true;
  // Leaving the page checks without alerts.
  CString password;
  if (!reportErrors) {
    CString error;
    // In this quiet check only a WEP pair is compared; a WPA or transitional password passes, so a
    // half-typed one does not block a popup change.
    return wpa || layoutManager.ValidatePasswordPair(C("bsSK"), &password, &error, false);
  }
  if (!layoutManager.CheckPasswordPair(C("bsSK"), &password, false)) {
    ShowPage();
    GotoDlgCtrl(field);
    return false;
  }
  if (wep) return true;
  field->GetWindowText(password);
  std::vector<uint8_t> key;
  BaseStation *station = BaseStationHandle_GetBaseStation(session->GetHandle());
  // A Transitional Security Network's password doubles as a 13-character
  // WEP key.
  bool formsKey =
      security == kSecurityModeTSN
          ? password.GetLength() == kTSNPasswordLength
          : station->MakeWirelessKey(AllRadios(C("bsSK")).c_str(), password.ToUtf8().c_str(), security, &key);
  if (formsKey) return true;
  CString message = security == kSecurityModeTSN ? LocalizedText(kProblemsTable, "vErr.iTSN")
                                                 : LocalizedText(kPageTitlesTable, "badWPAPasswordLength");
  AlertWithText(LocalizedText(kPageTitlesTable, "passwordError"), message, false, false);
  ShowPage();
  GotoDlgCtrl(field);
  return false;
}

bool WirelessSubPage::StoreModeAndSecurity() {
  int32_t mode = 0;
  if (modeChanging) {
    // During a mode change the popup already shows the new mode, while the rows still belong to
    // the old one; the session's value is used and nothing is written.
    if (session->GetIntAtPath(AllRadios(C("bsNM")).c_str(), &mode) != 0) return false;
  } else if (!StoreChosenMode(&mode)) {
    return false;
  }
  int32_t security = 0;
  if (securityChanging || modeChanging) {
    // The handler of the change writes security and password itself, so this method leaves both
    // alone and only makes sure that the security can be read.
    return session->GetIntAtPath(AllRadios(C("bsSM")).c_str(), &security) == 0;
  }
  security = PopupValue(C("bsSM"));
  if (security < 0 || ShowsStationValue(C("bsSM"))) return true;
  // The popups write every radio: one left as shown writes none.
  const bool securityChosen = !layoutManager.ShowsAsFilled(C("bsSM"));
  if (securityChosen && session->SetIntAtPath(AllRadios(C("bsSM")).c_str(), security) != 0) return false;
  const std::string passwordPath = AllRadios(C("bsSK"));
  const bool noPassword = security <= kSecurityModeNone ||
                          (IsEnterpriseSecurityMode(security) &&
                           (mode == kNetworkModeCreate || mode == kNetworkModeWDS));
  // The password is emptied only with a newly chosen security. WPA2 Enterprise (12) chosen in
  // create mode clears bsSK; in join mode it reaches the last return and bsSK stays.
  if (noPassword) return !securityChosen || session->SetStringAtPath(passwordPath.c_str(), "") == 0;
  if (security <= kSecurityModeTSN) return layoutManager.StoreProperty(C("bsSK")) == 0;
  return true;
}

bool WirelessSubPage::StoreChosenMode(int32_t *mode) {
  *mode = PopupValue(C("bsNM"));
  if (*mode < 0) return false;
  return layoutManager.ShowsAsFilled(C("bsNM")) || ShowsStationValue(C("bsNM")) ||
         session->SetIntAtPath(AllRadios(C("bsNM")).c_str(), *mode) == 0;
}

bool WirelessSubPage::StoreSettings() {
  if (!session || !userEdited || !layoutManager.FindControlForCode(C("bsNM"))) return true;
  // While the mode is changing, the rows to store are those of the old mode. Otherwise
  // StoreChosenMode replaces this with the mode in the popup.
  int32_t mode = builtMode;
  if (!modeChanging && !StoreChosenMode(&mode)) return false;
  auto store = [this](uint32_t code) { return layoutManager.StoreProperty(code) == 0; };
  switch (mode) {
    case kNetworkModeCreate:
    // The chain stops at the first failure, leaving the later settings unwritten and the earlier
    // ones in the session.
    case kNetworkModeWDS: return store(C("raNm")) && StoreModeAndSecurity() && store(C("dWDS"));
    case kNetworkModeJoin: return store(C("raNm")) && store(C("bsPE")) && StoreModeAndSecurity();
    case kNetworkModeExtend: return store(C("raNm")) && store(C("bsDA")) && StoreModeAndSecurity();
    default: return true;
  }
}
