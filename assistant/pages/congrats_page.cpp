/*
 * Reports how the set-up or update ended and either lets the assistant quit or starts it again on
 * another station. SetUpPage composes the outcome from failed and from what the assistant
 * recorded, then looks for a station needing attention and keeps the answer in moreToDo.
 * ValidateAndChooseNext acts on that stored answer, so the button's title and its effect agree.
 * The constructor does not derive failed from the page id: it has to be set before SetUpPage runs.
 */
#include "assistant/pages/congrats_page.h"

#include <string>

#include "app/alerts/settings_not_kept.h"
#include "app/display/product_names.h"
#include "app/host/page_host.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr UINT IDS_IMAGE_TYPE = 574;
constexpr int32_t kSpaceAbovePicture = 40;
constexpr int32_t kSectionSpace = 12;
// syFl of a listed station: what it needs.
constexpr int32_t kNeedsUpdate = 0x10;
constexpr int32_t kReportsProblem = 0x20;
constexpr int32_t kNeedsSetUp = 0x40;

CString PageText(const char *key) { return LocalizedText(kPageTitlesTable, key); }

// The space is added even when one of the parts is empty.
CString Joined(const CString &first, const CString &second) { return first + u" " + second; }

}  // namespace

AssistantCongratsPage::AssistantCongratsPage(uint32_t pageId) : AssistantConfigPage(pageId, IDD_ASSISTANT_PAGE) {}

BOOL AssistantCongratsPage::OnInitDialog() {
  InitWithStandardLayout();
  HideClosingHint();
  return TRUE;
}

// The first case that applies wins: a failure, then settings that were not kept, then success. The
// session is used without a check, so SetUpPage has to test it before calling this.
CString AssistantCongratsPage::OutcomeText() const {
  WendockAssistant *assistant = GetWendockAssistant();
  std::string text;
  if (failed) {
    // Without an assistant the reason counts as kNotFound, which has no case of its own and so
    // gets the re-read timeout text.
    switch (assistant ? assistant->completionFailure : CompletionFailure::kNotFound) {
      case CompletionFailure::kNotWritten:
        LocalizedStringWithProductName(session, kPageTitlesTable, u"SetupNotWritten", &text);
        return CString(text.c_str());
      case CompletionFailure::kFirmwareNotUpdated:
        LocalizedStringWithProductName(session, kPageTitlesTable, u"FirmwareNotUpdated", &text);
        return CString(text.c_str());
      default:
        return Joined(LocalizedText(kGeneralTextsTable, "ReReadTimeout"),
                      LocalizedText(kGeneralTextsTable, "ReReadTimeoutDescriptionWin"));
    }
  }
  if (assistant && !assistant->settingsNotKept.empty()) {
    return SettingsNotKeptText(assistant->settingsNotKept, session->ProductId());
  }
  // Only what this station does: music with Melodrift, a USB printer shared.
  const bool music = session->HasCapability(C("mDft"));
  // Two answers select one of four texts: a shared printer without music gives
  // genericFinalDescription, music without a printer musicFinalDescription, and neither of them
  // internetFinalDescription.
  const char16_t *key = SharesUSBPrinter(session) ? (music ? u"breezeFinalDescription" : u"genericFinalDescription")
                                                  : (music ? u"musicFinalDescription" : u"internetFinalDescription");
  LocalizedStringWithProductName(session, kPageTitlesTable, key, &text);
  return Joined(CString(text.c_str()), PageText("ResetBroadbandMessage"));
}

// A null station means that nothing is left to do and gives the quitting texts. Unreadable flags,
// or flags with none of the three bits set, give an empty string, for which SetUpPage adds no
// block.
CString AssistantCongratsPage::NextStationText(BaseStation *station) const {
  if (!station) return Joined(PageText("ClickQuitWhenDone"), PageText("DoSomethingElse"));
  int32_t flags = 0;
  if (station->GetIntProperty(C("syFl"), &flags, kModeCurrent) != 0) return CString();
  // syFl is a set of bits and several may be set at once, so the order of the tests decides: 0x60,
  // set-up needed and a problem reported, gives only the set-up text.
  if (flags & kNeedsSetUp) {
    return Joined(PageText("SomethingNeedsAttentionDefault"), PageText("SomethingNeedsContinueDefault"));
  }
  if (flags & kNeedsUpdate) {
    return Joined(PageText("SomethingNeedsAttentionUpdate"), PageText("SomethingNeedsContinueUpdate"));
  }
  if (flags & kReportsProblem) {
    return Joined(PageText("SomethingNeedsAttentionProblem"), PageText("SomethingNeedsContinueProblem"));
  }
  return CString();
}

bool AssistantCongratsPage::SetUpPage() {
  PageHost *window = host;
  WendockAssistant *assistant = GetWendockAssistant();
  if (!session || !window || !assistant) return false;
  AssistantConfigPage::SetUpPage();
  layout.Reset();
  layout.AddTextBlockWithText("CongratsOutcome", OutcomeText(), false, false, false);
  // Settings the station did not keep are no success to picture.
  if (!failed && assistant->settingsNotKept.empty()) {
    layout.AddVerticalSpace(kSpaceAbovePicture);
    CString type;
    type.LoadString(IDS_IMAGE_TYPE);
    layout.AddImage("SuccessPNG", u"SuccessPNG", type.GetString(), nullptr, -1, 1.0, 1.0);
    layout.AddVerticalSpace(kSectionSpace);
    layout.AddCenteredTextBlock("CongratsComplete",
                                PageText(assistant->completionKind == kCompletionSetUp ? "SetupComplete"
                                                                                        : "UpdateComplete"),
                                false, false, true);
  }
  // The search comes before the bottom text, nextId and the button title, since all three depend
  // on its result.
  BaseStation *station = window->FindDeviceNeedingAttention(false);
  moreToDo = station != nullptr;
  const CString next = NextStationText(station);
  if (!next.IsEmpty()) layout.AddBottomTextBlock("CongratsNext", next, false, false);
  nextId = moreToDo ? C("Welc") : C("EndA");
  window->SetContinueButton(PageText(moreToDo ? "title_Continue" : "title_Quit").GetString(), true, true);
  window->SetGoBackButton(GeneralText("GoBack").GetString(), true, false);
  return true;
}

bool AssistantCongratsPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  // This override never writes nextPageId itself; the page that follows is left to the base class.
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  PageHost *window = host;
  WendockAssistant *assistant = GetWendockAssistant();
  // Quitting is also the way out when the window or the assistant is missing, which is why the
  // window is tested again inside.
  if (!moreToDo || !window || !assistant) {
    if (window) window->SetSummaryMode(false);
    return true;
  }
  // Starting over frees this page: nothing of it is used afterwards.
  if (session) session->Close();
  // window and assistant are local copies, so the calls after this one need no member of the freed
  // page. The session has to be closed before it, while the member can still be read.
  assistant->StartOver();
  window->SetSummaryMode(false);
  window->ShowManualSetupButton();
  window->FindDeviceNeedingAttention(true);
  return false;
}
