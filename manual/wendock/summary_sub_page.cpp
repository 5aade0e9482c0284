/*
 * Shows a station's state as rows that are rebuilt from the session whenever the status changes.
 * PopulateControls adds the name, then the station, network and Internet groups, and a failed read
 * in the station group ends the build there. OnSetActive registers a status poll and OnKillActive
 * removes it; the poll's results arrive as window messages in WindowProc and lead back to
 * PopulateControls. Clicks on the update button, the light and the version text are handled in
 * OnCommand.
 */
#include "manual/wendock/summary_sub_page.h"

#include <string>

#include "app/controls/text_measure.h"
#include "app/display/property_texts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_extractor.h"
#include "manual/problems/problem_page_parts.h"
#include "manual/sheet/manual_config_sheet.h"
#include "manual/wendock/channel_texts.h"
#include "platform/res/res_table_ids.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "station/settings/connection_types.h"

namespace {

using four_char_codes::C;

constexpr int32_t kLeftMargin = 250;
constexpr int32_t kTopMargin = 10;
constexpr int32_t kColumnWidth = 250;
constexpr int32_t kClickableLabel = 1;
constexpr UINT IDS_PROBLEM_COUNT = 404;
constexpr UINT IDS_UPDATE_FIRMWARE = 571;
constexpr UINT IDS_DISABLED = 290;
constexpr UINT IDS_PNG_IMAGE_TYPE = 574;
constexpr UINT IDS_GREEN_LIGHT = 575;
constexpr UINT IDS_YELLOW_LIGHT = 576;
// The light needs this much room right of the status text.
constexpr int32_t kLightRoom = 30;
constexpr int32_t kLightRaise = -2;
constexpr int32_t kButtonRaise = -5;
constexpr int32_t kShortVersionWidth = 100;
// A new version text this long does not fit "Update to %s...".
constexpr size_t kLongVersionText = 10;
constexpr int32_t kNetworkModeOff = 3;
constexpr int32_t kMultiplePrinters = 2;

CString ResourceString(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

// Rows built with this path show a setting addressed for every radio together.
std::string AllRadios(uint32_t code) {
  std::string path;
  MakeRadioKeyPath(&path, kEveryRadio, code);
  return path;
}

bool IsFrom(CWnd *control, LPARAM lParam) {
  return control && control->GetSafeHwnd() == reinterpret_cast<HWND>(lParam);
}

// The number of entries of every array held in the dictionary.
int32_t CountClients(KVTypeRef clients) {
  int32_t total = 0;
  // Values that are not arrays are skipped. Two arrays with 3 and 2 entries give 5. The lambda
  // captures nothing, so the total travels through the context pointer.
  KVDictionaryApplyFunction(
      clients,
      [](KVTypeRef, KVTypeRef value, void *context) {
        if (KVIsArray(value)) *static_cast<int32_t *>(context) += KVArrayGetCount(value);
      },
      &total);
  return total;
}

}  // namespace

BOOL SummarySubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  layoutManager.Attach(this, kLeftMargin, kTopMargin);
  layoutManager.SetColumnWidth(kColumnWidth);
  return TRUE;
}

// ---- Activation and the status poll ----

bool SummarySubPage::NeedsStatusPoll() {
  // A configuration file has no live station to ask, and a station with AMon is not polled from
  // here.
  return session && !fromConfigurationFile && session->SupportsSystemStatus() && !session->HasCapability(C("AMon"));
}

BOOL SummarySubPage::OnSetActive() {
  if (session) {
    if (!activationGuard) StoreAndRefreshAll();
    // The poll waits until a population has cleared firstPopulation. The interval is picked at
    // activation: 5 seconds if problems are known, otherwise 10.
    if (NeedsStatusPoll() && !firstPopulation && GetSafeHwnd()) {
      session->AddPollRequest(C("bsSS"), m_hWnd,
                              session->GetProblemCount() > 0 ? kStatusPollWithProblems : kStatusPollQuiet);
    }
  }
  return CPropertyPage::OnSetActive();
}

BOOL SummarySubPage::OnKillActive() {
  // Uses the same code and window handle as AddPollRequest, which together identify the request to
  // remove.
  if (NeedsStatusPoll() && GetSafeHwnd()) session->RemovePollRequest(C("bsSS"), m_hWnd);
  return CPropertyPage::OnKillActive();
}

// Called after each handled poll result, so a page that was hidden without OnKillActive still
// gives up its request.
void SummarySubPage::RemovePollIfHidden() {
  if (session && GetSafeHwnd() && !IsWindowVisible()) session->RemovePollRequest(C("bsSS"), m_hWnd);
}

void SummarySubPage::OnStatusReady(bool changed) {
  // The session's problem list is updated first because the rebuild may depend on it; if that
  // fails, the rows keep their previous content.
  if (!session || session->UpdateProblemsFromStatus(nullptr) != 0) return;
  if (changed) PopulateControls(false);
  RemovePollIfHidden();
}

LRESULT SummarySubPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WD_STATUS_READY) {
    OnStatusReady(wParam != 0);
    return 0;
  }
  if (message == WM_WD_STATUS_FAILED) {
    // A failed poll leaves the rows unchanged, and a visible page keeps its request so that
    // polling can go on.
    RemovePollIfHidden();
    return 0;
  }
  return ConfigPage::WindowProc(message, wParam, lParam);
}

void SummarySubPage::OnSettingUpdated(uint32_t code, intptr_t) {
  if (code == C("bsSS") || code == C("sySt")) {
    PopulateControls(false);
  } else if (code == C("raCh")) {
    // A channel change touches one row, so its text is replaced in place instead of rebuilding the
    // page.
    UpdateChannelText();
  }
}

// ---- Commands ----

BOOL SummarySubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == IDC_SUMMARY_UPDATE_FIRMWARE) {
    if (auto *dialog = dynamic_cast<CDialog *>(GetTopLevelParent())) {
      // The update itself is left to the top-level dialog, which receives it as an ordinary
      // command.
      dialog->SendMessage(WM_COMMAND, ID_UPDATE_TO_NEWEST_FIRMWARE_COMMAND, 0);
    }
    return TRUE;
  }
  if (HIWORD(wParam) == STN_CLICKED && LOWORD(wParam) == IDC_SUMMARY_STATUS_LIGHT) {
    if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->SelectPage(kPageErrors, kPageErrors + 1);
    return TRUE;
  }
  // The version text has no fixed id to compare, so it is recognised by its window handle.
  if (HIWORD(wParam) == STN_CLICKED && IsFrom(layoutManager.FindControlForCode(C("syVs")), lParam)) {
    ToggleSourceVersion();
    return TRUE;
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

void SummarySubPage::ToggleSourceVersion() {
  CWnd *row = layoutManager.FindControlForCode(C("syVs"));
  if (!row || !session) return;
  bool showedSource = showSourceVersion != 0;
  showSourceVersion = !showSourceVersion;
  std::string text;
  // The source version appears when the row was not showing it and srcv can be read with some
  // text; otherwise the row falls back to syVs.
  if (showedSource || session->GetString(C("srcv"), text) != 0 || text.empty()) {
    session->GetString(C("syVs"), text);
  }
  row->SetWindowText(CString(text.c_str()));
}

// ---- Rows ----

void SummarySubPage::UpdateChannelText() {
  CWnd *row = layoutManager.FindControlForCode(C("bsRC"));
  if (!row) return;
  CString text;
  // The row is looked up under bsRC, so it must have been added before this call; AddNetworkRows
  // adds it empty and then calls here.
  FormatChannelsText(session, &text, true, false);
  row->SetWindowText(text);
  CRect rect;
  row->GetWindowRect(&rect);
  ScreenToClient(&rect);
  // The width is measured from the new text. Without this, a longer channel list would be cut at
  // the width of the earlier text.
  row->MoveWindow(rect.left, rect.top, GetTextPixelWidth(row, text, 0), rect.Height());
}

void SummarySubPage::AddStatusRow() {
  KVTypeRef problems = nullptr;
  // Without SySt, or when the status holds no problem array, the count stays 0 and the row reads
  // as normal with the green light.
  if (session->HasCapability(C("SySt"))) {
    KVExtractFormatted(session->GetValue(C("bsSS")), &problems, "problems:KVArray");
  }
  int32_t count = problems ? KVArrayGetCount(problems) : 0;
  CString text;
  UINT light = IDS_YELLOW_LIGHT;
  if (count == 1) {
    uint32_t code = 0;
    KVExtractFormatted(KVArrayGetValueAtIndex(problems, 0), &code, "code:code");
    text = ProblemTableText(code);
    // A problem code without a text in the table still gets a row: the generic message with the
    // code written into it.
    if (text.IsEmpty()) {
      text = FormatLocalized(LocalizedText(kProblemsTable, "tooNew").GetString(),
                             CString(PropertyCodeToString(code).c_str()).GetString());
    }
  } else if (count > 1) {
    text = FormatLocalized(ResourceString(IDS_PROBLEM_COUNT).GetString(), count);
  } else {
    text = GeneralText("StatusNormal");
    light = IDS_GREEN_LIGHT;
  }
  CWnd *row = layoutManager.AddPropertyLabeledTextByCode(C("bsSS"), text, kClickableLabel);
  if (!row) return;
  CRect rect;
  row->GetWindowRect(&rect);
  ScreenToClient(&rect);
  CRect page;
  GetClientRect(&page);
  // The light is added if the row leaves more than 30 pixels free on its right. In a page 500
  // wide, a row ending at 460 gets it and one ending at 475 does not.
  if (rect.right < page.right - kLightRoom) {
    layoutManager.AddImageBesideProperty(C("bsSS"), ResourceString(light).GetString(),
                                         ResourceString(IDS_PNG_IMAGE_TYPE).GetString(),
                                         static_cast<int32_t>(IDC_SUMMARY_STATUS_LIGHT), kLightRaise);
  }
}

void SummarySubPage::AddVersionRow() {
  CWnd *row = layoutManager.AddPropertyReadOnlyByCode(C("syVs"), true, kClickableLabel);
  if (!row) return;
  // A static control sends STN_CLICKED only with SS_NOTIFY; without it OnCommand would never see
  // the click that toggles the version.
  row->ModifyStyle(0, SS_NOTIFY);
  bool available = false;
  std::string version;
  // The catalogue already loaded answers (no new check), else the images
  // downloaded before.
  if (session->CheckFirmwareUpdate(&available, false, &version) != 0 || !available) return;
  CRect rect;
  row->GetWindowRect(&rect);
  ScreenToClient(&rect);
  // Room is made for the button before it is placed beside the row: a row 160 pixels wide shrinks
  // to 100 and its text ends in an ellipsis.
  if (rect.Width() > kShortVersionWidth) {
    row->ModifyStyle(0, SS_ENDELLIPSIS);
    row->MoveWindow(rect.left, rect.top, kShortVersionWidth, rect.Height());
  }
  // A five-character version such as 7.9.1 is named in the label; one of ten characters or more
  // gets the general label.
  CString label = version.size() >= kLongVersionText
                      ? ResourceString(IDS_UPDATE_FIRMWARE)
                      : FormatLocalized(LocalizedText(kPageTitlesTable, "UpdateFirmwareTo").GetString(),
                                        CString(version.c_str()).GetString());
  layoutManager.AddButtonBesideProperty(C("syVs"), static_cast<int32_t>(IDC_SUMMARY_UPDATE_FIRMWARE), label, 0,
                                        kButtonRaise);
}

bool SummarySubPage::AddAddressRows() {
  std::string text;
  // The serial number is optional: a failed read just omits its row, whereas a failed read of an
  // address below ends the build.
  if (session->GetString(C("sySN"), text) == 0 && !text.empty()) {
    layoutManager.AddPropertyReadOnlyByCode(C("sySN"), true, kClickableLabel);
  }
  if (session->HasCapability(C("sbDB"))) {
    layoutManager.AddPropertyReadOnlyByCode(C("bsAI"), true, kClickableLabel);
  } else {
    if (session->GetString(C("raMA"), text) != 0) return false;
    if (!text.empty()) layoutManager.AddPropertyReadOnlyByCode(C("raMA"), true, kClickableLabel);
  }
  std::string wan;
  std::string lan;
  if (session->GetString(C("waMA"), wan) != 0) return false;
  if (!wan.empty()) layoutManager.AddPropertyReadOnlyByCode(C("waMA"), true, kClickableLabel);
  if (session->GetString(C("laMA"), lan) != 0) return false;
  // The LAN address is left out when it equals the WAN address, so the same number is not listed
  // twice.
  if (!lan.empty() && lan != wan) layoutManager.AddPropertyReadOnlyByCode(C("laMA"), true, kClickableLabel);
  return true;
}

bool SummarySubPage::AddPrinterRow() {
  std::string printer;
  if (session->GetString(C("prnI"), printer) != 0) return false;
  if (printer.empty()) return true;
  KVTypeRef printers = session->GetValue(C("prnR"));
  int32_t plugged = 0;
  // The capability and the array type are tested in the loop condition, so without either nothing
  // is counted and the prnI row is used.
  for (int32_t i = 0; session->HasCapability(C("MuPr")) && KVIsArray(printers) && i < KVArrayGetCount(printers);
       ++i) {
    bool in = false;
    if (KVExtractFormatted(printers, &in, "[*].%ks:bool", static_cast<int>(i), "USB_PRINTER_PLUGGED_IN") == 0 &&
        in) {
      ++plugged;
    }
  }
  // Two plugged-in printers are enough for the collective text. With one, or none counted, the row
  // shows prnI itself.
  if (plugged >= kMultiplePrinters) {
    layoutManager.AddPropertyLabeledTextByCode(C("prnI"), GeneralText("MultiplePrinters"), kClickableLabel);
  } else {
    layoutManager.AddPropertyReadOnlyByCode(C("prnI"), true, kClickableLabel);
  }
  return true;
}

bool SummarySubPage::AddPowerOrPrinterRow() {
  if (session->HasCapability(C("POE-"))) {
    bool onMains = true;
    // A failed read counts as mains power, so the power row appears only when the station clearly
    // reports otherwise.
    if (session->GetBool(C("isAC"), onMains) != 0) onMains = true;
    if (!onMains) {
      CString text;
      LocalizedPropertyValueText(C("isAC"), 0, &text);
      layoutManager.AddPropertyLabeledTextByCode(C("isAC"), text, kClickableLabel);
      // The power row takes the place of the printer row, which is then not read at all.
      return true;
    }
  }
  // For a configuration file the printer is skipped and the build continues.
  return fromConfigurationFile || AddPrinterRow();
}

bool SummarySubPage::AddStationRows() {
  if (!fromConfigurationFile) {
    AddStatusRow();
    AddVersionRow();
    if (!AddAddressRows()) return false;
  }
  return AddPowerOrPrinterRow();
}

void SummarySubPage::AddNetworkRows(int32_t mode) {
  layoutManager.AddPropertyReadOnly(AllRadios(C("bsNM")), true, kClickableLabel);
  // With the mode at 3 the radio rows keep their labels but each says disabled, so neither the
  // held name nor the channels are shown as if in use.
  if (mode == kNetworkModeOff) {
    CString disabled = ResourceString(IDS_DISABLED);
    for (uint32_t code : {C("raNm"), C("bsSM"), C("bsRC")}) {
      layoutManager.AddPropertyLabeledText(AllRadios(code), disabled, kClickableLabel);
    }
  } else {
    layoutManager.AddPropertyReadOnly(AllRadios(C("raNm")), true, kClickableLabel);
    layoutManager.AddPropertyReadOnly(AllRadios(C("bsSM")), true, kClickableLabel);
    layoutManager.AddPropertyLabeledText(AllRadios(C("bsRC")), CString(), kClickableLabel);
    UpdateChannelText();
  }
  // The client count needs a live station, so it is omitted for a configuration file.
  if (!fromConfigurationFile && session->HasCapability(C("bpli"))) {
    CString count = FormatLocalized(u"%d", CountClients(session->GetValue(C("raSL"))));
    layoutManager.AddLabeledValue(static_cast<int32_t>(C("raSL")), "raSL", GeneralText("SummaryWirelessClients"),
                                  count, kClickableLabel);
  }
}

void SummarySubPage::AddInternetRows() {
  layoutManager.AddSeparatorForCode(C("bsIC"));
  layoutManager.AddPropertyReadOnlyByCode(C("bsIC"), true, kClickableLabel);
  int32_t connection = 0;
  session->GetInt(C("bsIC"), &connection);
  // PPPoE shows the account name, a modem connection adds no further row, and other types show the
  // WAN address.
  if (connection == kConnectPPPoE) {
    layoutManager.AddPropertyReadOnlyByCode(C("peUN"), true, kClickableLabel);
  } else if (connection != kConnectModem) {
    layoutManager.AddPropertyReadOnlyByCode(C("waIP"), true, kClickableLabel);
  }
}

void SummarySubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  layoutManager.Reset();
  int32_t mode = 0;
  // Read before the first row is added: on failure the page stays empty and is not marked as
  // populated.
  if (session->GetIntAtPath(AllRadios(C("bsNM")).c_str(), &mode) != 0) return;
  layoutManager.AddPropertyReadOnlyByCode(C("syNm"), true, kClickableLabel);
  // The separator and the groups below depend on the station rows being complete; if not, the page
  // still counts as populated with the rows it has.
  if (AddStationRows()) {
    layoutManager.AddSeparator("summaryNetworkLine");
    AddNetworkRows(mode);
    AddInternetRows();
  }
  Invalidate();
  populated = 1;
  firstPopulation = 0;
}
