// The welcome page's wireless clients asking to join the station: their
// list, the details of the selected one, and its authorization or ignoring
// over a session of the page's own under a progress dialog, with another
// try after a refused password or (with the user's consent) over the less
// secure login.
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include "app/alerts/alerts.h"
#include "app/firmware_upload/firmware_file.h"
#include "app/host/page_host.h"
#include "app/password/less_secure_warning.h"
#include "app/progress/progress_dialog.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/welcome_page.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/dnssd/client_manager.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/text/text_hex.h"
#include "core/wireless/wps_pin.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/model/base_station.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr char kListName[] = "Enrollees_List";
constexpr int32_t kListLeft = 20;
constexpr int32_t kBeforeList = 20;
constexpr int32_t kListHeight = 80;
constexpr int32_t kBeforeDetails = 12;
constexpr int32_t kPINDigits = 8;
constexpr int32_t kPINFieldPitch = 22;  // a digit field and its gap
constexpr int32_t kButtonsAfterPIN = 12;
constexpr int32_t kButtonsRaise = 2;
constexpr int32_t kButtonWidth = 50;
constexpr int32_t kButtonHeight = 20;
constexpr int32_t kButtonGap = 8;
// af, the enrollee's flags.
constexpr uint32_t kAlreadyAuthorized = 0x80;
constexpr uint32_t kAlreadyJoined = 0x40;
constexpr uint32_t kNeedsPIN = 0x20;
// Access times offered; the last one is "Permanently".
constexpr uint32_t kUntilRevoked = 1;
// The largest uint32_t, far from any real number of seconds on offer; it is sent as kTTLPermanent.
constexpr uint32_t kPermanently = 4294967295u;
// Seconds, with one day, one week and 30 days between the two special values. Each number is also
// the end of its item's text key, so a new entry needs a text such as
// CorvaWiFiGrantTimedAccess.86400.
constexpr uint32_t kAccessTimes[] = {kUntilRevoked, 86400, 604800, 2592000, kPermanently};
// Negative, so the special lifetimes cannot collide with a number of seconds; 0 means no ttl in
// MakeAuthorizeRequest.
constexpr int32_t kTTLUntilRevoked = -1;
constexpr int32_t kTTLPermanent = -2;

// The text at txt -> key, empty when missing.
std::string TXTText(KVTypeRef record, KVStringRef key) {
  KVTypeRef txt = KVIsDictionary(record) ? KVDictionaryGetValue(record, KVSTR("txt")) : nullptr;
  KVTypeRef value = KVIsDictionary(txt) ? KVDictionaryGetValue(txt, key) : nullptr;
  char text[256] = "";
  if (!KVIsString(value) || !KVStringGetCString(value, text, sizeof text, kKVStringEncodingUTF8)) return std::string();
  return text;
}

// KVOwned releases the copied name on return. A missing name, or one that cannot be converted into
// the 256 bytes, gives an empty string.
std::string NameOf(KVTypeRef record) {
  KVOwned name(TallyhoManagerDevice_CopyName(record));
  char text[256] = "";
  if (!name.get() || !KVStringGetCString(name.get(), text, sizeof text, kKVStringEncodingUTF8)) return std::string();
  return text;
}

CString WithName(const char *key, const std::string &name) {
  return FormatLocalized(GeneralText(key).GetString(), CString(name.c_str()).GetString());
}

}  // namespace

// Null without a list or with an index outside it, so callers test the result. The record belongs
// to enrollees_, and callers do not release it.
KVTypeRef AssistantWelcomePage::SelectedEnrollee() const {
  KVTypeRef list = enrollees_.get();
  if (!list || selectedEnrollee_ < 0 || selectedEnrollee_ >= KVArrayGetCount(list)) return nullptr;
  return KVArrayGetValueAtIndex(list, selectedEnrollee_);
}

uint32_t AssistantWelcomePage::SelectedFlags() const {
  KVTypeRef enrollee = SelectedEnrollee();
  return enrollee ? TallyhoManagerDevice_GetFlags(enrollee) : 0;
}

// Builds the three-column list and then the details below it. Cursor and column width are changed
// for the list and put back before the early return, so later items keep their usual column even
// when the control could not be made.
void AssistantWelcomePage::AddEnrolleeList() {
  KVTypeRef list = enrollees_.get();
  if (!list) return;
  layout.AddVerticalSpace(kBeforeList);
  const int32_t savedX = layout.SetCursorX(kListLeft);
  const int32_t savedWidth = layout.SetFullColumnWidth();
  const int32_t top = layout.CursorY();
  CListCtrl *view = layout.AddListControl(kListName, CString(), static_cast<int32_t>(IDC_ENROLLEE_LIST));
  layout.SetCursorX(savedX);
  layout.SetColumnWidth(savedWidth);
  if (!view) return;
  CRect rect;
  view->GetWindowRect(&rect);
  ScreenToClient(&rect);
  view->MoveWindow(rect.left, rect.top, rect.Width(), kListHeight);
  // The list was resized by hand, so the cursor must follow: a list starting at 100 leaves it at
  // 100 + 80 = 180.
  layout.SetCursorY(top + kListHeight);
  const int32_t third = rect.Width() / 3;
  const char *headings[] = {"CorvaWiFiConnectTableColumnName", "CorvaWiFiConnectTableColumnModel",
                            "CorvaWiFiConnectTableColumnMAC"};
  for (int column = 0; column < 3; ++column) view->InsertColumn(column, GeneralText(headings[column]), LVCFMT_LEFT, third);
  const int32_t count = KVArrayGetCount(list);
  // Selecting a row from code sends the same notification as a click. The flag makes
  // OnEnrolleeSelected ignore it, and the details are built once at the end.
  fillingList_ = true;
  for (int32_t row = 0; row < count; ++row) {
    KVTypeRef record = KVArrayGetValueAtIndex(list, row);
    // Stopping here, rather than skipping the record, keeps each row number equal to an index in
    // enrollees_, which OnEnrolleeSelected relies on.
    if (!record) break;
    view->InsertItem(row, CString(NameOf(record).c_str()));
    view->SetItemText(row, 1, CString(TXTText(record, KVSTR("model")).c_str()));
    view->SetItemText(row, 2, CString(TXTText(record, KVSTR("mac")).c_str()));
  }
  // An earlier selection is kept while it is in range; with 3 rows, index 2 stays and index 3
  // becomes 0.
  if (selectedEnrollee_ < 0 || selectedEnrollee_ >= count) selectedEnrollee_ = 0;
  view->SetItemState(selectedEnrollee_, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  fillingList_ = false;
  ShowEnrolleeDetails();
}

void AssistantWelcomePage::OnEnrolleeSelected(NMHDR *header, LRESULT *result) {
  *result = 0;
  auto *change = reinterpret_cast<NMLISTVIEW *>(header);
  // Passes only a row that becomes selected: a deselection lacks LVIS_SELECTED in the new state,
  // and a mere focus change on a selected row has it in both states.
  if (fillingList_ || !change || !(change->uNewState & LVIS_SELECTED) || (change->uOldState & LVIS_SELECTED)) return;
  selectedEnrollee_ = change->iItem;
  ShowEnrolleeDetails();
}

// Rebuilds what lies under the list for the selected enrollee. One that has joined or is already
// authorized gets text alone; for others the networks, access times, PIN fields if needed and the
// two buttons follow.
void AssistantWelcomePage::ShowEnrolleeDetails() {
  KVTypeRef list = enrollees_.get();
  if (!list) return;
  if (selectedEnrollee_ < 0 || selectedEnrollee_ >= KVArrayGetCount(list)) selectedEnrollee_ = 0;
  KVTypeRef enrollee = SelectedEnrollee();
  if (!enrollee) return;
  // Removes the previous enrollee's controls, which would otherwise pile up with each selection.
  layout.TruncateAfterControl(kListName, false);
  layout.SetCursorX(layout.ColumnX());
  layout.AddVerticalSpace(kBeforeDetails);
  const std::string name = NameOf(enrollee);
  const uint32_t flags = TallyhoManagerDevice_GetFlags(enrollee);
  const bool joined = (flags & kAlreadyJoined) != 0;
  const bool authorized = (flags & kAlreadyAuthorized) != 0;
  // Joined goes before authorized: flags of 0xC0 carry both bits and show the joined text.
  const char *key = joined ? "FoundEnrolleeAlreadyJoined" : authorized ? "FoundEnrolleeAlreadyAuthed"
                                                                        : "FoundEnrolleeNeedsAccess";
  layout.AddTextBlockWithText(key, WithName(key, name), false, false, false);
  // Cleared ahead of the early returns, so the flag never speaks for a popup that the truncation
  // removed.
  networkChooserShown_ = false;
  if (joined) return;
  if (authorized) {
    layout.AddTextBlockWithText("FoundEnrolleeAlreadyAuthedWaiting", WithName("FoundEnrolleeAlreadyAuthedWaiting", name),
                                false, false, false);
    return;
  }
  KVOwned networks(TallyhoManagerDevice_CopySSIDList(enrollee));
  const int32_t networkCount = networks.get() ? KVArrayGetCount(networks.get()) : 0;
  const CString networkLabel = GeneralText("CorvaWiFiConnectSelectNetwork");
  // Two or more networks need a choice. A single one is shown as plain text, and then, as with
  // none, the request names no network.
  if (networkCount > 1) {
    CComboBox *chooser = layout.AddLabeledPopup("CorvaWiFiConnectSelectNetwork", networkLabel, true, nullptr,
                                                static_cast<int32_t>(IDC_ENROLLEE_NETWORK), false);
    for (int32_t i = 0; chooser && i < networkCount; ++i) {
      char text[64] = "";
      KVStringGetCString(KVArrayGetValueAtIndex(networks.get(), i), text, sizeof text, kKVStringEncodingUTF8);
      chooser->AddString(CString(text));
    }
    if (chooser) chooser->SetCurSel(0);
    networkChooserShown_ = chooser != nullptr;
  } else if (networkCount == 1) {
    char text[64] = "";
    KVStringGetCString(KVArrayGetValueAtIndex(networks.get(), 0), text, sizeof text, kKVStringEncodingUTF8);
    layout.AddLabeledValue(-1, "CorvaWiFiConnectSelectNetwork", networkLabel, CString(text), 0);
  }
  CComboBox *times = layout.AddLabeledPopup("CorvaWiFiGrantTimedAccess", GeneralText("CorvaWiFiGrantTimedAccess"),
                                            true, nullptr, static_cast<int32_t>(IDC_ENROLLEE_TIME_LIMIT), false);
  for (uint32_t seconds : kAccessTimes) {
    if (!times) break;
    const std::string itemKey = "CorvaWiFiGrantTimedAccess." + std::to_string(seconds);
    // AddString returns where the item landed, which a sorted popup decides itself, so the seconds
    // are attached to that index.
    const int index = times->AddString(GeneralText(itemKey.c_str()));
    times->SetItemData(index, seconds);
    if (seconds == kUntilRevoked) times->SetCurSel(index);
  }
  int32_t buttonsX = layout.ColumnX();
  int32_t buttonsY = layout.CursorY();
  if (flags & kNeedsPIN) {
    CString prompt = GeneralText("FoundEnrolleeNeedsPIN");
    // For an enrollee that needs a PIN, an error is shown as a wrong PIN in front of the prompt;
    // without a PIN it gets the general error text below.
    if (TallyhoManagerDevice_GetError(enrollee) != 0) prompt = GeneralText("FoundEnrolleePINWrong") + u" " + prompt;
    layout.AddTextBlockWithText("FoundEnrolleeNeedsPIN", prompt, false, false, false);
    const int32_t rowTop = layout.CursorY();
    layout.AddNumberFieldRow("SnapJoinPIN", nullptr, kPINDigits, static_cast<int32_t>(IDC_ENROLLEE_PIN_FIRST));
    pinLength_ = kPINDigits;
    // Puts the buttons to the right of the digits: 8 * 22 - 2 + 12 is 186 from the column's left
    // edge.
    buttonsX = layout.ColumnX() + kPINDigits * kPINFieldPitch - 2 + kButtonsAfterPIN;
    buttonsY = rowTop - kButtonsRaise;
  } else if (TallyhoManagerDevice_GetError(enrollee) != 0) {
    layout.AddTextBlock("FoundEnrolleeGeneralError", true, true, false);
    buttonsY = layout.CursorY();
  }
  const CRect authorizeRect(buttonsX, buttonsY, buttonsX + kButtonWidth, buttonsY + kButtonHeight);
  const CRect ignoreRect(authorizeRect.right + kButtonGap, buttonsY, authorizeRect.right + kButtonGap + kButtonWidth,
                         buttonsY + kButtonHeight);
  // Both of the same size, whatever their texts.
  for (const auto &[key, id, rect] : {std::tuple{"CorvaWiFiConnectAuthorize", IDC_ENROLLEE_AUTHORIZE, authorizeRect},
                                      std::tuple{"CorvaWiFiConnectIgnore", IDC_ENROLLEE_IGNORE, ignoreRect}}) {
    if (CButton *button = layout.AddPushButton(key, GeneralText(key), &rect, static_cast<int32_t>(id))) {
      button->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    }
  }
  UpdateAuthorizeButton();
}

// Reads the fields from left to right, so 1, 2, 3 build up 1, 12, 123; eight digits cannot
// overflow 32 bits. A missing field, or one without exactly one ASCII digit, fails and leaves pin
// untouched. After eight digits pin is set, and IsValidWPSPIN decides the result.
bool AssistantWelcomePage::EnteredPIN(uint32_t *pin) const {
  uint32_t number = 0;
  for (int32_t i = 0; i < kPINDigits; ++i) {
    CWnd *field = GetDlgItem(IDC_ENROLLEE_PIN_FIRST + static_cast<UINT>(i));
    CString text;
    if (field) field->GetWindowText(text);
    if (text.GetLength() != 1 || text[0] < u'0' || text[0] > u'9') return false;
    number = number * 10 + static_cast<uint32_t>(text[0] - u'0');
  }
  *pin = number;
  return IsValidWPSPIN(number);
}

void AssistantWelcomePage::UpdateAuthorizeButton() {
  CWnd *button = GetDlgItem(IDC_ENROLLEE_AUTHORIZE);
  if (!button) return;
  uint32_t pin = 0;
  // An enrollee that needs no PIN can be authorized at once; otherwise the button waits for a
  // complete, valid PIN.
  button->EnableWindow(!(SelectedFlags() & kNeedsPIN) || EnteredPIN(&pin));
}

void AssistantWelcomePage::OnPINChanged(UINT id) {
  CWnd *field = GetDlgItem(id);
  CString text;
  if (field) field->GetWindowText(text);
  // A filled field passes the focus on, except the last, which has no digit field after it. An
  // emptied field keeps the focus for retyping.
  if (!text.IsEmpty() && id < IDC_ENROLLEE_PIN_LAST) {
    if (CWnd *next = GetDlgItem(id + 1)) next->SetFocus();
  }
  UpdateAuthorizeButton();
}

// Builds the dictionary to send: mac as six raw bytes, then pin, authorizedSSIDs and ttl where
// they apply. The caller owns the result. A part that cannot be made gives null, so no half-filled
// request goes out, and KVOwned releases what was built so far.
KVTypeRef AssistantWelcomePage::MakeAuthorizeRequest(KVTypeRef enrollee, bool needsPIN) const {
  KVOwned request(KVDictionaryCreateStandard());
  const std::string macText = TXTText(enrollee, KVSTR("mac"));
  uint8_t mac[6];
  if (!request.get() || TextToMACAddress(macText.c_str(), macText.size(), sizeof mac, mac) != 0) return nullptr;
  KVOwned macData(KVDataCreate(nullptr, mac, sizeof mac));
  if (!macData.get() || KVDictionarySetValue(request.get(), KVSTR("mac"), macData.get()) != 0) return nullptr;
  if (needsPIN) {
    uint32_t pin = 0;
    if (!EnteredPIN(&pin)) return nullptr;
    char digits[16];
    // Restores the leading zeros that the number lost: 00012348 was read as 12348 and goes out as
    // 00012348 again.
    snprintf(digits, sizeof digits, "%08u", pin);
    KVOwned pinText(KVStringCreateWithCString(nullptr, digits, kKVStringEncodingUTF8));
    if (!pinText.get() || KVDictionarySetValue(request.get(), KVSTR("pin"), pinText.get()) != 0) return nullptr;
  }
  if (networkChooserShown_) {
    auto *chooser = dynamic_cast<CComboBox *>(GetDlgItem(IDC_ENROLLEE_NETWORK));
    CString chosen;
    if (!chooser || chooser->GetCurSel() < 0) return nullptr;
    chooser->GetLBText(chooser->GetCurSel(), chosen);
    KVOwned networks(KVArrayCreateStandard());
    KVOwned name(KVStringCreateWithCString(nullptr, chosen.ToUtf8().c_str(), kKVStringEncodingUTF8));
    if (!networks.get() || !name.get() || KVArrayAppendValue(networks.get(), name.get()) != 0 ||
        KVDictionarySetValue(request.get(), KVSTR("authorizedSSIDs"), networks.get()) != 0) {
      return nullptr;
    }
  }
  auto *times = dynamic_cast<CComboBox *>(GetDlgItem(IDC_ENROLLEE_TIME_LIMIT));
  if (times && times->GetCurSel() >= 0) {
    const auto seconds = static_cast<uint32_t>(times->GetItemData(times->GetCurSel()));
    int32_t ttl = 0;
    for (uint32_t offered : kAccessTimes) {
      // Item data of 1 becomes -1, 4294967295 becomes -2, and 604800 stays as it is. A value that
      // was not offered leaves 0, and ttl is then left out.
      if (offered == seconds) ttl = seconds == kUntilRevoked ? kTTLUntilRevoked
                                    : seconds == kPermanently ? kTTLPermanent
                                                               : static_cast<int32_t>(seconds);
    }
    if (ttl != 0) {
      KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &ttl));
      if (!number.get() || KVDictionarySetValue(request.get(), KVSTR("ttl"), number.get()) != 0) return nullptr;
    }
  }
  return request.release();
}

// Copies those of the three entries that the enrollee's txt has. An absent one is skipped, but a
// failed insertion gives up the request. The caller owns the result.
KVTypeRef AssistantWelcomePage::MakeIgnoreRequest(KVTypeRef enrollee) const {
  KVOwned request(KVDictionaryCreateStandard());
  KVTypeRef txt = KVIsDictionary(enrollee) ? KVDictionaryGetValue(enrollee, KVSTR("txt")) : nullptr;
  if (!request.get() || !KVIsDictionary(txt)) return nullptr;
  for (KVStringRef key : {KVSTR("mac"), KVSTR("model"), KVSTR("name")}) {
    KVTypeRef value = KVDictionaryGetValue(txt, key);
    if (value && KVDictionarySetValue(request.get(), key, value) != 0) return nullptr;
  }
  return request.release();
}

// Builds the request before touching pendingRequest_, which then takes ownership. Kept there, it
// can be sent again after a refused login without reading the page's controls a second time.
void AssistantWelcomePage::OnAuthorize() {
  PageHost *window = host;
  KVTypeRef enrollee = SelectedEnrollee();
  if (!window || !window->SelectedDevice() || !enrollee) return;
  const bool needsPIN = (TallyhoManagerDevice_GetFlags(enrollee) & kNeedsPIN) != 0;
  uint32_t pin = 0;
  if (needsPIN && !EnteredPIN(&pin)) {
    AlertWithText(LocalizedText(kLabelsTable, "bsSM"), GeneralText("FoundEnrolleePINWrong"), false, false);
    return;
  }
  KVTypeRef request = MakeAuthorizeRequest(enrollee, needsPIN);
  if (!request) return;
  pendingRequest_.reset(request);
  pendingIsAuthorize_ = true;
  RunEnrolleeOperation();
}

void AssistantWelcomePage::OnIgnore() {
  PageHost *window = host;
  KVTypeRef enrollee = SelectedEnrollee();
  if (!window || !window->SelectedDevice() || !enrollee) return;
  KVTypeRef request = MakeIgnoreRequest(enrollee);
  if (!request) return;
  pendingRequest_.reset(request);
  // Tells SendPending which of the two calls the request is for, on a retry as well.
  pendingIsAuthorize_ = false;
  RunEnrolleeOperation();
}

// Shared by the first try and the retry in OnEnrolleeFailed. A result of 0 means that the request
// is under way; its outcome comes later through OnEnrolleeDone or OnEnrolleeFailed.
int32_t AssistantWelcomePage::SendPending() {
  if (!enrolleeSession_ || !pendingRequest_.get()) return kParamErr;
  return pendingIsAuthorize_ ? enrolleeSession_->SendEnrolleeAuthorizationAsync(pendingRequest_.get(), GetSafeHwnd())
                             : enrolleeSession_->SetEnrolleeIgnoredAsync(pendingRequest_.get(), true, GetSafeHwnd());
}

// Runs the pending request on a new session, which stays in enrolleeSession_ so that the handlers
// can recognize its messages and retry on it. Returns once the progress dialog has ended or the
// request could not be started.
void AssistantWelcomePage::RunEnrolleeOperation() {
  PageHost *window = host;
  WendockAssistant *assistant = GetWendockAssistant();
  if (!window || !assistant || !window->SelectedDevice()) return;
  BaseStation *station = window->SelectedDevice();
  enrolleeSession_ = assistant->NewSessionFromRecord(station);
  if (!enrolleeSession_) return;
  std::string name;
  station->GetStringProperty(C("syNm"), &name, kModeCurrent);
  ProgressDialog dialog(CString(name.c_str()), kProgressReading, this, nullptr, nullptr);
  // The dialog lives in this function's frame, so the pointer must be cleared again before
  // returning.
  assistant->progress = &dialog;
  // Each operation starts with the secure login alone; PrepareEnrolleeRetry lifts this after the
  // user has agreed.
  enrolleeSession_->SetSecureLoginOnly(true);
  if (std::string stored; assistant->GetStoredPassword(enrolleeSession_.get(), stored) == 0 && !stored.empty()) {
    enrolleeSession_->SetPassword(stored.c_str());
  }
  const int32_t err = SendPending();
  if (err == 0) {
    // Blocks here while the dialog's message loop lets the handlers of this window run.
    dialog.DoModal();
    if (dialog.WasCancelled()) enrolleeSession_->RequestCancel();
  } else {
    AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
  }
  assistant->progress = nullptr;
}

LRESULT AssistantWelcomePage::OnEnrolleeDone(WPARAM, LPARAM lParam) {
  WendockAssistant *assistant = GetWendockAssistant();
  // lParam is compared and not dereferenced, so a late message from a session that has been
  // replaced is ignored.
  if (assistant && reinterpret_cast<BaseStationConfigWin *>(lParam) == enrolleeSession_.get()) {
    assistant->CloseProgress();
  }
  return 0;
}

// Expects the assistant and the session to exist, which OnEnrolleeFailed has checked. Returns 0
// once the session has a password for another try; any other result ends the operation.
int32_t AssistantWelcomePage::PrepareEnrolleeRetry(int32_t err) {
  WendockAssistant *assistant = GetWendockAssistant();
  BaseStationConfigWin *target = enrolleeSession_.get();
  std::string password;
  if (err == kWrongPasswordErr) {
    if (int32_t asked = assistant->PasswordAfterRefusal(target, password); asked != 0) return asked;
  } else {
    // Nothing goes over the older login without the user's consent.
    if (AskLessSecureLoginConsent(target) != IDOK) return kCanceledErr;
    // The older login uses the stored password, or the factory one when none is stored or it is
    // empty.
    if (assistant->GetStoredPassword(target, password) != 0 || password.empty()) {
      password = StationConstants_Get()->factoryPassword;
    }
    target->SetSecureLoginOnly(false);
  }
  target->SetPassword(password.c_str());
  return 0;
}

// Handles a failed try. A refused password or an unavailable secure login may lead to another try
// on the same session; other errors, and a retry that cannot be prepared or sent, go on to the
// alert and close the progress.
LRESULT AssistantWelcomePage::OnEnrolleeFailed(WPARAM wParam, LPARAM lParam) {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !enrolleeSession_ || reinterpret_cast<BaseStationConfigWin *>(lParam) != enrolleeSession_.get()) {
    return 0;
  }
  int32_t err = static_cast<int32_t>(static_cast<intptr_t>(wParam));
  if (err == kWrongPasswordErr || err == kSecureLoginUnavailableErr) {
    // Progress is paused while the user is being asked, and restarted before the request goes out
    // again.
    assistant->PauseProgress();
    err = PrepareEnrolleeRetry(err);
    if (err == 0) {
      assistant->RestartProgress();
      err = SendPending();
      // The dialog stays up, and the new try reports to the same handlers, so a password refused
      // twice is asked for twice.
      if (err == 0) return 0;
    }
  }
  // A cancelled question ends without an alert, since the user already knows.
  if (err != kCanceledErr) AlertForError(IDS_STATION_ACCESS_ERROR, err, false);
  assistant->CloseProgress();
  return 0;
}
