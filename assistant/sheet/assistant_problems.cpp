// The assistant's problem list: the device's reported problems filtered and
// ordered for walking, one page per problem, with what became of each, and
// the prompts shown when the user moves on from an open problem.
#include <string>

#include "app/alerts/alerts.h"
#include "app/alerts/error_dialog.h"
#include "app/display/product_names.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/sheet/wendock_assistant.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_table_ids.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/session/base_station_config_win.h"
#include "station/validation/problem_lists.h"

namespace {

using four_char_codes::C;

constexpr char kResolutionKey[] = "PROBLEM_RESOLUTION_KEY";

// What BuildProblemList does with a reported code.
enum class Listing { Skip, Append, Bridge, WanLink, NoInternet, PPPoE, Other };

// Sorts codes by how they compete for a place in the list. Codes under Append are independent of
// each other, while the bridge, link and Internet groups can suppress or replace entries. A code
// not named here becomes Other, of which BuildProblemList keeps just the first.
Listing ListingOf(uint32_t code) {
  switch (code) {
    case C("ctim"): case C("soft"): case C("timz"): case C("wiDM"): case C("wscJ"):
      return Listing::Skip;
    case C("rdNS"): case C("fslo"): case C("Ifsc"): case C("Ifsl"): case C("TaIP"): case C("bsWD"):
    case C("fsck"): case C("nDNS"): case C("opNW"): case C("pubP"): case C("raNN"): case C("waRg"):
    case C("unsD"): case C("usbp"): case C("waCF"): case C("waSN"): case C("wbAu"): case C("wdsP"):
      return Listing::Append;
    case C("DubN"): case C("waRj"): return Listing::Bridge;
    case C("waNL"): return Listing::WanLink;
    case C("waNI"): return Listing::NoInternet;
    case C("ppBP"): case C("ppNS"): return Listing::PPPoE;
    default: return Listing::Other;
  }
}

// The problems array of a dictionary, or null.
KVTypeRef ProblemsOf(KVTypeRef dictionary) {
  if (!KVIsDictionary(dictionary)) return nullptr;
  KVTypeRef list = KVDictionaryGetValue(dictionary, KVSTR("problems"));
  return KVIsArray(list) ? list : nullptr;
}

bool ReadCode(KVTypeRef entry, uint32_t *code) { return KVExtractFormatted(entry, code, "code:code") == 0; }

// Stores the state in the entry itself, so it goes away with the list when that is rebuilt.
int32_t SetResolution(KVTypeRef entry, int32_t state) {
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &state));
  return number.get() ? KVDictionarySetValue(entry, KVSTR(kResolutionKey), number.get()) : kNoMemoryErr;
}

// A deep copy of the reported entry, open; null when it cannot be made.
KVTypeRef ListedCopy(KVTypeRef entry) {
  // The resolution is written into a copy, which leaves the session's reported value unchanged.
  // The caller owns the result.
  KVTypeRef copy = nullptr;
  if (KVLCreateDeepCopy(entry, &copy) != 0 || !KVIsDictionary(copy) || SetResolution(copy, kProblemOpen) != 0) {
    KVRelease(copy);
    return nullptr;
  }
  return copy;
}

void Append(KVTypeRef list, KVTypeRef entry) {
  KVOwned copy(ListedCopy(entry));
  if (copy.get()) KVArrayAppendValue(list, copy.get());
}

// The table of the code's texts.
uint16_t TextTableOf(uint32_t code) { return code == C("waRg") ? kGuestNetworkTable : kProblemsTable; }

// Looks the text up under the code's letters plus the suffix. Callers test the result for being
// empty to find codes without a text.
CString CodeText(uint16_t table, uint32_t code, const char *suffix = "") {
  return LocalizedText(table, (PropertyCodeToString(code) + suffix).c_str());
}

}  // namespace

void WendockAssistant::ReleaseProblemList() {
  KVRelease(problemList);
  problemList = nullptr;
}

// Problem mode needs a configured device with at least one listed problem. For an unconfigured one
// the list is still built, but the mode stays off.
bool WendockAssistant::UpdateProblemState() {
  problemMode = false;
  if (session && session->SupportsSystemStatus()) {
    BuildProblemList();
    if (!session->IsUnconfigured()) problemMode = KVArrayGetCount(problemList) > 0;
  }
  return problemMode;
}

// Rebuilds the list from the device's bsSS value and rewinds the walk. Earlier resolutions are
// lost, as each copied entry starts open. The order of the reported entries matters, because an
// entry can suppress later ones but does not remove earlier ones, apart from a PPPoE problem
// replacing waNI.
void WendockAssistant::BuildProblemList() {
  ReleaseProblemList();
  problemList = KVArrayCreateStandard();
  // NextProblemPage increments before it reads, so -1 makes the first call show entry 0.
  problemIndex = -1;
  KVTypeRef reported = session && problemList ? ProblemsOf(session->GetValue(C("bsSS"))) : nullptr;
  const int32_t count = reported ? KVArrayGetCount(reported) : 0;
  if (count == 0) return;
  const bool unconfigured = session->IsUnconfigured();
  bool bridgeAdded = false, internetAdded = false, wanLinkAdded = false;
  KVOwned first;
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(reported, i);
    uint32_t code = 0;
    // An entry without a code ends the list as it stands.
    if (!ReadCode(entry, &code)) return;
    switch (ListingOf(code)) {
      case Listing::Skip: break;
      case Listing::Append: Append(problemList, entry); break;
      case Listing::Bridge:
        // DubN and waRj lead to the same page, so the first of either stands for both.
        if (!bridgeAdded) Append(problemList, entry);
        bridgeAdded = true;
        break;
      case Listing::WanLink:
        Append(problemList, entry);
        wanLinkAdded = true;
        break;
      case Listing::NoInternet:
        // A link problem listed earlier already accounts for the lack of Internet, and an
        // unconfigured device is not expected to have it. For example, waNL followed by waNI lists
        // waNL alone.
        if (internetAdded || unconfigured || wanLinkAdded) break;
        Append(problemList, entry);
        internetAdded = true;
        break;
      case Listing::PPPoE:
        if (unconfigured || wanLinkAdded) break;
        // With ppBP before waNI, ppBP is appended and waNI is dropped later through internetAdded.
        // With waNI first, ppBP overwrites it at the same index. A second PPPoE problem finds no
        // waNI and is dropped.
        if (!internetAdded) {
          Append(problemList, entry);
          internetAdded = true;
        } else if (int32_t at = Settings_FindProblem(problemList, C("waNI")); at >= 0) {
          // A PPPoE problem says more than waNI: it takes waNI's place.
          KVOwned copy(ListedCopy(entry));
          if (copy.get()) KVArraySetValueAtIndex(problemList, at, copy.get());
        }
        break;
      case Listing::Other:
        if (!first.get()) first.reset(ListedCopy(entry));
        break;
    }
  }
  // The first unlisted code goes in front of everything else. It is inserted after the loop so
  // that the loop appends in reported order.
  if (first.get()) KVArrayInsertValueAtIndex(problemList, 0, first.get());
}

// With three problems the calls give the pages of indexes 0, 1 and 2, then the summary page PrbS.
uint32_t WendockAssistant::NextProblemPage() {
  ++problemIndex;
  return problemIndex < KVArrayGetCount(problemList) ? ProblemPageId(problemIndex) : C("PrbS");
}

// Several codes share a page that can deal with them; CurrentProblemCode tells such a page which
// one it is showing. An unreadable entry gets the general page.
uint32_t WendockAssistant::ProblemPageId(int32_t index) const {
  uint32_t code = 0;
  if (!ReadCode(KVArrayGetValueAtIndex(problemList, index), &code)) return C("Prob");
  switch (code) {
    case C("DubN"): case C("waRj"): return C("Brid");
    case C("bsWD"): case C("raNN"): return C("Join");
    case C("opNW"): return C("WSec");
    case C("pubP"): return C("BaPW");
    case C("ppBP"): case C("ppNS"): case C("waNI"): return C("waNI");
    case C("waNL"): return C("waNL");
    default: return C("Prob");
  }
}

uint32_t WendockAssistant::CurrentProblemCode() const {
  uint32_t code = 0;
  return ReadCode(KVArrayGetValueAtIndex(problemList, problemIndex), &code) ? code : 0;
}

KVTypeRef WendockAssistant::FindListedProblem(uint32_t code) const {
  const int32_t at = Settings_FindProblem(problemList, code);
  return at >= 0 ? KVArrayGetValueAtIndex(problemList, at) : nullptr;
}

// The listed entry decides when there is one, even if the device's own list ignores the code; that
// list is consulted only for codes not in problemList. An entry without a readable state counts as
// open.
int32_t WendockAssistant::GetProblemResolution(uint32_t code) {
  if (KVTypeRef entry = FindListedProblem(code)) {
    int32_t state = kProblemOpen;
    KVTypeRef number = KVDictionaryGetValue(entry, KVSTR(kResolutionKey));
    return number && KVNumberGetValue(number, kKVNumberSInt32Type, &state) ? state : kProblemOpen;
  }
  return IsProblemIgnored(session, code) ? kProblemIgnored : kProblemOpen;
}

// Keeps two records in step: the device's ignored list, edited through the session, and the state
// in the listed entry. Ignoring adds the code to the first; any other state takes it out if it was
// there. The device's list is handled first, and a failure there returns before the entry changes.
void WendockAssistant::SetProblemResolution(int32_t state, uint32_t code) {
  if (session && session->SupportsSystemStatus()) {
    // Only Ignore needs the device's own list; without one it is not
    // recorded at all, while the other states are still kept below.
    KVTypeRef ignored = session->DeviceReported(C("syIg")) ? session->GetValue(C("syIg")) : nullptr;
    if (!ProblemsOf(ignored)) ignored = nullptr;
    if (!ignored && state == kProblemIgnored) return;
    if (ignored && (state == kProblemIgnored || Settings_FindProblem(ProblemsOf(ignored), code) >= 0)) {
      KVOwned copy;
      // The change is made on a copy and handed over through SetValue, so a failed add or remove
      // leaves the session's value as it was.
      if (KVLCreateDeepCopy(ignored, copy.out()) != 0) return;
      KVTypeRef list = ProblemsOf(copy.get());
      const int32_t err = state == kProblemIgnored ? Settings_AddProblem(list, code) : Settings_RemoveProblem(list, code);
      if (err != 0 || session->SetValue(C("syIg"), copy.get()) != 0) return;
    }
  }
  if (KVTypeRef entry = problemMode ? FindListedProblem(code) : nullptr) SetResolution(entry, state);
}

// The session argument hides the member of that name, so the answer is about the session passed
// in.
bool WendockAssistant::IsProblemIgnored(BaseStationConfigWin *session, uint32_t code) {
  return session && session->SupportsSystemStatus() &&
         Settings_FindProblem(ProblemsOf(session->GetValue(C("syIg"))), code) >= 0;
}

// True means that the user may move on. A problem already marked as changed passes at once, edits
// since the snapshot mark it so, and only one still open leads to the prompt.
bool WendockAssistant::ConfirmProblemHandled(uint32_t code, bool checkEdits) {
  int32_t state = GetProblemResolution(code);
  if (state != kProblemConfigChanged) {
    if (checkEdits && session && session->EditsChangedSinceSnapshot()) {
      SetProblemResolution(kProblemConfigChanged, code);
      return true;
    }
    // Ctrl held: the problem is skipped without a question.
    if (GetKeyState(VK_CONTROL) < 0) {
      SetProblemResolution(kProblemSkipped, code);
      // Set here as well because SetProblemResolution can return without recording anything; the
      // prompt must still be left out.
      state = kProblemSkipped;
    }
  }
  return state == kProblemOpen ? UnresolvedProblemPrompt(code) : true;
}

// True means that the problem was skipped or ignored and the user may go on; false keeps the page.
// The first sentence is general in problem mode; otherwise it is the code's own description, or a
// text with the product name when there is none.
bool WendockAssistant::UnresolvedProblemPrompt(uint32_t code) {
  const uint16_t table = TextTableOf(code);
  const CString title = CodeText(table, code);
  CString first;
  if (problemMode) {
    first = LocalizedText(kPageTitlesTable, "UnresolvedProblem");
  } else {
    first = CodeText(table, code, ".assistDescription");
    if (first.IsEmpty()) {
      std::string text;
      LocalizedStringWithProductName(session, kPageTitlesTable, u"UnresolvedProblemAssistant", &text);
      first = CString(text.c_str());
    }
  }
  std::string second;
  LocalizedStringWithProductName(session, kPageTitlesTable, u"ProblemShouldBeResolved", &second);
  const CString message = first + u" " + CString(second.c_str());
  const CString ignore = LocalizedText(kGeneralTextsTable, "SystemStatusIgnore");
  // Security warnings offer no Skip: the choice is to stay or to ignore the problem.
  if (Catalog_IsSecurityWarning(code)) {
    // OK stays; the other button ignores.
    const int32_t answer = AlertWithButtons(title, message, ignore, LocalizedText(kPageTitlesTable, "title_Cancel"),
                                            true, false);
    if (answer == IDOK) return false;
    SetProblemResolution(kProblemIgnored, code);
    return true;
  }
  const int32_t answer = AlertWithThreeButtons(title, message, ignore, LocalizedText(kPageTitlesTable, "title_Cancel"),
                                               LocalizedText(kPageTitlesTable, "title_Skip"), false);
  // In this three-button alert OK stands for Skip, the opposite of its role in the security alert,
  // and the third button ignores. Any other answer, such as closing the alert, stays on the page.
  if (answer == IDOK) {
    SetProblemResolution(kProblemSkipped, code);
    return true;
  }
  if (answer == IDC_ERROR_THIRD_BUTTON) {
    SetProblemResolution(kProblemIgnored, code);
    return true;
  }
  return false;
}

// The index counts from 0 and the title from 1: index 2 in a list of five gives the numbers 3 and
// 5.
CString WendockAssistant::ProblemCountTitle(const CString &problemText) const {
  return FormatLocalized(LocalizedText(kPageTitlesTable, "ProblemCodeTitle").GetString(), problemIndex + 1,
                         KVArrayGetCount(problemList), problemText.GetString());
}

// True reports that the code has no text and the title was made from the tooNew text with the code
// in it; it does not mean success. Without a session or a code the result is false and the title
// is left alone.
bool WendockAssistant::ProblemTitle(uint32_t code, std::string *title) {
  if (!session || code == 0) return false;
  CString text = CodeText(TextTableOf(code), code);
  const bool unknown = text.IsEmpty();
  if (unknown) {
    text = FormatLocalized(LocalizedText(kProblemsTable, "tooNew").GetString(),
                           CString(PropertyCodeToString(code).c_str()).GetString());
  }
  *title = ProblemCountTitle(text).ToUtf8();
  return unknown;
}
