/*
 * Asks how a client is to be admitted and for how long, and writes the answer to the owner's
 * settings. The two ways leave the page differently: first come goes straight on to the next page,
 * while a PIN request is started here and the page waits for a window message. OnStarted then
 * moves on to the PIN page and hands over the session, and OnStartFailed returns the page to use.
 * While waiting_ is set, Next is disabled.
 */
#include "assistant/mini/wps_pages.h"

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_table_ids.h"
#include "station/session/session_messages.h"

using four_char_codes::C;

namespace {

constexpr int32_t kDayPassGap = 18;
constexpr uint8_t kAnyClient[6] = {};

}  // namespace

BEGIN_MESSAGE_MAP(WPSMiniAssistantClientTypePage, WPSMiniAssistantPage)
ON_MESSAGE(WM_WD_WPS_START_DONE, OnStarted)
ON_MESSAGE(WM_WD_WPS_START_FAILED, OnStartFailed)
END_MESSAGE_MAP()

WPSMiniAssistantClientTypePage::WPSMiniAssistantClientTypePage(BaseStationConfigWin *session)
    : WPSMiniAssistantPage(session) {}

uint32_t WPSMiniAssistantClientTypePage::GetPageCode() const {
  return C("SCAC");
}

uint32_t WPSMiniAssistantClientTypePage::GetNextPageCode() const {
  return ByPIN() ? C("WPIN") : C("WSta");
}

bool WPSMiniAssistantClientTypePage::ByPIN() const {
  return IsDlgButtonChecked(IDC_WPS_BY_PIN) == BST_CHECKED;
}

bool WPSMiniAssistantClientTypePage::BuildLayout() {
  layout.Reset();
  layout.AddTextBlock("WPS.Auth.Intro", true, false, false);
  layout.AddRadioGroup(
      LocalizedText(kAssistantTextsTable, "AllowClientsBy"),
      {LocalizedText(kAssistantTextsTable, "PIN"), LocalizedText(kAssistantTextsTable, "FirstCome")},
      {IDC_WPS_BY_PIN, IDC_WPS_FIRST_COME}, 0);
  CheckRadioButton(IDC_WPS_BY_PIN, IDC_WPS_FIRST_COME, IDC_WPS_BY_PIN);
  layout.AddVerticalSpace(kDayPassGap);
  layout.AddTextBlock("WPS.Auth.DayPass", true, true, false);
  layout.AddCheckbox("dayPass", LocalizedText(kAssistantTextsTable, "DayPass"), nullptr, IDC_WPS_DAY_PASS, false);
  UpdateButtons();
  return true;
}

void WPSMiniAssistantClientTypePage::UpdateButtons() {
  result = waiting_ ? 0 : 1;
  SetWizardButtons(waiting_ ? 0 : PSWIZB_NEXT);
}

LRESULT WPSMiniAssistantClientTypePage::OnWizardNext() {
  // Returning -1 keeps the wizard on this page. The test of waiting_ stops a second request while
  // one is still under way.
  if (waiting_ || !owner || !owner->settings) return -1;
  result = 1;
  bool stored = true;
  if (ByPIN()) {
    KVOwned mac(KVDataCreate(nullptr, kAnyClient, sizeof kAnyClient));
    stored = mac.get() && KVDictionarySetValue(owner->settings, KVSTR("pin"), kKVBooleanTrue) == 0 &&
             KVDictionarySetValue(owner->settings, KVSTR("mac"), mac.get()) == 0;
  } else {
    // A PIN chosen before going back is not this request's.
    RemoveSetting("pin");
    RemoveSetting("mac");
  }
  const bool dayPass = IsDlgButtonChecked(IDC_WPS_DAY_PASS) == BST_CHECKED;
  // Skipped when an earlier value could not be stored. Without the day pass the time is written as
  // -1, which also replaces a day pass chosen on an earlier try.
  stored = stored && StoreNumber("ttl", dayPass ? kWPSDayPassSeconds : -1);
  if (!stored) return -1;
  if (!ByPIN()) return MiniAssistantPage::OnWizardNext();
  // The outcome arrives later as a message to this window; an error returned here means no message
  // is awaited, so the page stays usable.
  const int32_t err = RequestWPS(true, false, m_hWnd);
  if (err != 0) {
    AlertFailure(err);
    return -1;
  }
  TakeSession();
  waiting_ = true;
  UpdateButtons();
  // The request has begun, yet the page stays: OnStarted changes the page once the start is
  // confirmed.
  return -1;
}

LRESULT WPSMiniAssistantClientTypePage::OnStarted(WPARAM, LPARAM) {
  waiting_ = false;
  UpdateButtons();
  if (!owner) return 0;
  // The PIN page stops the session from now on.
  if (auto *next = dynamic_cast<WPSMiniAssistantPage *>(owner->ShowPage(C("WPIN")))) {
    // Only a session this page holds is passed on, and only if ShowPage gave a WPS page to take
    // it.
    if (OwnsSession()) next->TakeSession();
  }
  return 0;
}

LRESULT WPSMiniAssistantClientTypePage::OnStartFailed(WPARAM wParam, LPARAM) {
  waiting_ = false;
  // Given up before the alert, together with the waiting state, so the page is ready for another
  // try when the message is closed.
  DropSession();
  UpdateButtons();
  // The error code travels in wParam; going through the signed type keeps a negative code
  // negative.
  AlertFailure(static_cast<int32_t>(static_cast<intptr_t>(wParam)));
  return 0;
}
