/*
 * Sends the WPS request once and then asks the station for its status on a timer until a joining
 * client succeeds or fails. The station's answers arrive as window messages: a start or
 * authorization starts the timer, and each status goes through Examine, which shows the outcome
 * and so ends the polling. Finish takes two passes, because the first only sends the stop and the
 * station's answer presses the button again. The flags finishing_, stopping_, polling_ and
 * outcome_ keep late answers from disturbing these steps.
 */
#include "assistant/mini/wps_pages.h"

#include <cstdio>

#include "app/strings/shared_resource_wrangler.h"
#include "assistant/mini/mini_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"

using four_char_codes::C;

namespace {

constexpr int32_t kValuesGap = 18;
constexpr int32_t kOutcomeGap = 12;
constexpr size_t kMACBytes = 6;

// Joiner statuses.
constexpr int32_t kJoinFailed = 2;
constexpr int32_t kJoined = 3;
constexpr int32_t kJoinRefused = 4;

// WPARAM is unsigned and as wide as a pointer; narrowing it to 32 bits brings a negative code
// back, so all bits set reads as -1.
int32_t ErrorOf(WPARAM wParam) {
  return static_cast<int32_t>(static_cast<intptr_t>(wParam));
}

std::string MACText(const uint8_t *bytes) {
  // 3 * 6 = 18 characters hold six digit pairs (12), five colons and the terminating null.
  char text[3 * kMACBytes] = {};
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", bytes[0], bytes[1], bytes[2], bytes[3],
                bytes[4], bytes[5]);
  return text;
}

bool AllZero(const uint8_t *bytes) {
  for (size_t i = 0; i < kMACBytes; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(WPSMiniAssistantStatusPage, WPSMiniAssistantPage)
ON_WM_TIMER()
ON_MESSAGE(WM_WD_WPS_START_DONE, OnStarted)
ON_MESSAGE(WM_WD_WPS_START_FAILED, OnFailed)
ON_MESSAGE(WM_WD_WPS_AUTHORIZE_DONE, OnAuthorized)
ON_MESSAGE(WM_WD_WPS_AUTHORIZE_FAILED, OnFailed)
ON_MESSAGE(WM_WD_WPS_STOP_DONE, OnStopped)
ON_MESSAGE(WM_WD_WPS_STOP_FAILED, OnStopped)
ON_MESSAGE(WM_WD_WPS_STATUS_READY, OnStatus)
ON_MESSAGE(WM_WD_WPS_STATUS_FAILED, OnStatusFailed)
END_MESSAGE_MAP()

WPSMiniAssistantStatusPage::WPSMiniAssistantStatusPage(BaseStationConfigWin *session)
    : WPSMiniAssistantPage(session) {}

uint32_t WPSMiniAssistantStatusPage::GetPageCode() const {
  return C("WSta");
}

bool WPSMiniAssistantStatusPage::BuildLayout() {
  if (!owner || !owner->settings) return false;
  // Finish stays greyed until ShowOutcome enables it.
  SetWizardButtons(PSWIZB_DISABLEDFINISH);
  layout.Reset();
  layout.AddTextBlock("WPS.Done.Intro", true, true, false);
  layout.AddVerticalSpace(kValuesGap);
  AddControl(IDC_WPS_CLIENT_NAME, "description", kMiniEditorValueText, kMiniTextFree);
  AddControl(IDC_WPS_CLIENT_MAC, "macAddress", kMiniEditorValueText, kMiniTextFree);
  const CString waiting = LocalizedText(kAssistantTextsTable, "WPS.Done.Waiting");
  ShowValue(IDC_WPS_CLIENT_NAME, waiting);
  ShowValue(IDC_WPS_CLIENT_MAC, waiting);
  // The station gets one request, however often the page is built.
  if (!requested_) SendRequest();
  return true;
}

void WPSMiniAssistantStatusPage::ShowValue(UINT id, const CString &text) {
  CWnd *value = GetDlgItem(id);
  if (!value) return;
  value->SetWindowText(text);
  // The value was made as wide as its first text.
  CRect rect;
  // GetWindowRect answers in screen coordinates while MoveWindow expects the parent's client
  // coordinates, hence the conversion between them.
  value->GetWindowRect(&rect);
  ScreenToClient(&rect);
  value->MoveWindow(rect.left, rect.top, layout.ColumnWidth(), rect.Height());
}

// The presence of "pin" in the settings decides between authorizing a client and starting a
// first-come session. On an error requested_ stays false, so building the page again makes another
// attempt. On success this page takes the session over from whichever page held it, and from then
// on its Finish or Cancel does the stopping.
void WPSMiniAssistantStatusPage::SendRequest() {
  const bool byPIN = GetSettingValue("pin") != nullptr;
  const int32_t err = byPIN ? session->AuthorizeWPSClientAsync(m_hWnd, owner->settings)
                            : RequestWPS(true, false, m_hWnd);
  if (err != 0) {
    AlertFailure(err);
    return;
  }
  requested_ = true;
  TakeSession();
}

LRESULT WPSMiniAssistantStatusPage::OnStarted(WPARAM, LPARAM) {
  result = 1;
  // Polling begins only after the station has confirmed the request, never straight after sending
  // it.
  SetTimer(kPollTimer, kPollMs);
  return 0;
}

LRESULT WPSMiniAssistantStatusPage::OnAuthorized(WPARAM, LPARAM) {
  result = 1;
  SetTimer(kPollTimer, kPollMs);
  return 0;
}

// With a PIN the session was opened before the authorization was sent, so ownership is kept and
// Cancel can still stop it.
LRESULT WPSMiniAssistantStatusPage::OnFailed(WPARAM wParam, LPARAM) {
  result = 0;
  // A first-come session that never started has nothing to stop.
  if (GetSettingValue("pin") == nullptr) DropSession();
  AlertFailure(ErrorOf(wParam));
  return 0;
}

void WPSMiniAssistantStatusPage::OnTimer(UINT_PTR id) {
  if (id != kPollTimer) return;
  // One status query is out at a time: ticks that come before its answer are skipped. If the query
  // cannot be sent, polling_ stays false and the next tick, 500 ms later, tries again.
  if (polling_) return;
  polling_ = session->GetWPSStatusAsync(m_hWnd) == 0;
}

LRESULT WPSMiniAssistantStatusPage::OnStatus(WPARAM, LPARAM lParam) {
  // The message hands over the status object, so it is wrapped first and released even when the
  // answer is ignored.
  KVOwned status(reinterpret_cast<KVTypeRef>(lParam));
  polling_ = false;
  // An answer that was already on its way when Finish was pressed or an outcome was shown is not
  // examined.
  if (!finishing_ && !outcome_ && Examine(status.get())) KillTimer(kPollTimer);
  return 0;
}

// A failed query raises no alert; the timer is still running and the next tick asks again.
LRESULT WPSMiniAssistantStatusPage::OnStatusFailed(WPARAM, LPARAM) {
  polling_ = false;
  return 0;
}

// Judges the first joiner whose address is not all zero; later entries are not looked at.
// Malformed data returns false, which leaves the polling on. For example, a status of 1 is only
// noted in lastStatus_, the same 1 in the next answer returns early, and a following 3 shows the
// name and address and returns true.
bool WPSMiniAssistantStatusPage::Examine(KVTypeRef status) {
  KVTypeRef joiners = KVIsDictionary(status) ? KVDictionaryGetValue(status, KVSTR("joiners")) : nullptr;
  if (!KVIsArray(joiners)) return false;
  const int32_t count = KVArrayGetCount(joiners);
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef joiner = KVArrayGetValueAtIndex(joiners, i);
    KVTypeRef mac = KVIsDictionary(joiner) ? KVDictionaryGetValue(joiner, KVSTR("mac")) : nullptr;
    if (!KVIsData(mac) || KVDataGetLength(mac) != static_cast<int32_t>(kMACBytes)) return false;
    const uint8_t *bytes = KVDataGetBytePtr(mac);
    if (AllZero(bytes)) continue;
    KVTypeRef number = KVDictionaryGetValue(joiner, KVSTR("status"));
    int32_t joinStatus = 0;
    if (!KVIsNumber(number) || !KVNumberGetValue(number, kKVNumberSInt32Type, &joinStatus)) return false;
    if (joinStatus == lastStatus_) return false;
    bool shown = false;
    if (joinStatus == kJoinFailed || joinStatus == kJoinRefused) {
      ShowValue(IDC_WPS_CLIENT_NAME, CString());
      ShowValue(IDC_WPS_CLIENT_MAC, CString());
      ShowOutcome("WPS.Done.Failed");
      shown = true;
    } else if (joinStatus == kJoined) {
      KVTypeRef name = KVDictionaryGetValue(joiner, KVSTR("name"));
      // This return and the next leave lastStatus_ unchanged, so the same joined status is taken
      // up again at the next poll.
      if (!KVIsString(name)) return false;
      char *text = nullptr;
      if (KVStringCopyUTF8(name, &text) != 0) return false;
      ShowValue(IDC_WPS_CLIENT_NAME, CString(text));
      // The UTF-8 copy belongs to the caller and is freed once the CString has been made from it.
      free(text);
      ShowValue(IDC_WPS_CLIENT_MAC, CString(MACText(bytes).c_str()));
      ShowOutcome("WPS.Done.Success");
      shown = true;
    }
    lastStatus_ = joinStatus;
    return shown;
  }
  return false;
}

// Once an outcome is on the page the sheet can no longer be cancelled: Finish is enabled and the
// sheet's Cancel button is disabled. Setting outcome_ also keeps a later status from adding a
// second outcome text.
void WPSMiniAssistantStatusPage::ShowOutcome(const char *key) {
  layout.AddVerticalSpace(kOutcomeGap);
  layout.AddTextBlock(key, true, false, false);
  outcome_ = true;
  SetWizardButtons(PSWIZB_FINISH);
  if (CWnd *cancel = owner ? owner->GetDlgItem(IDCANCEL) : nullptr) cancel->EnableWindow(FALSE);
}

// FALSE holds the sheet open while the stop is under way, and further presses meet the stopping_
// test. If this page owns no session, or the stop could not be sent, TRUE lets the sheet close at
// once.
BOOL WPSMiniAssistantStatusPage::OnWizardFinish() {
  if (stopping_) return FALSE;
  KillTimer(kPollTimer);
  finishing_ = true;
  if (OwnsSession() && RequestWPS(false, false, m_hWnd) == 0) {
    stopping_ = true;
    return FALSE;
  }
  return TRUE;
}

// Handles both the done and the failed message, so a stop that fails does not trap the user in the
// sheet. Ownership and stopping_ must be cleared before the button is pressed, since that press
// runs OnWizardFinish again, which then finds nothing to stop and returns TRUE.
LRESULT WPSMiniAssistantStatusPage::OnStopped(WPARAM, LPARAM) {
  if (!finishing_) return 0;
  stopping_ = false;
  DropSession();
  if (owner) owner->PressButton(static_cast<int>(PSBTN_FINISH));
  return 0;
}

void WPSMiniAssistantStatusPage::OnCancel() {
  KillTimer(kPollTimer);
  // With finishing_ cleared, a stop answer that still arrives is ignored by OnStopped and presses
  // no button.
  finishing_ = false;
  WPSMiniAssistantPage::OnCancel();
}
