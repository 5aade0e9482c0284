// The welcome page's firmware offer: whether newer firmware is known for the
// station, the rows that offer it, the version toggle and the install.
#include <algorithm>

#include "app/interruption/interruption_warnings.h"
#include "app/host/page_host.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/welcome_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_numbers.h"
#include "station/session/firmware_source.h"

namespace {

using four_char_codes::C;

constexpr int32_t kBeforeOffer = 20;
constexpr int32_t kAfterOfferText = 8;
constexpr int32_t kBeforeUpdateButton = 12;
// The current version's value is at least as wide as this sample.
constexpr char16_t kVersionWidthSample[] = u"WWWWW.WW";

// An empty text gives 0, which WelcomeOffersFirmware takes as "no source number", so a missing
// source drops out of the source comparison.
uint32_t SourceNumber(const std::string &text) {
  return text.empty() ? 0 : TextToVersion(text.c_str(), text.size());
}

// "version (source)" when the source exists, else the version.
CString VersionWithSource(const std::string &version, const std::string &source) {
  if (source.empty()) return CString(version.c_str());
  return FormatLocalized(u"%s (%s)", CString(version.c_str()).GetString(), CString(source.c_str()).GetString());
}

// A static control tells its parent about clicks only with SS_NOTIFY, so without this style
// OnVersionClicked would not run for the value. Null is accepted because callers pass the result
// of AddLabeledValue straight in.
void MakeClickable(CWnd *value) {
  if (value) value->ModifyStyle(0, SS_NOTIFY);
}

}  // namespace

// Decides in two stages. A lower source number on the station settles the matter at once; an equal
// or higher one, or a zero on either side, settles nothing and leaves the decision to the version
// texts.
bool WelcomeOffersFirmware(const std::string &stationVersion, const std::string &stationSource,
                           const std::string &offeredVersion, const std::string &offeredSource, bool *parsed) {
  *parsed = true;
  const uint32_t offeredSourceNumber = SourceNumber(offeredSource);
  const uint32_t stationSourceNumber = SourceNumber(stationSource);
  if (offeredSourceNumber != 0 && stationSourceNumber != 0 && stationSourceNumber < offeredSourceNumber) return true;
  // A missing version is a plain no: *parsed stays true, so ShowBaseStation goes on and draws the
  // page without an offer.
  if (offeredVersion.empty() || stationVersion.empty()) return false;
  uint32_t offered = 0, station = 0;
  if (TextToNumVersion(offeredVersion.c_str(), offeredVersion.size(), &offered) != 0 ||
      TextToNumVersion(stationVersion.c_str(), stationVersion.size(), &station) != 0) {
    *parsed = false;
    return false;
  }
  return offered != 0 && station != 0 && IsNewerNumVersion(offered, station);
}

// The second lookup also runs when the first succeeds with an empty version. The texts are cleared
// in between so that nothing from the first lookup mixes with the second. Without a firmware
// source the outputs are left untouched.
bool AssistantWelcomePage::NewestFirmware(std::string *version, std::string *source) const {
  FirmwareSource *firmware = GetFirmwareSource();
  if (!firmware) return false;
  version->clear();
  source->clear();
  if (firmware->GetNewestFirmwareVersion(productId_, version, source) == 0 && !version->empty()) return true;
  version->clear();
  source->clear();
  return firmware->FindNewestCachedFirmware(productId_, version, source) == 0 && !version->empty();
}

void AssistantWelcomePage::AddCurrentVersion(const std::string &version) {
  MakeClickable(layout.AddLabeledValue(static_cast<int32_t>(IDC_WELCOME_CURRENT_VERSION), "syVs",
                                       ValueLabel(C("syVs")), CString(version.c_str()), 0));
}

// Reads stationVersion_ and stationSource_, so ShowBaseStation has to store them before it calls
// this.
void AssistantWelcomePage::AddUpdateRows(const std::string &version, const std::string &source) {
  layout.AddVerticalSpace(kBeforeOffer);
  layout.AddTextBlockWithText("FoundBaseStationNeedsUpdate", TextWithModel("FoundBaseStationNeedsUpdate"), false,
                              false, false);
  layout.AddVerticalSpace(kAfterOfferText);
  // With equal versions only the sources tell the two rows apart, so both rows show them. For
  // example, two stations' texts of "1.2" would become "1.2 (10)" and "1.2 (11)", while "1.2"
  // against "1.3" stays bare.
  const bool same = version == stationVersion_;
  const CString current = same ? VersionWithSource(stationVersion_, stationSource_) : CString(stationVersion_.c_str());
  const CString offered = same ? VersionWithSource(version, source) : CString(version.c_str());
  CString currentLabel = GeneralText("CurrentLabel");
  WDLayoutManager::AppendLabelColon(&currentLabel);
  CStatic *currentValue = layout.AddLabeledValue(static_cast<int32_t>(IDC_WELCOME_CURRENT_VERSION), "syVs",
                                                 currentLabel, current, 0);
  if (currentValue) {
    // ShowVersionTexts later replaces the text without resizing the control, so the width is the
    // larger of the present text and the sample. A short version such as "1.2" still leaves room
    // for a longer source text.
    const int32_t width = std::max(WDLayoutManager::MeasureTextWidth(currentValue, current, 0),
                                   WDLayoutManager::MeasureTextWidth(currentValue, kVersionWidthSample, 0));
    CRect rect;
    currentValue->GetWindowRect(&rect);
    // GetWindowRect answers in screen coordinates, while MoveWindow places a child in its parent's
    // client coordinates.
    ScreenToClient(&rect);
    currentValue->MoveWindow(rect.left, rect.top, width, rect.Height());
    MakeClickable(currentValue);
  }
  MakeClickable(layout.AddLabeledValue(static_cast<int32_t>(IDC_WELCOME_OFFERED_VERSION), "bsNV",
                                       ValueLabel(C("bsNV")), offered, 0));
  layout.AddVerticalSpace(kBeforeUpdateButton);
  CButton *button = layout.AddPushButton("UpdateButton", GeneralText("UpdateButton"), nullptr,
                                         static_cast<int32_t>(IDC_WELCOME_UPDATE));
  if (button) {
    CRect rect, client;
    button->GetWindowRect(&rect);
    ScreenToClient(&rect);
    GetClientRect(&client);
    // Only the left edge changes: a button 100 wide on a page 500 wide moves to (500 - 100) / 2 =
    // 200.
    button->MoveWindow((client.Width() - rect.Width()) / 2, rect.top, rect.Width(), rect.Height());
  }
}

void AssistantWelcomePage::OnVersionClicked() {
  showSourceVersions_ = !showSourceVersions_;
  ShowVersionTexts();
}

// Rewrites the texts of the existing controls and leaves the layout alone. Each row falls back to
// its version when its source is empty, so the toggle cannot blank a value.
void AssistantWelcomePage::ShowVersionTexts() {
  CWnd *offered = layout.FindControl("bsNV");
  const bool same = offeredVersion_ == stationVersion_;
  if (offered) {
    CString text;
    if (showSourceVersions_ && !offeredSource_.empty()) {
      text = CString(offeredSource_.c_str());
    } else if (same && !offeredSource_.empty()) {
      text = VersionWithSource(offeredVersion_, offeredSource_);
    } else {
      text = CString(offeredVersion_.c_str());
    }
    offered->SetWindowText(text);
  }
  if (CWnd *current = layout.FindControl("syVs")) {
    CString text;
    if (showSourceVersions_ && !stationSource_.empty()) {
      // Without an offer row there is no second version to compare with, so the current one
      // carries its source as it does when both versions are equal.
      text = CString(stationSource_.c_str());
    } else if ((!offered || same) && !stationSource_.empty()) {
      text = VersionWithSource(stationVersion_, stationSource_);
    } else {
      text = CString(stationVersion_.c_str());
    }
    current->SetWindowText(text);
  }
}

// The checks come before the layout is cut, so each early return leaves the page as it was drawn.
void AssistantWelcomePage::OnInstallVersion() {
  PageHost *window = host;
  WendockAssistant *assistant = GetWendockAssistant();
  if (!window || !assistant) return;
  if (WarnDiskUsersOfInterruption() != IDOK) return;
  // The page holds a MAC address and not a station pointer. Looking it up after the warning ends
  // the install here if the station is no longer listed.
  BaseStation *station = window->FindListedDeviceByMAC(shownMAC_);
  if (!station) return;
  std::string version, source;
  if (!NewestFirmware(&version, &source)) return;
  const CString text = VersionWithSource(version, source);
  // The offer is cut from the layout, Update button included, and its row added again under the
  // same name and id with the install label.
  layout.TruncateAfterControl("bsNV", true);
  CString installLabel = GeneralText("InstallVersion");
  WDLayoutManager::AppendLabelColon(&installLabel);
  layout.AddLabeledValue(static_cast<int32_t>(IDC_WELCOME_OFFERED_VERSION), "bsNV", installLabel, text, 0);
  const int32_t result = assistant->InstallFirmwareForStation(station, version, source);
  if (result == kCanceledErr) {
    // Without this, ShowBaseStation would find the same station already shown and return, leaving
    // the install row on the page.
    shownName_.clear();
    ShowBaseStation(window->SelectedDevice());
    return;
  }
  if (result == 0) {
    // The updated station is the one the window now shows.
    window->SetSummaryMode(true);
    assistant->completionKind = kCompletionFirmwareUpdate;
    nextId = C("Cong");
  } else {
    assistant->completionFailure = CompletionFailure::kFirmwareNotUpdated;
    nextId = C("CngF");
  }
  // Posted, not sent, so this handler returns before the sheet changes pages. nextId has to be set
  // by then.
  if (CWnd *sheet = GetParent()) sheet->PostMessage(WM_WD_ASSISTANT_GO_NEXT, 0, static_cast<LPARAM>(pageId()));
}
