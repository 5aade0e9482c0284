/*
 * Shows one problem of the assistant's list, offers its remedy and notices when the station no
 * longer reports it. SetUpPage takes the current code and builds texts and controls from it.
 * Discovery events and the retest button both lead to RequestStatusPoll; OnStatusReady handles the
 * answer, marks a vanished problem resolved and builds the page again. On Next, ApplyRemedy puts
 * the entries into the session and tells ValidateAndChooseNext through checkEdits and stop how to
 * go on. Observer and poll are tied to the window handle, so they must be withdrawn before the
 * window goes.
 */
#include "assistant/pages/problem_page.h"

#include <memory>
#include <string>
#include <utility>

#include "app/alerts/alerts.h"
#include "app/layout/layout_ipv4_text.h"
#include "app/host/page_host.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/update/update_engine.h"
#include "assistant/pages/radio_settings.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/res/res_table_ids.h"
#include "station/discovery/discovery.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "station/validation/problem_lists.h"

namespace {

using four_char_codes::C;

constexpr int32_t kSectionSpace = 12;
constexpr int64_t kStatusPollSeconds = 1;
constexpr uint32_t kWatchedEvents = kDiscoveryEventAdded | kDiscoveryEventUpdated;
constexpr UINT IDS_NOTE = 156;
constexpr UINT IDS_BAD_ADDRESS = 530;
// Keeps the upper three bytes of an address, so two addresses compare equal when they lie in the
// same block of 256.
constexpr uint32_t kNetworkMask24 = 0xFFFFFF00;
constexpr char kAccountNameField[] = "NubimeshAccountName";
constexpr char kAccountPasswordField[] = "NubimeshAccountPassword";

uint16_t TextTableOf(uint32_t code) { return code == C("waRg") ? kGuestNetworkTable : kProblemsTable; }

// The key is the code's text plus the suffix: waCF with ".description" gives "waCF.description".
// An empty suffix yields the bare code, which OnStatusReady uses for its alert.
CString CodeText(uint32_t code, const char *suffix) {
  return LocalizedText(TextTableOf(code), (PropertyCodeToString(code) + suffix).c_str());
}

// The problems whose page only confirms: any edit made on it resolves them.
bool ConfirmsEditsOnly(uint32_t code) {
  // A code listed here makes ApplyRemedy return before its own switch, so a remedy that has
  // something to store must be kept out of this list.
  switch (code) {
    case C("DubN"): case C("Ifsc"): case C("Ifsl"): case C("fsck"): case C("fslo"): case C("ppBP"):
    case C("ppNS"): case C("soft"): case C("unkn"): case C("unsD"): case C("upAv"): case C("usbp"):
    case C("waNI"): case C("waNL"): case C("waRj"): case C("wdsP"):
      return true;
    default:
      return false;
  }
}

CString WindowTextOf(CWnd *control) {
  CString text;
  if (control) control->GetWindowText(text);
  return text;
}

// The first member of the station's online accounts, or null.
KVTypeRef FirstAccountMember(KVTypeRef accounts) {
  // Types are checked at each level, so a null value or an empty member list ends as null. The
  // result is borrowed from accounts and must not be released or outlive it.
  KVTypeRef members = KVIsDictionary(accounts) ? KVDictionaryGetValue(accounts, KVSTR("DeskoMembers")) : nullptr;
  if (!KVIsArray(members) || KVArrayGetCount(members) == 0) return nullptr;
  KVTypeRef first = KVArrayGetValueAtIndex(members, 0);
  return KVIsDictionary(first) ? first : nullptr;
}

// A null member, a missing key or a value that is not a string becomes empty text, so callers can
// fill and compare fields without tests of their own.
CString MemberText(KVTypeRef member, KVTypeRef key) {
  KVTypeRef value = member ? KVDictionaryGetValue(member, key) : nullptr;
  const char *text = KVIsString(value) ? KVStringGetCStringPtr(value, kKVStringEncodingUTF8) : nullptr;
  return text ? CString(text) : CString();
}

}  // namespace

BEGIN_MESSAGE_MAP(AssistantProblemPage, AssistantConfigPage)
  ON_WM_DESTROY()
  ON_MESSAGE(WM_WD_DEVICE_ADDED, OnStationSeen)
  ON_MESSAGE(WM_WD_DEVICE_UPDATED, OnStationSeen)
  ON_MESSAGE(WM_WD_STATUS_READY, OnStatusReady)
  ON_MESSAGE(WM_WD_STATUS_FAILED, OnStatusFailed)
  ON_COMMAND(IDC_PROBLEM_MANUAL_SETTINGS, OnManualSettings)
  ON_COMMAND(IDC_PROBLEM_UPDATE_FIRMWARE, OnUpdateFirmware)
  ON_BN_CLICKED(IDC_PROBLEM_WIDE_AREA_BOX, UpdateWideAreaControls)
END_MESSAGE_MAP()

AssistantProblemPage::AssistantProblemPage(uint32_t pageId) : AssistantConfigPage(pageId, IDD_ASSISTANT_PAGE) {}

int32_t AssistantProblemPage::ProblemState() const {
  WendockAssistant *assistant = GetWendockAssistant();
  return assistant ? assistant->GetProblemResolution(problemCode) : kProblemOpen;
}

bool AssistantProblemPage::SetUpPage() {
  WendockAssistant *assistant = GetWendockAssistant();
  if (!assistant || !session) return false;
  AssistantConfigPage::SetUpPage();
  if (!assistant->problemList) return false;
  // Taken before the controls are built, so that edits made on this page come after the snapshot.
  session->SaveEditsSnapshot();
  supportsStatus = session->HasCapability(C("SySt"));
  retestRequested = false;
  // Valid indexes run from 0 to count - 1: with three problems, 3 is refused.
  if (assistant->problemIndex < 0 || assistant->problemIndex >= KVArrayGetCount(assistant->problemList)) return false;
  problemCode = assistant->CurrentProblemCode();
  if (problemCode == 0) return false;
  problemCodeText = PropertyCodeToString(problemCode);
  // Read anew at each set-up, because OnStatusReady calls this method again after marking the
  // problem resolved. That second pass takes the short layout below and starts no watch.
  const bool resolved = ProblemState() == kProblemResolved;
  // A resolved problem has nothing left to watch for.
  if (!resolved) WatchStation();
  layout.Reset();
  std::string title;
  // The return value tells whether the code is unknown; the general tooNew text then stands in for
  // a description keyed by the code.
  const bool unknown = assistant->ProblemTitle(problemCode, &title);
  layout.AddTextBlockWithText("ProblemTitle", CString(title.c_str()), false, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  if (resolved) {
    layout.AddTextBlockWithText("ProblemCodeProblemResolved",
                                LocalizedText(kPageTitlesTable, "ProblemCodeProblemResolved"), false, false, false);
    AddStatusImage();
    return true;
  }
  const CString description =
      unknown ? LocalizedText(kProblemsTable, "tooNew.description") : CodeText(problemCode, ".description");
  layout.AddTextBlockWithText("ProblemDescription", description, false, false, false);
  layout.AddVerticalSpace(kSectionSpace);
  // An unknown problem asks for a newer program, which comes with the
  // system's software updates: no button leads there.
  if (problemCode == C("SSdF")) {
    layout.AddPushButton("ProblemRemedy", LocalizedText(kProblemsTable, "SSdF.remedy"), nullptr,
                         IDC_PROBLEM_MANUAL_SETTINGS);
  }
  ShowProblemExtras();
  return true;
}

CString AssistantProblemPage::GetRetestTitle() const {
  return LocalizedText(kProblemsTable, (problemCodeText + ".retest").c_str());
}

void AssistantProblemPage::ShowProblemExtras() {
  if (!supportsStatus) return;
  const CString retest = GetRetestTitle();
  PageHost *window = host;
  // A code without a ".retest" text gets no retest button.
  if (window && !retest.IsEmpty()) window->SetMoreInfoButton(retest.GetString(), true, true);
  // Remedy controls take the place of the status image and the further information.
  if (Catalog_HasProblemRemedy(problemCode)) {
    AddRemedyControls();
    return;
  }
  layout.AddVerticalSpace(kSectionSpace);
  AddStatusImage();
  const CString further = CodeText(problemCode, ".furtherInfo");
  if (!further.IsEmpty()) {
    layout.AddTextBlockWithText("ProblemFurtherInfo", further, false, false, false);
    layout.AddVerticalSpace(kSectionSpace);
  }
}

// The codes and field names used here are looked up again by ApplyRemedy and its helpers, so both
// sides must change together.
void AssistantProblemPage::AddRemedyControls() {
  switch (problemCode) {
    case C("dDCR"): {
      // A station with HrMU gets a button to the settings instead of the account fields;
      // ApplyRemedy skips ApplyAccountEdit on the same condition.
      if (session->HasCapability(C("HrMU"))) {
        layout.AddPushButton("ProblemRemedy", LocalizedText(kGeneralTextsTable, "Advanced.Nubimesh"), nullptr,
                             IDC_PROBLEM_MANUAL_SETTINGS);
        break;
      }
      KVTypeRef member = FirstAccountMember(session->GetValue(C("dDsk")));
      // Without a first member there is nothing to prefill or to write back to, so no fields
      // appear.
      if (!member) break;
      CEdit *name = layout.AddTextField(kAccountNameField, LocalizedText(kGeneralTextsTable, kAccountNameField),
                                        nullptr, false, 0, false);
      if (name) name->SetWindowText(MemberText(member, KVSTR("name")));
      // The flag is set for the password field alone and taken back right after it, so that later
      // fields are not affected.
      layout.SetPasswordEntryFlag(true);
      CEdit *password = layout.AddTextField(kAccountPasswordField,
                                            LocalizedText(kGeneralTextsTable, kAccountPasswordField), nullptr,
                                            false, 0, false);
      layout.SetPasswordEntryFlag(false);
      if (password) password->SetWindowText(MemberText(member, KVSTR("password")));
      break;
    }
    case C("nDNS"):
      layout.AddIPv4FieldPair(C("waD1"), C("waD2"), true, 0);
      break;
    case C("rdNS"):
      layout.AddPropertyControlByName(AnyRadioPath(C("raI1")), true, true, 0, false);
      layout.AddPasswordPropertyPair(AnyRadioPath(C("raSe")), true);
      layout.AddPropertyControlByName(AnyRadioPath(C("bsP1")), true, true, 0, false);
      break;
    case C("upAv"):
      layout.AddVerticalSpace(kSectionSpace);
      layout.AddPushButton("ProblemRemedy", LocalizedText(kGeneralTextsTable, "UpdateButton"), nullptr,
                           IDC_PROBLEM_UPDATE_FIRMWARE);
      break;
    case C("waCF"):
      layout.AddPropertyControlByCode(C("bsWC"), true, true, 0, false);
      break;
    case C("waSN"):
      layout.AddPropertyControlByCode(C("bsSW"), true, true, 0, false);
      break;
    case C("waRg"):
      layout.AddDHCPRangeFields(C("dhBg"));
      layout.AddPropertyControlByCode(C("bsGD"), true, true, 0, false);
      break;
    case C("wbAu"):
      layout.AddPropertyControlByCode(C("wbEn"), true, true, 0, false);
      layout.Indent();
      for (uint32_t code : {C("wbHN"), C("wbRD"), C("wbHU"), C("wbHP")}) {
        layout.AddPropertyControlByCode(code, true, true, 0, false);
      }
      layout.Outdent();
      // Matches the four fields to the box as first shown; later clicks reach the same method
      // through the message map.
      UpdateWideAreaControls();
      break;
    default:
      break;
  }
}

// A missing box counts as unticked and leaves the four fields disabled.
void AssistantProblemPage::UpdateWideAreaControls() {
  auto *box = dynamic_cast<CButton *>(layout.FindControlForCode(C("wbEn")));
  const bool enabled = box && box->GetCheck() == BST_CHECKED;
  for (uint32_t code : {C("wbHN"), C("wbRD"), C("wbHU"), C("wbHP")}) layout.EnableProperty(code, enabled);
}

void AssistantProblemPage::RequestStatusPoll() {
  if (!session || !GetSafeHwnd()) return;
  // Remembered so that the request is later withdrawn from the session it was made on, even if the
  // page's session has changed by then.
  polledSession_ = session;
  session->AddPollRequest(C("bsSS"), m_hWnd, kStatusPollSeconds);
}

void AssistantProblemPage::WatchStation() {
  WendockAssistant *assistant = GetWendockAssistant();
  // The watchingStation flag keeps a repeated set-up from registering a second observer.
  if (watchingStation || !assistant || !session || !GetSafeHwnd()) return;
  assistant->AddDiscoveryObserver(m_hWnd, session->RadioMAC(), kWatchedEvents);
  watchingStation = true;
}

// A second call does nothing, because the flag and polledSession_ are reset by the first. Both
// withdrawals need the window handle, so without one the method returns with its state unchanged.
void AssistantProblemPage::StopWatchingStation() {
  if (!GetSafeHwnd()) return;
  if (watchingStation) {
    static const uint8_t kAnyStation[6] = {};
    if (WendockAssistant *assistant = GetWendockAssistant()) {
      assistant->RemoveDiscoveryObserver(m_hWnd, kAnyStation, true);
    }
    watchingStation = false;
  }
  if (polledSession_) polledSession_->RemovePollRequest(C("bsSS"), m_hWnd);
  polledSession_ = nullptr;
}

void AssistantProblemPage::OnDestroy() {
  // Must come before the base's handling, while StopWatchingStation can still use the window
  // handle.
  StopWatchingStation();
  AssistantConfigPage::OnDestroy();
}

void AssistantProblemPage::OnMoreInfo() {
  // Set before the poll so that OnStatusReady tells the user if the problem persists. Polls
  // started by OnStationSeen leave the flag alone and so ask for no alert.
  retestRequested = true;
  RequestStatusPoll();
}

LRESULT AssistantProblemPage::OnStationSeen(WPARAM, LPARAM lParam) {
  // The message hands over the station object. Taking it into a unique_ptr first frees it on every
  // path, also when there is no session or another station was seen.
  std::unique_ptr<BaseStation> seen(reinterpret_cast<BaseStation *>(lParam));
  BaseStationHandle *handle = session ? session->GetHandle() : nullptr;
  if (seen && handle && Discovery_IsSameDevice(seen.get(), BaseStationHandle_GetBaseStation(handle), false)) {
    RequestStatusPoll();
  }
  return 0;
}

LRESULT AssistantProblemPage::OnStatusReady(WPARAM changed, LPARAM) {
  WendockAssistant *assistant = GetWendockAssistant();
  KVTypeRef problems = nullptr;
  if (!assistant || !session || session->UpdateProblemsFromStatus(&problems) != 0) return 0;
  bool gone = false;
  // Without a change gone stays false, so a pending retest goes on to its alert.
  if (changed) {
    gone = Settings_FindProblem(problems, problemCode) < 0;
    // The waNL page also settles waNI, provided the assistant's list contains it and the new
    // status no longer does.
    if (pageId() == C("waNL") && Settings_FindProblem(assistant->problemList, C("waNI")) >= 0 &&
        Settings_FindProblem(problems, C("waNI")) < 0) {
      assistant->SetProblemResolution(kProblemResolved, C("waNI"));
    }
  }
  if (gone) {
    StopWatchingStation();
    // Must precede SetUpPage, which reads this state to choose the resolved layout; the other way
    // round it would show the open problem and watch the station again.
    assistant->SetProblemResolution(kProblemResolved, problemCode);
    SetUpPage();
    if (PageHost *window = host) {
      // The resolved layout skips ShowProblemExtras, so a retest button left from the earlier
      // set-up is taken away here.
      window->SetMoreInfoButton(nullptr, false, false);
    }
  } else if (retestRequested) {
    // Cleared before the alert goes up, so that later answers of the running poll do not raise it
    // again.
    retestRequested = false;
    AlertWithText(CodeText(problemCode, ""), LocalizedText(kPageTitlesTable, "ProblemNotResolved"), false, false);
  }
  return 0;
}

void AssistantProblemPage::OnManualSettings() {
  PageHost *window = host;
  if (!window) return;
  window->OpenSelectedDeviceManually(true, true);
  // The remedy buttons of both codes send the same command, so the code decides which settings
  // follow once the device is open.
  if (problemCode == C("SSdF")) {
    window->OnShowDrives();
  } else if (problemCode == C("dDCR")) {
    window->ShowNubimeshSettings();
  }
}

void AssistantProblemPage::OnUpdateFirmware() {
  PageHost *window = host;
  WendockAssistant *assistant = GetWendockAssistant();
  if (!window || !assistant || !session || !window->UpdateEngine()) return;
  std::string version, sourceVersion;
  CSUWendock *engine = window->UpdateEngine();
  // A failed lookup and an empty version both fall back to the cached firmware. If that fails too
  // or names no version, no update is started.
  if (engine->GetNewestFirmwareVersion(session->ProductId(), &version, &sourceVersion) != 0 || version.empty()) {
    version.clear();
    if (engine->FindNewestCachedFirmware(session->ProductId(), &version, &sourceVersion) != 0) return;
  }
  if (version.empty()) return;
  const int32_t err = assistant->UpdateFirmwareForSession(version, sourceVersion);
  // Success starts the assistant over with its session, a cancelled update leaves the page as it
  // is and still watching, and other errors lead to the CngF page.
  if (err == 0) {
    assistant->completionKind = kCompletionFirmwareUpdate;
    assistant->StartWithSession(assistant->session);
  } else if (err != kCanceledErr) {
    // The failure page tells what failed; this page is done.
    LeavePage();
    assistant->CreatePage(C("CngF"));
  }
}

void AssistantProblemPage::LeavePage() {
  firstShow = 0;
  StopWatchingStation();
}

void AssistantProblemPage::FocusCode(uint32_t code) {
  if (CWnd *control = layout.FindControlForCode(code)) control->SetFocus();
}

bool AssistantProblemPage::ValidateAndChooseNext(uint32_t *nextPageId) {
  AssistantConfigPage::ValidateAndChooseNext(nextPageId);
  LeavePage();
  WendockAssistant *assistant = GetWendockAssistant();
  if (switchingToManual || !assistant || !session) return true;
  int32_t sharing = 0;
  if (session->GetInt(C("bsRM"), &sharing) != 0) return true;
  // ShowProblemExtras laid out no remedy controls in this case, so there is nothing to apply and
  // the next problem follows at once.
  if (!supportsStatus) {
    *nextPageId = assistant->NextProblemPage();
    return true;
  }
  bool checkEdits = false, stop = false;
  if (!ApplyRemedy(&checkEdits, &stop)) return false;
  // Set when a setting could not be stored: the step ends without confirming the problem or asking
  // for the next problem page.
  if (stop) return true;
  if (!assistant->ConfirmProblemHandled(problemCode, checkEdits)) return false;
  *nextPageId = assistant->NextProblemPage();
  return true;
}

// Returns false when an entry must be corrected first. The caller passes both flags in as false,
// so a case that sets neither goes on to ConfirmProblemHandled without asking for the edit check.
bool AssistantProblemPage::ApplyRemedy(bool *checkEdits, bool *stop) {
  WendockAssistant *assistant = GetWendockAssistant();
  if (ConfirmsEditsOnly(problemCode)) {
    *checkEdits = true;
    return true;
  }
  switch (problemCode) {
    case C("nDNS"):
      return ApplyNameServers(checkEdits);
    case C("rdNS"): {
      CString password;
      if (!layout.CheckPasswordPair(C("raSe"), &password, true)) {
        FocusCode(C("raSe"));
        return false;
      }
      layout.StoreAllProperties();
      *checkEdits = true;
      return true;
    }
    case C("wbAu"):
      layout.StoreAllProperties();
      // Runs after StoreAllProperties, so the session already holds the entered texts when wbHU is
      // copied to wbRU and wbHP to wbRP.
      for (auto [from, to] : {std::pair{C("wbHU"), C("wbRU")}, std::pair{C("wbHP"), C("wbRP")}}) {
        std::string text;
        if (session->HasSetting(from) && session->GetString(from, text) == 0) session->SetString(to, text.c_str());
      }
      *checkEdits = true;
      return true;
    case C("waCF"):
    case C("waSN"): {
      const uint32_t setting = problemCode == C("waCF") ? C("bsWC") : C("bsSW");
      auto *box = dynamic_cast<CButton *>(layout.FindControlForCode(setting));
      const bool ticked = box && box->GetCheck() == BST_CHECKED;
      if (session->SetBool(setting, ticked) != 0) {
        *stop = true;
        return true;
      }
      int32_t sharing = 0;
      session->GetInt(C("bsRM"), &sharing);
      // An unticked box or a nonzero bsRM marks the configuration as changed; a ticked box with
      // bsRM at 0 leaves the resolution as it was.
      if (sharing != 0 || !ticked) assistant->SetProblemResolution(kProblemConfigChanged, problemCode);
      return true;
    }
    case C("waRg"):
      return ApplyGuestRange(checkEdits);
    case C("dDCR"):
      if (!session->HasCapability(C("HrMU"))) ApplyAccountEdit();
      return true;
    default:
      return true;
  }
}

bool AssistantProblemPage::ApplyNameServers(bool *checkEdits) {
  const CString first = WindowTextOf(layout.FindControlForCode(C("waD1")));
  const CString second = WindowTextOf(layout.FindControlForCode(C("waD2")));
  uint32_t address = 0;
  // Both texts are checked before either is stored, so a bad second address keeps the first from
  // being stored too. Empty text passes, and the focus goes to the field that failed.
  for (auto [code, text] : {std::pair{C("waD1"), first}, std::pair{C("waD2"), second}}) {
    if (!text.IsEmpty() && !ParseIPv4Text(text.ToUtf8(), &address)) {
      AlertFormatted(IDS_NOTE, IDS_BAD_ADDRESS, false, false);
      FocusCode(code);
      return false;
    }
  }
  // Without a first address nothing is stored and checkEdits stays false.
  if (first.IsEmpty()) return true;
  if (session->SetString(C("waD1"), first.ToUtf8().c_str()) != 0) return true;
  if (!second.IsEmpty()) session->SetString(C("waD2"), second.ToUtf8().c_str());
  *checkEdits = true;
  return true;
}

bool AssistantProblemPage::ApplyGuestRange(bool *checkEdits) {
  const uint32_t typed = layout.ComposeIPv4Address(C("bsGD"));
  std::string mainStart;
  uint32_t main = 0;
  const bool mainKnown = session->GetString(C("dhBg"), mainStart) == 0 && ParseIPv4Text(mainStart, &main);
  // A main start of 0x0A000102 and a typed 0x0A0001C8 both mask to 0x0A000100 and bring the alert;
  // 0x0A000201 masks to 0x0A000200 and goes on to be stored. The comparison is skipped when typed
  // is 0 or the main start cannot be read.
  if (typed != 0 && mainKnown && (typed & kNetworkMask24) == (main & kNetworkMask24)) {
    // The guest network would share the main network's addresses.
    AlertFormatted(IDS_NOTE, IDS_BAD_ADDRESS, false, false);
    return true;
  }
  *checkEdits = layout.StoreComposedIPv4Property(C("bsGD")) == 0;
  return true;
}

void AssistantProblemPage::ApplyAccountEdit() {
  KVTypeRef accounts = session->GetValue(C("dDsk"));
  KVTypeRef member = FirstAccountMember(accounts);
  if (!member) return;
  const CString name = WindowTextOf(layout.FindControl(kAccountNameField));
  const CString password = WindowTextOf(layout.FindControl(kAccountPasswordField));
  // Unchanged fields end here, so merely passing through the page does not mark the configuration
  // as changed.
  if (name == MemberText(member, KVSTR("name")) && password == MemberText(member, KVSTR("password"))) return;
  KVOwned copy;
  // The edit is made in a copy, so the session's own value stays as it was until SetValue accepts
  // the whole.
  if (KVLCreateDeepCopy(accounts, copy.out()) != 0) return;
  KVTypeRef edited = FirstAccountMember(copy.get());
  KVOwned nameText(KVStringCreateWithCString(nullptr, name.ToUtf8().c_str(), kKVStringEncodingUTF8));
  KVOwned passwordText(KVStringCreateWithCString(nullptr, password.ToUtf8().c_str(), kKVStringEncodingUTF8));
  // Both texts must exist before either is set, so that no half-edited account is stored.
  if (!edited || !nameText.get() || !passwordText.get()) return;
  KVDictionarySetValue(edited, KVSTR("name"), nameText.get());
  KVDictionarySetValue(edited, KVSTR("password"), passwordText.get());
  if (session->SetValue(C("dDsk"), copy.get()) != 0) return;
  if (WendockAssistant *assistant = GetWendockAssistant()) {
    assistant->SetProblemResolution(kProblemConfigChanged, problemCode);
  }
}
